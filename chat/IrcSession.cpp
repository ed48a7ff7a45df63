/*
 * Runs one IRC client connection for the chat window: it turns received bytes into lines and
 * messages, keeps the channel's sorted name list, negotiates capabilities and SASL login, and
 * turns typed input into protocol lines. The transport lives outside this class. Received bytes
 * arrive through dataArrived, outgoing lines leave through the sendLine signal once send has cut
 * each one to a single line within the length limit, and closing goes through closeConnection. A
 * connection is expected to run startConnecting, then connectionEstablished, then arrivals, and to
 * end with closedByPeer, connectFailed or certificateRefused. m_joinState moves from NotInChannel
 * through JoinSent to InChannel at the end of the names list, and most handlers check it before
 * they touch the display or the names. Two single-shot timers drive reconnecting and rejoining
 * after a kick, and stop silences both.
 */
#include "chat/IrcSession.h"

#include "common/CodePage.h"
#include "common/FindListItem.h"
#include "common/INIFunctions.h"
#include "common/KovaError.h"
#include "common/Prompter.h"

#include <QDateTime>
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
    // The number follows the code directly, and ParseColourText reads up to two of its digits.
    // colour(1) brings back the default text colour after a coloured stretch.
    return QChar(3) + QString::number(number);
}
// Code 1 frames client-to-client queries such as ACTION: kAction + "ACTION text" + kAction.
const QChar kAction(1);

// The first word: the text up to the first blank, all of it without one.
QString firstWord(const QString &text)
{
    // Without a blank, indexOf gives -1, and left with a negative count returns the whole text. So
    // "#kova key" gives "#kova", and "#kova" stays "#kova".
    return text.left(text.indexOf(QLatin1Char(' ')));
}

// Consulted only while a join is pending. At other times the same numbers are shown as ordinary
// errors.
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

// Erroneous nickname, nickname in use and nickname collision. These go to handleNickRefused before
// any other reply handling.
bool isNickRefusal(int reply)
{
    return reply == 432 || reply == 433 || reply == 436;
}

// Bytes of one character in UTF-8; a surrogate pair counts once, on its
// first half.
int utf8Bytes(const QString &text, qsizetype i)
{
    // Works on UTF-16 units. Below 0x80 a unit takes one byte, below 0x800 two, a valid surrogate
    // pair four, and every other unit three, a lone surrogate included. For "é" (0xE9) the result
    // is 2.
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
    // The timeouts only ask for action: reconnectRequested and autoJoinRequested leave the
    // connecting and joining to whoever listens. Both check m_stopped again, because stop may come
    // after a timer has started.
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, [this] {
        if (!m_stopped)
            Q_EMIT reconnectRequested();
    });
    // A uniform value in [0, 1) that spreads out reconnect delays. It is held in a member so it
    // can be replaced.
    m_random = [] { return QRandomGenerator::global()->generateDouble(); };
    m_rejoin.setSingleShot(true);
    connect(&m_rejoin, &QTimer::timeout, this, [this] {
        if (!m_stopped && m_registered && !m_kickedFrom.isEmpty())
            Q_EMIT autoJoinRequested(QStringLiteral("/join ") + m_joinArgument);
    });
}

QString IrcSession::GetNick(const QString &text)
{
    // "nick!user@host" gives "nick". Text without a '!' comes back whole.
    return text.left(text.indexOf(QLatin1Char('!')));
}

QByteArray IrcSession::encode(const QString &line) const
{
    return m_encoding == Encoding::Utf8 ? line.toUtf8() : CodePage::encode(line);
}

// The decoder is stateless, so a broken sequence in one line cannot disturb the next. Any error
// sends the whole line through the code page, not only the bad bytes.
QString IrcSession::decodeLine(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = CodePage::decode(bytes);
    // Shown as a mark, not passed on as a string end to whatever reads it.
    return text.replace(QChar(0), QChar::ReplacementCharacter);
}

// Counts bytes in the current encoding without encoding the text. In UTF-8 a surrogate pair counts
// 4 and its second unit is skipped. In Windows-1252 each character counts 1, and a pair also
// counts once. "aé" plus an emoji gives 1 + 2 + 4 = 7 in UTF-8 and 3 in Windows-1252.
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

// Attempt 1 gives a 2000 ms base and attempt 3 gives 8000 ms. A random value of 0 takes 0.75 of
// the base and 1 takes 1.25, so attempt 3 with 0.5 waits 8000 ms. The shift is held to 0..20 so it
// neither goes negative nor overflows, and the result is capped at MaxReconnectDelayMs.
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
    // The name is looked for bare and with the '@' and '+' marks in front. A position found twice
    // is kept once, so no entry is removed twice.
    for (const QString &candidate : {name, QLatin1Char('@') + name, QLatin1Char('+') + name}) {
        const int i = FindListItem(m_names, candidate, -1, true);
        if (i >= 0 && !hits.contains(i))
            hits << i;
    }
    // Highest position first, so the other positions found stay valid.
    std::sort(hits.begin(), hits.end(), std::greater<int>());
    for (int i : hits) {
        // Each removal is signalled with the entry's position at that moment, so a view that
        // mirrors m_names stays in step.
        m_names.removeAt(i);
        Q_EMIT nameRemoved(i);
    }
}

