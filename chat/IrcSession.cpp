#include "IrcSession.h"

#include "CodePage.h"
#include "FindListItem.h"
#include "INIFunctions.h"
#include "KovaError.h"
#include "Prompter.h"

#include <QSysInfo>
#include <algorithm>

namespace kova
{

namespace
{
// The colour code of the chat display followed by a palette number.
QString colour(int number)
{
    return QChar(3) + QString::number(number);
}
const QChar kAction(1);

// The last parameter of an IRC line: the text after the first ":" at or
// after `from`; a line without one gives its last word.
QString trailing(const QString &line, qsizetype from)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'), from);
    if (colon >= 0)
        return line.mid(colon + 1);
    return line.mid(line.lastIndexOf(QLatin1Char(' ')) + 1);
}

// The first word: the text up to the first blank, all of it without one.
QString firstWord(const QString &text)
{
    return text.left(text.indexOf(QLatin1Char(' ')));
}
} // namespace

IrcSession::IrcSession(Prompter &prompter, QObject *parent) : QObject(parent), m_prompter(prompter)
{
    m_autoJoin.setSingleShot(true);
    m_autoJoin.setInterval(AutoJoinDelayMs);
    connect(&m_autoJoin, &QTimer::timeout, this, &IrcSession::autoJoinTick);
}

QString IrcSession::GetNick(const QString &text)
{
    return text.left(text.indexOf(QLatin1Char('!')));
}

void IrcSession::FindNick(const QString &name)
{
    // The searches are exact: a prefix search could take away a longer name
    // that merely begins with the departing one.
    QList<int> hits;
    for (const QString &candidate : {name, QLatin1Char('@') + name, QLatin1Char('+') + name}) {
        const int i = FindListItem(m_names, candidate, -1, true);
        if (i >= 0 && !hits.contains(i))
            hits << i;
    }
    if (hits.isEmpty())
        return;
    // Highest position first, so the other positions found stay valid.
    std::sort(hits.begin(), hits.end(), std::greater<int>());
    for (int i : hits)
        m_names.removeAt(i);
    Q_EMIT namesChanged();
}

