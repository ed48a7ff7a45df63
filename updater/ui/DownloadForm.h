#pragma once
#include "common/ui/HiDpi.h"
#include "updater/DownloadEngine.h"
#include "updater/Installer.h"

#include <QDialog>
#include <QElapsedTimer>

class QGroupBox;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kova
{
class Prompter;
class Shell;
} // namespace kova

namespace kova::updater
{

class ProgressStrip;

// The download window: fetches one archive with progress, rate and time
// left, then installs it and closes itself.
class DownloadForm : public QDialog, private InstallView
{
    Q_OBJECT
public:
    DownloadForm(QNetworkAccessManager &manager, Prompter &prompter, Shell &shell, QWidget *parent = nullptr);
    ~DownloadForm() override;

    // Where the archive is unpacked (empty: nowhere known) and the archive.
    void setInstallTarget(const QString &destination, const QString &archivePath, const QString &category);
    // Where a completed install is recorded (see Installer::setRecord).
    void setInstallRecord(const InstallRecord &record) { m_installer.setRecord(record); }

    // Downloads and installs; returns when the window has closed. True when
    // the whole body was received and written.
    bool DownloadFile(const QString &showWindow, const QString &address, const QString &localPath,
                      const QString &user, const QString &password, const QString &sha256 = QString());
    // Installs the downloaded archive.
    void Start();
    // A transfer that receives nothing for this long fails.
    void setStallTimeout(int ms) { m_stallMs = ms; }
    void setLimits(const TransferLimits &limits) { m_limits = limits; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

    bool outcome() const { return m_outcome; }
    // The user pressed Cancel (or closed the window) during the download.
    bool wasCancelled() const { return m_cancel; }
    DownloadEngine::Result downloadResult() const { return m_result; }
    Installer::Outcome installOutcome() const { return m_installOutcome; }
    // Every entry of the archive is in place.
    bool installed() const { return m_outcome && m_installOutcome == Installer::Outcome::Completed; }
    // Why the downloaded archive was not installed (empty when it was).
    QString installProblem() const { return m_installProblem; }
    int animationFrame() const { return m_frame; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void cancelClicked();
    void showProgress(qint64 received, qint64 total);
    void finishDownload(DownloadEngine::Result result, const QString &address, const QString &statusLine);
    void nextFrame();

    void setFileLabel(const QString &text) override;
    void setArchiveLabel(const QString &text) override;
    void setProgress(double fraction) override;
    void setPercent(const QString &text) override;
    void pumpEvents() override;

    QNetworkAccessManager &m_manager;
    Prompter &m_prompter;
    Shell &m_shell;
    DownloadEngine *m_engine = nullptr;
    Installer m_installer;

    QGroupBox *m_fraDownloading;
    QGroupBox *m_fraInstalling;
    hidpi::ArtLabel *m_imgAnimation;
    QLabel *m_lblStatusUpper;
    QLabel *m_lblStatusLower;
    QProgressBar *m_prgDownload;
    QLabel *m_lblFileName;
    QLabel *m_lblArchiveName;
    ProgressStrip *m_picProgress;
    QLabel *m_lblPercent;
    QPushButton *m_cmdCancel;
    QTimer *m_tmrAnimation;

    QString m_destination;
    QString m_archive;
    QString m_category;
    QString m_fileName;
    QString m_installProblem;
    QString m_engineError;
    DownloadEngine::Result m_result = DownloadEngine::Result::Running;
    bool m_cancel = false;
    bool m_outcome = false;
    bool m_installing = false;
    bool m_running = false;
    Installer::Outcome m_installOutcome = Installer::Outcome::Missing;
    int m_frame = 0;
    int m_stallMs = DownloadEngine::DefaultStallTimeoutMs;
    TransferLimits m_limits;
    qint64 m_maxBytes = 0;
    QElapsedTimer m_pump;
};

} // namespace kova::updater