void IrcSession::AddName(const QString &name)
{
    if (name.isEmpty())
        return;
    // upper_bound keeps m_names sorted without regard to case and places a name after any equal
    // ones. The marks are part of the compared text, and '+' and '@' sort before letters, so
    // "@zed" comes before "amy".
    auto at = std::upper_bound(m_names.begin(), m_names.end(), name, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    const int index = int(at - m_names.begin());
    m_names.insert(index, name);
    // The signal carries the index the list used, so views can insert at the same place.
    Q_EMIT nameInserted(index, name);
}

void IrcSession::clearNames()
{
    m_names.clear();
    Q_EMIT namesCleared();
}

void IrcSession::notice(const QString &text)
{
    // Colour 4 marks the notice, and colour(1) brings back the default colour for what follows.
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
        // Finds the longest front that fits in MaxLineBytes - 2 bytes, leaving room for the line
        // end. A surrogate pair is kept or dropped whole and moves the position by two units. In
        // Windows-1252 a pair counts one byte, matching encodedSize.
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
    // overhead covers everything others receive except the text: ':' with the prefix and a blank,
    // the command and target, the framing in before and after, and 2 bytes for CR LF.
    const int overhead =
        encodedSize(QLatin1Char(':') + prefix + QLatin1Char(' ') + head + before + after) + 2;
    // If the overhead leaves less than 32 bytes, the budget stays at 32. A very long target still
    // gets its text out in small pieces rather than none.
    const int budget = std::max(MaxLineBytes - overhead, 32);

    QStringList pieces;
    QString rest = text;
    // With a budget of 5 bytes, "aaa bbb" fits "aaa b". The character at fit is 'b' and the last
    // blank before it is at 3, so "aaa" goes out and "bbb" remains.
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
        // When the first character that does not fit is a blank, the cut falls there and the blank
        // is dropped. A blank at position 0 is not used, so a leading blank cannot produce an
        // empty piece; the word is cut at fit instead.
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
    // Each piece is sent with the same framing. The list is returned so the caller can echo
    // exactly what went out.
    for (const QString &piece : pieces)
        send(head + before + piece + after);
    return pieces;
}

void IrcSession::startConnecting()
{
    // Resets everything the server told us or agreed to: case mapping goes back to RFC 1459 and
    // the prefix to "ov"/"@+" until a 005 reply says otherwise. The nick, m_channel,
    // m_joinArgument and the attempt count are kept, so a reconnect can rejoin the channel and
    // keep counting attempts.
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
    m_rejoin.stop();
    m_kickedFrom.clear();
    m_sinceWelcome.invalidate();
    m_caseMapping = CaseMapping::Rfc1459;
    m_prefixModes = QStringLiteral("ov");
    m_prefixMarks = QStringLiteral("@+");
    m_capOpen = false;
    m_capsOffered.clear();
    m_capsAcked.clear();
    m_saslRunning = false;
    m_loggedInAs.clear();
    clearNames();
    Q_EMIT show(QStringLiteral("*** Attempting to connect to ") + m_server + QStringLiteral("..."));
}

void IrcSession::connectionEstablished()
{
    m_connected = true;
    // m_baseNick is the name that the suffixed retries in handleNickRefused build on, and
    // m_nickTries restarts their count.
    m_baseNick = m_nick;
    m_nickTries = 0;
    Q_EMIT show(QStringLiteral("*** Connection established."));
    Q_EMIT show(QStringLiteral("*** Sending login information..."));
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    // Capabilities first: a server that knows them holds the registration
    // until "CAP END"; one that does not ignores or refuses the line.
    m_capOpen = true;
    send(QStringLiteral("CAP LS 302"));
    send(QStringLiteral("NICK ") + m_nick);
    send(QStringLiteral("USER email ") + host + QLatin1Char(' ') + m_server + QStringLiteral(" :username"));
}

void IrcSession::closedByPeer(int code, const QString &reason)
{
    // A connection already ended by endConnection, for instance by cutOff or a refused nickname,
    // is not reported again and does not start a reconnect.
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
    // Unlike the two handlers above, this one does not call connectionLost, so a refused
    // certificate is not retried.
    endConnection();
}

void IrcSession::stop()
{
    // Once m_stopped is set, timer timeouts, reconnectNow, connectionLost and kicks no longer lead
    // to connecting or rejoining.
    m_stopped = true;
    m_reconnect.stop();
    m_rejoin.stop();
}

void IrcSession::reconnectNow()
{
    if (m_stopped)
        return;
    // A manual reconnect starts the attempt count from zero and clears m_gaveUp, which removes the
    // /reconnect hint from later "Not sent" notices.
    m_attempt = 0;
    m_gaveUp = false;
    m_reconnect.stop();
    if (m_open)
        endConnection();
    Q_EMIT reconnectRequested();
}

void IrcSession::connectionLost()
{
    // A connection that the peer or the network ended is made again; one
    // that we ended on purpose is not.
    if (!m_reconnectEnabled || m_stopped)
        return;
    // Only a connection that held for a while starts the count afresh: a
    // server that lets us in and drops us at once is not hammered for ever.
    if (m_sinceWelcome.isValid() && m_sinceWelcome.elapsed() >= m_stableMs)
        m_attempt = 0;
    m_sinceWelcome.invalidate();
    // At the limit, reconnecting waits for reconnectNow. m_gaveUp adds the /reconnect hint to the
    // notices in submitInput.
    if (m_attempt >= m_maxAttempts) {
        m_gaveUp = true;
        Q_EMIT show(
            colour(4) + QStringLiteral("*** Stopped reconnecting after ") + QString::number(m_attempt) +
            QStringLiteral(" attempts. Type /reconnect or press Reconnect to try again.") + colour(1));
        Q_EMIT reconnectStopped();
        return;
    }
    ++m_attempt;
    const int delay = ReconnectDelayMs(m_attempt, m_random());
    // (delay + 500) / 1000 rounds to whole seconds, so 2600 ms shows as 3.
    Q_EMIT show(colour(7) + QStringLiteral("*** Reconnecting in ") + QString::number((delay + 500) / 1000) +
                QStringLiteral(" seconds (attempt ") + QString::number(m_attempt) + QStringLiteral(")...") +
                colour(1));
    m_reconnect.start(delay);
}

void IrcSession::endConnection()
{
    // Clears only the connection's own state. The names, m_channel and m_joinArgument stay for a
    // later rejoin. Emptying m_buffer and m_deferred keeps stale bytes from being read on the next
    // connection.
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
    // Shows the notice and closes without calling connectionLost, so no reconnect follows.
    Q_EMIT show(notice);
    endConnection();
}

void IrcSession::textArrived(const QString &text)
{
    // The text becomes UTF-8 bytes, which decodeLine reads back the same way.
    dataArrived(text.toUtf8());
}

void IrcSession::dataArrived(const QByteArray &bytes)
{
    // Bytes that arrive after the connection has ended are dropped.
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
    // Deferred bytes are taken as one block, after what was being handled. The loop stops once a
    // line has closed the connection, and endConnection has then already emptied m_deferred.
    while (m_open && !m_deferred.isEmpty()) {
        const QByteArray more = m_deferred;
        m_deferred.clear();
        processArrived(more);
    }
    m_handling = false;
}

void IrcSession::processArrived(const QByteArray &arrived)
{
    // m_buffer holds the unfinished tail of the previous arrival, so a line split across arrivals
    // is joined here before it is cut.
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
    // Without a line end at the very end, the last line is incomplete. lastBreak is -1 when there
    // is no break at all, so the whole text then counts as pending.
    if (last != '\n' && last != '\r') {
        const qsizetype lastBreak = std::max(text.lastIndexOf('\n'), text.lastIndexOf('\r'));
        // MaxPendingLine bounds a single unfinished line. Past it the connection is cut rather
        // than held open.
        if (text.size() - lastBreak - 1 > MaxPendingLine) {
            cutOff(colour(4) + QStringLiteral("*** Disconnected: the server sent more than ") +
                   QString::number(MaxPendingLine) + QStringLiteral(" characters without a line end.") +
                   colour(1));
            return;
        }
        // Past MaxHeldText, the complete lines are handled now and only the unfinished tail is
        // kept, so a late line end does not hold back many finished lines.
        if (text.size() > MaxHeldText && lastBreak >= 0) {
            m_buffer = text.mid(lastBreak + 1);
            handleHeldLines(text.left(lastBreak + 1));
            return;
        }
        m_buffer = text;
        return;
    }
    // Text that ends in CR may have its LF at the front of the next arrival, and m_endedOnCr lets
    // that LF be dropped there.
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
    // A cached position is searched again only after pos has passed it, and -1 stays, since no
    // later match can exist in the same text. For "a\r\nb\r\n" the CR LF search runs twice and the
    // CR and LF searches never run.
    auto next = [&](qsizetype &cache, const char *needle) {
        if (cache != -1 && cache < pos)
            cache = text.indexOf(needle, pos);
        return cache;
    };
    // m_open is checked on each round, so lines after one that closed the connection are not
    // handled.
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
        // A line over MaxReceivedLine bytes is cut. keep steps back at most three bytes while the
        // byte at keep is a UTF-8 continuation byte (10xxxxxx), so the cut falls before a lead
        // byte. An ellipsis marks the cut.
        if (line.size() > MaxReceivedLine) {
            // Cut before a character, not inside one.
            qsizetype keep = MaxReceivedLine;
            while (keep > MaxReceivedLine - 4 && (uchar(line.at(keep)) & 0xC0) == 0x80)
                --keep;
            line.truncate(keep);
            // handleLine returns false once the connection has ended, and the remaining lines are
            // then dropped.
            if (!handleLine(decodeLine(line) + QChar(0x2026)))
                return;
            continue;
        }
        if (!handleLine(decodeLine(line)))
            return;
    }
}

