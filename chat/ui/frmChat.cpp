#include "frmChat.h"

#include "AppContext.h"
#include "AppPaths.h"
#include "ChatLinks.h"
#include "ColourText.h"
#include "KovaError.h"
#include "Prompter.h"
#include "Shell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBlock>
#include <QToolTip>

namespace kova
{

namespace
{
QColor qColour(int number)
{
    const Rgb c = ChatPalette(number);
    return QColor(c.red, c.green, c.blue);
}

template <class F> void guarded(AppContext &context, const char *procedure, F f)
{
    try {
        f();
    } catch (const KovaError &e) {
        if (context.prompter)
            showStandardError(*context.prompter, e, kovaContext(QString::fromLatin1(procedure)));
    } catch (const std::exception &e) {
        if (context.prompter)
            showStandardError(*context.prompter,
                              KovaError(Err::InvalidProcedureCall, QString::fromLocal8Bit(e.what())),
                              kovaContext(QString::fromLatin1(procedure)));
    }
}

Prompter &prompterOf(AppContext &context)
{
    Q_ASSERT(context.prompter);
    return *context.prompter;
}
} // namespace

// ---------------------------------------------------------------- display

ChatDisplay::ChatDisplay(frmChat &window, AppContext &context)
    : QTextEdit(&window), m_window(window), m_context(context)
{
    setObjectName(QStringLiteral("Incoming"));
    setUndoRedoEnabled(false); // a long conversation keeps no undo history
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void ChatDisplay::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    if (m_window.Outgoing)
        m_window.Outgoing->setFocus();
}

void ChatDisplay::keyReleaseEvent(QKeyEvent *event)
{
    QTextEdit::keyReleaseEvent(event);
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    guarded(m_context, "FrmChat::IncomingKeyUp", [&] {
        QTextCursor caret = textCursor();
        const QTextBlock block = caret.block();
        // After Enter the word ends the previous line.
        const bool newLine = key != Qt::Key_Space;
        const QTextBlock wordBlock = newLine ? block.previous() : block;
        if (!wordBlock.isValid())
            return;
        const qsizetype caretInBlock = newLine ? wordBlock.length() : caret.positionInBlock();
        const auto range = ChatLinks::TypedLinkRange(wordBlock.text(), caretInBlock);
        if (!range)
            return;
        QTextCursor mark(document());
        mark.setPosition(wordBlock.position() + int(range->first));
        mark.setPosition(wordBlock.position() + int(range->second), QTextCursor::KeepAnchor);
        QTextCharFormat link;
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        mark.mergeCharFormat(link);
        // The caret goes back with nothing selected, in the normal look.
        caret.clearSelection();
        QTextCharFormat plain = caret.charFormat();
        plain.setForeground(Qt::black);
        plain.setFontUnderline(false);
        caret.setCharFormat(plain);
        setTextCursor(caret);
    });
}

void ChatDisplay::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    const QTextCursor c = cursorForPosition(at);
    const QTextBlock block = c.block();
    qsizetype index = c.positionInBlock();
    // The nearest caret position lies after the character when the pointer
    // is over its right half.
    if (index > 0 && at.x() < cursorRect(c).x())
        --index;
    const QString word = ChatLinks::LinkWordAt(block.text(), index);
    const QString tip = ChatLinks::LinkToolTip(word);
    if (tip.isEmpty()) {
        viewport()->unsetCursor();
        viewport()->setCursor(Qt::IBeamCursor);
        if (!viewport()->toolTip().isEmpty())
            QToolTip::hideText();
    } else {
        viewport()->setCursor(Qt::PointingHandCursor);
    }
    viewport()->setToolTip(tip);
    m_context.CurrentLink = word;
}

void ChatDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QString target = ChatLinks::LinkTarget(m_context.CurrentLink);
    if (!target.isEmpty() && m_context.shell)
        m_context.shell->openLink(target);
}

// ---------------------------------------------------------------- window

