/*
 * Provides a small browser window built on Qt WebEngine, with a row of picture buttons, an
 * editable address box, the web view and a read-only status line. The page's signals are turned
 * into the window's notification methods, which only write the status line and the window title.
 * m_loading is set by loadStarted and cleared by loadFinished, and it decides whether an address
 * change counts as a finished navigation. Downloads the page offers go through a save dialog and
 * are reported by the downloadFinished signal. ftp links are handed to the desktop instead.
 */
#include "shell/ui/frmMiniBrowser.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/Shell.h"
#include "common/ui/StandardKeys.h"
#include "common/ui/axButton.h"
#include "shell/ShellTexts.h"
#include "shell/ui/ShellArt.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kova::shell
{

namespace
{
// Pop-ups are never allowed: a request for a new window gets none. The
// engine cannot show ftp:// addresses; they go to the desktop.
class NoPopupPage : public QWebEnginePage
{
public:
    NoPopupPage(std::function<void(const QUrl &)> onFtp, QObject *parent)
        : QWebEnginePage(parent), m_onFtp(std::move(onFtp))
    {
    }

protected:
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0) {
            m_onFtp(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    std::function<void(const QUrl &)> m_onFtp;
};

// "12.3 KB" and the like, for the status line.
QString byteText(qint64 bytes)
{
    // The units are 1024-based but the switches come at 1000 and 1000 × 1024: 999 gives "999
    // bytes", 1000 gives "1.0 KB" and 1 024 000 gives "0.98 MB".
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    if (bytes < 1000 * 1024)
        return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

axButton *pictureButton(QWidget *parent, const QString &name, const QString &kind, const QString &tip)
{
    // A flat 36 × 36 button whose black mask colour matches its black background, carrying a 28 ×
    // 28 picture.
    auto *b = new axButton(parent);
    b->setObjectName(name);
    b->setStyle(axButton::Flat);
    b->setBackColor(Qt::black);
    b->setPicture(ShellArt::browserIcon(kind), QSize(28, 28));
    b->setMaskColor(Qt::black);
    b->setToolTipText(tip);
    b->resize(36, 36);
    return b;
}
} // namespace

frmMiniBrowser::frmMiniBrowser(AppContext &context, QWidget *owner)
    : QWidget(owner, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("frmMiniBrowser"));
    setWindowTitle(QStringLiteral("KOVA MiniBrowser"));
    addEscapeToClose(this);
    // The page keeps the keys it is given: Escape there closes the window too.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    setWindowIcon(ShellArt::programIcon());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    m_back = pictureButton(this, QStringLiteral("imgBack"), QStringLiteral("back"), QStringLiteral("Back"));
    m_forward = pictureButton(this, QStringLiteral("imgForward"), QStringLiteral("forward"),
                              QStringLiteral("Forward"));
    m_stop = pictureButton(this, QStringLiteral("imgStop"), QStringLiteral("stop"), QStringLiteral("Stop"));
    m_reload =
        pictureButton(this, QStringLiteral("imgReload"), QStringLiteral("reload"), QStringLiteral("Reload"));
    m_minimise =
        pictureButton(this, QStringLiteral("Image9"), QStringLiteral("minimise"), QStringLiteral("Minimise"));
    // The minimise button is smaller than the others and sits in the top-right corner;
    // layoutControls keeps it there using its own width.
    m_minimise->resize(18, 18);
    m_minimise->setPicture(ShellArt::browserIcon(QStringLiteral("minimise"), 16), QSize(16, 16));

    m_address = new QComboBox(this);
    m_address->setObjectName(QStringLiteral("txtAddress"));
    m_address->setEditable(true);
    // Entered addresses are not added to the drop-down list.
    m_address->setInsertPolicy(QComboBox::NoInsert);
    m_address->setStyleSheet(QStringLiteral(
        "QComboBox { background: black; color: yellow; border: 1px solid #406040; padding: 1px 4px; }"
        "QComboBox QLineEdit { background: black; color: yellow; }"));
    m_address->setEditText(QStringLiteral("Feel free to type in a web address."));
    m_address->setAccessibleName(QStringLiteral("Address"));
    m_address->lineEdit()->setAccessibleName(QStringLiteral("Address"));
    // Enter in the address box navigates. The keys reach the combo box, which
    // hands them to its line edit directly (past any event filter on it); the
    // line edit's own signal sees them whichever way they came.
    connect(m_address->lineEdit(), &QLineEdit::returnPressed, this, [this] { txtAddress_Enter(); });

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    // m_status does not exist yet when this callback is made. It is used only once a navigation
    // runs, and the first one starts in WelcomePage at the end of the constructor, after m_status
    // is set.
    auto *page = new NoPopupPage(
        [this](const QUrl &url) {
            // Without a shell object the link is not opened, but the status line still reports it.
            if (m_context.shell)
                m_context.shell->openLink(url.toString());
            m_status->setText(QStringLiteral("Opened with the desktop: ") + url.toString());
        },
        m_view);
    // Script-opened windows are switched off here as well as refused by createWindow, and local
    // pages such as the welcome page cannot load remote addresses.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page->setBackgroundColor(Qt::black);
    m_view->setPage(page);

    m_status = new QLineEdit(QStringLiteral("Status"), this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setReadOnly(true);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setStyleSheet(
        QStringLiteral("QLineEdit { background: black; color: #00ff00; border: 1px solid #204020; }"));

    connect(m_back, &axButton::Click, this, [this] { m_view->back(); });
    connect(m_forward, &axButton::Click, this, [this] { m_view->forward(); });
    connect(m_stop, &axButton::Click, this, [this] { m_view->stop(); });
    connect(m_reload, &axButton::Click, this, [this] { m_view->reload(); });
    connect(m_minimise, &axButton::Click, this, [this] { showMinimized(); });

    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString &url) { StatusTextChange(url); });
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        DownloadBegin();
    });
    // The engine reports per cent; shown as bytes of 100 000 so the numbers
    // grow the way the line reads.
    connect(page, &QWebEnginePage::loadProgress, this,
            [this](int percent) { ProgressChange(qint64(percent) * 1000, 100000); });
    // The address changes as soon as a navigation is asked for; only a change
    // while a page loads is a navigation that has taken place.
    connect(page, &QWebEnginePage::urlChanged, this, [this] {
        if (m_loading)
            NavigateComplete2();
    });
    // DocumentComplete runs last, so its "Done Loading" replaces "Download Done!" in the same
    // step.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_loading = false;
        DownloadComplete();
        DocumentComplete();
    });
    // Archives linked from the pages are saved where the user says.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this, &frmMiniBrowser::SaveDownload);
    // Once NavigateComplete2 or DocumentComplete has given the title its "KOVA Mini Browser - "
    // prefix, later page title changes follow; before that the title stays as set above.
    connect(page, &QWebEnginePage::titleChanged, this, [this] {
        if (windowTitle().startsWith(QLatin1String("KOVA Mini Browser - ")))
            setWindowTitle(QStringLiteral("KOVA Mini Browser - ") + pageTitle());
    });

    // 9600 x 6150 twips.
    resize(640, 410);
    setMinimumSize(320, 200);
    layoutControls();
    WelcomePage();
}