void IrcSession::AddName(const QString &name)
{
    if (name.isEmpty())
        return;
    auto at = std::upper_bound(m_names.begin(), m_names.end(), name, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_names.insert(at, name);
    Q_EMIT namesChanged();
}

void IrcSession::send(QString line)
{
    // One call sends exactly one line: a line end inside the text (a
    // server's ping token, pasted text) could otherwise smuggle in a command.
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    Q_EMIT sendLine(line);
}

void IrcSession::startConnecting()
{
    m_open = true;
    m_buffer.clear();
    m_endedOnCr = false;
    m_names.clear();
    Q_EMIT namesChanged();
    Q_EMIT show(QStringLiteral("*** Attempting to connect to ") + m_server + QStringLiteral("..."));
}

void IrcSession::connectionEstablished()
{
    Q_EMIT show(QStringLiteral("*** Connection established."));
    Q_EMIT show(QStringLiteral("*** Sending login information..."));
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    send(QStringLiteral("NICK ") + m_nick);
    send(QStringLiteral("USER email ") + host + QLatin1Char(' ') + m_server + QStringLiteral(" :username"));
}

void IrcSession::closedByPeer(int code, const QString &reason)
{
    if (!m_open)
        return;
    Q_EMIT show(QStringLiteral("*** Disconnected (") + QString::number(code) + QStringLiteral(": ") + reason +
                QLatin1Char(')'));
    endConnection();
}

void IrcSession::connectFailed(int code, const QString &reason)
{
    if (!m_open)
        return;
    Q_EMIT show(colour(4) + QStringLiteral("*** Unable to connect to ") + m_server + QStringLiteral(" (") +
                QString::number(code) + QStringLiteral(": ") + reason + QLatin1Char(')') + colour(1));
    endConnection();
}

void IrcSession::endConnection()
{
    m_open = false;
    m_buffer.clear();
    // Joining makes no sense once the connection is gone.
    m_autoJoin.stop();
    Q_EMIT closeConnection();
}

void IrcSession::cutOff(const QString &notice)
{
    Q_EMIT show(notice);
    endConnection();
}

void IrcSession::dataArrived(const QByteArray &bytes)
{
    if (m_open)
        textArrived(CodePage::decode(bytes));
}

void IrcSession::textArrived(const QString &arrived)
{
    if (!m_open)
        return;
    QString text = m_buffer + arrived;
    m_buffer.clear();
    // A CR LF split between two arrivals is one line end: the LF must not
    // stick to the front of the next line.
    if (m_endedOnCr && text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    m_endedOnCr = false;
    if (text.isEmpty())
        return;
    const QChar last = text.back();
    if (last != QLatin1Char('\n') && last != QLatin1Char('\r')) {
        const qsizetype lastBreak =
            std::max(text.lastIndexOf(QLatin1Char('\n')), text.lastIndexOf(QLatin1Char('\r')));
        if (text.size() - lastBreak - 1 > MaxPendingLine) {
            cutOff(colour(4) + QStringLiteral("*** Disconnected: the server sent more than ") +
                   QString::number(MaxPendingLine) + QStringLiteral(" characters without a line end.") +
                   colour(1));
            return;
        }
        if (text.size() > MaxHeldText && lastBreak >= 0) {
            m_buffer = text.mid(lastBreak + 1);
            handleHeldLines(text.left(lastBreak + 1));
            return;
        }
        m_buffer = text;
        return;
    }
    m_endedOnCr = last == QLatin1Char('\r');
    handleHeldLines(text);
}

void IrcSession::handleHeldLines(QString text)
{
    // A line ends at the first CR LF while the text holds one, otherwise at
    // the first CR, otherwise at the first LF. Positions found are reused
    // until passed, so a long arrival is cut in one pass.
    const qsizetype n = text.size();
    qsizetype pos = 0;
    qsizetype crlf = -2, cr = -2, lf = -2; // -2: not looked for yet, -1: none left
    auto next = [&](qsizetype &cache, QStringView needle) {
        if (cache != -1 && cache < pos)
            cache = text.indexOf(needle, pos);
        return cache;
    };
    while (pos < n && m_open) {
        QString line;
        if (next(crlf, u"\r\n") >= 0) {
            line = text.mid(pos, crlf - pos);
            pos = crlf + 2;
        } else {
            qsizetype end = next(cr, u"\r");
            if (end < 0)
                end = next(lf, u"\n");
            if (end < 0) {
                line = text.mid(pos);
                pos = n;
            } else {
                line = text.mid(pos, end - pos);
                pos = end + 1;
            }
        }
        // An empty line (a CR LF split between two arrivals) says nothing.
        if (line.isEmpty())
            continue;
        if (!handleLine(line))
            return;
    }
}

QString IrcSession::sender(const QString &line) const
{
    // From the second character up to the "!"; a prefix without one (a
    // server) ends at its blank.
    qsizetype end = line.indexOf(QLatin1Char('!'));
    if (end < 0)
        end = line.indexOf(QLatin1Char(' '));
    if (end < 0)
        end = line.size();
    return line.mid(1, std::max<qsizetype>(end - 1, 0));
}

QString IrcSession::address(const QString &line)
{
    const qsizetype bang = line.indexOf(QLatin1Char('!'));
    if (bang < 0)
        return QString();
    const qsizetype blank = line.indexOf(QLatin1Char(' '), bang);
    return blank < 0 ? line.mid(bang + 1) : line.mid(bang + 1, blank - bang - 1);
}

bool IrcSession::handleLine(QString line)
{
    if (line.startsWith(QLatin1String("PING :"))) {
        QString token = line;
        token.remove(QStringLiteral("PING :"));
        send(QStringLiteral("PONG ") + m_server);
        send(QStringLiteral("PONG ") + token + QLatin1Char(' ') + m_server);
        return true;
    }
    if (line.startsWith(QLatin1String("ERROR"))) {
        const qsizetype paren = line.indexOf(QLatin1Char('('));
        QString reason = paren >= 0 ? line.mid(paren) : line.mid(5).trimmed();
        if (paren < 0 && reason.startsWith(QLatin1Char(':')))
            reason.remove(0, 1);
        Q_EMIT show(colour(6) + QStringLiteral(" *** ERROR ") + reason + colour(1));
    }
    bool own = false;
    if (!m_nick.isEmpty() && line.startsWith(QLatin1Char(':') + m_nick)) {
        own = true;
        line = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
        if (firstWord(line) == QLatin1String("MODE"))
            Q_EMIT show(colour(11) + QStringLiteral("*** Your mode is now ") +
                        line.mid(line.indexOf(QLatin1Char(':')) + 1) + colour(1));
    }
    const QString second = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
    if (second.startsWith(QLatin1String("PRIVMSG"))) {
        const QString rest = second.mid(8);
        if (firstWord(rest).toLower() == m_nick.toLower()) {
            qsizetype prefixEnd = line.indexOf(QLatin1Char('!'));
            if (prefixEnd < 0)
                prefixEnd = line.indexOf(QLatin1Char(' '));
            Q_EMIT show(colour(4) + QStringLiteral("<PrvMsgFrom ") + line.left(prefixEnd) + QLatin1Char('>') +
                        colour(1) + sender(line) + QStringLiteral("-- ") + trailing(rest, 0) + colour(1));
        }
    }
    switch (m_joinState) {
    case NotInChannel:
        if (second.startsWith(QLatin1String("433"))) {
            Q_EMIT show(colour(6) + QStringLiteral("* ") + m_nick + QStringLiteral(" is already in use."));
            Q_EMIT show(colour(7) + QStringLiteral("*** Disconnected"));
            endConnection();
            return false;
        }
        handleState0(line, second);
        break;
    case JoinSent:
        handleState1(line, second);
        break;
    case InChannel:
        if (own && firstWord(line) == QLatin1String("NICK")) {
            // Our own nick change, which the own-prefix rule shortened: the
            // name list follows it like anyone else's.
            const QString newNick = trailing(line, 0);
            Q_EMIT show(QStringLiteral("*** ") + m_nick + QStringLiteral(" is now known as ") + newNick);
            FindNick(m_nick.toLower());
            AddName(newNick);
            break;
        }
        handleState2(line, second);
        break;
    }
    return m_open;
}

void IrcSession::handleState0(const QString &line, const QString &second)
{
    if (second.startsWith(QLatin1String("001"))) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (line.startsWith(QLatin1Char(':')) && blank > 1)
            m_server = line.mid(1, blank - 1);
    }
    QString shown = line;
    if (!m_server.isEmpty() && shown.startsWith(QLatin1Char(':') + m_server)) {
        shown = shown.mid(shown.indexOf(QLatin1Char(':'), 1) + 1);
        Q_EMIT show(colour(12) + shown);
    }
    if (shown.startsWith(QLatin1String("NOTICE AUTH :")))
        Q_EMIT show(colour(12) + shown.mid(13));
    if (!m_autoJoinStarted) {
        m_autoJoinStarted = true;
        m_autoJoin.start();
    }
}

void IrcSession::handleState1(const QString &line, const QString &second)
{
    if (m_server.isEmpty() || !line.startsWith(QLatin1Char(':') + m_server)) {
        if (firstWord(line) == QLatin1String("JOIN"))
            Q_EMIT show(colour(9) + QStringLiteral("*** ") + m_nick + QStringLiteral(" has joined ") +
                        m_channel);
        return;
    }
    const qsizetype numberAt = line.indexOf(QLatin1Char(' ')) + 1;
    if (second.startsWith(QLatin1String("332"))) {
        Q_EMIT captionChanged(QStringLiteral("IRC Chat: ") + QStringLiteral("Topic: ") +
                              trailing(line, numberAt + 3));
    } else if (second.startsWith(QLatin1String("353"))) {
        const QStringList names = trailing(line, numberAt + 3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &name : names)
            AddName(name);
    } else if (second.startsWith(QLatin1String("366"))) {
        m_joinState = InChannel;
    }
}

void IrcSession::handleState2(const QString &line, const QString &second)
{
    const QString who = sender(line);
    if (second.startsWith(QLatin1String("PRIVMSG"))) {
        const QString rest = second.mid(8);
        const QString message = trailing(rest, 0);
        if (firstWord(rest).toLower() != m_nick.toLower()) {
            if (message.startsWith(kAction)) {
                QString action = rest.mid(rest.indexOf(QLatin1Char(':')) + 9);
                action.chop(1);
                Q_EMIT show(QStringLiteral("* ") + who + QLatin1Char(' ') + action);
            } else {
                Q_EMIT show(colour(12) + QLatin1Char('<') + who + QLatin1Char('>') + colour(1) +
                            QLatin1Char(' ') + message);
            }
        } else {
            Q_EMIT show(QStringLiteral("--") + who + QStringLiteral("-- ") + message);
        }
    } else if (second.startsWith(QLatin1String("PART"))) {
        const qsizetype part = line.indexOf(QLatin1String("PART"));
        Q_EMIT show(QStringLiteral("*** ") + who + QStringLiteral(" (") + address(line) +
                    QStringLiteral(") has left ") + line.mid(part + 5));
        FindNick(who.toLower());
    } else if (second.startsWith(QLatin1String("JOIN"))) {
        Q_EMIT show(QStringLiteral("*** ") + who + QStringLiteral(" (") + address(line) +
                    QStringLiteral(") has joined ") + trailing(line, 1));
        AddName(who);
    } else if (second.startsWith(QLatin1String("QUIT")) || second.startsWith(QLatin1String("KICK"))) {
        Q_EMIT show(QStringLiteral("*** ") + who + QStringLiteral(" (") + address(line) +
                    QStringLiteral(") has quit ") + trailing(line, 1));
        FindNick(who.toLower());
    } else if (second.startsWith(QLatin1String("NICK"))) {
        const QString newNick = trailing(line, 1);
        Q_EMIT show(QStringLiteral("*** ") + who + QStringLiteral(" is now known as ") + newNick);
        FindNick(who.toLower());
        AddName(newNick);
    } else {
        Q_EMIT show(line);
    }
}

void IrcSession::inputError(const QString &description)
{
    showStandardError(m_prompter, KovaError(Err::InvalidProcedureCall, description, QStringLiteral("KOVA")),
                      kovaContext(QStringLiteral("FrmChat::OutGoing_KeyPress")));
}

QString IrcSession::submitInput(const QString &text)
{
    if (!text.startsWith(QLatin1Char('/'))) {
        // Text goes to the channel only once its name list has arrived.
        if (!text.isEmpty() && !m_names.isEmpty()) {
            send(QStringLiteral("PRIVMSG ") + m_channel + QStringLiteral(" :") + text);
            Q_EMIT show(colour(3) + QLatin1Char('<') + m_nick + QLatin1Char('>') + colour(1) +
                        QLatin1Char(' ') + text);
        }
        return QString();
    }
    const QString command = text.mid(1);
    const qsizetype blank = command.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        inputError(
            QStringLiteral("The command needs an argument after a blank, for example /join #channel."));
        return command;
    }
    const QString word = command.left(blank).toUpper();
    const QString argument = command.mid(blank + 1);
    if (word == QLatin1String("JOIN")) {
        send(QStringLiteral("JOIN ") + argument);
        m_joinState = JoinSent;
        m_channel = argument;
        m_names.clear();
        Q_EMIT namesChanged();
    } else if (word == QLatin1String("ME")) {
        if (!m_names.isEmpty())
            send(QStringLiteral("PRIVMSG ") + m_channel + QStringLiteral(" :") + kAction +
                 QStringLiteral("ACTION ") + argument + kAction);
        Q_EMIT show(colour(4) + QLatin1Char('<') + m_nick + QLatin1Char('>') + colour(4) + QLatin1Char(' ') +
                    argument);
    } else if (word == QLatin1String("MSG")) {
        const qsizetype gap = argument.indexOf(QLatin1Char(' '));
        if (gap < 0) {
            inputError(QStringLiteral("The message command needs a name and a message: /msg name text."));
            return command;
        }
        const QString target = argument.left(gap);
        const QString message = argument.mid(gap + 1);
        send(QStringLiteral("PRIVMSG ") + target + QStringLiteral(" :") + message);
        Q_EMIT show(QStringLiteral("=->") + target + QStringLiteral("<-= ") + message);
    } else if (word == QLatin1String("NICK")) {
        send(QStringLiteral("NICK ") + argument);
        Q_EMIT nickChosen(argument);
    }
    return QString();
}

void IrcSession::autoJoinTick()
{
    m_autoJoin.stop();
    if (!m_open)
        return;
    INIFunctions ini(m_prompter);
    const QString room =
        ini.ReadValue(m_settingsFile, QStringLiteral("MainSettings"), QStringLiteral("IRCChatRoom"));
    Q_EMIT autoJoinRequested(QStringLiteral("/join ") + room);
}

} // namespace kova