QString IrcSession::bareName(const QString &entry) const
{
    qsizetype i = 0;
    // Strips the leading marks of the current PREFIX set, so "@+amy" gives "amy".
    while (i < entry.size() && m_prefixMarks.contains(entry.at(i)))
        ++i;
    return entry.mid(i);
}

int IrcSession::indexOfName(const QString &nick) const
{
    // Compares bare names under the server's case mapping, so "@Amy" matches "amy". The first
    // match wins.
    for (int i = 0; i < m_names.size(); ++i)
        if (sameName(bareName(m_names.at(i)), nick, m_caseMapping))
            return i;
    return -1;
}

bool IrcSession::removeName(const QString &nick)
{
    bool removed = false;
    // Walking backwards means removeAt leaves the positions still to be visited unchanged. Every
    // match is removed, duplicates included.
    for (int i = int(m_names.size()) - 1; i >= 0; --i) {
        if (sameName(bareName(m_names.at(i)), nick, m_caseMapping)) {
            m_names.removeAt(i);
            Q_EMIT nameRemoved(i);
            removed = true;
        }
    }
    return removed;
}

void IrcSession::display(const QString &text)
{
    // m_stamp is the "[HH:mm] " of the line being handled, or empty.
    Q_EMIT show(m_stamp + text);
}

const QStringList &IrcSession::WantedCapabilities()
{
    // The order here is the order of the CAP REQ. handleCap asks only for the names the server
    // offered.
    static const QStringList wanted{QStringLiteral("multi-prefix"), QStringLiteral("server-time"),
                                    QStringLiteral("message-tags"), QStringLiteral("away-notify"),
                                    QStringLiteral("account-notify")};
    return wanted;
}

