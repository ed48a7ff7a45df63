#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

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

    // A line longer than this without a line end is taken as a misbehaving
    // peer: the connection is cut off.
    static constexpr int MaxPendingLine = 64 * 1024;
    // Complete lines normally wait until an arrival ends on a line end; past
    // this much held text they are handled at once instead.
    static constexpr int MaxHeldText = 1024 * 1024;
    static constexpr int AutoJoinDelayMs = 2500;

    IrcSession(Prompter &prompter, QObject *parent = nullptr);

    // Server host (replaced by the name of the welcome reply), own nick and
    // the shared settings file that names the channel to join.
    void setServer(const QString &server) { m_server = server; }
    const QString &server() const { return m_server; }
    void setNick(const QString &nick) { m_nick = nick; }
    const QString &nick() const { return m_nick; }
    void setSettingsFile(const QString &file) { m_settingsFile = file; }
    const QString &channel() const { return m_channel; }
    JoinState joinState() const { return m_joinState; }
    // The channel's names, sorted alphabetically without regard to case.
    const QStringList &names() const { return m_names; }
    bool autoJoinPending() const { return m_autoJoin.isActive(); }
    bool isOpen() const { return m_open; }

    // The text before the first "!", or all of it when it holds none.
    static QString GetNick(const QString &text);
    // Removes the name, "@" + name and "+" + name from the names.
    void FindNick(const QString &name);
    void AddName(const QString &name);

    // Connection events.
    void startConnecting();
    void connectionEstablished();
    void dataArrived(const QByteArray &bytes);
    void textArrived(const QString &text);
    void closedByPeer(int code, const QString &reason);
    void connectFailed(int code, const QString &reason);

    // Enter in the input box: handles the text and returns what the input
    // box holds afterwards (empty, or the text without its "/" when a
    // command lacked its argument).
    QString submitInput(const QString &text);

    // The auto-join countdown ended: reads the channel and asks for
    // "/join " + channel to be submitted as if typed.
    void autoJoinTick();

Q_SIGNALS:
    void sendLine(const QString &line);
    void show(const QString &text);
    void captionChanged(const QString &caption);
    void namesChanged();
    // The connection must be closed (nick refused, peer cut off, peer gone).
    void closeConnection();
    // "/join " + channel, to be put into the input box and submitted.
    void autoJoinRequested(const QString &inputText);
    // The user changed nickname with /nick; the settings' nickname follows.
    void nickChosen(const QString &nick);

private:
    // Returns false when the rest of the received text must be dropped.
    bool handleLine(QString line);
    void handleState0(const QString &line, const QString &second);
    void handleState1(const QString &line, const QString &second);
    void handleState2(const QString &line, const QString &second);
    void handleHeldLines(QString text);
    void cutOff(const QString &notice);
    void endConnection();
    QString sender(const QString &line) const;
    static QString address(const QString &line);
    void inputError(const QString &description);
    void send(QString line);

    Prompter &m_prompter;
    QString m_server;
    QString m_nick;
    QString m_channel;
    QString m_settingsFile;
    QString m_buffer;
    QStringList m_names;
    JoinState m_joinState = NotInChannel;
    QTimer m_autoJoin;
    bool m_autoJoinStarted = false;
    bool m_open = true;
    bool m_endedOnCr = false;
};

} // namespace kova