void frmMiniBrowser::WelcomePage()
{
    Navigate(
        QUrl::fromLocalFile(AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\mini\\welcome.htm")))
            .toString());
}

void frmMiniBrowser::Navigate(const QString &address)
{
    m_view->setUrl(QUrl::fromUserInput(address));
}

void frmMiniBrowser::txtAddress_Enter()
{
    const QString text = m_address->currentText();
    Navigate(text);
    m_status->setText(QStringLiteral("Going to: ") + text);
}

QString frmMiniBrowser::pageTitle() const
{
    // A page without its own title falls back to the last part of its path, e.g. "welcome.htm" for
    // the welcome page; an address ending in "/" gives an empty title.
    QString title = m_view->title();
    // The engine shows the address while a page has no title of its own.
    if (title == m_view->url().toString() || title == m_view->url().toDisplayString())
        title = m_view->url().fileName();
    return title;
}

QString frmMiniBrowser::downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Falls back to the home folder when the platform names no download location.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

void frmMiniBrowser::SaveDownload(QWebEngineDownloadRequest *download)
{
    // The profile is shared: only what this window's page asked for.
    if (download->page() != m_view->page() ||
        download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // The dialog's default name is the engine's suggestion, or the last part of the URL when there
    // is none.
    const QString name =
        download->suggestedFileName().isEmpty() ? download->url().fileName() : download->suggestedFileName();
    FileDialogOptions options;
    options.title = QStringLiteral("Save Download As");
    options.startFolder = downloadFolder();
    options.fileName = QDir(options.startFolder).filePath(name);
    options.filter = QStringLiteral("All Files (*.*)|*.*");
    options.overwritePrompt = true;
    // With no prompter the path stays empty and the download is cancelled as if the user had
    // pressed Cancel.
    const QString path = m_context.prompter ? m_context.prompter->saveFileName(options) : QString();
    if (path.isEmpty()) {
        download->cancel();
        m_status->setText(QStringLiteral("Download cancelled: ") + name);
        return;
    }
    const QFileInfo target(path);
    // The chosen folder is created if missing, then split into the directory and file name the
    // request expects.
    QDir().mkpath(target.absolutePath());
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    const QString shown = target.fileName();
    // The per cent is integer arithmetic on the byte counts: 512 000 of 1 024 000 shows "500.0 KB
    // of 0.98 MB (50%)". With an unknown total, only the received amount shows.
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, download, shown] {
        QString text =
            QStringLiteral("Saving ") + shown + QStringLiteral(": ") + byteText(download->receivedBytes());
        if (download->totalBytes() > 0)
            text += QStringLiteral(" of ") + byteText(download->totalBytes()) + QStringLiteral(" (") +
                    QString::number(download->receivedBytes() * 100 / download->totalBytes()) +
                    QStringLiteral("%)");
        m_status->setText(text);
    });
    // Any end other than completed, such as a cancel or an interruption, is reported with the
    // engine's reason, and downloadFinished carries the chosen path with ok false.
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path, shown] {
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
            m_status->setText(QStringLiteral("Saved ") + shown + QStringLiteral(" (") +
                              byteText(download->receivedBytes()) + QStringLiteral(") to ") +
                              QFileInfo(path).absolutePath());
        else
            m_status->setText(QStringLiteral("Download of ") + shown + QStringLiteral(" failed: ") +
                              download->interruptReasonString());
        Q_EMIT downloadFinished(path, download->state() == QWebEngineDownloadRequest::DownloadCompleted);
    });
    m_status->setText(QStringLiteral("Saving ") + shown + QStringLiteral("..."));
    // Accepting comes last, after both handlers are connected, so they are in place before the
    // download starts.
    download->accept();
}

