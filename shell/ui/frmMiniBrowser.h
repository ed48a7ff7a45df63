#pragma once
#include <QWidget>

class QComboBox;
class QLineEdit;
class QWebEngineView;
class QWebEnginePage;
class QWebEngineDownloadRequest;

namespace kova
{
struct AppContext;
class axButton;
} // namespace kova

namespace kova::shell
{

// The small web browser: a separate window owned by the main window.
class frmMiniBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit frmMiniBrowser(AppContext &context, QWidget *owner = nullptr);

    QWebEngineView *WebBrowser1() const { return m_view; }
    QComboBox *txtAddress() const { return m_address; }
    QLineEdit *lblStatus() const { return m_status; }
    // Navigates without checking the address (the download sections window
    // shows its pages this way).
    void Navigate(const QString &address);
    void WelcomePage();

    // The browser's notifications.
    void StatusTextChange(const QString &text);
    void ProgressChange(qint64 progress, qint64 maximum);
    void DownloadBegin();
    void DownloadComplete();
    void NavigateComplete2();
    void DocumentComplete();
    // A link the engine cannot show (an archive) is saved through the save
    // dialog, by default into the user's download folder, with progress in
    // the status line.
    void SaveDownload(QWebEngineDownloadRequest *download);
    static QString downloadFolder();

Q_SIGNALS:
    // A saved download has ended (ok: the whole file is there).
    void downloadFinished(const QString &path, bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void txtAddress_Enter();
    void layoutControls();
    QString pageTitle() const;

    AppContext &m_context;
    axButton *m_back, *m_forward, *m_stop, *m_reload;
    QComboBox *m_address;
    QWebEngineView *m_view;
    QLineEdit *m_status;
    axButton *m_minimise;
    bool m_loading = false;
};

} // namespace kova::shell
