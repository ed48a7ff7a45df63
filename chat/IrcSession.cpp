#include "IrcSession.h"

#include "CodePage.h"
#include "FindListItem.h"
#include "INIFunctions.h"
#include "KovaError.h"
#include "Prompter.h"

#include <QRandomGenerator>
#include <QStringDecoder>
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

// The n-th blank-separated word (0-based), empty when there is none.
QString word(const QString &text, int n)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return n < words.size() ? words.at(n) : QString();
}

// The reply number of a server line (its second word), when it is one.
int replyNumber(const QString &second)
{
    if (second.size() < 3 || (second.size() > 3 && second.at(3) != QLatin1Char(' ')))
        return -1;
    bool ok = false;
    const int n = second.left(3).toInt(&ok);
    return ok ? n : -1;
}

bool isJoinRefusal(int reply)
{
    switch (reply) {
    case 403: // no such channel
    case 405: // too many channels
    case 437: // channel temporarily unavailable
    case 471: // channel is full
    case 473: // invite only
    case 474: // banned
    case 475: // bad key
    case 477: // registered nicks only
        return true;
    default:
        return false;
    }
}

bool isNickRefusal(int reply)
{
    return reply == 432 || reply == 433 || reply == 436;
}

// Bytes of one character in UTF-8; a surrogate pair counts once, on its
// first half.
int utf8Bytes(const QString &text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 4;
    return 3;
}
} // namespace

IrcSession::IrcSession(Prompter &prompter, QObject *parent) : QObject(parent), m_prompter(prompter)
{
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, [this] {
        if (!m_stopped)
            Q_EMIT reconnectRequested();
    });
    m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

QString IrcSession::GetNick(const QString &text)
{
    return text.left(text.indexOf(QLatin1Char('!')));
}

QByteArray IrcSession::encode(const QString &line) const
{
    return m_encoding == Encoding::Utf8 ? line.toUtf8() : CodePage::encode(line);
}

QString IrcSession::decodeLine(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = CodePage::decode(bytes);
    // Shown as a mark, not passed on as a string end to whatever reads it.
    return text.replace(QChar(0), QChar::ReplacementCharacter);
}

