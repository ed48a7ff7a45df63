#pragma once
// Real peers for the chat window tests: an ngircd server on a loopback port
// with a temporary configuration, and a plain-socket IRC client that the test
// drives line by line.
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>

namespace kova::test
{

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);

class NgircdServer
{
public:
    static constexpr const char *Name = "irc.kova.test";
    static constexpr const char *Channel = "#kova";
    static constexpr const char *Topic = "Cheats and chat";

    ~NgircdServer() { stop(); }
    // Empty on success, else what went wrong (with the server's output).
    // ngircd refuses port 0, so it is given a port that was free a moment
    // ago; when another program took it first, ngircd cannot bind, ends, and
    // is started again on another one. The port is the one ngircd reports
    // listening on.
    QString start();
    // Stops the process this fixture started, by its PID.
    void stop();
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_pid; }

private:
    QString startOn(quint16 candidate, bool &bindFailed);
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    qint64 m_pid = 0;
};

class RawIrcClient
{
public:
    explicit RawIrcClient(const QString &nick) : m_nick(nick) {}
    bool connectTo(quint16 port);
    // NICK and USER, then waits for the welcome (001), or for `reply`.
    bool registerNick(const char *reply = " 001 ");
    void send(const QByteArray &line);
    // Waits for a received line holding `part`; returns it (empty on timeout).
    // Lines already seen are searched too, from `from` on.
    QString waitForLine(const QString &part, int timeoutMs = 15000);
    const QStringList &lines() const { return m_lines; }
    QTcpSocket &socket() { return m_socket; }

private:
    void read();
    QString m_nick;
    QTcpSocket m_socket;
    QByteArray m_pending;
    QStringList m_lines;
};

} // namespace kova::test
