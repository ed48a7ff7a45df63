#pragma once
#include "updater/Catalogue.h"
#include "updater/UpdateChecks.h"

#include <QMainWindow>

class QComboBox;
class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;
namespace kova
{
class axButton;
}
class QAction;

namespace kova
{
class INIFunctions;
class Prompter;
class SettingsStore;
class Shell;
} // namespace kova

namespace kova::updater
{

class DownloadForm;
class NewsPane;

// What the updater's windows work with, passed in so a test can build its own.
struct UpdaterEnvironment {
    QNetworkAccessManager *manager = nullptr;
    Prompter *prompter = nullptr;
    Shell *shell = nullptr;
    SettingsStore *settings = nullptr;
    INIFunctions *ini = nullptr;
    QString folder;    // the updater's own folder
    UpdateTrust trust; // the update key, or the user's choice to take unsigned updates
};

// The main window: the updates of a category that are not installed yet,
// their details, the server list, the news pane and the download button.
class frmTest : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmTest(const UpdaterEnvironment &env, QWidget *parent = nullptr);
    ~frmTest() override;

    // Fills the categories and servers from the settings file and selects the
    // first of each (which loads the category).
    void OpenINI2(const QString &settingsPath);
    void LoadNews();
    void LoadHowTo();
    // Loads the chosen category's catalogue without the installed entries.
    void LoadCategory();
    void SelectRow(int row);
    // The "&Download File" button.
    void DownloadClicked();
    // Lines the user must see while the window is open (a warning that
    // updates are taken unsigned, an interrupted install put right), shown
    // above the lists; none hides the line.
    void showNotices(const QStringList &lines);

    const QList<CatalogueEntry> &entries() const { return m_entries; }
    int currentRow() const { return m_row; }
    QString oldDate() const { return m_oldDate; }
    QString newsAddress() const { return m_newsAddress; }

Q_SIGNALS:
    // Emitted when the download window opens, so a test can watch it.
    void downloadWindowOpened(kova::updater::DownloadForm *form);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString settingsFile() const;
    QString currentIni() const;
    void navigate(const QString &address);
    // The file name, size and date lists as wide as their longest text; the
    // descriptions take the rest of the frame.
    void fitLists();

    UpdaterEnvironment m_env;
    QList<CatalogueEntry> m_entries;
    int m_row = -1;
    QString m_oldDate;
    QString m_newsAddress;
    bool m_downloading = false;

    NewsPane *m_news;
    QComboBox *m_cboCategory;
    QComboBox *m_cboServer;
    QListWidget *m_lstUpdates;
    QListWidget *m_lstFileName;
    QListWidget *m_lstSize;
    QListWidget *m_lstDate;
    QLabel *m_lblFileName;
    QLabel *m_lblFileSize;
    QLabel *m_lblFileDate;
    kova::axButton *m_cmdDownload;
    QLabel *m_lblNotice;
};

} // namespace kova::updater
