/*
 * Shows one file being downloaded through DownloadEngine and, on success, unpacked by the
 * Installer, switching a stacked layout between a downloading frame and an installing frame.
 * DownloadFile is the entry point: it resets per-run state, wires the engine's signals to the
 * progress bar and status lines, blocks until engine.wait() returns, then finishDownload turns the
 * result into a prompt or, on success, calls Start to install. Cancel, Escape and the close button
 * all lead to cancelClicked, which aborts the installer while installing and otherwise cancels the
 * engine through m_engine, set only while DownloadFile waits. The label, progress and pumpEvents
 * setters feed the installing frame; m_installer is given this form.
 */
#include "updater/ui/DownloadForm.h"
#include "common/Prompter.h"
#include "common/Shell.h"
#include "common/ui/Accessibility.h"
#include "updater/ByteFormat.h"
#include "updater/UpdaterConfig.h"
#include "updater/ui/Artwork.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kova::updater
{

// The install progress strip: filled from the left in the highlight colour,
// the percentage centred on it.
class ProgressStrip : public QWidget
{
public:
    explicit ProgressStrip(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("picProgress"));
        setMinimumHeight(22);
        m_label = new QLabel(QStringLiteral("0%"), this);
        m_label->setObjectName(QStringLiteral("lblPercent"));
        m_label->setAlignment(Qt::AlignCenter);
        // The percentage label covers the whole strip, so it lets clicks through to the strip
        // underneath.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setFraction(double f)
    {
        // Clamped to 0..1 so the fill never goes past either edge; 1.3 becomes 1.0.
        m_fraction = qBound(0.0, f, 1.0);
        update();
    }
    double fraction() const { return m_fraction; }
    QLabel *label() const { return m_label; }

protected:
    // Keeps the centred label the same size as the strip.
    void resizeEvent(QResizeEvent *) override { m_label->setGeometry(rect()); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        // The filled width is truncated; width 400 at 0.25 fills 100 px.
        p.fillRect(QRect(0, 0, int(width() * m_fraction), height()), palette().highlight());
        p.setPen(palette().mid().color());
        // Shrunk by one pixel so the one-pixel outline falls inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    double m_fraction = 0;
    QLabel *m_label;
};

namespace
{
QLabel *named(QLabel *label, const char *name)
{
    label->setObjectName(QLatin1String(name));
    return label;
}

QString afterLast(const QString &text, QChar c)
{
    // With no separator lastIndexOf gives -1 and the whole text is returned; "a/b/pack.rar" gives
    // "pack.rar", and a trailing separator gives an empty string.
    return text.mid(text.lastIndexOf(c) + 1);
}
} // namespace

DownloadForm::DownloadForm(QNetworkAccessManager &manager, Prompter &prompter, Shell &shell, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_manager(manager), m_prompter(prompter), m_shell(shell), m_installer(prompter, this)
{
    setObjectName(QStringLiteral("DownloadForm"));
    setWindowTitle(QStringLiteral("Download & Install"));

    auto *outer = new QVBoxLayout(this);
    // The stack is the first item of the outer layout; DownloadFile and Start reach it as
    // layout()->itemAt(0), so it must stay first.
    auto *stack = new QStackedLayout;
    outer->addLayout(stack);

    m_fraDownloading = new QGroupBox(QStringLiteral("Downloading File"), this);
    m_fraDownloading->setObjectName(QStringLiteral("fraDownloading"));
    auto *dl = new QGridLayout(m_fraDownloading);
    m_imgAnimation = new hidpi::ArtLabel(m_fraDownloading);
    named(m_imgAnimation, "imgAnimation");
    m_imgAnimation->setFixedSize(48, 48);
    // The drawing reads m_frame each time it is refreshed, so nextFrame only has to bump the
    // number.
    m_imgAnimation->setDrawing(
        [this](qreal ratio) { return updater::animationFrame(m_frame, QSize(48, 48), ratio); });
    dl->addWidget(m_imgAnimation, 0, 0, Qt::AlignTop);
    m_lblStatusUpper = named(new QLabel(m_fraDownloading), "lblStatusUpper");
    m_lblStatusUpper->setWordWrap(true);
    dl->addWidget(m_lblStatusUpper, 0, 1);
    m_prgDownload = new QProgressBar(m_fraDownloading);
    m_prgDownload->setObjectName(QStringLiteral("prgDownload"));
    m_prgDownload->setTextVisible(false);
    m_prgDownload->setValue(0);
    dl->addWidget(m_prgDownload, 1, 0, 1, 2);
    m_lblStatusLower = named(new QLabel(m_fraDownloading), "lblStatusLower");
    m_lblStatusLower->setMinimumHeight(48);
    m_lblStatusLower->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    markStatusLine(m_lblStatusUpper);
    markStatusLine(m_lblStatusLower);
    dl->addWidget(m_lblStatusLower, 2, 0, 1, 2);
    dl->setColumnStretch(1, 1);
    stack->addWidget(m_fraDownloading);

    m_fraInstalling = new QGroupBox(QStringLiteral("Installing"), this);
    m_fraInstalling->setObjectName(QStringLiteral("fraInstalling"));
    auto *in = new QGridLayout(m_fraInstalling);
    auto *now =
        named(new QLabel(QStringLiteral("Now Installing......"), m_fraInstalling), "lblNowInstalling");
    QFont big = now->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    now->setFont(big);
    in->addWidget(now, 0, 0, 1, 2);
    in->addWidget(new QLabel(QStringLiteral("Extracting file :"), m_fraInstalling), 1, 0);
    m_lblFileName = named(new QLabel(m_fraInstalling), "lblFileName");
    m_lblFileName->setStyleSheet(QStringLiteral("color: red;"));
    in->addWidget(m_lblFileName, 1, 1);
    in->addWidget(new QLabel(QStringLiteral("Extracting from :"), m_fraInstalling), 2, 0);
    m_lblArchiveName = named(new QLabel(m_fraInstalling), "lblArchiveName");
    m_lblArchiveName->setStyleSheet(QStringLiteral("color: red;"));
    in->addWidget(m_lblArchiveName, 2, 1);
    in->addWidget(new QLabel(QStringLiteral("Install Progress...."), m_fraInstalling), 3, 0, 1, 2);
    m_picProgress = new ProgressStrip(m_fraInstalling);
    m_lblPercent = m_picProgress->label();
    in->addWidget(m_picProgress, 4, 0, 1, 2);
    in->setColumnStretch(1, 1);
    stack->addWidget(m_fraInstalling);

    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Not auto-default, so Enter does not fire Cancel just because it has focus.
    m_cmdCancel->setAutoDefault(false);
    outer->addWidget(m_cmdCancel, 0, Qt::AlignRight);
    connect(m_cmdCancel, &QPushButton::clicked, this, &DownloadForm::cancelClicked);

    m_tmrAnimation = new QTimer(this);
    m_tmrAnimation->setObjectName(QStringLiteral("tmrAnimation"));
    // 200 ms per frame makes a 24-frame cycle last 4.8 seconds.
    m_tmrAnimation->setInterval(200);
    connect(m_tmrAnimation, &QTimer::timeout, this, &DownloadForm::nextFrame);

    setFixedSize(460, 230);
    // Centred on the primary screen only when there is one.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

DownloadForm::~DownloadForm() = default;

void DownloadForm::setInstallTarget(const QString &destination, const QString &archivePath,
                                    const QString &category)
{
    m_destination = destination;
    m_archive = archivePath;
    m_category = category;
}

void DownloadForm::nextFrame()
{
    m_frame = (m_frame + 1) % AnimationFrames;
    m_imgAnimation->refresh();
}

bool DownloadForm::DownloadFile(const QString &showWindow, const QString &address, const QString &localPath,
                                const QString &user, const QString &password, const QString &sha256)
{
    // The form is reused between downloads, so both frames and every flag are reset before each
    // run.
    m_fraInstalling->hide();
    m_fraDownloading->show();
    static_cast<QStackedLayout *>(layout()->itemAt(0)->layout())->setCurrentWidget(m_fraDownloading);
    m_cancel = false;
    m_outcome = false;
    m_installing = false;
    m_running = true;
    // Stays Missing unless Start runs an install.
    m_installOutcome = Installer::Outcome::Missing;
    m_installProblem.clear();
    // Backslashes become slashes so Windows paths work too; "C:\x\pack.rar" gives "pack.rar".
    m_fileName = afterLast(QString(localPath).replace(QLatin1Char('\\'), QLatin1Char('/')), QLatin1Char('/'));
    const QString host = address.left(address.lastIndexOf(QLatin1Char('/')) + 1);
    m_tmrAnimation->start();
    // Only the exact text "Yes" shows the window; anything else runs hidden.
    if (showWindow == QLatin1String("Yes"))
        show();
    m_lblStatusLower->setText(QStringLiteral("Getting file information..."));

    DownloadEngine engine(m_manager);
    engine.setStallTimeout(m_stallMs);
    engine.setLimits(m_limits);
    engine.setMaxBytes(m_maxBytes);
    // m_engine points at this local engine only until wait returns; showProgress and cancelClicked
    // check it first.
    m_engine = &engine;
    connect(&engine, &DownloadEngine::bodyStarted, this, [this, &engine](qint64 total) {
        // The bar counts KB plus one; a 5000-byte body gives 5000 / 1024 + 1 = 5. An unknown
        // length gives 0, a busy bar. The value includes bytes from an earlier try.
        m_prgDownload->setMaximum(total > 0 ? int(qMin<qint64>(total / 1024 + 1, INT_MAX)) : 0);
        m_prgDownload->setValue(int(qMin<qint64>(engine.received() / 1024, m_prgDownload->maximum())));
        if (engine.resumedFrom() > 0)
            m_lblStatusLower->setText(displayText(QStringLiteral("Resuming: ") +
                                                  FormatByteCount(double(engine.resumedFrom())) +
                                                  QStringLiteral(" of ") + FormatByteCount(double(total)) +
                                                  QStringLiteral(" were here from the last try.")));
    });
    connect(&engine, &DownloadEngine::progress, this, &DownloadForm::showProgress);
    engine.start(QUrl(address), localPath, user, password, sha256);
    // Hosts of 33 characters or more are shown as "..." followed by their first 30.
    const QString shownHost = host.size() >= 33 ? QStringLiteral("...") + host.left(30) : host;
    m_lblStatusUpper->setText(
        displayText(QStringLiteral("Saving:\r\r") + m_fileName + QStringLiteral(" from ") + shownHost));

    // Control stays here until the engine finishes, fails or is cancelled.
    const DownloadEngine::Result result = engine.wait();
    m_result = result;
    m_engineError = engine.errorText();
    // Cleared before the result is handled, so a Cancel press or progress call from now on leaves
    // the engine alone.
    m_engine = nullptr;
    finishDownload(result, address, engine.statusLine());
    m_running = false;
    m_tmrAnimation->stop();
    // Always hidden at the end, whatever finishDownload did.
    hide();
    return m_outcome;
}

void DownloadForm::showProgress(qint64 received, qint64 total)
{
    if (!m_engine)
        return;
    const double seconds = m_engine->elapsed();
    // Bytes kept from an earlier try are left out, so the rate measures only this transfer.
    const qint64 fetched = received - m_engine->resumedFrom();
    if (seconds <= 0 || fetched <= 0)
        return;
    // For example 512 KB in 2 s is 256 KB/s, and 1024 KB still to come gives 4 seconds left.
    const double rate = fetched / 1024.0 / seconds; // KB per second, of what came this time
    QString text;
    // A known length still incomplete shows time left; an unknown length (negative) shows only the
    // count; a known length already reached changes nothing.
    if (total > 0 && received < total) {
        text = QStringLiteral("Estimated Time Left: ") + FormatDuration((total - received) / 1024.0 / rate) +
               QStringLiteral(" (") + FormatByteCount(double(received)) + QStringLiteral(" of ") +
               FormatByteCount(double(total)) + QStringLiteral(" copied)");
        m_prgDownload->setValue(int(qMin<qint64>(received / 1024, m_prgDownload->maximum())));
        // The window title carries the percentage while the length is known.
        setWindowTitle(formatPercent(double(received) / double(total)) + QStringLiteral(" of ") + m_fileName +
                       QStringLiteral(" Completed"));
    } else if (total < 0) {
        text = QStringLiteral("(") + FormatByteCount(double(received)) + QStringLiteral(" copied)");
    } else {
        return;
    }
    text += QStringLiteral("\r\rTransfer Rate: ") + formatRate(rate) + QStringLiteral(" KB/Sec");
    if (m_engine->resumedFrom() > 0)
        text += QStringLiteral(" (resumed at ") + FormatByteCount(double(m_engine->resumedFrom())) +
                QLatin1Char(')');
    setStatusText(m_lblStatusLower, displayText(text));
}

void DownloadForm::finishDownload(DownloadEngine::Result result, const QString &address,
                                  const QString &statusLine)
{
    using R = DownloadEngine::Result;
    const QString errorCaption = QStringLiteral("Error Downloading File");
    // The connection and response failures hide the window before prompting; the others prompt
    // over it, and DownloadFile hides it afterwards either way.
    switch (result) {
    case R::Success:
        // Success counts whether or not the install that follows completes.
        m_outcome = true;
        m_lblStatusLower->clear();
        // The install runs here, before the upper line says the download completed.
        Start();
        m_lblStatusUpper->setText(QStringLiteral("Download completed!"));
        return;
    case R::Cancelled:
        // Cancelling ends quietly, with no prompt.
        return;
    case R::Unauthorized:
        hide();
        m_prompter.message(QStringLiteral("Authorization failed!"), QStringLiteral("Unauthorized"),
                           Buttons::Ok, Icon::Critical);
        return;
    case R::NotFound:
        hide();
        m_prompter.message(QStringLiteral("The file ") + address + QStringLiteral(" was not found!"),
                           QStringLiteral("File Not Found"), Buttons::Ok, Icon::Critical);
        return;
    case R::NoConnection:
        hide();
        m_prompter.message(
            QStringLiteral("Cannot establish connection.\r\rCheck your Internet connection and try again."),
            QStringLiteral("Cannot Establish Connection"), Buttons::Ok, Icon::Exclamation);
        return;
    case R::OtherResponse:
        hide();
        m_prompter.message(QStringLiteral("The server returned the following response:\r\r") + statusLine +
                               QLatin1Char('\r'),
                           QStringLiteral("Download Error"), Buttons::Ok, Icon::Critical);
        return;
    case R::WriteError:
        m_prompter.message(QStringLiteral("Cannot write file to disk!"), errorCaption, Buttons::Ok,
                           Icon::Critical);
        return;
    case R::ChecksumMismatch:
        m_lblStatusUpper->setText(QStringLiteral("Download failed!"));
        m_prompter.message(
            QStringLiteral("The downloaded file ") + m_fileName +
                QStringLiteral(" does not match its checksum in the catalogue. It was not installed."),
            errorCaption, Buttons::Ok, Icon::Critical);
        return;
    case R::TransportError:
        hide();
        m_lblStatusUpper->setText(QStringLiteral("Download failed!"));
        m_prompter.message(QStringLiteral("Error: ") + m_engineError + QStringLiteral(" occurred."),
                           errorCaption, Buttons::Ok, Icon::Critical);
        return;
    case R::Stalled:
        m_lblStatusUpper->setText(QStringLiteral("Download failed!"));
        m_prompter.message(QStringLiteral("The download stalled: ") + m_engineError, errorCaption,
                           Buttons::Ok, Icon::Critical);
        return;
    case R::TooSlow:
    case R::TooLarge:
        m_lblStatusUpper->setText(QStringLiteral("Download failed!"));
        m_prompter.message(QStringLiteral("Download failed: ") + m_engineError, errorCaption, Buttons::Ok,
                           Icon::Critical);
        return;
    case R::Incomplete:
    case R::Empty:
    // A result still Running after wait is reported as a plain failure.
    case R::Running:
        m_lblStatusUpper->setText(QStringLiteral("Download failed!"));
        m_prompter.message(QStringLiteral("Download failed!"), errorCaption, Buttons::Ok, Icon::Critical);
        return;
    }
}

void DownloadForm::Start()
{
    // While set, Cancel aborts the extraction instead of the download.
    m_installing = true;
    static_cast<QStackedLayout *>(layout()->itemAt(0)->layout())->setCurrentWidget(m_fraInstalling);
    m_picProgress->setFraction(0);
    m_lblPercent->setText(QStringLiteral("0%"));
    // Starts the clock pumpEvents measures its 50 ms against.
    m_pump.start();
    if (m_destination.isEmpty()) {
        // Unpacking into a guessed folder could scatter files anywhere.
        m_prompter.message(
            QStringLiteral("The folder for updates of the category \"") + m_category +
                QStringLiteral("\" is not known. Start KOVA2k once so that it stores its folders, "
                               "then try again.\r\nThe update was kept in ") +
                m_archive,
            UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Exclamation);
        // Counts as stopped, with a reason, though nothing was tried.
        m_installOutcome = Installer::Outcome::Stopped;
        m_installProblem = QStringLiteral("the folder for the category \"") + m_category +
                           QStringLiteral("\" is not known.");
    } else {
        m_installOutcome = m_installer.ExtractArchive(m_destination, m_archive);
        m_installProblem = m_installer.problem(m_installOutcome);
        // A download that is no readable archive (cut short by a wrong
        // length, an error page) is of no use to anyone: the next try
        // downloads again. It does not stay under the archive's name.
        if (m_installOutcome == Installer::Outcome::Stopped && m_installer.archiveUnusable() &&
            QFile::remove(m_archive))
            m_installProblem.replace(m_installProblem.size() - 1, 1,
                                     QStringLiteral("; the download was deleted."));
        // The archive is offered for deletion only once it is installed: a
        // failed install is tried again from it.
        if (m_installOutcome == Installer::Outcome::Completed &&
            m_prompter.message(
                QStringLiteral("Would you like to delete the update file?\r\nYou no longer need it!!"),
                QStringLiteral("Download & Install Successfull!!"), Buttons::YesNo) == Answer::Yes)
            m_shell.moveToTrash(m_archive);
    }
    m_installing = false;
    // Back on the downloading frame, ready for the next call.
    static_cast<QStackedLayout *>(layout()->itemAt(0)->layout())->setCurrentWidget(m_fraDownloading);
}

void DownloadForm::cancelClicked()
{
    // During an install the window stays open: the installer is told to abort and the installing
    // frame is reset.
    if (m_installing) {
        m_installer.abort();
        m_prompter.message(QStringLiteral("Extracting Aborted!"), UpdaterConfig::applicationTitle(),
                           Buttons::Ok, Icon::Information);
        m_picProgress->setFraction(0);
        m_lblPercent->setText(QStringLiteral("0%"));
        m_lblFileName->clear();
        m_lblArchiveName->clear();
        return;
    }
    // Outside an install the run is marked cancelled and the window hidden; the engine is
    // cancelled only while DownloadFile waits on it.
    m_cancel = true;
    m_outcome = false;
    if (m_engine)
        m_engine->cancel();
    hide();
}

// Overridden so Escape cancels through the same path instead of QDialog's plain close.
void DownloadForm::reject()
{
    // Escape presses Cancel.
    cancelClicked();
}

void DownloadForm::closeEvent(QCloseEvent *event)
{
    // While a download runs, closing is refused and turned into Cancel, which hides the window.
    if (m_running) {
        event->ignore();
        cancelClicked();
        return;
    }
    QDialog::closeEvent(event);
}

void DownloadForm::setFileLabel(const QString &text)
{
    m_lblFileName->setText(text);
}

void DownloadForm::setArchiveLabel(const QString &text)
{
    m_lblArchiveName->setText(text);
}

void DownloadForm::setProgress(double fraction)
{
    m_picProgress->setFraction(fraction);
}

void DownloadForm::setPercent(const QString &text)
{
    m_lblPercent->setText(text);
}

void DownloadForm::pumpEvents()
{
    // Labels and the strip are repainted, and Cancel is heard, a few times
    // a second; doing it per entry would slow a large install down.
    if (m_pump.elapsed() < 50)
        return;
    m_pump.restart();
    QApplication::processEvents();
}

} // namespace kova::updater