frmChat::frmChat(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_session(prompterOf(context), this), m_socket(this)
{
    setObjectName(QStringLiteral("frmChat"));
    setWindowTitle(QStringLiteral("Irc Chat"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    // The application-workspace colour of the input box and the name list.
    const QColor workspace = QApplication::palette().color(QPalette::Dark);

    Incoming = new ChatDisplay(*this, context);

    Outgoing = new QLineEdit(this);
    Outgoing->setObjectName(QStringLiteral("Outgoing"));
    QPalette op = Outgoing->palette();
    op.setColor(QPalette::Base, workspace);
    Outgoing->setPalette(op);
    Outgoing->installEventFilter(this);

    NameList = new QListWidget(this);
    NameList->setObjectName(QStringLiteral("NameList"));
    QPalette np = NameList->palette();
    np.setColor(QPalette::Base, workspace);
    NameList->setPalette(np);

    // A window too small for the layout would give the controls negative
    // sizes.
    setMinimumSize(NameListWidth + 20 + 60, Outgoing->sizeHint().height() + 20 + 40);

    connect(&m_session, &IrcSession::sendLine, this, [this](const QString &line) { SendData(line); });
    connect(&m_session, &IrcSession::show, this, &frmChat::AddText);
    connect(&m_session, &IrcSession::captionChanged, this, &QWidget::setWindowTitle);
    connect(&m_session, &IrcSession::namesChanged, this, &frmChat::showNames);
    connect(&m_session, &IrcSession::closeConnection, &m_socket, &ChatSocket::close);
    connect(&m_session, &IrcSession::nickChosen, this, [this](const QString &nick) {
        m_context.options.NickName = nick;
        Q_EMIT NickNameChanged(nick);
    });
    connect(&m_session, &IrcSession::autoJoinRequested, this, [this](const QString &text) {
        Outgoing->setText(text);
        Outgoing->setFocus();
        m_session.setNick(m_context.options.NickName);
        submitOutgoing();
    });

    connect(&m_socket, &ChatSocket::connected, this, [this] {
        guarded(m_context, "FrmChat::TCPConnect", [&] { m_session.connectionEstablished(); });
    });
    connect(&m_socket, &ChatSocket::dataArrived, this, [this](const QByteArray &bytes) {
        guarded(m_context, "FrmChat::DataArival", [&] { m_session.dataArrived(bytes); });
    });
    connect(&m_socket, &ChatSocket::closedByPeer, &m_session, &IrcSession::closedByPeer);
    connect(&m_socket, &ChatSocket::connectFailed, &m_session, &IrcSession::connectFailed);

    // Load: this window is no database or cheat files document.
    guarded(m_context, "FrmChat::Load", [&] {
        m_context.DatabaseIsActiveDocument = false;
        m_context.CheatFilesIsActiveDocument = false;
        m_session.setServer(m_context.options.Server);
        m_port = m_context.options.Port;
        m_session.setNick(m_context.options.NickName);
        m_session.setSettingsFile(AppPaths::sharedSettingsFile());
        FileConnect();
        resize(sizeHint());
    });
}

frmChat::~frmChat()
{
    // No QUIT line: the connection simply ends with the window.
    disconnect(&m_socket, nullptr, this, nullptr);
    disconnect(&m_socket, nullptr, &m_session, nullptr);
    m_socket.close();
}

Qt::WindowFlags frmChat::SubWindowFlags()
{
    return Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
           Qt::WindowCloseButtonHint;
}

QSize frmChat::sizeHint() const
{
    // 9000 x 5000 twips at 15 twips a pixel.
    return QSize(600, 333);
}

void frmChat::FileConnect()
{
    guarded(m_context, "FrmChat::FileConnect", [&] {
        bool ok = false;
        const int port = m_port.trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            throw KovaError(380, QStringLiteral("Invalid port number: \"") + m_port + QLatin1Char('"'),
                            QStringLiteral("TCP1"));
        Incoming->clear();
        m_session.startConnecting();
        m_socket.connectToServer(m_session.server(), quint16(port));
    });
}

bool frmChat::SendData(const QString &text)
{
    if (m_socket.SendData(text))
        return true;
    showStandardError(
        prompterOf(m_context),
        KovaError(40006, QStringLiteral("Not connected to the chat server."), QStringLiteral("TCP1")),
        kovaContext(QStringLiteral("FrmChat::SendData")));
    return false;
}

void frmChat::AddText(const QString &text)
{
    guarded(m_context, "FrmChat::AddText", [&] {
        Incoming->moveCursor(QTextCursor::End);
        RenderColourText(Incoming, text + QStringLiteral("\r\n"));
        Incoming->ensureCursorVisible();
    });
}

void frmChat::RenderColourText(QTextEdit *box, const QString &text, QWidget *window)
{
    const QColor base = box->palette().color(QPalette::Base);
    const ColourText parsed = ParseColourText(text, Rgb{base.red(), base.green(), base.blue()});
    QTextCursor cursor = box->textCursor();
    cursor.clearSelection();
    for (const ColourRun &run : parsed.runs) {
        QTextCharFormat format;
        format.setForeground(qColour(run.colour));
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontUnderline(run.underline);
        if (run.background >= 0)
            format.setBackground(qColour(run.background));
        QString piece = run.text;
        piece.replace(QLatin1String("\r\n"), QLatin1String("\n")); // one line end, one paragraph
        cursor.insertText(piece, format);
    }
    // What follows starts black, plain and without underline.
    QTextCharFormat plain;
    plain.setForeground(qColour(1));
    plain.setFontWeight(QFont::Normal);
    plain.setFontUnderline(false);
    cursor.setCharFormat(plain);
    box->setTextCursor(cursor);
    if (window)
        window->setWindowTitle(parsed.plain);
}

void frmChat::submitOutgoing()
{
    guarded(m_context, "FrmChat::OutGoing_KeyPress", [&] {
        const QString rest = m_session.submitInput(Outgoing->text());
        Outgoing->setText(rest);
    });
}

void frmChat::showNames()
{
    NameList->clear();
    NameList->addItems(m_session.names());
}

bool frmChat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Outgoing && event->type() == QEvent::KeyPress) {
        // The nickname may have changed in the settings since the last key.
        m_session.setNick(m_context.options.NickName);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submitOutgoing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmChat::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmChat::layoutControls()
{
    const int w = width(), h = height();
    const int inputHeight = Outgoing->sizeHint().height();
    const int incomingWidth = std::max(0, w - NameListWidth - 20);
    const int incomingHeight = std::max(0, h - inputHeight - 20);
    Incoming->setGeometry(10, 10, incomingWidth, incomingHeight);
    Outgoing->setGeometry(10, incomingHeight + 10, incomingWidth, inputHeight);
    NameList->setGeometry(incomingWidth + 15, 10, NameListWidth, incomingHeight + inputHeight);
}

} // namespace kova
