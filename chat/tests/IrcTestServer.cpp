/*
 * Starts a real ngircd process on a loopback port and drives a raw IRC client against it, and also
 * measures memory and event-loop delays for the chat tests. waitUntil runs the Qt event loop in 10
 * ms steps. The other waits build on it: startOn polls the server's output, and the client waits
 * for its socket and for received lines. NgircdServer::start picks candidate ports, and startOn
 * writes a configuration into the temporary folder, launches ngircd and reads its output until it
 * reports listening. The ports it reaches are kept, so a later start reuses them. RawIrcClient
 * splits incoming bytes into CRLF lines, answers PING itself and keeps every line for later
 * searches.
 */
#include "chat/tests/IrcTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <memory>

namespace kova::test
{

// The condition is checked before any waiting, so one that already holds returns true without
// running the event loop. qWait processes events between checks, which lets socket and process
// signals arrive while the caller waits. The clock is only read after a false check, so the result
// can come up to about 10 ms after timeoutMs.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Takes the first space-separated token after "field:", e.g. "VmRSS:\t 12345 kB" becomes "12345
// kB" once trimmed, then 12345. The colon keeps one field name from matching a longer one.
qint64 memoryKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// If the file cannot be opened, nothing is written, and a later VmHWM reading still includes the
// earlier peak.
void resetMemoryPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Each tick adds the time since the previous tick, so any stretch the loop spent blocked shows up
// as a long gap: with a 10 ms interval, a 250 ms blocking call yields about 250. Ticks only make
// sense after start(), which starts m_clock.
LoopWatch::LoopWatch(int intervalMs)
{
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_ticks;
    });
}

void LoopWatch::start()
{
    m_clock.start();
    m_last = 0;
    m_longest = 0;
    m_ticks = 0;
    m_timer.start();
}

// Also counts the stretch from the last tick to now, so a block just before stop that no tick saw
// still counts.
void LoopWatch::stop()
{
    m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
    m_timer.stop();
}

// Each bytesWritten refills the queue until 256 KB wait. With 64 KB chunks, the first pump writes
// four chunks (0, 64, 128, 192 KB queued). Once the generator returns empty it is cleared, and
// later bytesWritten signals do nothing.
void sendPaced(QTcpSocket *socket, std::function<QByteArray()> next)
{
    // One generator and one end mark, shared by every call of the pump.
    auto source = std::make_shared<std::function<QByteArray()>>(std::move(next));
    auto pump = [socket, source] {
        while (*source && socket->bytesToWrite() < 256 * 1024) {
            const QByteArray chunk = (*source)();
            if (chunk.isEmpty())
                *source = nullptr;
            else
                socket->write(chunk);
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

namespace
{
// A port that was free a moment ago (only a candidate: see NgircdServer).
quint16 candidatePort()
{
    // Binding to port 0 lets the system choose; the probe closes on return, leaving the port free
    // but unreserved. 0 means listen failed.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

// The certificate is made once per fixture. A first start draws fresh candidates on each attempt;
// a restart (again) retries the remembered ports, waiting 500 ms each time. Only a bind failure is
// retried, at most five times; any other failure returns at once.
QString NgircdServer::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    if (m_tls && !m_certificateMade) {
        const QString failure = makeCertificate();
        if (!failure.isEmpty())
            return failure;
        m_certificateMade = true;
    }
    QString failure;
    const bool again = m_lastPort != 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool bindFailed = false;
        quint16 plain = m_lastPort, tls = m_lastTlsPort;
        if (!again) {
            plain = candidatePort();
            tls = 0;
            // Redraws until the TLS port is nonzero and differs from the plain port, since the
            // probe can hand back the port it just released.
            while (m_tls && (tls == 0 || tls == plain))
                tls = candidatePort();
        }
        failure = startOn(plain, tls, bindFailed);
        if (failure.isEmpty() || !bindFailed)
            return failure;
        if (again)
            QTest::qWait(500); // the same ports: wait for them to be free
    }
    return failure;
}

QString NgircdServer::makeCertificate()
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), certificateFile()});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return QStringLiteral("openssl could not make a certificate: ") +
               QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
    return QString();
}