int IrcSession::encodedSize(const QString &text) const
{
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int n = m_encoding == Encoding::Utf8 ? utf8Bytes(text, i) : 1;
        if (n == 4 || (m_encoding == Encoding::Windows1252 && text.at(i).isHighSurrogate() &&
                       i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            ++i;
        bytes += n;
    }
    return bytes;
}

int IrcSession::ReconnectDelayMs(int attempt, double random)
{
    // 2 s doubling per attempt, with up to a quarter more or less.
    const double base = 2000.0 * double(qint64(1) << std::clamp(attempt - 1, 0, 20));
    const double jittered = base * (0.75 + 0.5 * std::clamp(random, 0.0, 1.0));
    return int(std::min<double>(jittered, MaxReconnectDelayMs));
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
    // Highest position first, so the other positions found stay valid.
    std::sort(hits.begin(), hits.end(), std::greater<int>());
    for (int i : hits) {
        m_names.removeAt(i);
        Q_EMIT nameRemoved(i);
    }
}

void IrcSession::AddName(const QString &name)
{
    if (name.isEmpty())
        return;
    auto at = std::upper_bound(m_names.begin(), m_names.end(), name, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    const int index = int(at - m_names.begin());
    m_names.insert(index, name);
    Q_EMIT nameInserted(index, name);
}

void IrcSession::clearNames()
{
    m_names.clear();
    Q_EMIT namesCleared();
}

void IrcSession::notice(const QString &text)
{
    Q_EMIT show(colour(4) + QStringLiteral("*** ") + text + colour(1));
}

void IrcSession::send(QString line)
{
    // One call sends exactly one line: a line end inside the text (a
    // server's ping token, pasted text) could otherwise smuggle in a command.
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    // Nor does it ever pass the protocol's length: the server would cut it
    // anywhere, even inside a character.
    if (encodedSize(line) > MaxLineBytes - 2) {
        qsizetype keep = 0;
        int bytes = 0;
        while (keep < line.size()) {
            const int n = m_encoding == Encoding::Utf8 ? utf8Bytes(line, keep) : 1;
            const int units = (line.at(keep).isHighSurrogate() && keep + 1 < line.size() &&
                               line.at(keep + 1).isLowSurrogate())
                                  ? 2
                                  : 1;
            if (bytes + n > MaxLineBytes - 2)
                break;
            bytes += n;
            keep += units;
        }
        line.truncate(keep);
    }
    Q_EMIT sendLine(line);
}

QStringList IrcSession::sendMessage(const QString &target, const QString &text, const QString &before,
                                    const QString &after)
{
    // Others receive ":nick!user@host PRIVMSG target :text" CR LF, and that
    // whole line must stay within the limit. Until the server has shown us
    // our own address, the longest usual user (10) and host (63) are assumed.
    const QString prefix = !m_ownPrefix.isEmpty()
                               ? m_ownPrefix
                               : m_nick + QLatin1Char('!') + QString(10, QLatin1Char('u')) +
                                     QLatin1Char('@') + QString(63, QLatin1Char('h'));
    const QString head = QStringLiteral("PRIVMSG ") + target + QStringLiteral(" :");
    const int overhead =
        encodedSize(QLatin1Char(':') + prefix + QLatin1Char(' ') + head + before + after) + 2;
    const int budget = std::max(MaxLineBytes - overhead, 32);

    QStringList pieces;
    QString rest = text;
    while (encodedSize(rest) > budget) {
        // The longest front that fits, never splitting a character.
        qsizetype fit = 0;
        int bytes = 0;
        while (fit < rest.size()) {
            const int n = m_encoding == Encoding::Utf8 ? utf8Bytes(rest, fit) : 1;
            const int units =
                (rest.at(fit).isHighSurrogate() && fit + 1 < rest.size() && rest.at(fit + 1).isLowSurrogate())
                    ? 2
                    : 1;
            if (bytes + n > budget)
                break;
            bytes += n;
            fit += units;
        }
        // Break at the last blank that fits; a word longer than a line is cut.
        qsizetype cut = fit;
        qsizetype skip = 0;
        if (rest.at(fit) == QLatin1Char(' ')) {
            skip = 1;
        } else {
            const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), fit - 1);
            if (blank > 0) {
                cut = blank;
                skip = 1;
            }
        }
        pieces << rest.left(cut);
        rest = rest.mid(cut + skip);
    }
    pieces << rest;
    for (const QString &piece : pieces)
        send(head + before + piece + after);
    return pieces;
}

void IrcSession::startConnecting()
{
    m_reconnect.stop();
    m_open = true;
    m_connected = false;
    m_registered = false;
    m_joinState = NotInChannel;
    m_server = m_host;
    m_ownPrefix.clear();
    m_buffer.clear();
    m_deferred.clear();
    m_endedOnCr = false;
    clearNames();
    Q_EMIT show(QStringLiteral("*** Attempting to connect to ") + m_server + QStringLiteral("..."));
}

void IrcSession::connectionEstablished()
{
    m_connected = true;
    m_baseNick = m_nick;
    m_nickTries = 0;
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
    connectionLost();
}

void IrcSession::connectFailed(int code, const QString &reason)
{
    if (!m_open)
        return;
    Q_EMIT show(colour(4) + QStringLiteral("*** Unable to connect to ") + m_server + QStringLiteral(" (") +
                QString::number(code) + QStringLiteral(": ") + reason + QLatin1Char(')') + colour(1));
    endConnection();
    connectionLost();
}

void IrcSession::certificateRefused(const QString &reason)
{
    if (!m_open)
        return;
    notice(QStringLiteral("Not connected: the certificate of ") + m_host +
           QStringLiteral(" was not accepted (") + reason + QLatin1Char(')'));
    endConnection();
}

void IrcSession::stop()
{
    m_stopped = true;
    m_reconnect.stop();
}

void IrcSession::connectionLost()
{
    // A connection that the peer or the network ended is made again; one
    // that we ended on purpose is not.
    if (!m_reconnectEnabled || m_stopped)
        return;
    ++m_attempt;
    const int delay = ReconnectDelayMs(m_attempt, m_random());
    Q_EMIT show(colour(7) + QStringLiteral("*** Reconnecting in ") + QString::number((delay + 500) / 1000) +
                QStringLiteral(" seconds (attempt ") + QString::number(m_attempt) + QStringLiteral(")...") +
                colour(1));
    m_reconnect.start(delay);
}

