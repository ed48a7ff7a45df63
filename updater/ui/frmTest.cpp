/*
 * Runs the updater's main window: a menu, the news pane, a category box over four side-by-side
 * lists (description, file name, size, date) and a details frame with a server box and the
 * download button. OpenINI2 fills the category and server boxes from the settings file and loads
 * the first category; LoadCategory reads that category's catalogue, drops what the installed
 * record already holds and refills the lists; SelectRow keeps all four lists on one row and shows
 * its details. DownloadClicked builds the address and local path for the selected row, runs a
 * modal DownloadForm and reloads the category when the update was installed. m_entries, m_row and
 * m_downloading are the state these share.
 */
#include "updater/ui/frmTest.h"
#include "common/INIFunctions.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/HiDpi.h"
#include "common/ui/StandardKeys.h"
#include "updater/Installer.h"
#include "updater/MasterSettings.h"
#include "updater/UpdateChecks.h"
#include "updater/UpdaterConfig.h"
#include "updater/ui/Artwork.h"
#include "updater/ui/DownloadForm.h"
#include "updater/ui/NewsPane.h"

#include "common/ui/WindowPlace.h"
#include "common/ui/axButton.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kova::updater
{

namespace
{
// A width of 0 makes the list stretch with its column and keep its own vertical scroll bar; any
// positive width fixes the list's width and hides that bar.
QListWidget *makeList(QWidget *parent, const char *name, int width)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    if (width > 0)
        list->setFixedWidth(width);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the vertical position matters: the four lists move together, by
    // the scroll bar of the updates list (the narrow ones follow it).
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (width > 0)
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    return list;
}

QLabel *makeLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

// With CustomizeWindowHint only the listed hints apply: a title, minimise and close, but no
// maximise button.
frmTest::frmTest(const UpdaterEnvironment &env, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_env(env)
{
    setObjectName(QStringLiteral("frmTest"));
    setWindowTitle(QStringLiteral("KOVA Auto Updater 4.11"));
    setWindowIcon(programIcon());

    auto *mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction *mnuNews = mnuFile->addAction(QStringLiteral("News"), this, &frmTest::LoadNews);
    mnuNews->setObjectName(QStringLiteral("mnuNews"));
    // Closing every top-level window also runs this window's closeEvent, so its place is saved.
    QAction *mnuExit =
        mnuFile->addAction(QStringLiteral("E&xit"), this, [] { QApplication::closeAllWindows(); });
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuExit->setShortcuts(kova::quitKeys());
    auto *mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    QAction *mnuHowTo = mnuHelp->addAction(QStringLiteral("How To Use Updater"), this, &frmTest::LoadHowTo);
    mnuHowTo->setObjectName(QStringLiteral("mnuHowTo"));
    mnuHowTo->setShortcuts(QKeySequence::HelpContents);

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    auto *picture = new hidpi::ArtLabel(central);
    picture->setObjectName(QStringLiteral("imgLogo"));
    picture->setDrawing([](qreal ratio) { return updaterPicture(QSize(780, 90), ratio); });
    v->addWidget(picture);

    m_lblNotice = new QLabel(central);
    m_lblNotice->setObjectName(QStringLiteral("lblNotice"));
    m_lblNotice->setWordWrap(true);
    m_lblNotice->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    m_lblNotice->hide();
    v->addWidget(m_lblNotice);

    auto *fraNews = new QGroupBox(QStringLiteral("News Etc."), central);
    fraNews->setObjectName(QStringLiteral("fraNews"));
    auto *newsLayout = new QVBoxLayout(fraNews);
    m_news = new NewsPane(fraNews);
    m_news->setMinimumHeight(190);
    newsLayout->addWidget(m_news);
    // The news frame and the bottom row both have stretch 1, so they share the spare height
    // equally.
    v->addWidget(fraNews, 1);

    auto *bottom = new QHBoxLayout;
    auto *fraUpdates = new QGroupBox(central);
    fraUpdates->setObjectName(QStringLiteral("fraUpdates"));
    auto *ul = new QGridLayout(fraUpdates);
    ul->addWidget(makeLabel(QStringLiteral("New Updates"), "lblNewUpdates", fraUpdates), 0, 0);
    m_cboCategory = new QComboBox(fraUpdates);
    m_cboCategory->setObjectName(QStringLiteral("cboCategory"));
    // The category box spans the description and the first narrow column; the description list
    // below spans columns 0 and 1, and only column 1 stretches.
    ul->addWidget(m_cboCategory, 0, 1, 1, 3);
    m_lstUpdates = makeList(fraUpdates, "lstUpdates", 0);
    m_lstFileName = makeList(fraUpdates, "lstFileName", 95);
    m_lstSize = makeList(fraUpdates, "lstSize", 50);
    m_lstDate = makeList(fraUpdates, "lstDate", 80);
    // What each column is, for a screen reader.
    m_lstUpdates->setAccessibleName(QStringLiteral("New Updates"));
    m_lstFileName->setAccessibleName(QStringLiteral("File Name"));
    m_lstSize->setAccessibleName(QStringLiteral("File Size"));
    m_lstDate->setAccessibleName(QStringLiteral("File Date"));
    ul->addWidget(m_lstUpdates, 1, 0, 1, 2);
    ul->addWidget(m_lstFileName, 1, 2);
    ul->addWidget(m_lstSize, 1, 3);
    ul->addWidget(m_lstDate, 1, 4);
    ul->setColumnStretch(1, 1);
    bottom->addWidget(fraUpdates, 1);

    auto *fraDetails = new QGroupBox(QStringLiteral("File Info Details and Download"), central);
    fraDetails->setObjectName(QStringLiteral("fraDetails"));
    auto *dl = new QGridLayout(fraDetails);
    dl->addWidget(new QLabel(QStringLiteral("File Name:"), fraDetails), 0, 0);
    m_lblFileName = makeLabel(QStringLiteral("File Name"), "lblFileName", fraDetails);
    dl->addWidget(m_lblFileName, 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("File Size:"), fraDetails), 1, 0);
    m_lblFileSize = makeLabel(QStringLiteral("File Size"), "lblFileSize", fraDetails);
    dl->addWidget(m_lblFileSize, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("File Date:"), fraDetails), 2, 0);
    m_lblFileDate = makeLabel(QStringLiteral("File Date"), "lblFileDate", fraDetails);
    dl->addWidget(m_lblFileDate, 2, 1);
    dl->addWidget(makeLabel(QStringLiteral("Select Download Server"), "lblSelectServer", fraDetails), 3, 0, 1,
                  2);
    m_cboServer = new QComboBox(fraDetails);
    m_cboServer->setObjectName(QStringLiteral("cboServer"));
    dl->addWidget(m_cboServer, 4, 0, 1, 2);
    // The owner-drawn button comes later; a plain button stands in for it.
    m_cmdDownload = new kova::axButton(fraDetails);
    m_cmdDownload->setCaption(QStringLiteral("&Download File"));
    m_cmdDownload->setStyle(kova::axButton::Raised3D);
    m_cmdDownload->setMinimumHeight(28);
    m_cmdDownload->setObjectName(QStringLiteral("cmdDownload"));
    dl->addWidget(m_cmdDownload, 5, 0, 1, 2);
    dl->setRowStretch(6, 1);
    dl->setColumnStretch(1, 1);
    // As wide as its captions need; a long file name never pushes the lists
    // aside (it is clipped, and whole in its tool tip).
    for (QLabel *value : {m_lblFileName, m_lblFileSize, m_lblFileDate})
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A fixed width, from the labels' hint plus 60; fitLists reads it back through maximumWidth to
    // share out what is left.
    fraDetails->setFixedWidth(fraDetails->sizeHint().width() + 60);
    bottom->addWidget(fraDetails, 0);
    v->addLayout(bottom, 1);
    setCentralWidget(central);

    // Any change of category reloads the lists; OpenINI2 blocks this signal while it fills the box
    // and then loads once itself.
    connect(m_cboCategory, &QComboBox::currentIndexChanged, this, [this] { LoadCategory(); });
    for (QListWidget *list : {m_lstUpdates, m_lstFileName, m_lstSize, m_lstDate}) {
        // SelectRow sets the other lists with their signals blocked, so only the list the user
        // clicked reaches here; the check skips a row that is already current. Clicking row 3 in
        // the size list while m_row is 1 calls SelectRow(3), which moves the other three lists to
        // row 3.
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row != m_row)
                SelectRow(row);
        });
        // The four lists scroll alike.
        for (QListWidget *other : {m_lstUpdates, m_lstFileName, m_lstSize, m_lstDate})
            if (other != list)
                connect(list->verticalScrollBar(), &QScrollBar::valueChanged, other->verticalScrollBar(),
                        &QScrollBar::setValue);
    }
    connect(m_cmdDownload, &kova::axButton::Click, this, &frmTest::DownloadClicked);

    // Centred first; a saved place, when there are settings, then overrides it.
    setFixedSize(800, 640);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Where the user left it last time, on a screen that is still there.
    if (m_env.settings)
        restoreWindowPlace(this, *m_env.settings, QStringLiteral("KOVAUpdate"));
}

