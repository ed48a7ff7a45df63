#pragma once
#include <QObject>
#include <QTcpSocket>

namespace kova
{

// The chat's one TCP connection: connects, sends text lines in the system's
// code page and reports what happens in the terms the IRC session uses.
class ChatSocket : public QObject
{
    Q_OBJECT
public:
    explicit ChatSocket(QObject *parent = nullptr);

    void connectToServer(const QString &host, quint16 port);
    // Sends the text and a CR LF; false when there is no open connection.
    bool SendData(const QString &text);
    // Closes on our side; no further events are reported.
    void close();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket &socket() { return m_socket; }

Q_SIGNALS:
    void connected();
    void dataArrived(const QByteArray &bytes);
    void closedByPeer(int code, const QString &reason);
    void connectFailed(int code, const QString &reason);

private:
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();

    QTcpSocket m_socket;
    bool m_wasConnected = false;
    bool m_closing = false;
    bool m_reported = false;
};

} // namespace kova
