#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kova::test
{

QString fixture(const QString &relative)
{
#ifdef KOVA_FIXTURES_DIR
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
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

} // namespace kova::test