frmTest::~frmTest() = default;

void frmTest::closeEvent(QCloseEvent *event)
{
    // Saved before the base handling, while the window still has its geometry.
    if (m_env.settings)
        saveWindowPlace(this, *m_env.settings, QStringLiteral("KOVAUpdate"));
    QMainWindow::closeEvent(event);
}

QString frmTest::settingsFile() const
{
    return QDir(m_env.folder).filePath(settingsFileName());
}

QString frmTest::currentIni() const
{
    return QDir(m_env.folder).filePath(installedFileName());
}

// The blocker keeps each added category from starting a load; the servers are read only when the
// settings file exists, and the first of each is chosen by hand because no signal runs.
void frmTest::OpenINI2(const QString &settingsPath)
{
    const QSignalBlocker block(m_cboCategory);
    m_cboCategory->clear();
    m_cboServer->clear();
    m_cboCategory->addItems(sectionKeys(*m_env.ini, settingsPath, QStringLiteral("Categories")));
    if (QFileInfo(settingsPath).isFile())
        m_cboServer->addItems(sectionKeys(*m_env.ini, settingsPath, QStringLiteral("DownloadServers")));
    if (m_cboServer->count() > 0)
        m_cboServer->setCurrentIndex(0);
    if (m_cboCategory->count() > 0) {
        m_cboCategory->setCurrentIndex(0);
        // The single load for the first category, since the blocked box emitted nothing.
        LoadCategory();
    }
}

