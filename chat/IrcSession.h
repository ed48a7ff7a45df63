#pragma once
#include "chat/IrcMessage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace kova
{

class Prompter;

// One IRC client conversation without any widget: it takes the bytes the
// server sends and the lines the user types, and gives out the lines to send
// (sendLine, without the line end), the texts to show (show, with the colour
// codes of the chat display), the window caption and the channel's names.
// The socket and the window are wired to it from outside.
class IrcSession : public QObject
{
    Q_OBJECT
public:
    enum JoinState { NotInChannel = 0, JoinSent = 1, InChannel = 2 };
    // How typed text goes on the wire. Received lines are read as UTF-8
    // when they are valid UTF-8, otherwise as Windows-1252.
    enum class Encoding { Utf8, Windows1252 };

    // A line longer than this without a line end is taken as a misbehaving
    // peer: the connection is cut off.
    static constexpr int MaxPendingLine = 64 * 1024;
    // A received line longer than this is cut to it (and marked with "…")
    // before it is read. IRC allows 512 bytes, and message tags up to 8191
    // more in front; a line of tens of thousands of characters would hold
    // the display up for seconds.
    static constexpr int MaxReceivedLine = 8192 + 512;
    // Complete lines normally wait until an arrival ends on a line end; past
    // this much held text they are handled at once instead.
    static constexpr int MaxHeldText = 1024 * 1024;
    // A line on the wire, CR LF included, never exceeds this many bytes.
    static constexpr int MaxLineBytes = 512;
    // Taken nicknames are tried with a suffix this many times before the
    // user is asked for another one.
    static constexpr int NickRetries = 3;
    // Reconnecting waits 2, 4, 8, ... seconds, never more than this.
    static constexpr int MaxReconnectDelayMs = 5 * 60 * 1000;
    // A connection that lasted this long after the welcome starts the
    // attempts afresh when it drops; a shorter one counts as a failed attempt.
    static constexpr int StableConnectionMs = 60 * 1000;
    // After being kicked, rejoining (when the user asked for it) waits this long.
    static constexpr int RejoinDelayMs = 3000;
    // The capabilities asked for when the server offers them.
    static const QStringList &WantedCapabilities();

    IrcSession(Prompter &prompter, QObject *parent = nullptr);

    // Server host (replaced by the name of the welcome reply, and set back
    // to the host when connecting again), own nick and the shared settings
    // file that names the channel to join.
    void setServer(const QString &server)
    {
        m_server = server;
        m_host = server;
    }
    const QString &server() const { return m_server; }
    void setNick(const QString &nick) { m_nick = nick; }
    const QString &nick() const { return m_nick; }
    void setSettingsFile(const QString &file) { m_settingsFile = file; }
    const QString &channel() const { return m_channel; }
    JoinState joinState() const { return m_joinState; }
    // The channel's names, sorted alphabetically without regard to case.
    const QStringList &names() const { return m_names; }
    bool isOpen() const { return m_open; }
    bool isRegistered() const { return m_registered; }

    void setOutgoingEncoding(Encoding encoding) { m_encoding = encoding; }
    Encoding outgoingEncoding() const { return m_encoding; }
    // The bytes of a line as they go on the wire (without the line end).
    QByteArray encode(const QString &line) const;
    // One received line: UTF-8 when valid, else Windows-1252; a NUL byte
    // (never valid in IRC) becomes the replacement character.
    static QString decodeLine(const QByteArray &bytes);

    // A dropped connection is made again after a growing delay; `random`
    // (0..1) gives the jitter, so that many clients do not come back at once.
    void setReconnectEnabled(bool on) { m_reconnectEnabled = on; }
    // Attempts in a row before reconnecting stops and waits for /reconnect.
    void setMaxReconnectAttempts(int attempts) { m_maxAttempts = std::max(1, attempts); }
    int maxReconnectAttempts() const { return m_maxAttempts; }
    // For tests: how long a connection must last to count as stable.
    void setStableConnectionMs(int ms) { m_stableMs = ms; }
    // True once the attempts ran out; /reconnect starts them again.
    bool reconnectGaveUp() const { return m_gaveUp; }
    // Connects again now, with the attempts counted from the start.
    void reconnectNow();
    // Joins the channel again a few seconds after being kicked (off by default).
    void setAutoRejoin(bool on) { m_autoRejoin = on; }
    // The channel we were kicked from and have not rejoined; empty otherwise.
    const QString &kickedFrom() const { return m_kickedFrom; }
    bool rejoinPending() const { return m_rejoin.isActive(); }

    // SASL PLAIN login while registering. The password is handed over by the
    // window (it lives in the desktop's secret store). Over an unencrypted
    // connection it is only sent when `allowPlainText` is set.
    void setSaslLogin(const QString &account, const QString &password, bool allowPlainText)
    {
        m_saslAccount = account;
        m_saslPassword = password;
        m_saslOverPlain = allowPlainText;
    }
    void setEncrypted(bool on) { m_encrypted = on; }
    // The capabilities the server acknowledged on this connection.
    const QStringList &capabilities() const { return m_capsAcked; }
    // The account the server says we are logged in as; empty when none.
    const QString &account() const { return m_loggedInAs; }
    CaseMapping caseMapping() const { return m_caseMapping; }
    static int ReconnectDelayMs(int attempt, double random);
    bool reconnectPending() const { return m_reconnect.isActive(); }
    int reconnectAttempt() const { return m_attempt; }
    // For tests: the random source of the jitter.
    void setRandomSource(std::function<double()> random) { m_random = std::move(random); }

    // The text before the first "!", or all of it when it holds none.
    static QString GetNick(const QString &text);
    // Removes the name, "@" + name and "+" + name from the names.
    void FindNick(const QString &name);
    void AddName(const QString &name);

    // Connection events.
    void startConnecting();
    void connectionEstablished();
    void dataArrived(const QByteArray &bytes);
    // The same for text (sent as UTF-8): for tests and tools.
    void textArrived(const QString &text);
    void closedByPeer(int code, const QString &reason);
    void connectFailed(int code, const QString &reason);
    // The user refused the server's certificate: no connection, no retry.
    void certificateRefused(const QString &reason);
    // The window goes away: nothing is reconnected any more.
    void stop();

    // Enter in the input box: handles the text and returns what the input
    // box holds afterwards (empty, the text without its "/" when a command
    // lacked its argument, or the text when it could not be sent).
    QString submitInput(const QString &text);

    // Joins the channel of the shared settings file (or, after a reconnect,
    // the channel the window was in) by asking for "/join " + channel to be
    // submitted as if typed.
    void autoJoinTick();

Q_SIGNALS:
    void sendLine(const QString &line);
    void show(const QString &text);
    void captionChanged(const QString &caption);
    // The name list changes one name at a time, so a view can follow it in
    // place.
    void nameInserted(int index, const QString &name);
    void nameRemoved(int index);
    void namesCleared();
    // The connection must be closed (nick refused, peer cut off, peer gone).
    void closeConnection();
    // "/join " + channel, to be put into the input box and submitted.
    void autoJoinRequested(const QString &inputText);
    // The user chose a new nickname with /nick; the settings' nickname follows.
    void nickChosen(const QString &nick);
    // Time to connect again to the host.
    void reconnectRequested();
    // The attempts ran out: the window offers to reconnect by hand.
    void reconnectStopped();

private:
    // Returns false when the rest of the received text must be dropped.
    bool handleLine(const QString &line);
    bool handleReply(const IrcMessage &m, int reply);
    bool handleNickRefused(const IrcMessage &m, int reply);
    bool handleJoinRefused(const IrcMessage &m);
    void handleMessage(const IrcMessage &m, bool own);
    void handleMembership(const IrcMessage &m, bool own);
    void handleChannelMode(const IrcMessage &m);
    void handleCap(const IrcMessage &m);
    void handleAuthenticate(const IrcMessage &m);
    void handleSupport(const IrcMessage &m);
    void endCapNegotiation();
    QString replySentence(const IrcMessage &m, int reply) const;
    bool isMe(const QString &name) const
    {
        return !m_nick.isEmpty() && sameName(name, m_nick, m_caseMapping);
    }
    bool isOurChannel(const QString &name) const
    {
        return !m_channel.isEmpty() && sameName(name, m_channel, m_caseMapping);
    }
    // The name without its channel marks (@, +, ...).
    QString bareName(const QString &entry) const;
    int indexOfName(const QString &nick) const;
    bool removeName(const QString &nick);
    void display(const QString &text);
    void handleHeldLines(const QByteArray &text);
    void processArrived(const QByteArray &arrived);
    void cutOff(const QString &notice);
    void endConnection();
    void connectionLost();
    void clearNames();
    void inputError(const QString &description);
    void send(QString line);
    // Sends a message to a target in as many lines as the length limit
    // needs, and returns the pieces sent.
    QStringList sendMessage(const QString &target, const QString &text, const QString &before = QString(),
                            const QString &after = QString());
    int encodedSize(const QString &text) const;
    void notice(const QString &text);

    Prompter &m_prompter;
    QString m_host;
    QString m_server;
    QString m_nick;
    QString m_ownPrefix; // nick!user@host as others see us, once seen
    QString m_channel;
    QString m_joinArgument; // channel and key, for joining again
    QString m_settingsFile;
    QByteArray m_buffer;
    QByteArray m_deferred;
    QStringList m_names;
    JoinState m_joinState = NotInChannel;
    Encoding m_encoding = Encoding::Utf8;
    QTimer m_reconnect;
    std::function<double()> m_random;
    int m_attempt = 0;
    int m_nickTries = 0;
    QString m_baseNick;
    bool m_reconnectEnabled = false;
    bool m_stopped = false;
    bool m_open = true;
    bool m_connected = false;
    bool m_registered = false;
    bool m_endedOnCr = false;
    bool m_handling = false;

    CaseMapping m_caseMapping = CaseMapping::Rfc1459;
    QString m_prefixModes = QStringLiteral("ov"); // channel modes that mark a name
    QString m_prefixMarks = QStringLiteral("@+"); // and their marks, in the same order
    QString m_stamp;                              // the server's time of the line being handled
    QString m_kickedFrom;
    QTimer m_rejoin;
    bool m_autoRejoin = false;
    int m_maxAttempts = 10;
    int m_stableMs = StableConnectionMs;
    bool m_gaveUp = false;
    QElapsedTimer m_sinceWelcome;
    // Capability negotiation and SASL.
    bool m_capOpen = false;
    QStringList m_capsOffered;
    QStringList m_capsAcked;
    QString m_saslAccount;
    QString m_saslPassword;
    QString m_loggedInAs;
    bool m_saslOverPlain = false;
    bool m_encrypted = false;
    bool m_saslRunning = false;
};

} // namespace kova