void frmMiniBrowser::StatusTextChange(const QString &text)
{
    m_status->setText(text);
}

void frmMiniBrowser::ProgressChange(qint64 progress, qint64 maximum)
{
    m_status->setText(progressStatusText(progress, maximum));
}

void frmMiniBrowser::DownloadBegin()
{
    m_status->setText(QStringLiteral("Starting Download"));
}

void frmMiniBrowser::DownloadComplete()
{
    m_status->setText(QStringLiteral("Download Done!"));
}

void frmMiniBrowser::NavigateComplete2()
{
    m_status->setText(QStringLiteral("Done Loading!"));
    // Both completion handlers put the page title after the prefix, which is what lets the
    // titleChanged handler take over later.
    setWindowTitle(QStringLiteral("KOVA Mini Browser - ") + pageTitle());
}

void frmMiniBrowser::DocumentComplete()
{
    m_status->setText(QStringLiteral("Done Loading"));
    setWindowTitle(QStringLiteral("KOVA Mini Browser - ") + pageTitle());
}

void frmMiniBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmMiniBrowser::layoutControls()
{
    // In twips: the browser is the inner width - 500 wide and the inner
    // height - 1500 high; the status line sits at the browser's height + 1000
    // and is the inner width - 600 wide.
    const int w = width(), h = height();
    const int top = 46;
    m_back->move(8, 5);
    m_forward->move(46, 5);
    m_stop->move(84, 5);
    m_reload->move(122, 5);
    // Minimise keeps 4 px from the right edge; the address box runs from x 166 to 40 px short of
    // the right edge and is never narrower than 60.
    m_minimise->move(w - m_minimise->width() - 4, 2);
    const int addressLeft = 166;
    m_address->setGeometry(addressLeft, 11, qMax(60, w - 40 - addressLeft), 24);
    // At 640 × 410 the view is 607 × 310 at (16, 46), and the status line sits at y = min(310 +
    // 67, 410 − 24) = 377, 600 wide. The floors and the qMin keep tiny windows from getting
    // negative sizes or losing the status line off the bottom.
    const int viewW = qMax(10, w - 33), viewH = qMax(10, h - 100);
    m_view->setGeometry(16, top, viewW, viewH);
    m_status->setGeometry(16, qMin(viewH + 67, h - 24), qMax(10, w - 40), 22);
}

} // namespace kova::shell