void frmTest::navigate(const QString &address)
{
    // Kept here as well as in the pane, so the window knows what the news frame shows.
    m_newsAddress = address;
    m_news->navigate(address);
}

void frmTest::LoadNews()
{
    // With no settings file the menu item does nothing; an empty NewsPage value shows a blank
    // page.
    if (!QFileInfo(settingsFile()).isFile())
        return;
    navigate(
        m_env.ini->ReadValue(settingsFile(), QStringLiteral("MainSettings"), QStringLiteral("NewsPage")));
}

void frmTest::LoadHowTo()
{
    if (!QFileInfo(settingsFile()).isFile())
        return;
    navigate(
        m_env.ini->ReadValue(settingsFile(), QStringLiteral("MainSettings"), QStringLiteral("HowToUse")));
}

// The wait cursor and disabled painting cover the file reads and the refill, so the lists are not
// redrawn item by item.
void frmTest::LoadCategory()
{
    CWaitCursor wait;
    setUpdatesEnabled(false);
    const QString category = m_cboCategory->currentText();
    m_entries.clear();
    // With no category or no settings file the entries stay empty and the lists are cleared.
    if (!category.isEmpty() && QFileInfo(settingsFile()).isFile()) {
        const QString file = m_env.ini->ReadValue(settingsFile(), QStringLiteral("Categories"), category);
        // The catalogue's name comes from the server: only a plain name in our folder.
        const QString path = file.isEmpty() ? QString() : safeLocalPath(m_env.folder, file);
        // The installed record of this category removes the updates it already holds, so only new
        // ones are listed.
        m_entries = RemoveUpdated(FileOpen(path), InstalledRecord(currentIni(), category));
    }
    // Reset before the refill, so the later SelectRow starts from no selection.
    m_row = -1;
    for (QListWidget *list : {m_lstUpdates, m_lstFileName, m_lstSize, m_lstDate}) {
        const QSignalBlocker block(list);
        list->clear();
    }
    for (const CatalogueEntry &e : std::as_const(m_entries)) {
        m_lstUpdates->addItem(e.description);
        m_lstFileName->addItem(e.fileName);
        m_lstSize->addItem(e.size);
        m_lstDate->addItem(e.date);
        // A text too long for its list is there whole under the pointer.
        for (QListWidget *list : {m_lstUpdates, m_lstFileName, m_lstSize, m_lstDate})
            list->item(list->count() - 1)->setToolTip(list->item(list->count() - 1)->text());
    }
    // Widths are fitted to the new texts before a row is selected and scrolled to.
    fitLists();
    // An empty catalogue selects nothing, which also clears m_oldDate.
    SelectRow(m_entries.isEmpty() ? -1 : 0);
    setUpdatesEnabled(true);
}

