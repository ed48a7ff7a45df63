#pragma once
#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

namespace kova
{

// The chat's one connection, plain or TLS: connects, sends the bytes of
// text lines and reports what happens in the terms the IRC session uses.
class ChatSocket : public QObject
{
    Q_OBJECT
public:
    explicit ChatSocket(QObject *parent = nullptr);
    // At most this much is read and handled before pending events run.
    static constexpr qint64 MaxSlice = 128 * 1024;
    // The socket takes no more than this from the network before we have
    // read it: a server that sends faster than the window handles lines
    // waits (the network holds back), instead of our memory growing.
    static constexpr qint64 MaxUnread = 4 * MaxSlice;

    // With `tls` the server's certificate is checked against the system's
    // store; a failed check pauses the connection and is reported by
    // certificateFailed, to be answered with acceptCertificate or close.
    void connectToServer(const QString &host, quint16 port, bool tls = false);
    // Sends the bytes and a CR LF; false when there is no open connection.
    bool SendData(const QByteArray &line);
    // Closes on our side; no further events are reported.
    void close();
    void acceptCertificate();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool isEncrypted() const { return m_socket.isEncrypted(); }
    QSslSocket &socket() { return m_socket; }

Q_SIGNALS:
    // Connected (for TLS: the handshake is done).
    void connected();
    void dataArrived(const QByteArray &bytes);
    void closedByPeer(int code, const QString &reason);
    void connectFailed(int code, const QString &reason);
    void certificateFailed(const QSslCertificate &certificate, const QList<QSslError> &errors);

private:
    void readSome();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();

    QSslSocket m_socket;
    QList<QSslError> m_errors;
    QTimer m_more;
    bool m_tls = false;
    bool m_wasConnected = false;
    bool m_closing = false;
    bool m_reported = false;
};

} // namespace kova
