#include "ChatSocket.h"

#include "CodePage.h"

namespace kova
{

ChatSocket::ChatSocket(QObject *parent) : QObject(parent)
{
    m_socket.setObjectName(QStringLiteral("TCP1"));
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_wasConnected = true;
        Q_EMIT connected();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_closing)
            return;
        const QByteArray bytes = m_socket.readAll();
        if (!bytes.isEmpty())
            Q_EMIT dataArrived(bytes);
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &ChatSocket::onError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &ChatSocket::onDisconnected);
}

void ChatSocket::connectToServer(const QString &host, quint16 port)
{
    m_wasConnected = false;
    m_closing = false;
    m_reported = false;
    m_socket.abort();
    m_socket.connectToHost(host, port);
}

bool ChatSocket::SendData(const QString &text)
{
    if (m_closing || m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    return m_socket.write(CodePage::encode(text) + "\r\n") >= 0;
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
    Q_EMIT closedByPeer(int(QAbstractSocket::RemoteHostClosedError),
                        QStringLiteral("The remote host closed the connection"));
}

} // namespace kova
