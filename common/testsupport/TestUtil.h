#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>

namespace kova::test
{

// Folder of the shared fixtures (../shared/fixtures).
QString fixture(const QString &relative);
// The output tree with the programs and shipped data.
QString outDir();
QString sourceDir();
QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

// A loopback port that refuses every connection for as long as this object
// lives: a socket is bound to it (the system picks the port) but never
// listens, so no other program can take the port in the meantime.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    // 0 when no port could be bound.
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

// python3's http.server serving a folder on 127.0.0.1. It binds port 0 and
// says which port the system gave it, so no other program can take the port
// between choosing and binding it.
class FolderHttpServer
{
public:
    ~FolderHttpServer() { stop(); }
    // Empty on success, else what went wrong (with the server's output).
    QString start(const QString &folder);
    quint16 port() const { return m_port; }
    // Stops the process this object started, by its PID.
    void stop();

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace kova::test