bool IrcSession::handleLine(const QString &line)
{
    const IrcMessage m = IrcMessage::parse(line);
    // The stamp is reset for each line, so a line without a time tag is shown without a stamp even
    // after a stamped line. The tag counts only once server-time is acknowledged, and it is shown
    // in local time.
    m_stamp.clear();
    if (m_capsAcked.contains(QLatin1String("server-time")) && m.tags.contains(QStringLiteral("time"))) {
        const QDateTime at = QDateTime::fromString(m.tags.value(QStringLiteral("time")), Qt::ISODateWithMs);
        if (at.isValid())
            m_stamp =
                QLatin1Char('[') + at.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral("] ");
    }
    if (m.command.isEmpty())
        return true; // an empty or broken line says nothing
    if (m.command == QLatin1String("PING")) {
        // The answer carries the same token, which some servers check before
        // they let a client in.
        send(QStringLiteral("PONG :") + m.last());
        return true;
    }
    // Only the part from the first '(' onwards is shown, when there is one.
    if (m.command == QLatin1String("ERROR")) {
        const QString text = m.last();
        const qsizetype paren = text.indexOf(QLatin1Char('('));
        display(colour(6) + QStringLiteral(" *** ERROR ") + (paren >= 0 ? text.mid(paren) : text) +
                colour(1));
        return true;
    }
    // A line is ours only when its whole nick is ours: "Kova_" is someone else.
    const bool own = !m.nick.isEmpty() && isMe(m.nick);
    // Our own address as others see it: it decides how long our messages
    // may be.
    if (own && m.fromUser())
        m_ownPrefix = m.prefix;
    // Numeric replies go their own way, and handleReply decides whether reading continues.
    const int reply = m.reply();
    if (reply >= 0)
        return handleReply(m, reply);
    const QString &c = m.command;
    if (c == QLatin1String("CAP")) {
        handleCap(m);
    } else if (c == QLatin1String("AUTHENTICATE")) {
        handleAuthenticate(m);
    } else if (c == QLatin1String("PRIVMSG") || c == QLatin1String("NOTICE")) {
        handleMessage(m, own);
    } else if (c == QLatin1String("JOIN") || c == QLatin1String("PART") || c == QLatin1String("QUIT") ||
               c == QLatin1String("NICK") || c == QLatin1String("KICK") || c == QLatin1String("AWAY") ||
               c == QLatin1String("ACCOUNT")) {
        handleMembership(m, own);
    } else if (c == QLatin1String("MODE")) {
        // A MODE on our nick is a user mode. A channel MODE changes the names only when we are
        // fully in that channel.
        if (isMe(m.param(0)))
            display(colour(11) + QStringLiteral("*** Your mode is now ") +
                    m.params.mid(1).join(QLatin1Char(' ')) + colour(1));
        else if (m_joinState == InChannel && isOurChannel(m.param(0)))
            handleChannelMode(m);
    } else if (c == QLatin1String("TOPIC")) {
        if (isOurChannel(m.param(0))) {
            display(QStringLiteral("*** ") + m.nick + QStringLiteral(" changes the topic to: ") + m.param(1));
            Q_EMIT captionChanged(QStringLiteral("IRC Chat: ") + QStringLiteral("Topic: ") + m.param(1));
        }
    } else if (c == QLatin1String("INVITE")) {
        display(QStringLiteral("*** ") + m.nick + QStringLiteral(" invites you to ") + m.param(1) +
                QStringLiteral(". Type /join ") + m.param(1) + QStringLiteral(" to go there."));
    } else if (m_joinState == InChannel) {
        display(line);
    }
    // Returning m_open tells handleHeldLines whether to go on with the following lines.
    return m_open;
}

void IrcSession::handleMessage(const IrcMessage &m, bool own)
{
    const bool notice = m.command == QLatin1String("NOTICE");
    const QString target = m.param(0);
    // A message that has only a target has no text. last() would otherwise return the target.
    const QString text = m.params.size() >= 2 ? m.last() : QString();
    // Server notices (also those before the welcome, "NOTICE AUTH").
    if (!m.fromUser() && (notice || m.nick.isEmpty())) {
        display(colour(12) + text);
        return;
    }
    // kAction + "ACTION " is 8 characters, hence mid(8). The closing code 1 is dropped when it is
    // present.
    const bool action = text.startsWith(kAction + QStringLiteral("ACTION "));
    QString body = action ? text.mid(8) : text;
    if (action && body.endsWith(kAction))
        body.chop(1);
    if (!action && text.startsWith(kAction))
        return; // other client-to-client queries are not shown
    if (isMe(target)) {
        // A private message: shown once, marked as such.
        if (notice)
            display(colour(4) + QStringLiteral("-") + m.nick + QStringLiteral("- (private)") + colour(1) +
                    QLatin1Char(' ') + body);
        else if (action)
            display(colour(4) + QStringLiteral("(private) * ") + m.nick + QLatin1Char(' ') + body +
                    colour(1));
        else
            display(colour(4) + QStringLiteral("(private) <") + m.nick + QLatin1Char('>') + colour(1) +
                    QLatin1Char(' ') + body);
        return;
    }
    if (isOurChannel(target)) {
        if (m_joinState != InChannel)
            return;
        if (notice)
            display(colour(12) + QLatin1Char('-') + m.nick + QLatin1Char('-') + colour(1) + QLatin1Char(' ') +
                    body);
        else if (action)
            display(QStringLiteral("* ") + m.nick + QLatin1Char(' ') + body);
        else
            display(colour(own ? 3 : 12) + QLatin1Char('<') + m.nick + QLatin1Char('>') + colour(1) +
                    QLatin1Char(' ') + body);
        return;
    }
    // Another channel the server still has us in.
    display(colour(12) + QLatin1Char('<') + m.nick + QLatin1Char(':') + target + QLatin1Char('>') +
            colour(1) + QLatin1Char(' ') + (action ? QStringLiteral("* ") + body : body));
}

