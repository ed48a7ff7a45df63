/*
 * Locates the fixture, output and source folders from build-time macros, reads and writes whole
 * files, and provides two network helpers for tests: a bound loopback port that never listens, and
 * a python3 http.server child process whose port is read from its own startup line. Without a
 * macro, outDir and sourceDir give empty strings and fixture gives the relative path back.
 */
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kova::test
{

QString fixture(const QString &relative)
{
#ifdef KOVA_FIXTURES_DIR
    // cleanPath folds any ".." in the relative path, so "../x" names a sibling of the fixtures
    // folder.
    return QDir::cleanPath(QStringLiteral(KOVA_FIXTURES_DIR) + QLatin1Char('/') + relative);
#else
    return relative;
#endif
}

QString outDir()
{
#ifdef KOVA_OUT_DIR
    return QStringLiteral(KOVA_OUT_DIR);
#else
    return QString();
#endif
}

QString sourceDir()
{
#ifdef KOVA_SOURCE_DIR
    return QStringLiteral(KOVA_SOURCE_DIR);
#else
    return QString();
#endif
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made; true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

RefusingPort::RefusingPort()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick; getsockname then reads back which one.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // On a failed bind the port stays 0.
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

QString FolderHttpServer::start(const QString &folder)
{
    m_port = 0;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -u keeps Python's output unbuffered so the startup line arrives at once; channels are merged
    // so it is found whichever stream carries it.
    m_process.start(QStringLiteral("python3"),
                    {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                     QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("--directory"), folder});
    if (!m_process.waitForStarted(30000))
        return QStringLiteral("python3 did not start: ") + m_process.errorString();
    static const QRegularExpression serving(QStringLiteral("Serving HTTP on 127\\.0\\.0\\.1 port (\\d+)"));
    QByteArray said;
    // Output is gathered until the banner names the port, the process exits, or 30 s pass with
    // nothing new.
    while (m_port == 0 && m_process.state() == QProcess::Running && m_process.waitForReadyRead(30000)) {
        said += m_process.readAll();
        const QRegularExpressionMatch m = serving.match(QString::fromLocal8Bit(said));
        if (m.hasMatch())
            m_port = m.captured(1).toUShort();
    }
    if (m_port == 0) {
        // Without a port the process is killed and its output returned as the error.
        stop();
        return QStringLiteral("python3 -m http.server did not start: ") + QString::fromLocal8Bit(said);
    }
    return QString();
}

void FolderHttpServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill(); // the process this object started
    m_process.waitForFinished(10000);
}

RefusingPort::~RefusingPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

} // namespace kova::test