// Each narrow list is made as wide as its widest text plus frame, spacing and 12 pixels, but at
// least 40. room is three fifths of the window width left after the details frame and 60 pixels;
// when the three widths add up to more, each is scaled down in proportion, again to no less than
// 40. With a window of 800, details of 300 and widths 150, 60 and 90: room is (800 - 300 - 60) * 3
// / 5 = 264, and the sum 300 exceeds it, so the widths become 132, 52 and 79.
void frmTest::fitLists()
{
    const QList<QListWidget *> narrow = {m_lstFileName, m_lstSize, m_lstDate};
    QList<int> widths;
    int sum = 0;
    for (QListWidget *list : narrow) {
        const QFontMetrics fm(list->font());
        int text = 0;
        for (int i = 0; i < list->count(); ++i)
            text = qMax(text, fm.horizontalAdvance(list->item(i)->text()));
        // The frame, the item's margins and a little air.
        widths << qMax(40, text + 2 * list->frameWidth() + 2 * list->spacing() + 12);
        sum += widths.last();
    }
    // The window has a fixed size and the details frame a fixed width (the
    // updates frame may not be laid out yet): the descriptions keep at least
    // two fifths of what is left.
    const auto *details = findChild<QWidget *>(QStringLiteral("fraDetails"));
    const int room = (width() - (details ? details->maximumWidth() : width() / 3) - 60) * 3 / 5;
    for (int i = 0; i < narrow.size(); ++i)
        narrow[i]->setFixedWidth(sum > room ? qMax(40, widths[i] * room / sum) : widths[i]);
}

void frmTest::SelectRow(int row)
{
    // Set first, so the currentRowChanged check in the constructor sees this row as current.
    m_row = row;
    for (QListWidget *list : {m_lstUpdates, m_lstFileName, m_lstSize, m_lstDate}) {
        const QSignalBlocker block(list);
        list->setCurrentRow(row);
    }
    if (row >= 0) {
        // Only the description list scrolls to the item; the three narrow lists take its scroll
        // bar value.
        m_lstUpdates->scrollToItem(m_lstUpdates->item(row));
        const int top = m_lstUpdates->verticalScrollBar()->value();
        for (QListWidget *list : {m_lstFileName, m_lstSize, m_lstDate})
            list->verticalScrollBar()->setValue(top);
    }
    if (row < 0 || row >= m_entries.size()) {
        m_oldDate.clear();
        return;
    }
    const CatalogueEntry &e = m_entries.at(row);
    m_lblFileName->setText(e.fileName);
    m_lblFileSize->setText(e.size);
    m_lblFileDate->setText(e.date);
    m_lblFileName->setToolTip(e.fileName);
    // The date the installed record holds for this description, read from current.ini at each
    // selection.
    m_oldDate = InstalledRecord(currentIni(), m_cboCategory->currentText()).oldDate(e.description);
}

void frmTest::showNotices(const QStringList &lines)
{
    m_lblNotice->setText(lines.join(QLatin1Char('\n')));
    m_lblNotice->setToolTip(m_lblNotice->text());
    // An empty list of lines hides the notice.
    m_lblNotice->setVisible(!lines.isEmpty());
}