void IrcSession::handleMembership(const IrcMessage &m, bool own)
{
    const QString &c = m.command;
    // "user@host" when the prefix has either part, otherwise empty.
    const QString address =
        m.user.isEmpty() && m.host.isEmpty() ? QString() : m.user + QLatin1Char('@') + m.host;
    const bool inChannel = m_joinState == InChannel;
    if (c == QLatin1String("JOIN")) {
        if (!isOurChannel(m.param(0)))
            return;
        if (own) {
            // Our own echoed JOIN is announced once, while the join is pending. The state turns to
            // InChannel only at the end of the names list (366), and our own name arrives in the
            // 353 list rather than here.
            if (m_joinState == JoinSent)
                display(colour(9) + QStringLiteral("*** ") + m_nick + QStringLiteral(" has joined ") +
                        m_channel);
        } else if (inChannel) {
            display(QStringLiteral("*** ") + m.nick + QStringLiteral(" (") + address +
                    QStringLiteral(") has joined ") + m_channel);
            // Removing first keeps a name that is already listed from appearing twice.
            removeName(m.nick);
            AddName(m.nick);
        }
    } else if (c == QLatin1String("PART")) {
        if (!inChannel || !isOurChannel(m.param(0)))
            return;
        const QString reason =
            m.params.size() >= 2 ? QStringLiteral(" (") + m.last() + QLatin1Char(')') : QString();
        if (own) {
            display(QStringLiteral("*** You have left ") + m_channel + reason);
            m_joinState = NotInChannel;
            clearNames();
        } else {
            display(QStringLiteral("*** ") + m.nick + QStringLiteral(" (") + address +
                    QStringLiteral(") has left ") + m_channel + reason);
            removeName(m.nick);
        }
    } else if (c == QLatin1String("QUIT")) {
        // A QUIT names no channel, so it is shown only for someone in our list.
        if (own || !inChannel || indexOfName(m.nick) < 0)
            return;
        display(QStringLiteral("*** ") + m.nick + QStringLiteral(" (") + address +
                QStringLiteral(") has quit ") + m.param(0));
        removeName(m.nick);
    } else if (c == QLatin1String("NICK")) {
        const QString newNick = m.param(0);
        if (newNick.isEmpty())
            return;
        // For our own change the old name is m_nick. For anyone else it is the nick in the prefix.
        const QString oldNick = own ? m_nick : m.nick;
        const int index = indexOfName(oldNick);
        if (inChannel && (own || index >= 0))
            display(QStringLiteral("*** ") + oldNick + QStringLiteral(" is now known as ") + newNick);
        if (index >= 0) {
            // The marks stay: a new name changes nobody's rights.
            const QString entry = m_names.at(index);
            // marks is whatever bareName stripped. "@+amy" renamed to "bob" becomes "@+bob", which
            // AddName puts back in its sorted place.
            const QString marks = entry.left(entry.size() - bareName(entry).size());
            m_names.removeAt(index);
            Q_EMIT nameRemoved(index);
            AddName(marks + newNick);
        }
        if (own) {
            // Only the nick part of our address changes, so "old!u@h" becomes "new!u@h".
            // sendMessage sizes our messages from this address.
            if (!m_ownPrefix.isEmpty())
                m_ownPrefix = newNick + m_ownPrefix.mid(m_ownPrefix.indexOf(QLatin1Char('!')));
            m_nick = newNick;
        }
    } else if (c == QLatin1String("KICK")) {
        const QString channel = m.param(0);
        const QString victim = m.param(1);
        // A kick while the join is still pending counts too, since only NotInChannel is excluded.
        if (!isOurChannel(channel) || m_joinState == NotInChannel)
            return;
        const QString reason = m.params.size() >= 3 && !m.last().isEmpty()
                                   ? QStringLiteral(" (") + m.last() + QLatin1Char(')')
                                   : QString();
        if (isMe(victim)) {
            m_joinState = NotInChannel;
            // m_kickedFrom tells the rejoin timer and the "Not sent" notices in submitInput why we
            // are out. A new /join clears it.
            m_kickedFrom = m_channel;
            clearNames();
            notice(QStringLiteral("You were kicked from ") + m_channel + QStringLiteral(" by ") + m.nick +
                   reason + QStringLiteral(". Type /join ") + m_channel + QStringLiteral(" to go back."));
            if (m_autoRejoin && !m_stopped) {
                notice(QStringLiteral("Rejoining ") + m_channel + QStringLiteral(" in ") +
                       QString::number(RejoinDelayMs / 1000) + QStringLiteral(" seconds..."));
                // When the timer fires, it asks to join with m_joinArgument only if we are still
                // registered and m_kickedFrom is still set.
                m_rejoin.start(RejoinDelayMs);
            }
        } else if (inChannel) {
            display(QStringLiteral("*** ") + victim + QStringLiteral(" was kicked by ") + m.nick + reason);
            removeName(victim);
        }
    } else if (c == QLatin1String("AWAY")) {
        if (!inChannel || own || indexOfName(m.nick) < 0)
            return;
        // An AWAY with no parameter means the user is back.
        if (m.params.isEmpty())
            display(colour(14) + QStringLiteral("*** ") + m.nick + QStringLiteral(" is back") + colour(1));
        else
            display(colour(14) + QStringLiteral("*** ") + m.nick + QStringLiteral(" is away (") + m.last() +
                    QLatin1Char(')') + colour(1));
    } else if (c == QLatin1String("ACCOUNT")) {
        // Our own ACCOUNT keeps m_loggedInAs current even outside a channel. "*" means logged out.
        if (own)
            m_loggedInAs = m.param(0) == QLatin1String("*") ? QString() : m.param(0);
        if (!inChannel || (!own && indexOfName(m.nick) < 0))
            return;
        if (m.param(0) == QLatin1String("*"))
            display(colour(14) + QStringLiteral("*** ") + m.nick + QStringLiteral(" logged out") + colour(1));
        else
            display(colour(14) + QStringLiteral("*** ") + m.nick + QStringLiteral(" is logged in as ") +
                    m.param(0) + colour(1));
    }
}

void IrcSession::handleChannelMode(const IrcMessage &m)
{
    display(QStringLiteral("*** ") + m.nick + QStringLiteral(" sets mode ") +
            m.params.mid(1).join(QLatin1Char(' ')) + QStringLiteral(" on ") + m_channel);
    // Modes that give or take a mark move the name; the others that take a
    // parameter use theirs up.
    const QString modes = m.param(1);
    // The parameters after the mode string start at index 2 and are used in order. In "+ko key
    // amy", 'k' uses "key" and 'o' gets "amy".
    int next = 2;
    bool adding = true;
    for (const QChar mode : modes) {
        if (mode == QLatin1Char('+') || mode == QLatin1Char('-')) {
            adding = mode == QLatin1Char('+');
            continue;
        }
        const qsizetype rank = m_prefixModes.indexOf(mode);
        if (rank < 0) {
            if (QStringLiteral("beIk").contains(mode) || (adding && mode == QLatin1Char('l')))
                ++next;
            continue;
        }
        // A prefix mode uses its parameter even when the nick is not in the list, which keeps the
        // walk in step.
        const QString nick = m.param(next++);
        const int index = indexOfName(nick);
        if (index < 0)
            continue;
        const QString entry = m_names.at(index);
        const QString bare = bareName(entry);
        QString marks = entry.left(entry.size() - bare.size());
        // rank is the mode's position in m_prefixModes and picks the mark at the same position in
        // m_prefixMarks.
        const QChar mark = m_prefixMarks.at(rank);
        marks.remove(mark);
        if (adding) {
            // Highest first, as multi-prefix lists them.
            qsizetype at = 0;
            // With "@+": "+o" on "+amy" has rank 0, and no mark ranks below 0, so '@' goes first.
            // The entry becomes "@+amy", or "@amy" without multi-prefix.
            while (at < marks.size() && m_prefixMarks.indexOf(marks.at(at)) < rank)
                ++at;
            marks.insert(at, mark);
        }
        // Without multi-prefix only the highest mark is shown.
        if (!m_capsAcked.contains(QLatin1String("multi-prefix")))
            marks = marks.left(1);
        m_names.removeAt(index);
        Q_EMIT nameRemoved(index);
        AddName(marks + bare);
    }
}

