#pragma once
#include "chat/IrcSession.h"
#include "chat/ui/ChatSocket.h"

#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kova
{

struct AppContext;
class frmChat;

// The conversation display: focus passes on to the input box, the word
// under the mouse is kept as the current link and a click opens it.
class ChatDisplay : public QTextEdit
{
    Q_OBJECT
public:
    ChatDisplay(frmChat &window, AppContext &context);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    frmChat &m_window;
    AppContext &m_context;
};

// The IRC chat window. It connects as soon as it is created, with the
// server, port and nickname of the live options; it is a plain widget that
// the main window shows in a sub-window, and closing (destroying) it ends the
// connection.
class frmChat : public QWidget
{
    Q_OBJECT
public:
    explicit frmChat(AppContext &context, QWidget *parent = nullptr);
    ~frmChat() override;

    static constexpr int NameListWidth = 115;
    // Lines from the network reach the display at most this often, each
    // time for a few milliseconds.
    static constexpr int FlushIntervalMs = 40;
    static constexpr int FlushBudgetMs = 20;
    static constexpr int ImmediateLines = 100;
    // The sub-window has no minimise button.
    static Qt::WindowFlags SubWindowFlags();

    // Appends one line, with its colour codes, to the display.
    void AddText(const QString &text);
    // Appends the text with its codes at the end of the box; with a window,
    // its caption becomes the text without codes.
    static void RenderColourText(QTextEdit *box, const QString &text, QWidget *window = nullptr);
    static QString GetNick(const QString &text) { return IrcSession::GetNick(text); }
    void FindNick(const QString &name) { m_session.FindNick(name); }

    void FileConnect();
    bool SendData(const QString &text);
    // Connects again after a dropped connection, keeping the conversation.
    void reconnect();

    // Lines the display keeps; older ones are dropped from the top.
    int historyLines() const { return m_historyLines; }

    IrcSession &session() { return m_session; }
    ChatSocket &connection() { return m_socket; }

    ChatDisplay *Incoming = nullptr;
    QLineEdit *Outgoing = nullptr;
    QListWidget *NameList = nullptr;
    // Shown below the names when reconnecting has stopped or was refused.
    QPushButton *ReconnectButton = nullptr;

    // An entry of the accepted certificates: the server and its fingerprint.
    static QString CertificateEntry(const QString &host, quint16 port, const QString &fingerprint);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user chose a new nickname with /nick; it is already written into
    // the live options, and the settings dialog's nickname box should show it.
    void NickNameChanged(const QString &nick);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void submitOutgoing();
    void layoutControls();
    // The nickname of the options, when the user changed it since it was
    // last taken: the session otherwise keeps the name the server gave it.
    void takeNickFromOptions();
    void onCertificateFailed(const QSslCertificate &certificate, const QList<QSslError> &errors);
    // Connects the socket, with the login's password from the secret store
    // when an account is set.
    void openConnection(quint16 port);
    // Shows the lines waiting for the display, for a few milliseconds at a
    // time, so that a flood of lines never freezes the window.
    void flushPending();

    AppContext &m_context;
    IrcSession m_session;
    ChatSocket m_socket;
    QString m_port;
    QString m_host;
    bool m_tls = false;
    QString m_appliedNick;
    int m_historyLines = 5000;
    QStringList m_pending;
    QTimer m_flush;
    bool m_batching = false;
};

} // namespace kova
