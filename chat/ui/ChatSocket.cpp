/*
 * Wraps a QSslSocket for the chat window, plain or TLS, and turns its events into connected,
 * certificateFailed, connectFailed or closedByPeer. connectToServer resets the flags that choose
 * among them. After close() no signal is reported, and only the first error or disconnect is
 * reported.
 */
#include "chat/ui/ChatSocket.h"

#include <QTimer>

namespace kova
{

ChatSocket::ChatSocket(QObject *parent) : QObject(parent)
{
    m_socket.setObjectName(QStringLiteral("TCP1"));
    // The question about a certificate is asked outside the handshake, which
    // waits for the answer.
    m_socket.setPauseMode(QAbstractSocket::PauseOnSslErrors);
    // Caps the data Qt holds unread, so a server sending faster than readSome drains is held back
    // by TCP instead of growing memory.
    m_socket.setReadBufferSize(MaxUnread);
    connect(&m_socket, &QSslSocket::connected, this, [this] {
        if (m_tls)
            return; // the handshake follows
        m_wasConnected = true;
        Q_EMIT connected();
    });
    connect(&m_socket, &QSslSocket::encrypted, this, [this] {
        m_wasConnected = true;
        Q_EMIT connected();
    });
    connect(&m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        m_errors = errors;
        // Falls back to the first non-null certificate carried by an error. The signal is deferred
        // so receivers run after this handler returns, and a close() in between drops it.
        QSslCertificate certificate = m_socket.peerCertificate();
        for (const QSslError &e : errors)
            if (certificate.isNull() && !e.certificate().isNull())
                certificate = e.certificate();
        QTimer::singleShot(0, this, [this, certificate, errors] {
            if (!m_closing)
                Q_EMIT certificateFailed(certificate, errors);
        });
    });
    connect(&m_socket, &QSslSocket::readyRead, this, &ChatSocket::readSome);
    m_more.setSingleShot(true);
    connect(&m_more, &QTimer::timeout, this, &ChatSocket::readSome);
    connect(&m_socket, &QSslSocket::errorOccurred, this, &ChatSocket::onError);
    connect(&m_socket, &QSslSocket::disconnected, this, &ChatSocket::onDisconnected);
}

void ChatSocket::readSome()
{
    if (m_closing)
        return;
    // A flood is taken in slices, and the window gets its turn between them.
    const QByteArray bytes = m_socket.read(MaxSlice);
    if (!bytes.isEmpty())
        Q_EMIT dataArrived(bytes);
    // The zero-delay timer re-enters readSome for the rest, so a backlog of three slices takes
    // three event-loop passes.
    if (!m_closing && m_socket.bytesAvailable() > 0)
        m_more.start(0);
}

void ChatSocket::connectToServer(const QString &host, quint16 port, bool tls)
{
    m_tls = tls;
    m_wasConnected = false;
    m_closing = false;
    m_reported = false;
    m_errors.clear();
    // Closes any earlier connection at once, discarding its unsent data.
    m_socket.abort();
    if (tls)
        m_socket.connectToHostEncrypted(host, port);
    else
        m_socket.connectToHost(host, port);
}

void ChatSocket::acceptCertificate()
{
    if (m_closing)
        return;
    // Ignores exactly the saved errors, then resumes the paused handshake.
    m_socket.ignoreSslErrors(m_errors);
    m_socket.resume();
}

bool ChatSocket::SendData(const QByteArray &line)
{
    // For TLS, sending only starts after encrypted sets m_wasConnected. write returns -1 on
    // failure.
    if (m_closing || !m_wasConnected || m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    return m_socket.write(line + "\r\n") >= 0;
}

void ChatSocket::close()
{
    m_closing = true;
    m_socket.abort();
}

void ChatSocket::onError(QAbstractSocket::SocketError error)
{
    if (m_closing || m_reported)
        return;
    m_reported = true;
    // Whether a connection was ever made decides between a dropped connection and a failed
    // connect.
    if (m_wasConnected)
        Q_EMIT closedByPeer(int(error), m_socket.errorString());
    else
        Q_EMIT connectFailed(int(error), m_socket.errorString());
}

void ChatSocket::onDisconnected()
{
    if (m_closing || m_reported)
        return;
    m_reported = true;
    // A disconnect with no earlier error is reported as a remote close with fixed text.
    Q_EMIT closedByPeer(int(QAbstractSocket::RemoteHostClosedError),
                        QStringLiteral("The remote host closed the connection"));
}

} // namespace kova