void IrcSession::handleSupport(const IrcMessage &m)
{
    // Parameter 0 is our nick, and a trailing parameter is the closing text. Only the tokens in
    // between are read.
    const qsizetype end = m.params.size() - (m.hasTrailing ? 1 : 0);
    for (qsizetype i = 1; i < end; ++i) {
        const QString token = m.params.at(i);
        if (token.startsWith(QLatin1String("CASEMAPPING="), Qt::CaseInsensitive)) {
            // "CASEMAPPING=" is 12 characters long, so the value starts right after it.
            m_caseMapping = caseMappingNamed(token.mid(12));
        } else if (token.startsWith(QLatin1String("PREFIX=("), Qt::CaseInsensitive)) {
            // In "PREFIX=(ov)@+", close is 10, the modes are "ov" and the marks are "@+". close >
            // 8 rejects an empty or missing mode list, and lists of different lengths leave the
            // old pair in place.
            const qsizetype close = token.indexOf(QLatin1Char(')'));
            const QString modes = token.mid(8, close - 8);
            const QString marks = token.mid(close + 1);
            if (close > 8 && modes.size() == marks.size()) {
                m_prefixModes = modes;
                m_prefixMarks = marks;
            }
        }
    }
}

QString IrcSession::replySentence(const IrcMessage &m, int reply) const
{
    // The parameters between our nick and the text, and the text.
    const QStringList middle = m.params.mid(1, m.params.size() - 1 - (m.hasTrailing ? 1 : 0));
    const QString text = m.hasTrailing ? m.last() : QString();
    const QString about = middle.value(0);
    // Trims the text and adds a full stop unless it already ends in '.', '!' or '?'.
    auto sentence = [](QString s) {
        s = s.trimmed();
        if (!s.isEmpty() && !QStringLiteral(".!?").contains(s.back()))
            s += QLatin1Char('.');
        return s;
    };
    switch (reply) {
    case 4:
        return QStringLiteral("The server ") + about + QStringLiteral(" runs ") + middle.value(1) +
               QStringLiteral("; user modes ") + middle.value(2) + QStringLiteral(", channel modes ") +
               middle.value(3) + QLatin1Char('.');
    case 5:
        return QStringLiteral("The server supports: ") + middle.join(QLatin1Char(' ')) + QLatin1Char('.');
    case 265:
    case 266: {
        // 265 and 266 carry their counts in the middle. When the text already holds a digit, or
        // the counts are missing, the text is shown as it is.
        bool hasNumber = false;
        for (const QChar ch : text)
            hasNumber = hasNumber || ch.isDigit();
        if (hasNumber || middle.size() < 2)
            return text;
        return (reply == 265 ? QStringLiteral("Current local users: ")
                             : QStringLiteral("Current global users: ")) +
               middle.value(0) + QStringLiteral(", most: ") + middle.value(1) + QLatin1Char('.');
    }
    case 372:
    case 375:
        // MOTD lines start with "- ", which is dropped.
        return text.startsWith(QLatin1String("- ")) ? text.mid(2) : text;
    case 401:
        return QStringLiteral("Nobody called ") + about + QStringLiteral(" is here (") + text +
               QStringLiteral(").");
    case 403:
        return QStringLiteral("There is no channel ") + about + QStringLiteral(" (") + text +
               QStringLiteral(").");
    case 404:
        return QStringLiteral("Your message to ") + about + QStringLiteral(" was not delivered: ") +
               sentence(text);
    case 421:
        return QStringLiteral("The server does not know the command ") + about + QLatin1Char('.');
    case 442:
        return QStringLiteral("You are not in ") + about + QStringLiteral(": ") + sentence(text);
    case 482:
        return QStringLiteral("You are not a channel operator in ") + about + QStringLiteral(": ") +
               sentence(text);
    default:
        break;
    }
    // Counts and names before the text belong in the sentence: "1 channels
    // formed", "#kova: Cannot send to channel".
    if (middle.isEmpty())
        return text;
    // For 251 to 259, the middle and the text read as one sentence joined by a blank. Other
    // replies join them with ": ".
    if (reply >= 251 && reply <= 259)
        return middle.join(QLatin1Char(' ')) + QLatin1Char(' ') + text;
    if (text.isEmpty())
        return middle.join(QLatin1Char(' '));
    return middle.join(QLatin1Char(' ')) + QStringLiteral(": ") + text;
}