QString NgircdServer::startOn(quint16 candidate, quint16 tlsCandidate, bool &bindFailed)
{
    // Cleared first so that port() and tlsPort() read 0 after any failure.
    m_port = 0;
    m_tlsPort = 0;
    QString extra = m_extra;
    // The SSL section goes after the caller's extra configuration.
    if (tlsCandidate != 0)
        extra += QStringLiteral("[SSL]\nCertFile = %1\nKeyFile = %2\nPorts = %3\n")
                     .arg(certificateFile(), m_dir.filePath(QStringLiteral("key.pem")))
                     .arg(tlsCandidate);
    const QString config = m_dir.filePath(QStringLiteral("ngircd.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + config;
    f.write(QStringLiteral("[Global]\n"
                           "Name = %1\n"
                           "Info = Kovador test server\n"
                           "Listen = 127.0.0.1\n"
                           "Ports = %2\n"
                           "MotdPhrase = Welcome to the Kovador test server\n"
                           "[Limits]\n"
                           "MaxNickLength = 30\n"
                           "PingTimeout = 600\n"
                           "[Options]\n"
                           "PAM = no\n"
                           "Ident = no\n"
                           "DNS = no\n"
                           "[Channel]\n"
                           "Name = %3\n"
                           "Topic = %4\n")
                .arg(QLatin1String(Name))
                .arg(candidate)
                .arg(QLatin1String(Channel), QLatin1String(Topic))
                .toUtf8() +
            extra.toUtf8());
    f.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("ngircd"), {QStringLiteral("-n"), QStringLiteral("-f"), config});
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("ngircd did not start: ") + m_process.errorString();
    m_pid = m_process.processId();
    // ngircd says where it listens ("Now listening on [127.0.0.1]:PORT"), or
    // that it could not bind, and then ends.
    auto listensOn = [](const QByteArray &output, quint16 port) {
        return output.contains("Now listening on [127.0.0.1]:" + QByteArray::number(port));
    };
    QByteArray output;
    waitUntil(
        [&] {
            output += m_process.readAll();
            // Output accumulates because one read can end mid-line. With candidates 40001 and
            // 40002, both ":40001" and ":40002" must be reported before the ports are accepted.
            if (listensOn(output, candidate) && (tlsCandidate == 0 || listensOn(output, tlsCandidate))) {
                m_port = candidate;
                m_tlsPort = tlsCandidate;
            }
            return m_port != 0 || m_process.state() != QProcess::Running;
        },
        15000);
    // Picks up whatever ngircd printed just before exiting, such as its bind error.
    output += m_process.readAll();
    if (m_port == 0 || m_process.state() != QProcess::Running) {
        // Only ngircd's own bind message sets this, which is the sole case start() retries; stop()
        // ends a process that is still running after the timeout.
        bindFailed = output.contains("Can't bind socket");
        stop();
        return QStringLiteral("ngircd is not listening: ") + QString::fromLocal8Bit(output);
    }
    // Kept so a later start() listens on the same ports.
    m_lastPort = m_port;
    m_lastTlsPort = m_tlsPort;
    return QString();
}

void NgircdServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill(); // SIGKILL to the PID we started
    m_process.waitForFinished(10000);
}

// SIGTERM first; SIGKILL only if the process has not ended within 10 s.
void NgircdServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM to the PID we started
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool RawIrcClient::connectTo(quint16 port)
{
    // Connected before connecting, so no early data is missed. The result is whether the socket is
    // connected within 10 s.
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
}

bool RawIrcClient::registerNick(const char *reply)
{
    send("NICK " + m_nick.toUtf8());
    send("USER raw 0 * :Raw test client");
    // waitForLine also searches lines already received, so a reply that arrived earlier counts.
    return !waitForLine(QString::fromLatin1(reply)).isEmpty();
}

void RawIrcClient::send(const QByteArray &line)
{
    m_socket.write(line + "\r\n");
    // flush hands the bytes to the system now rather than on the next event-loop pass.
    m_socket.flush();
}

// m_pending holds a partial line until its CRLF arrives. PING is answered here, so the server
// never drops an idle client while a test waits. The PING line is still stored. Latin-1 maps each
// byte to one character, so no byte is lost.
void RawIrcClient::read()
{
    m_pending += m_socket.readAll();
    qsizetype end;
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        if (line.startsWith("PING "))
            send("PONG " + line.mid(5));
        m_lines << QString::fromLatin1(line);
    }
}

// Rescans every stored line on each poll and returns the earliest match, or an empty string on
// timeout.
QString RawIrcClient::waitForLine(const QString &part, int timeoutMs)
{
    QString found;
    waitUntil(
        [&] {
            for (const QString &l : m_lines)
                if (l.contains(part)) {
                    found = l;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace kova::test