void frmTest::DownloadClicked()
{
    // One download at a time; nothing to fetch from an empty list.
    if (m_downloading || m_row < 0 || m_row >= m_entries.size())
        return;
    const CatalogueEntry entry = m_entries.at(m_row);
    const QString category = m_cboCategory->currentText();
    // The chosen server's name is looked up in DownloadServers to get its base address; the
    // category's download folder comes from CategoriesDL.
    const QString base =
        m_env.ini->ReadValue(settingsFile(), QStringLiteral("DownloadServers"), m_cboServer->currentText());
    const QString folder = m_env.ini->ReadValue(settingsFile(), QStringLiteral("CategoriesDL"), category);
    // A reserved folder name, or one that is not a plain local name, leaves the local path empty,
    // and the download is refused below.
    const QString localFolder = isReservedName(folder) ? QString() : safeLocalPath(m_env.folder, folder);
    const QString local = localFolder.isEmpty() ? QString() : safeLocalPath(localFolder, entry.fileName);
    if (local.isEmpty() || base.isEmpty()) {
        m_env.prompter->message(QStringLiteral("The catalogue entry \"") + entry.description +
                                    QStringLiteral("\" names no usable server, folder or file name."),
                                QStringLiteral("Download Error"), Buttons::Ok, Icon::Information);
        return;
    }
    // A non-empty refusal text, derived from the entry and the trust settings, stops the download
    // before anything is fetched.
    if (const QString refused = archiveCheckRefusal(entry, m_env.trust); !refused.isEmpty()) {
        m_env.prompter->message(refused, UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return;
    }
    // The address is base, then folder, then the catalogue's file name.
    const QString address = joinUrl(joinUrl(base, folder), entry.fileName);

    // Set for the whole modal download, so a second click returns at once; the button is disabled
    // as well.
    m_downloading = true;
    m_cmdDownload->setEnabled(false);
    // The form lives on the stack until this method returns, so its results can still be read
    // after DownloadFile has closed its window.
    DownloadForm form(*m_env.manager, *m_env.prompter, *m_env.shell, this);
    form.setInstallTarget(InstallDestination(category, *m_env.settings), local, category);
    // The installer records the update as its last step: it counts as
    // installed only once current.ini holds it.
    form.setInstallRecord({currentIni(), category, entry});
    form.setStallTimeout(UpdaterConfig::stallTimeoutMs(*m_env.settings));
    form.setLimits(UpdaterConfig::transferLimits(*m_env.settings));
    // The size text of the catalogue becomes the byte limit of the download.
    form.setMaxBytes(DownloadEngine::capFromSizeText(entry.size));
    // Receivers get a pointer to the stack form; it is valid only until this call returns.
    Q_EMIT downloadWindowOpened(&form);
    const bool ok =
        form.DownloadFile(QStringLiteral("Yes"), address, local, QString(), QString(), entry.sha256);
    // A cancel counts only when the download failed, so a cancelled download shows no error
    // message.
    const bool cancelled = !ok && form.wasCancelled();
    m_downloading = false;
    m_cmdDownload->setEnabled(true);
    // Only a completed, recorded install reloads the list and so removes the entry.
    if (form.installed()) {
        // Only an update whose every entry is in place, and recorded, leaves
        // the list.
        LoadCategory();
    } else if (ok) {
        m_env.prompter->message(QStringLiteral("The update \"") + entry.description +
                                    QStringLiteral("\" was downloaded but not installed: ") +
                                    form.installProblem() +
                                    QStringLiteral("\r\nIt stays in the list; nothing of it was installed."),
                                QStringLiteral("Install Error"), Buttons::Ok, Icon::Exclamation);
    } else if (!cancelled && form.downloadResult() != DownloadEngine::Result::NotFound) {
        // A missing file was named by the download window already.
        m_env.prompter->message(
            QStringLiteral("You encountered an error. The download server may be down. Try a "
                           "different server and try again or wait until later."),
            QStringLiteral("Download Error"), Buttons::Ok, Icon::Information);
    }
}

} // namespace kova::updater