void IrcSession::endConnection()
{
    m_open = false;
    m_connected = false;
    m_registered = false;
    m_joinState = NotInChannel;
    m_buffer.clear();
    m_deferred.clear();
    Q_EMIT closeConnection();
}

void IrcSession::cutOff(const QString &notice)
{
    Q_EMIT show(notice);
    endConnection();
}

void IrcSession::textArrived(const QString &text)
{
    dataArrived(text.toUtf8());
}

void IrcSession::dataArrived(const QByteArray &bytes)
{
    if (!m_open)
        return;
    // A question to the user (a taken nickname) lets events run; what
    // arrives meanwhile waits for the lines before it.
    if (m_handling) {
        m_deferred += bytes;
        return;
    }
    m_handling = true;
    processArrived(bytes);
    while (m_open && !m_deferred.isEmpty()) {
        const QByteArray more = m_deferred;
        m_deferred.clear();
        processArrived(more);
    }
    m_handling = false;
}

void IrcSession::processArrived(const QByteArray &arrived)
{
    QByteArray text = m_buffer + arrived;
    m_buffer.clear();
    // A CR LF split between two arrivals is one line end: the LF must not
    // stick to the front of the next line.
    if (m_endedOnCr && text.startsWith('\n'))
        text.remove(0, 1);
    m_endedOnCr = false;
    if (text.isEmpty())
        return;
    const char last = text.back();
    if (last != '\n' && last != '\r') {
        const qsizetype lastBreak = std::max(text.lastIndexOf('\n'), text.lastIndexOf('\r'));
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
    m_endedOnCr = last == '\r';
    handleHeldLines(text);
}

void IrcSession::handleHeldLines(const QByteArray &text)
{
    // A line ends at the first CR LF while the text holds one, otherwise at
    // the first CR, otherwise at the first LF. Positions found are reused
    // until passed, so a long arrival is cut in one pass. The cutting works
    // on bytes: each line is read in its own encoding.
    const qsizetype n = text.size();
    qsizetype pos = 0;
    qsizetype crlf = -2, cr = -2, lf = -2; // -2: not looked for yet, -1: none left
    auto next = [&](qsizetype &cache, const char *needle) {
        if (cache != -1 && cache < pos)
            cache = text.indexOf(needle, pos);
        return cache;
    };
    while (pos < n && m_open) {
        QByteArray line;
        if (next(crlf, "\r\n") >= 0) {
            line = text.mid(pos, crlf - pos);
            pos = crlf + 2;
        } else {
            qsizetype end = next(cr, "\r");
            if (end < 0)
                end = next(lf, "\n");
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
        if (line.size() > MaxReceivedLine) {
            // Cut before a character, not inside one.
            qsizetype keep = MaxReceivedLine;
            while (keep > MaxReceivedLine - 4 && (uchar(line.at(keep)) & 0xC0) == 0x80)
                --keep;
            line.truncate(keep);
            if (!handleLine(decodeLine(line) + QChar(0x2026)))
                return;
            continue;
        }
        if (!handleLine(decodeLine(line)))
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
    // Servers ping as "PING :token" or "PING token"; the answer carries the
    // same token, which some servers check before they let a client in.
    if (line.startsWith(QLatin1String("PING "))) {
        QString token = line.mid(5);
        if (token.startsWith(QLatin1Char(':')))
            token.remove(0, 1);
        send(QStringLiteral("PONG :") + token);
        return true;
    }
    if (line.startsWith(QLatin1String("ERROR"))) {
        const qsizetype paren = line.indexOf(QLatin1Char('('));
        QString reason = paren >= 0 ? line.mid(paren) : line.mid(5).trimmed();
        if (paren < 0 && reason.startsWith(QLatin1Char(':')))
            reason.remove(0, 1);
        Q_EMIT show(colour(6) + QStringLiteral(" *** ERROR ") + reason + colour(1));
    }
    // Our own address as others see it: it decides how long our messages
    // may be.
    if (!m_nick.isEmpty() && line.startsWith(QLatin1Char(':') + m_nick + QLatin1Char('!'))) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank > 0)
            m_ownPrefix = line.mid(1, blank - 1);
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
    const bool fromServer = !own && !m_server.isEmpty() && line.startsWith(QLatin1Char(':') + m_server);
    if (fromServer || (!own && line.startsWith(QLatin1Char(':')) && !line.contains(QLatin1Char('!')))) {
        const int reply = replyNumber(second);
        if (isNickRefusal(reply))
            return handleNickRefused(line, second);
        if (m_joinState == JoinSent && isJoinRefusal(reply) && handleJoinRefused(line, second))
            return true;
    }
    if (own && firstWord(line) == QLatin1String("NICK")) {
        // Our own nick change, which the own-prefix rule shortened: the
        // name list follows it like anyone else's.
        const QString newNick = trailing(line, 0);
        if (m_joinState == InChannel) {
            Q_EMIT show(QStringLiteral("*** ") + m_nick + QStringLiteral(" is now known as ") + newNick);
            FindNick(m_nick.toLower());
            AddName(newNick);
        }
        if (!m_ownPrefix.isEmpty())
            m_ownPrefix = newNick + m_ownPrefix.mid(m_ownPrefix.indexOf(QLatin1Char('!')));
        m_nick = newNick;
        return true;
    }
    switch (m_joinState) {
    case NotInChannel:
        handleState0(line, second);
        break;
    case JoinSent:
        handleState1(line, second);
        break;
    case InChannel:
        handleState2(line, second);
        break;
    }
    return m_open;
}

bool IrcSession::handleNickRefused(const QString &line, const QString &second)
{
    const int reply = replyNumber(second);
    const QString refused = word(second, 2).isEmpty() ? m_nick : word(second, 2);
    const QString why = reply == 432 ? QStringLiteral(" is not accepted by the server (") +
                                           trailing(second, 4) + QStringLiteral(").")
                                     : QStringLiteral(" is already in use.");
    Q_EMIT show(colour(6) + QStringLiteral("* ") + refused + why);
    if (m_registered)
        return true; // a refused /nick: we keep the name we have
    if (m_nickTries < NickRetries) {
        // Try the name with a suffix, as other clients do.
        static const char *const suffixes[NickRetries] = {"_", "__", "_1"};
        const QString candidate = m_baseNick + QLatin1String(suffixes[m_nickTries]);
        ++m_nickTries;
        Q_EMIT show(colour(6) + QStringLiteral("* Trying ") + candidate + QStringLiteral("..."));
        m_nick = candidate;
        send(QStringLiteral("NICK ") + candidate);
        return true;
    }
    const std::optional<QString> chosen =
        m_prompter.inputText(QStringLiteral("The nickname ") + m_baseNick +
                                 QStringLiteral(" and the ones tried after it are not available on this "
                                                "server. Enter another nickname:"),
                             QStringLiteral("Irc Chat"), m_baseNick);
    if (m_open && chosen && !chosen->trimmed().isEmpty()) {
        m_nick = chosen->trimmed();
        m_baseNick = m_nick;
        Q_EMIT nickChosen(m_nick);
        send(QStringLiteral("NICK ") + m_nick);
        return true;
    }
    if (m_open) {
        Q_EMIT show(colour(7) + QStringLiteral("*** Disconnected"));
        endConnection();
    }
    return false;
}

bool IrcSession::handleJoinRefused(const QString &line, const QString &second)
{
    Q_UNUSED(line);
    // ":server 475 nick #channel :Cannot join channel (+k)"
    const QString channel = word(second, 2);
    if (channel.compare(m_channel, Qt::CaseInsensitive) != 0)
        return false;
    m_joinState = NotInChannel;
    clearNames();
    notice(QStringLiteral("Cannot join ") + m_channel + QStringLiteral(": ") + trailing(second, 4) +
           QStringLiteral(". Type /join ") + m_channel + QStringLiteral(" to try again."));
    return true;
}

void IrcSession::handleState0(const QString &line, const QString &second)
{
    const bool welcome = second.startsWith(QLatin1String("001"));
    if (welcome) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (line.startsWith(QLatin1Char(':')) && blank > 1)
            m_server = line.mid(1, blank - 1);
        // The welcome names us as the server knows us (a suffixed nickname).
        const QString me = word(second, 1);
        if (!me.isEmpty() && !me.startsWith(QLatin1Char(':')))
            m_nick = me;
        m_registered = true;
        m_attempt = 0;
    }
    QString shown = line;
    if (!m_server.isEmpty() && shown.startsWith(QLatin1Char(':') + m_server)) {
        shown = shown.mid(shown.indexOf(QLatin1Char(':'), 1) + 1);
        Q_EMIT show(colour(12) + shown);
    }
    if (shown.startsWith(QLatin1String("NOTICE AUTH :")))
        Q_EMIT show(colour(12) + shown.mid(13));
    // Joining is allowed from the welcome on, and not before.
    if (welcome)
        autoJoinTick();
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
    } else if (!second.startsWith(QLatin1String("333"))) {
        // The join goes out with the welcome, so the rest of the welcome
        // (server notes, message of the day) arrives while joining.
        Q_EMIT show(colour(12) + line.mid(line.indexOf(QLatin1Char(':'), 1) + 1));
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
    // Typed text is never lost in silence: what cannot go out says why and
    // stays in the input box.
    auto notConnected = [&] {
        notice(QStringLiteral("Not sent: not connected to the chat server") +
               (m_reconnect.isActive() ? QStringLiteral(" (reconnecting)") : QString()) + QLatin1Char('.'));
        return text;
    };
    auto notInChannel = [&] {
        if (m_joinState == JoinSent)
            notice(QStringLiteral("Not sent: still joining ") + m_channel + QLatin1Char('.'));
        else
            notice(QStringLiteral("Not sent: you are not in a channel. Type /join followed by a channel "
                                  "name to join one."));
        return text;
    };
    if (!text.startsWith(QLatin1Char('/'))) {
        if (text.isEmpty())
            return QString();
        if (!m_connected)
            return notConnected();
        if (m_joinState != InChannel)
            return notInChannel();
        for (const QString &piece : sendMessage(m_channel, text))
            Q_EMIT show(colour(3) + QLatin1Char('<') + m_nick + QLatin1Char('>') + colour(1) +
                        QLatin1Char(' ') + piece);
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
        if (!m_connected)
            return notConnected();
        send(QStringLiteral("JOIN ") + argument);
        m_joinState = JoinSent;
        // "/join #channel key": the key goes with the join, not into the
        // channel's name.
        m_channel = firstWord(argument);
        m_joinArgument = argument;
        clearNames();
    } else if (word == QLatin1String("ME")) {
        if (!m_connected)
            return notConnected();
        if (m_joinState != InChannel)
            return notInChannel();
        for (const QString &piece :
             sendMessage(m_channel, argument, kAction + QStringLiteral("ACTION "), kAction))
            Q_EMIT show(colour(4) + QLatin1Char('<') + m_nick + QLatin1Char('>') + colour(4) +
                        QLatin1Char(' ') + piece);
    } else if (word == QLatin1String("MSG")) {
        const qsizetype gap = argument.indexOf(QLatin1Char(' '));
        if (gap < 0) {
            inputError(QStringLiteral("The message command needs a name and a message: /msg name text."));
            return command;
        }
        if (!m_connected)
            return notConnected();
        const QString target = argument.left(gap);
        for (const QString &piece : sendMessage(target, argument.mid(gap + 1)))
            Q_EMIT show(QStringLiteral("=->") + target + QStringLiteral("<-= ") + piece);
    } else if (word == QLatin1String("NICK")) {
        if (m_connected)
            send(QStringLiteral("NICK ") + argument);
        Q_EMIT nickChosen(argument);
    } else {
        notice(QStringLiteral("Unknown command /") + word +
               QStringLiteral(": the chat knows /join, /me, /msg and /nick."));
        return text;
    }
    return QString();
}

void IrcSession::autoJoinTick()
{
    if (!m_open)
        return;
    // Back after a dropped connection: the channel the window was in.
    if (!m_joinArgument.isEmpty()) {
        Q_EMIT autoJoinRequested(QStringLiteral("/join ") + m_joinArgument);
        return;
    }
    INIFunctions ini(m_prompter);
    const QString room =
        ini.ReadValue(m_settingsFile, QStringLiteral("MainSettings"), QStringLiteral("IRCChatRoom"));
    Q_EMIT autoJoinRequested(QStringLiteral("/join ") + room);
}

} // namespace kova
