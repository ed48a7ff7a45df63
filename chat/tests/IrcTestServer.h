#pragma once
// Real peers for the chat window tests: an ngircd server on a loopback port
// with a temporary configuration, and a plain-socket IRC client that the test
// drives line by line.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace kova::test
{

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);

// This process's memory in KB from /proc/self/status: "VmRSS" (now) or
// "VmHWM" (the peak); -1 when it cannot be read.
qint64 memoryKb(const char *field);
// Sets the peak back to the present resident size.
void resetMemoryPeak();

// A timer standing for the user's input: the longest time the event loop
// kept it waiting while the watch ran.
class LoopWatch
{
public:
    explicit LoopWatch(int intervalMs = 10);
    void start();
    void stop();
    qint64 longestGapMs() const { return m_longest; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

// Writes what `next` gives (empty: the end) as the socket drains, with at
// most 256 KB waiting, so the sending side holds little of a long stream.
void sendPaced(QTcpSocket *socket, std::function<QByteArray()> next);

class NgircdServer
{
public:
    static constexpr const char *Name = "irc.kova.test";
    static constexpr const char *Channel = "#kova";
    static constexpr const char *Topic = "Cheats and chat";

    ~NgircdServer() { stop(); }
    // Also listen with TLS, with a certificate for 127.0.0.1 that openssl
    // makes when the server first starts. Call before start().
    void enableTls() { m_tls = true; }
    // More configuration (a channel with a key, ...). Call before start().
    void addConfig(const QString &text) { m_extra += text; }
    // Empty on success, else what went wrong (with the server's output).
    // ngircd refuses port 0, so it is given a port that was free a moment
    // ago; when another program took it first, ngircd cannot bind, ends, and
    // is started again on another one. The port is the one ngircd reports
    // listening on. Started again, it listens on the same ports as before.
    QString start();
    // Stops the process this fixture started, by its PID.
    void stop();
    // Kills it (SIGKILL to its PID): the connections drop without a word.
    void kill();
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    qint64 pid() const { return m_pid; }

private:
    QString startOn(quint16 candidate, quint16 tlsCandidate, bool &bindFailed);
    QString makeCertificate();
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_extra;
    bool m_tls = false;
    bool m_certificateMade = false;
    quint16 m_tlsPort = 0;
    quint16 m_lastPort = 0, m_lastTlsPort = 0;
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
