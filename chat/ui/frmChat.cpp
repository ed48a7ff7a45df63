/*
 * Runs the IRC chat window: frmChat owns an IrcSession and a ChatSocket, routes the session's
 * outgoing lines through SendData to the socket, and routes the socket's arrivals, closes and
 * certificate failures back to the session or the window. Text to show goes into a pending queue
 * that flushPending draws into the ChatDisplay in time-limited slices, with a single-shot timer
 * picking up the rest so a flood does not block input. ChatDisplay marks typed links, records the
 * word under the mouse as the context's current link and opens it on a left click. A failed
 * certificate is checked against stored host:port=fingerprint entries, and otherwise put to the
 * user.
 */
#include "chat/ui/frmChat.h"

#include "chat/ChatLinks.h"
#include "chat/ColourText.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/Shell.h"
#include "common/ui/SecretStore.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QToolTip>

namespace kova
{

namespace
{
// Maps a chat colour number to a QColor through ChatPalette.
QColor qColour(int number)
{
    const Rgb c = ChatPalette(number);
    return QColor(c.red, c.green, c.blue);
}

// Only KovaError and std::exception are caught; the procedure name labels the message, and with no
// prompter the error is dropped without a message.
template <class F> void guarded(AppContext &context, const char *procedure, F f)
{
    try {
        f();
    } catch (const KovaError &e) {
        if (context.prompter)
            showStandardError(*context.prompter, e, kovaContext(QString::fromLatin1(procedure)));
    } catch (const std::exception &e) {
        // Other standard exceptions are shown as an invalid procedure call carrying their what()
        // text.
        if (context.prompter)
            showStandardError(*context.prompter,
                              KovaError(Err::InvalidProcedureCall, QString::fromLocal8Bit(e.what())),
                              kovaContext(QString::fromLatin1(procedure)));
    }
}

Prompter &prompterOf(AppContext &context)
{
    // Callers rely on a prompter being set; Q_ASSERT checks this only in debug builds.
    Q_ASSERT(context.prompter);
    return *context.prompter;
}

// Appends the text with its codes at the cursor; returns the text without
// its codes.
QString renderInto(QTextCursor &cursor, const QColor &base, const QString &text)
{
    // The parser splits the text into runs, each with a colour number, weight, underline and
    // optional background.
    const ColourText parsed = ParseColourText(text, Rgb{base.red(), base.green(), base.blue()});
    for (const ColourRun &run : parsed.runs) {
        QTextCharFormat format;
        format.setForeground(qColour(run.colour));
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontUnderline(run.underline);
        // A negative background number leaves the box's own background under the run.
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
    // Setting the cursor's format makes the next insert start from it instead of from the last
    // run's style.
    cursor.setCharFormat(plain);
    return parsed.plain;
}

// A tool tip that shows its text as it is: one that looks like markup is
// turned into escaped rich text, so a word like "<b>x" is not drawn bold.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
} // namespace

// ---------------------------------------------------------------- display

ChatDisplay::ChatDisplay(frmChat &window, AppContext &context)
    : QTextEdit(&window), m_window(window), m_context(context)
{
    setObjectName(QStringLiteral("Incoming"));
    setUndoRedoEnabled(false); // a long conversation keeps no undo history
    // Tracking on both the widget and its viewport makes mouseMoveEvent fire with no button
    // pressed, so the link under a hovering pointer is followed.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The Base colour set here is also the base colour that flushPending hands to the colour
    // parser.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void ChatDisplay::focusInEvent(QFocusEvent *event)
{
    // The base class handles the focus change first; then focus goes to the input box, so typing
    // always lands there.
    QTextEdit::focusInEvent(event);
    // Outgoing is created after the display in the window's constructor, so it can still be null.
    if (m_window.Outgoing)
        m_window.Outgoing->setFocus();
}

void ChatDisplay::keyReleaseEvent(QKeyEvent *event)
{
    QTextEdit::keyReleaseEvent(event);
    // Only a space or Enter ends a word, so only those keys can complete a typed link.
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    guarded(m_context, "FrmChat::IncomingKeyUp", [&] {
        QTextCursor caret = textCursor();
        const QTextBlock block = caret.block();
        // After Enter the word ends the previous line.
        const bool newLine = key != Qt::Key_Space;
        const QTextBlock wordBlock = newLine ? block.previous() : block;
        // Enter on the first line has no previous block, and there is no word to check.
        if (!wordBlock.isValid())
            return;
        // A block's length counts its paragraph separator, so for the previous block this is one
        // past its last character, e.g. text "see x" of 5 characters gives 6.
        const qsizetype caretInBlock = newLine ? wordBlock.length() : caret.positionInBlock();
        // An empty result means no link before the caret, and nothing is marked; otherwise first
        // and second are offsets into the block's text.
        const auto range = ChatLinks::TypedLinkRange(wordBlock.text(), caretInBlock);
        if (!range)
            return;
        // A separate cursor marks the range, so the user's caret is not moved by the marking.
        QTextCursor mark(document());
        mark.setPosition(wordBlock.position() + int(range->first));
        mark.setPosition(wordBlock.position() + int(range->second), QTextCursor::KeepAnchor);
        QTextCharFormat link;
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        // Merging keeps the characters' other attributes and only adds blue and underline.
        mark.mergeCharFormat(link);
        // The caret goes back with nothing selected, in the normal look.
        caret.clearSelection();
        // Without this reset the characters typed next would take on the link's blue underline
        // from the character before the caret.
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
    // LinkWordAt picks the word around the index; LinkToolTip is empty when that word is not a
    // link.
    const QString word = ChatLinks::LinkWordAt(block.text(), index);
    const QString tip = ChatLinks::LinkToolTip(word);
    // Over plain text the I-beam returns and an open tip is hidden; over a link the pointing hand
    // shows.
    if (tip.isEmpty()) {
        viewport()->unsetCursor();
        viewport()->setCursor(Qt::IBeamCursor);
        if (!viewport()->toolTip().isEmpty())
            QToolTip::hideText();
    } else {
        viewport()->setCursor(Qt::PointingHandCursor);
    }
    // Set in both cases, so over plain text the viewport's tool tip becomes empty.
    viewport()->setToolTip(plainToolTip(tip));
    // Stored even when the word is no link; mouseReleaseEvent decides through LinkTarget whether
    // it opens anything.
    m_context.CurrentLink = word;
}

void ChatDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The word comes from the last mouse move, not from the click position; an empty target opens
    // nothing.
    const QString target = ChatLinks::LinkTarget(m_context.CurrentLink);
    // With no shell in the context the link is not opened.
    if (!target.isEmpty() && m_context.shell)
        m_context.shell->openLink(target);
}

// ---------------------------------------------------------------- window

frmChat::frmChat(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_session(prompterOf(context), this), m_socket(this)
{
    // The black window background shows in the margins that layoutControls leaves around the
    // controls.
    setObjectName(QStringLiteral("frmChat"));
    setWindowTitle(QStringLiteral("Irc Chat"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    // The application-workspace colour of the input box and the name list.
    const QColor workspace = QApplication::palette().color(QPalette::Dark);

    // The display reaches the input box through this window, via Outgoing, which is set just
    // below.
    Incoming = new ChatDisplay(*this, context);
    // Names a screen reader speaks; new lines of the display are read as
    // they arrive (the text box tells of every insertion).
    Incoming->setAccessibleName(QStringLiteral("Messages"));
    // No Tab stop: the display hands the focus on to the input box anyway.
    Incoming->setFocusPolicy(Qt::ClickFocus);

    Outgoing = new QLineEdit(this);
    Outgoing->setObjectName(QStringLiteral("Outgoing"));
    QPalette op = Outgoing->palette();
    op.setColor(QPalette::Base, workspace);
    Outgoing->setPalette(op);
    // The window filters the input box's key presses, so Enter submits the line instead of
    // reaching the line edit.
    Outgoing->installEventFilter(this);
    Outgoing->setAccessibleName(QStringLiteral("Message to send"));

    NameList = new QListWidget(this);
    NameList->setObjectName(QStringLiteral("NameList"));
    NameList->setAccessibleName(QStringLiteral("Names"));
    QPalette np = NameList->palette();
    np.setColor(QPalette::Base, workspace);
    NameList->setPalette(np);

    // Hidden until the session reports that reconnecting stopped; layoutControls then takes room
    // for it from the name list.
    ReconnectButton = new QPushButton(QStringLiteral("&Reconnect"), this);
    ReconnectButton->setObjectName(QStringLiteral("cmdReconnect"));
    ReconnectButton->setToolTip(QStringLiteral("Connect to the chat server again"));
    ReconnectButton->hide();
    connect(ReconnectButton, &QPushButton::clicked, this, [this] {
        Outgoing->setFocus();
        // Focus goes back to the input box before the session reconnects; a failure becomes an
        // error message.
        guarded(m_context, "FrmChat::FileConnect", [&] { m_session.reconnectNow(); });
    });

    // A window too small for the layout would give the controls negative
    // sizes.
    setMinimumSize(NameListWidth + 20 + 60, Outgoing->sizeHint().height() + 20 + 40);

    // Every line the session sends goes through SendData, which encodes it and shows an error when
    // there is no connection.
    connect(&m_session, &IrcSession::sendLine, this, [this](const QString &line) { SendData(line); });
    // Text the session shows goes through AddText, and so through the pending queue.
    connect(&m_session, &IrcSession::show, this, &frmChat::AddText);
    connect(&m_session, &IrcSession::captionChanged, this, &QWidget::setWindowTitle);
    // The name list follows the session one name at a time: a channel of
    // thousands joins without rebuilding the list for every name.
    connect(&m_session, &IrcSession::nameInserted, this,
            [this](int index, const QString &name) { NameList->insertItem(index, name); });
    // takeItem hands the item back to the caller, so it is deleted here.
    connect(&m_session, &IrcSession::nameRemoved, this,
            [this](int index) { delete NameList->takeItem(index); });
    // An empty list is left untouched.
    connect(&m_session, &IrcSession::namesCleared, this, [this] {
        if (NameList->count() > 0)
            NameList->clear();
    });
    // Closing on the session's request ends the socket at once; ChatSocket then reports no further
    // events.
    connect(&m_session, &IrcSession::closeConnection, &m_socket, &ChatSocket::close);
    connect(&m_session, &IrcSession::reconnectRequested, this, &frmChat::reconnect);
    connect(&m_session, &IrcSession::reconnectStopped, this, [this] {
        ReconnectButton->show();
        layoutControls();
    });
    // The session's chosen nickname is written into the live options and passed on through
    // NickNameChanged.
    connect(&m_session, &IrcSession::nickChosen, this, [this](const QString &nick) {
        m_context.options.NickName = nick;
        // With m_appliedNick equal to the options, takeNickFromOptions does not hand the name back
        // to the session on the next key press.
        m_appliedNick = nick; // the session takes it when the server confirms it
        Q_EMIT NickNameChanged(nick);
    });
    connect(&m_session, &IrcSession::autoJoinRequested, this, [this](const QString &text) {
        // What the user was typing meanwhile is kept.
        const QString typed = Outgoing->text();
        // The auto-join text goes through the input box, so it passes through the same handling as
        // a typed line.
        Outgoing->setText(text);
        Outgoing->setFocus();
        // The session gets any nickname changed in the options before the text is handled.
        takeNickFromOptions();
        submitOutgoing();
        // Only when submitInput consumed all of the text is the earlier typing put back; text left
        // over stays in the box instead.
        if (Outgoing->text().isEmpty())
            Outgoing->setText(typed);
    });

    // For TLS this fires only after the handshake; a visible reconnect button is hidden and its
    // room goes back to the name list.
    connect(&m_socket, &ChatSocket::connected, this, [this] {
        if (ReconnectButton->isVisible()) {
            ReconnectButton->hide();
            layoutControls();
        }
        guarded(m_context, "FrmChat::TCPConnect", [&] { m_session.connectionEstablished(); });
    });
    connect(&m_socket, &ChatSocket::dataArrived, this, [this](const QByteArray &bytes) {
        // The lines of one arrival are shown together, after it is handled.
        m_batching = true;
        // Every AddText call made while the session handles these bytes only queues, because
        // m_batching is set.
        guarded(m_context, "FrmChat::DataArival", [&] { m_session.dataArrived(bytes); });
        m_batching = false;
        // A usual arrival is shown at once. A flood is shown a moment later,
        // a slice at a time: most of its lines would be pushed out of the
        // history before anyone could read them, and are never drawn at all.
        if (m_flush.isActive())
            return;
        // Example: an arrival that leaves 80 lines queued is drawn at once; one that leaves 150
        // waits FlushIntervalMs, 40 ms.
        if (m_pending.size() <= ImmediateLines)
            flushPending();
        else
            m_flush.start(FlushIntervalMs);
    });
    // Closes and failed connects go straight to the session; certificate problems go to the
    // window, which asks the user.
    connect(&m_socket, &ChatSocket::closedByPeer, &m_session, &IrcSession::closedByPeer);
    connect(&m_socket, &ChatSocket::connectFailed, &m_session, &IrcSession::connectFailed);
    connect(&m_socket, &ChatSocket::certificateFailed, this, &frmChat::onCertificateFailed);
    // Single shot: each flushPending decides for itself whether to start the timer again.
    m_flush.setSingleShot(true);
    connect(&m_flush, &QTimer::timeout, this, &frmChat::flushPending);

    // Load: this window is no database or cheat files document.
    guarded(m_context, "FrmChat::Load", [&] {
        m_context.DatabaseIsActiveDocument = false;
        m_context.CheatFilesIsActiveDocument = false;
        // Server, port and TLS are taken from the options only here; FileConnect and reconnect use
        // these copies.
        m_host = m_context.options.Server;
        m_session.setServer(m_host);
        m_port = m_context.options.Port;
        m_tls = m_context.options.UseTLS;
        m_appliedNick = m_context.options.NickName;
        m_session.setNick(m_appliedNick);
        m_session.setSettingsFile(AppPaths::sharedSettingsFile());
        // Only "Windows-1252", in any case, selects that encoding; every other value means UTF-8.
        m_session.setOutgoingEncoding(
            m_context.options.ChatEncoding.compare(QLatin1String("Windows-1252"), Qt::CaseInsensitive) == 0
                ? IrcSession::Encoding::Windows1252
                : IrcSession::Encoding::Utf8);
        m_session.setReconnectEnabled(true);
        m_session.setMaxReconnectAttempts(m_context.options.ChatReconnectAttempts);
        m_session.setAutoRejoin(m_context.options.ChatAutoRejoin);
        // At least one line is kept, even when the option is zero or negative.
        m_historyLines = std::max(1, m_context.options.ChatHistoryLines);
        // One line is one block, and the document always ends in an empty one.
        Incoming->document()->setMaximumBlockCount(m_historyLines + 1);
        // The window connects during construction; a bad port shows an error, but the window is
        // still built.
        FileConnect();
        resize(sizeHint());
    });
}

frmChat::~frmChat()
{
    // No QUIT line: the connection simply ends with the window, and no
    // reconnection follows.
    m_session.stop();
    // The socket's signals are cut first, so closing it calls nothing back in the session or in
    // this window being destroyed.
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
        // The trimmed port must be a whole number from 1 to 65535: " 6667 " passes, while "0",
        // "70000" or "abc" raise error 380 before anything is cleared.
        const int port = m_port.trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            throw KovaError(380, QStringLiteral("Invalid port number: \"") + m_port + QLatin1Char('"'),
                            QStringLiteral("TCP1"));
        // A fresh connect starts with an empty display and drops the queued lines; reconnect keeps
        // both.
        Incoming->clear();
        m_pending.clear();
        // The session is told first, so it is ready before the socket reports anything.
        m_session.startConnecting();
        openConnection(quint16(port));
    });
}

void frmChat::reconnect()
{
    guarded(m_context, "FrmChat::FileConnect", [&] {
        // m_port is set only in the constructor, so this is the same string FileConnect checked; a
        // string that does not parse gives 0.
        const int port = m_port.trimmed().toInt();
        // The nickname the user wants, not a suffixed one from last time.
        m_appliedNick = m_context.options.NickName;
        m_session.setNick(m_appliedNick);
        m_session.startConnecting();
        openConnection(quint16(port));
    });
}

void frmChat::openConnection(quint16 port)
{
    // The session is told whether the link is encrypted before any login is set up.
    m_session.setEncrypted(m_tls);
    const QString account = m_context.options.ChatAccount.trimmed();
    // With no account any earlier login is cleared, and the connection starts at once.
    if (account.isEmpty()) {
        m_session.setSaslLogin(QString(), QString(), false);
        m_socket.connectToServer(m_host, port, m_tls);
        return;
    }
    // The option is read now and captured, so the value in effect when this connect began is the
    // one used.
    const bool allowPlain = m_context.options.ChatLoginWithoutTls;
    // The socket connects only inside the callback, once the secret store has answered.
    SecretStore::read(SecretStore::chatPasswordKey(account), this,
                      [this, port, account, allowPlain](const QString &password, const QString &error) {
                          if (!error.isEmpty())
                              AddText(QChar(3) + QStringLiteral("4*** The password of ") + account +
                                      QStringLiteral(" could not be read from the secret store (") + error +
                                      QStringLiteral("); connecting without logging in.") + QChar(3) +
                                      QLatin1Char('1'));
                          // After a read error the account is replaced by an empty one, so the
                          // connection goes ahead without a login, as the message says.
                          m_session.setSaslLogin(error.isEmpty() ? account : QString(), password, allowPlain);
                          m_socket.connectToServer(m_host, port, m_tls);
                      });
}

// Example: host "Chat.Host", port 6697, fingerprint "AB:CD" gives "chat.host:6697=AB:CD"; with an
// empty fingerprint the result is the prefix used for lookups.
QString frmChat::CertificateEntry(const QString &host, quint16 port, const QString &fingerprint)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port) + QLatin1Char('=') + fingerprint;
}

void frmChat::onCertificateFailed(const QSslCertificate &certificate, const QList<QSslError> &errors)
{
    guarded(m_context, "FrmChat::TCPConnect", [&] {
        // The SHA-256 digest as upper-case hex pairs joined by colons, the same form that is
        // stored in the accepted entries.
        const QString fingerprint =
            QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
        QStringList reasons;
        for (const QSslError &e : errors)
            reasons << e.errorString();
        const QString reason = reasons.join(QStringLiteral("; "));
        // The port is parsed again from m_port, so the entry names the same port the connection
        // used.
        const quint16 port = quint16(m_port.trimmed().toInt());
        const QString server = m_host + QLatin1Char(':') + QString::number(port);
        // Trust belongs to one server, host and port together: the same
        // certificate offered by another host or port is asked about again.
        const QString prefix = CertificateEntry(m_host, port, QString());
        QString known;
        // Entries match on the host:port= prefix in any case; if several match, the last one wins.
        for (const QString &entry : m_context.options.AcceptedCertificates)
            if (entry.startsWith(prefix, Qt::CaseInsensitive))
                known = entry.mid(prefix.size());
        // Silent acceptance needs a certificate and an exact match with the stored fingerprint.
        if (!certificate.isNull() && known == fingerprint) {
            m_socket.acceptCertificate();
            return;
        }
        // A stored entry for this server that did not match means the certificate changed after it
        // was trusted.
        const bool changed = !known.isEmpty();
        QString question;
        if (changed) {
            AddText(QChar(3) + QStringLiteral("4*** WARNING: the certificate of ") + server +
                    QStringLiteral(" has changed since you accepted it.") + QChar(3) + QLatin1Char('1'));
            question =
                QStringLiteral("WARNING: the certificate of the chat server ") + server +
                QStringLiteral(" is not the one you accepted before.\r\n\r\nSomeone may be intercepting "
                               "the connection, or the server may have a new certificate. If you did not "
                               "expect a change, answer No.\r\n\r\nAccepted before: ") +
                known + QStringLiteral("\r\nOffered now: ") + fingerprint +
                QStringLiteral("\r\nIssued to: ") +
                certificate.subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")) +
                QStringLiteral("\r\nProblems: ") + reason +
                QStringLiteral("\r\n\r\nConnect anyway and trust the new certificate from now on?");
        } else {
            AddText(QChar(3) + QStringLiteral("4*** The certificate of ") + m_host +
                    QStringLiteral(" could not be verified: ") + reason + QChar(3) + QLatin1Char('1'));
            question = QStringLiteral("The certificate of the chat server ") + server +
                       QStringLiteral(" could not be verified:\r\n") + reason +
                       QStringLiteral("\r\n\r\nIssued to: ") +
                       certificate.subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")) +
                       QStringLiteral("\r\nIssued by: ") +
                       certificate.issuerInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")) +
                       QStringLiteral("\r\nSHA-256 fingerprint: ") + fingerprint +
                       QStringLiteral("\r\n\r\nConnect anyway and trust this certificate for ") + server +
                       QStringLiteral(" from now on?");
        }
        // Queued lines are drawn before the modal question, so the warning just added can be seen
        // while the user decides.
        flushPending();
        const Answer answer = prompterOf(m_context).message(question, QStringLiteral("Irc Chat"),
                                                            Buttons::YesNo, Icon::Exclamation, 2);
        // Any answer but Yes, or a null certificate, refuses, and the session handles the refusal.
        if (answer != Answer::Yes || certificate.isNull()) {
            m_session.certificateRefused(reason);
            return;
        }
        // Older entries for this host and port are removed first, so this server is left with just
        // the new fingerprint.
        QStringList &accepted = m_context.options.AcceptedCertificates;
        accepted.erase(
            std::remove_if(accepted.begin(), accepted.end(),
                           [&](const QString &e) { return e.startsWith(prefix, Qt::CaseInsensitive); }),
            accepted.end());
        accepted << CertificateEntry(m_host, port, fingerprint);
        // The list is saved as one space-separated value under Chat/AcceptedCertificates, when a
        // settings store exists.
        if (m_context.settings)
            m_context.settings->setValue(QStringLiteral("Chat"), QStringLiteral("AcceptedCertificates"),
                                         accepted.join(QLatin1Char(' ')));
        AddText(QStringLiteral("*** Certificate trusted from now on for ") + server + QStringLiteral(": ") +
                fingerprint);
        m_socket.acceptCertificate();
    });
}

// The session encodes the text and ChatSocket adds the CR LF; with no open connection error 40006
// is shown and false returned.
bool frmChat::SendData(const QString &text)
{
    if (m_socket.SendData(m_session.encode(text)))
        return true;
    showStandardError(
        prompterOf(m_context),
        KovaError(40006, QStringLiteral("Not connected to the chat server."), QStringLiteral("TCP1")),
        kovaContext(QStringLiteral("FrmChat::SendData")));
    return false;
}

void frmChat::AddText(const QString &text)
{
    // Lines older than the history keeps would be dropped from the display
    // at once: they are dropped while they wait.
    m_pending << text;
    // Example: with 5000 history lines and 5003 queued, the 3 oldest are dropped before anything
    // is drawn.
    while (m_pending.size() > m_historyLines)
        m_pending.removeFirst();
    // Drawn at once unless an arrival is being handled or a timed flush is due; then the line
    // waits for that flush.
    if (!m_batching && !m_flush.isActive())
        flushPending();
}

void frmChat::flushPending()
{
    if (m_pending.isEmpty())
        return;
    // done counts the lines taken from the queue, including one whose rendering threw.
    qsizetype done = 0;
    guarded(m_context, "FrmChat::AddText", [&] {
        // Each call draws for about FlushBudgetMs, 20 ms, but always tries at least one line.
        QElapsedTimer clock;
        clock.start();
        const QColor base = Incoming->palette().color(QPalette::Base);
        // The text is appended at the end, wherever the user clicked or selected.
        QTextCursor cursor = Incoming->textCursor();
        cursor.clearSelection();
        cursor.movePosition(QTextCursor::End);
        // One edit block makes the whole slice a single change to the document.
        cursor.beginEditBlock();
        while (done < m_pending.size()) {
            const QString line = m_pending.at(done++);
            // The CR LF becomes one paragraph break in renderInto, so each line is one block, as
            // the display's block limit counts.
            renderInto(cursor, base, line + QStringLiteral("\r\n"));
            // Checked after every line: one long line can take milliseconds.
            if (clock.elapsed() >= FlushBudgetMs)
                break;
        }
        cursor.endEditBlock();
        cursor.movePosition(QTextCursor::End);
        Incoming->setTextCursor(cursor);
        Incoming->ensureCursorVisible();
    });
    if (done == 0)
        done = 1; // a line that failed is not tried again
    // Example: 3000 queued, 1200 drawn within 20 ms; 1800 remain and the next slice is drawn 40 ms
    // later.
    m_pending.remove(0, std::min(done, m_pending.size()));
    // The rest follows once pending events (input, painting) have run.
    if (!m_pending.isEmpty())
        m_flush.start(FlushIntervalMs);
}

// Inserts at the box's current caret with any selection dropped, and adds no line end of its own.
void frmChat::RenderColourText(QTextEdit *box, const QString &text, QWidget *window)
{
    QTextCursor cursor = box->textCursor();
    cursor.clearSelection();
    const QString plain = renderInto(cursor, box->palette().color(QPalette::Base), text);
    box->setTextCursor(cursor);
    // The caption gets the parsed text without its codes.
    if (window)
        window->setWindowTitle(plain);
}

void frmChat::submitOutgoing()
{
    guarded(m_context, "FrmChat::OutGoing_KeyPress", [&] {
        // The box is set to whatever submitInput returns, so an empty result clears it; if it
        // throws, the typed text stays.
        const QString rest = m_session.submitInput(Outgoing->text());
        Outgoing->setText(rest);
    });
}

void frmChat::takeNickFromOptions()
{
    // No change since the last call means the session keeps its current name, which may be one the
    // server gave it.
    if (m_context.options.NickName == m_appliedNick)
        return;
    m_appliedNick = m_context.options.NickName;
    m_session.setNick(m_appliedNick);
}

bool frmChat::eventFilter(QObject *watched, QEvent *event)
{
    // Each key press checks the options first, so a nickname changed in the settings applies
    // before the line is sent.
    if (watched == Outgoing && event->type() == QEvent::KeyPress) {
        // The nickname may have changed in the settings since the last key.
        takeNickFromOptions();
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed: the line edit never sees it, and the line goes to the session.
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

// Example: 600x333 with an input height of 22 gives a display of 465x291 at 10,10, the input at y
// 301 and names at x 480, 313 high; a 30-high button shrinks the list to 278 and sits at y 293.
void frmChat::layoutControls()
{
    const int w = width(), h = height();
    const int inputHeight = Outgoing->sizeHint().height();
    // Clamped at zero, so sizes stay non-negative however small the window gets.
    const int incomingWidth = std::max(0, w - NameListWidth - 20);
    const int incomingHeight = std::max(0, h - inputHeight - 20);
    Incoming->setGeometry(10, 10, incomingWidth, incomingHeight);
    Outgoing->setGeometry(10, incomingHeight + 10, incomingWidth, inputHeight);
    int listHeight = incomingHeight + inputHeight;
    if (ReconnectButton->isVisible()) {
        const int buttonHeight = ReconnectButton->sizeHint().height();
        listHeight = std::max(0, listHeight - buttonHeight - 5);
        ReconnectButton->setGeometry(incomingWidth + 15, 10 + listHeight + 5, NameListWidth, buttonHeight);
    }
    NameList->setGeometry(incomingWidth + 15, 10, NameListWidth, listHeight);
}

} // namespace kova