bool IrcSession::handleReply(const IrcMessage &m, int reply)
{
    // Nick refusals are handled in any state. Join refusals are handled only while our join is
    // pending and only for our channel; otherwise they fall through to the general display.
    if (isNickRefusal(reply))
        return handleNickRefused(m, reply);
    if (m_joinState == JoinSent && isJoinRefusal(reply) && handleJoinRefused(m))
        return true;
    switch (reply) {
    case 1:
        // The server's own name, and us as the server knows us (a suffixed
        // or shortened nickname).
        if (!m.prefix.isEmpty())
            m_server = m.prefix;
        if (!m.param(0).isEmpty())
            m_nick = m.param(0);
        // Registration also ends capability negotiation: m_capOpen is cleared without a CAP END.
        // m_sinceWelcome starts the time that connectionLost measures for a stable connection.
        m_registered = true;
        m_capOpen = false;
        m_sinceWelcome.start();
        display(colour(12) + m.last());
        // Joining is allowed from the welcome on, and not before.
        if (m_joinState == NotInChannel)
            autoJoinTick();
        return m_open;
    case 5:
        handleSupport(m);
        break;
    case 332:
        if (m_joinState != NotInChannel && isOurChannel(m.param(1)))
            Q_EMIT captionChanged(QStringLiteral("IRC Chat: ") + QStringLiteral("Topic: ") + m.last());
        return true;
    case 333:
        return true;
    case 353:
        // In "353 nick = #chan :names" the channel is parameter 2. Names are taken only while the
        // join is pending, each with its marks.
        if (m_joinState == JoinSent && isOurChannel(m.param(2)))
            for (const QString &name : m.last().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                AddName(name);
        return true;
    case 366:
        // The end of the names list is what completes a join.
        if (m_joinState == JoinSent && isOurChannel(m.param(1)))
            m_joinState = InChannel;
        return true;
    case 900:
        // In a 900 reply the account name is parameter 2, after our nick and our address.
        m_loggedInAs = m.param(2);
        notice(QStringLiteral("You are logged in as ") + m_loggedInAs + QLatin1Char('.'));
        return true;
    case 903:
        // 903 is success. 902 and 904 to 907 are failures, reported once while SASL runs;
        // negotiation then ends so that registration goes on.
        m_saslRunning = false;
        endCapNegotiation();
        return true;
    case 902:
    case 904:
    case 905:
    case 906:
    case 907:
    case 908:
        if (reply == 908)
            return true; // the list of mechanisms, after a 904
        if (m_saslRunning) {
            m_saslRunning = false;
            notice(QStringLiteral("Logging in as ") + m_saslAccount + QStringLiteral(" failed (") + m.last() +
                   QStringLiteral("). Check the account and password in Options > Chat; the chat goes on "
                                  "without logging in."));
            endCapNegotiation();
        }
        return true;
    default:
        break;
    }
    if (reply == 421 && m.param(1).compare(QLatin1String("CAP"), Qt::CaseInsensitive) == 0)
        return true; // a server without capabilities: registration goes on
    const QString text = replySentence(m, reply);
    if (text.isEmpty())
        return true;
    // Error numbers 400 to 599 appear as red notices, and the rest as plain server text.
    if (reply >= 400 && reply < 600)
        notice(text);
    else
        display(colour(12) + text);
    return m_open;
}

bool IrcSession::handleNickRefused(const IrcMessage &m, int reply)
{
    // When the refusal holds a nick, the refused name is parameter 1. A shorter reply is taken to
    // refer to the nick we sent.
    const QString refused = m.params.size() >= 3 ? m.param(1) : m_nick;
    const QString why =
        reply == 432 ? QStringLiteral(" is not accepted by the server (") + m.last() + QStringLiteral(").")
                     : QStringLiteral(" is already in use.");
    display(colour(6) + QStringLiteral("* ") + refused + why);
    if (m_registered)
        return true; // a refused /nick: we keep the name we have
    if (m_nickTries < NickRetries) {
        // Try the name with a suffix, as other clients do.
        static const char *const suffixes[NickRetries] = {"_", "__", "_1"};
        // Retries build on m_baseNick, not on the last try, so "nick" gives "nick_", "nick__" and
        // then "nick_1".
        const QString candidate = m_baseNick + QLatin1String(suffixes[m_nickTries]);
        ++m_nickTries;
        display(colour(6) + QStringLiteral("* Trying ") + candidate + QStringLiteral("..."));
        m_nick = candidate;
        send(QStringLiteral("NICK ") + candidate);
        return true;
    }
    // While the question is open, dataArrived defers what arrives. The connection may also have
    // ended by the time an answer comes, so m_open is checked before the answer is used.
    const std::optional<QString> chosen =
        m_prompter.inputText(QStringLiteral("The nickname ") + m_baseNick +
                                 QStringLiteral(" and the ones tried after it are not available on this "
                                                "server. Enter another nickname:"),
                             QStringLiteral("Irc Chat"), m_baseNick);
    if (m_open && chosen && !chosen->trimmed().isEmpty()) {
        m_nick = chosen->trimmed();
        // The chosen name becomes the new base for retries and is reported through nickChosen.
        m_baseNick = m_nick;
        Q_EMIT nickChosen(m_nick);
        send(QStringLiteral("NICK ") + m_nick);
        return true;
    }
    if (m_open) {
        display(colour(7) + QStringLiteral("*** Disconnected"));
        endConnection();
    }
    // false stops handleHeldLines from reading any further lines.
    return false;
}

bool IrcSession::handleJoinRefused(const IrcMessage &m)
{
    // ":server 475 nick #channel :Cannot join channel (+k)"
    if (!isOurChannel(m.param(1)))
        return false;
    m_joinState = NotInChannel;
    clearNames();
    notice(QStringLiteral("Cannot join ") + m_channel + QStringLiteral(": ") + m.last() +
           QStringLiteral(". Type /join ") + m_channel + QStringLiteral(" to try again."));
    return true;
}

void IrcSession::handleCap(const IrcMessage &m)
{
    // ":server CAP * LS * :a b c" (more to come) and ":server CAP * LS :d e".
    const QString sub = m.param(1).toUpper();
    if (sub == QLatin1String("LS") && m_capOpen) {
        // A "*" before the list marks a continued LS. Names are gathered until the last part
        // arrives.
        const bool more = m.params.size() >= 4 && m.param(2) == QLatin1String("*");
        for (const QString &cap : m.last().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            m_capsOffered << cap.left(cap.indexOf(QLatin1Char('='))); // "sasl=PLAIN,EXTERNAL"
        if (more)
            return;
        QStringList ask;
        for (const QString &cap : WantedCapabilities())
            if (m_capsOffered.contains(cap))
                ask << cap;
        if (!m_saslAccount.isEmpty() && m_capsOffered.contains(QLatin1String("sasl"))) {
            // sasl is requested only over an encrypted connection, unless m_saslOverPlain allows
            // plain text. Otherwise the user is told, and the chat goes on without logging in.
            if (m_encrypted || m_saslOverPlain)
                ask << QStringLiteral("sasl");
            else
                notice(
                    QStringLiteral("Not logging in as ") + m_saslAccount +
                    QStringLiteral(": the connection is not encrypted, and the password would travel in the "
                                   "clear. Turn on TLS in Options > Chat (or allow logging in without it)."));
        }
        // With nothing to ask for, registration is released at once.
        if (ask.isEmpty())
            endCapNegotiation();
        else
            send(QStringLiteral("CAP REQ :") + ask.join(QLatin1Char(' ')));
    } else if (sub == QLatin1String("ACK")) {
        for (const QString &cap : m.last().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // An ACK entry starting with '-' removes that capability, and a capability already
            // listed is not added again.
            if (cap.startsWith(QLatin1Char('-')))
                m_capsAcked.removeAll(cap.mid(1));
            else if (!m_capsAcked.contains(cap))
                m_capsAcked << cap;
        }
        // An ACK that arrives after negotiation has ended only updates the list.
        if (!m_capOpen)
            return;
        // SASL starts once, right after sasl is acknowledged. Any other ACK ends negotiation.
        if (m_capsAcked.contains(QLatin1String("sasl")) && !m_saslAccount.isEmpty() && !m_saslRunning) {
            m_saslRunning = true;
            send(QStringLiteral("AUTHENTICATE PLAIN"));
        } else {
            endCapNegotiation();
        }
    } else if (sub == QLatin1String("NAK")) {
        endCapNegotiation();
    }
}

void IrcSession::handleAuthenticate(const IrcMessage &m)
{
    // The server answers "AUTHENTICATE PLAIN" with "+". Anything else, or a "+" outside a running
    // login, is ignored.
    if (!m_saslRunning || m.param(0) != QLatin1String("+"))
        return;
    // PLAIN: authorisation identity, login and password, NUL-separated, in
    // base64, sent in pieces of 400 characters (an empty "+" ends an exact
    // multiple).
    const QByteArray plain =
        m_saslAccount.toUtf8() + '\0' + m_saslAccount.toUtf8() + '\0' + m_saslPassword.toUtf8();
    const QByteArray encoded = plain.toBase64();
    // 401 encoded characters go out as pieces of 400 and 1. Exactly 400 go out as one piece
    // followed by "AUTHENTICATE +".
    for (qsizetype at = 0; at < encoded.size(); at += 400)
        send(QStringLiteral("AUTHENTICATE ") + QString::fromLatin1(encoded.mid(at, 400)));
    if (encoded.size() % 400 == 0)
        send(QStringLiteral("AUTHENTICATE +"));
}

void IrcSession::endCapNegotiation()
{
    // The guard sends CAP END only once. The welcome clears m_capOpen as well, so nothing is sent
    // after registration.
    if (!m_capOpen)
        return;
    m_capOpen = false;
    m_saslRunning = false;
    send(QStringLiteral("CAP END"));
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
               (m_reconnect.isActive() ? QStringLiteral(" (reconnecting)") : QString()) + QLatin1Char('.') +
               (m_gaveUp ? QStringLiteral(" Type /reconnect to try again.") : QString()));
        return text;
    };
    auto notInChannel = [&] {
        if (!m_kickedFrom.isEmpty())
            notice(QStringLiteral("Not sent: you were kicked from ") + m_kickedFrom +
                   (m_rejoin.isActive()
                        ? QStringLiteral(" and are rejoining it in a moment.")
                        : QStringLiteral(". Type /join ") + m_kickedFrom + QStringLiteral(" to go back.")));
        else if (m_joinState == JoinSent)
            notice(QStringLiteral("Not sent: still joining ") + m_channel + QLatin1Char('.'));
        else
            notice(QStringLiteral("Not sent: you are not in a channel. Type /join followed by a channel "
                                  "name to join one."));
        return text;
    };
    // Text without a '/' is a channel message, and an empty line does nothing.
    if (!text.startsWith(QLatin1Char('/'))) {
        if (text.isEmpty())
            return QString();
        if (!m_connected)
            return notConnected();
        if (m_joinState != InChannel)
            return notInChannel();
        // Our own lines are echoed here piece by piece, in colour 3 like our own lines in
        // handleMessage.
        for (const QString &piece : sendMessage(m_channel, text))
            Q_EMIT show(colour(3) + QLatin1Char('<') + m_nick + QLatin1Char('>') + colour(1) +
                        QLatin1Char(' ') + piece);
        return QString();
    }
    const QString command = text.mid(1);
    if (command.trimmed().compare(QLatin1String("reconnect"), Qt::CaseInsensitive) == 0) {
        notice(QStringLiteral("Reconnecting..."));
        reconnectNow();
        return QString();
    }
    const qsizetype blank = command.indexOf(QLatin1Char(' '));
    // Every remaining command needs an argument. "/join" alone is refused, and the command is kept
    // for editing without its '/'.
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
        // JoinSent lets the 353 and 366 replies, the echoed JOIN and the join refusals be
        // recognised for this channel.
        m_joinState = JoinSent;
        m_kickedFrom.clear();
        // A new join cancels any pending rejoin after a kick.
        m_rejoin.stop();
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
        // The NICK line goes out only when connected, but nickChosen is emitted either way. m_nick
        // itself changes in handleMembership when the server's NICK arrives.
        if (m_connected)
            send(QStringLiteral("NICK ") + argument);
        Q_EMIT nickChosen(argument);
    } else {
        // Unknown commands keep the full text, slash included.
        notice(QStringLiteral("Unknown command /") + word +
               QStringLiteral(": the chat knows /join, /me, /msg, /nick and /reconnect."));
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
    // Without an earlier join, the room is read from IRCChatRoom under MainSettings in
    // m_settingsFile.
    INIFunctions ini(m_prompter);
    const QString room =
        ini.ReadValue(m_settingsFile, QStringLiteral("MainSettings"), QStringLiteral("IRCChatRoom"));
    Q_EMIT autoJoinRequested(QStringLiteral("/join ") + room);
}

} // namespace kova
