#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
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
    // before it is read. IRC allows 512 bytes (more only with message tags,
    // which this client never asks for); a line of tens of thousands of
    // characters would hold the display up for seconds.
    static constexpr int MaxReceivedLine = 4096;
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

private:
    // Returns false when the rest of the received text must be dropped.
    bool handleLine(QString line);
    bool handleNickRefused(const QString &line, const QString &second);
    bool handleJoinRefused(const QString &line, const QString &second);
    void handleState0(const QString &line, const QString &second);
    void handleState1(const QString &line, const QString &second);
    void handleState2(const QString &line, const QString &second);
    void handleHeldLines(const QByteArray &text);
    void processArrived(const QByteArray &arrived);
    void cutOff(const QString &notice);
    void endConnection();
    void connectionLost();
    void clearNames();
    QString sender(const QString &line) const;
    static QString address(const QString &line);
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
};

} // namespace kova
