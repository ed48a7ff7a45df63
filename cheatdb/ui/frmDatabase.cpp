/*
 * The cheat database window: a system list filled from the CheatDB.ini catalogue, a search row,
 * the code tree and the details editor. Choosing a system maps it through the catalogue to a file
 * inside the cheat databases folder. Old Access-format files are converted only after the user
 * agrees. SetupDBConnection opens the file, and FillTree rebuilds the tree from BuildCodeTree; a
 * failure leaves one failure node and the no-database text. m_treeQuiet keeps NodeClick,
 * NodeExpand and NodeCollapse silent during rebuilds and programmatic selection. Compact and
 * repair restore the selection and expanded nodes through reopenAfterJob.
 */
#include "cheatdb/ui/frmDatabase.h"
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/JetConverter.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/TextSearchPane.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/Shell.h"
#include "common/ui/CWaitCursor.h"
#include "details/ui/DocumentFolders.h" // the first-start folders (details/ui)
#include "details/ui/ctlCodeDetails.h"  // the details editor (details/ui)

#include "common/ui/axButton.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <cstdio>

namespace kova::cheatdb
{

namespace
{
// The settings section under which LastDB and LastCheatSystem are stored.
const QString Settings = QStringLiteral("Settings");
const QString Caption = QStringLiteral("Cheat Database");
} // namespace

frmDatabase::frmDatabase(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_ini(*context.prompter)
{
    setObjectName(QStringLiteral("frmDatabase"));
    setWindowTitle(QStringLiteral("Cheat Databases"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    const QString green = QStringLiteral("background: black; color: #00ff00;");
    // The keyboard's place, drawn in a light green the black boxes show.
    const QString focusFrame = QStringLiteral(" QComboBox:focus { border: 1px solid #a0ffa0; }");

    List = new QComboBox(this);
    List->setObjectName(QStringLiteral("List"));
    List->setEditable(false);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(9);
    List->setFont(arial);
    List->setStyleSheet(QStringLiteral("QComboBox { ") + green + QStringLiteral(" }") + focusFrame);

    SearchBox = new QComboBox(this);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    SearchBox->setEditable(true);
    SearchBox->setFont(arial);
    SearchBox->setEditText(QStringLiteral("Search..."));
    SearchBox->setAccessibleName(QStringLiteral("Search"));
    SearchBox->setStyleSheet(QStringLiteral("QComboBox { ") + green + QStringLiteral(" }") + focusFrame);

    // The owner-drawn button, black with a green caption, raised.
    cmdGo = new kova::axButton(this);
    cmdGo->setObjectName(QStringLiteral("cmdGo"));
    cmdGo->setCaption(QStringLiteral("Go!"));
    cmdGo->setStyle(kova::axButton::Raised3D);
    cmdGo->setBackColor(Qt::black);
    cmdGo->setForeColor(QColor(0, 255, 0));
    cmdGo->setColorHighlight(QColor(0, 200, 0));
    cmdGo->setColorLightShadow(QColor(0, 90, 0));
    cmdGo->setFont(arial);

    // The tree's icons are looked up by these keys, in AddNode, SetIcon and SetExpandedIcon.
    ImageList2.insert(QStringLiteral("CHILD"), style()->standardIcon(QStyle::SP_FileIcon));
    ImageList2.insert(QStringLiteral("FOLDER"), style()->standardIcon(QStyle::SP_DirClosedIcon));
    ImageList2.insert(QStringLiteral("OPENFOLDER"), style()->standardIcon(QStyle::SP_DirOpenIcon));
    ImageList2.insert(QStringLiteral("VIEWBOOKMARKS"), style()->standardIcon(QStyle::SP_DirHomeIcon));

    tvCodeItems = new CodeTreeWidget(this);
    tvCodeItems->setAccessibleName(QStringLiteral("Cheat Library"));
    tvCodeItems->setImageList(ImageList2);

    tmrDragTimer = new QTimer(this);
    tmrDragTimer->setObjectName(QStringLiteral("tmrDragTimer"));
    tmrDragTimer->setInterval(100);

    prgBar = new QProgressBar(this);
    prgBar->setObjectName(QStringLiteral("prgBar"));
    // Positions here are given in twips and converted to pixels for the screen's dpi.
    prgBar->setGeometry(twips(30), twips(5910), twips(1290), twips(270));
    prgBar->hide();

    ctlCodeItemDetails = new details::ctlCodeDetails(m_ctx, this);
    ctlCodeItemDetails->setObjectName(QStringLiteral("ctlCodeItemDetails"));
    // The attached-files pane asks for file names through the editor; the
    // window's file dialog answers.
    connect(ctlCodeItemDetails, &details::ctlCodeDetails::RequestFileName, this,
            [this](int dialogType, QString &sFilename, const QString &sDialogTitle) {
                QString filter = QStringLiteral("All Files|*.*");
                sFilename = GetFileName(dialogType, sFilename, sDialogTitle, filter);
            });

    connect(List, &QComboBox::activated, this, [this](int) { List_Click(); });
    connect(tvCodeItems, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *n, int) { NodeClick(n); });
    // currentItemChanged also fires on mouse clicks and on programmatic changes. Requiring focus
    // and no mouse button down leaves clicks to itemClicked and ignores code-driven changes.
    connect(tvCodeItems, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *n, QTreeWidgetItem *) {
                // Moving with the keyboard selects like a click.
                if (n && tvCodeItems->hasFocus() && !QApplication::mouseButtons())
                    NodeClick(n);
            });
    connect(tvCodeItems, &QTreeWidget::itemExpanded, this, &frmDatabase::NodeExpand);
    connect(tvCodeItems, &QTreeWidget::itemCollapsed, this, &frmDatabase::NodeCollapse);
    setupTreeEditing();
    setupHistory();
    // The pane is created after the tree and the search row exist, since relayout places its
    // controls relative to them.
    m_textSearch = new TextSearchPane(*this);
    // Tab in reading order: the search row, its options under it, then the tree.
    setTabOrder(cmdGo, m_textSearch->chkAllTexts);
    setTabOrder(m_textSearch->chkAllTexts, m_textSearch->cboScope);
    resize(twips(11000), twips(6600));

    // Another program's changes to the file (kovadb, a second window): seen
    // within a second, and whenever the window is activated.
    m_outsideTimer = new QTimer(this);
    m_outsideTimer->setObjectName(QStringLiteral("tmrOutsideChanges"));
    m_outsideTimer->setInterval(OutsideCheckMs);
    connect(m_outsideTimer, &QTimer::timeout, this, &frmDatabase::CheckOutsideChanges);
    m_outsideTimer->start();
    // The editor calls back into the window with the text of an item being deleted, and the window
    // keeps it.
    ctlCodeItemDetails->KeepTextOfDeletedItem = [this](qint64 itemId, const QString &description,
                                                       const QString &field, const QString &text) {
        return keepTextOfDeletedItem(itemId, description, field, text);
    };
}

frmDatabase::~frmDatabase()
{
    if (m_db)
        m_db->Close();
}

// 1440 twips are one inch. At 96 dpi, 300 twips become qRound(300 * 96 / 1440) = 20 px.
int frmDatabase::twips(int value) const
{
    return qRound(value * logicalDpiX() / 1440.0);
}

void frmDatabase::setCaption(const QString &text)
{
    setWindowTitle(Caption + QStringLiteral(" - ") + text);
}

// ------------------------------------------------------------------ load

bool frmDatabase::Load()
{
    // Without its document folders the window closes at once and Load reports failure.
    if (!details::LoadDocumentFolders(m_ctx, details::PageTemplateOnLoad::AsIs)) {
        close();
        return false;
    }
    if (m_ctx.CheatFilesWindowOpen && CloseCheatFilesWindow)
        CloseCheatFilesWindow();
    m_ctx.DatabaseWindowOpen = true;
    m_ctx.DatabaseIsActiveDocument = true;
    m_ctx.CheatFilesIsActiveDocument = false;
    if (FixMenu)
        FixMenu(QStringLiteral("CheatDatabase"));
    // The database is opened before the tree is coloured; ColorTree only changes the palette, so
    // it holds whatever FillTree produced.
    StartDatabase();
    ColorTree();
    return true;
}

void frmDatabase::StartDatabase()
{
    CWaitCursor wait;
    GetLastDBName();
    DragFormat = QStringLiteral("Kovador!");
    const int last = m_ctx.settings->intValue(Settings, QStringLiteral("LastCheatSystem"), 0);
    // Choosing the system only records the path; the database is opened and
    // the tree filled once, below.
    m_deferOpen = true;
    OpenINI(AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\CheatDB.ini")));
    // The saved system is restored only when the LastSystem option is on and the index still fits
    // the list.
    if (m_ctx.options.LastSystem && last >= 0 && last < List->count()) {
        List->setCurrentIndex(last);
        List_Click();
    }
    m_deferOpen = false;
    // List_Click skipped this during deferral, so the shown system is set once here.
    m_shownSystem = List->currentIndex();
    // An old-format file the user declines to convert is not opened at all. The tree shows the
    // reason as its failure node.
    if (!askToConvert(DatabasePath)) {
        m_failureText = QStringLiteral("The database ") + QFileInfo(DatabasePath).fileName() +
                        QStringLiteral(" is in the old format and was not converted.");
        showFailedDatabase();
        return;
    }
    if (SetupDBConnection()) {
        FillTree();
        tvCodeItems->setEnabled(true);
        ctlCodeItemDetails->Initialise(m_db, nullptr);
    } else {
        showFailedDatabase();
    }
}

// An empty LastDB setting is first set to the Empty.mdb template. DatabasePath stays empty when
// the stored file is missing, and SetupDBConnection falls back to the template then.
void frmDatabase::GetLastDBName()
{
    QString last = m_ctx.settings->value(Settings, QStringLiteral("LastDB"));
    if (last.isEmpty()) {
        last = AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\Empty.mdb"));
        m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), last);
    }
    DatabasePath = QFileInfo(last).isFile() ? last : QString();
}

void frmDatabase::OpenINI(const QString &sFile)
{
    List->clear();
    CWaitCursor wait;
    QCoreApplication::processEvents();
    setUpdatesEnabled(false);
    m_ini.CurrentIniFile = sFile;
    // One combo entry is added per key of the CheatDatabases section, in the order NumKeys and
    // GetKey2 count them.
    const int count = m_ini.NumKeys(sFile, QStringLiteral("CheatDatabases"));
    for (int i = 0; i < count; ++i)
        List->addItem(m_ini.GetKey2(sFile, 0, i));
    // Selecting the first entry runs List_Click, which during StartDatabase only records the path.
    if (List->count() > 0) {
        List->setCurrentIndex(0);
        List_Click();
    }
    setUpdatesEnabled(true);
}

void frmDatabase::List_Click()
{
    CheatDatabases();
    // A refused open (a rejected catalogue entry or a declined conversion) outside deferral puts
    // the list back on the system shown. LastCheatSystem is then not saved. During deferral a
    // refusal does not revert the list.
    if (m_openRefused && !m_deferOpen && m_shownSystem >= 0 && m_shownSystem < List->count()) {
        // Nothing was opened: the list goes back to the system shown.
        List->setCurrentIndex(m_shownSystem);
        return;
    }
    if (!m_deferOpen)
        m_shownSystem = List->currentIndex();
    m_ctx.settings->setValue(Settings, QStringLiteral("LastCheatSystem"), List->currentIndex());
}

void frmDatabase::CheatDatabases()
{
    // Cleared first so a stale refusal from an earlier choice cannot revert this one.
    m_openRefused = false;
    const QString system = List->currentText();
    if (system.isEmpty())
        return;
    const QString file = m_ini.ReadCurrentValue(QStringLiteral("CheatDatabases"), system);
    // A missing value names the folder itself, which fails to open.
    QString why;
    // An empty catalogue value yields the folder path itself. Otherwise insideFolder resolves the
    // file within the databases folder and fills `why` when it refuses the entry.
    const QString path = file.trimmed().isEmpty()
                             ? m_ctx.options.CheatDatabases
                             : AppPaths::insideFolder(m_ctx.options.CheatDatabases, file, &why);
    if (!why.isEmpty()) {
        m_openRefused = true;
        m_ctx.prompter->message(QStringLiteral("The catalogue entry of ") + system +
                                    QStringLiteral(" in CheatDB.ini is refused: ") + why,
                                QStringLiteral("KOVA"), Buttons::Ok, Icon::Exclamation);
        return;
    }
    if (m_deferOpen) {
        m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), path);
        DatabasePath = path;
        return;
    }
    OpenDatabase(path);
}

void frmDatabase::OpenDatabase(const QString &filename)
{
    m_openRefused = false;
    if (filename.isEmpty())
        return;
    // Declining the conversion marks the open as refused, so List_Click restores the previous
    // system.
    if (!askToConvert(filename)) {
        m_openRefused = true;
        return;
    }
    m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), filename);
    DatabasePath = filename;
    showDatabase();
}

// Connects to DatabasePath and shows its tree in place of the one shown.
void frmDatabase::showDatabase()
{
    if (SetupDBConnection()) {
        ClearTreeView();
        FillTree();
        tvCodeItems->setEnabled(true);
        ctlCodeItemDetails->Initialise(m_db, nullptr);
    } else {
        showFailedDatabase();
    }
}

bool frmDatabase::askToConvert(const QString &path)
{
    // Empty paths and files that are not the old Jet kind need no question and pass.
    if (path.isEmpty() || Database::DetectFileKind(path) != FileKind::Jet)
        return true;
    const QString question =
        QStringLiteral("The cheat database ") + path +
        QStringLiteral(" is in the old Access format. It will be converted to the current format; "
                       "the original is kept as ") +
        JetBackupPath(path) + QStringLiteral(". Convert now?");
    if (m_ctx.prompter->message(question, QStringLiteral("Convert Database"), Buttons::YesNo,
                                Icon::Question) != Answer::Yes)
        return false;
    // The approval holds for this exact path and is consumed by the next SetupDBConnection.
    m_convertAllowed = path;
    return true;
}

void frmDatabase::showFailedDatabase()
{
    ClearTreeView();
    addFailureNode();
    ctlCodeItemDetails->Initialise(nullptr, nullptr);
    ctlCodeItemDetails->ThisDoesNotExist();
}

void frmDatabase::SelectDataBase()
{
    QString name;
    QString filter = QStringLiteral("KOVA Library Files *.mdb|*.mdb");
    const QString path = GetFileName(0, name, QStringLiteral("Select a KOVA Database"), filter);
    if (path.isEmpty() || !askToConvert(path))
        return;
    m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), path);
    // Choosing a file by dialog also hides the progress bar.
    prgBar->hide();
    DatabasePath = path;
    showDatabase();
}

bool frmDatabase::SetupDBConnection()
{
    // Text still being edited is stored while the old database is open, before it is closed below.
    StoreLastEdit();
    m_failureText.clear();
    if (m_db) {
        m_db->Close();
        m_db.reset();
    }
    if (DatabasePath.isEmpty()) {
        // The template becomes current; the caller fills the tree from it.
        DatabasePath = AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\Empty.mdb"));
        m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), DatabasePath);
    }
    // An old-format file is converted only when the user said so.
    const bool converting =
        Database::DetectFileKind(DatabasePath) == FileKind::Jet && DatabasePath == m_convertAllowed;
    // Cleared whatever happens, so an approval never carries over to a later open.
    m_convertAllowed.clear();
    try {
        Database::OpenOptions options;
        options.convertJet = converting;
        m_db = Database::Open(DatabasePath, options);
        // The history belongs to one database: another file starts afresh.
        if (m_historyPath != DatabasePath) {
            m_history.clear();
            m_historyPath = DatabasePath;
            historyChanged();
        }
        // The version, code-files and tree-index tables are set up on every successful open.
        SetupVersionTable();
        SetupCodeFilesTable();
        cheatdb::SetupTreeIndex(*m_db);
        // Listeners are told on success and on failure alike, so they never keep the closed
        // database.
        databaseSwitched();
        return true;
    } catch (const KovaError &e) {
        if (m_db)
            m_db->Close();
        m_db.reset();
        databaseSwitched();
        // The conversion message appears only when conversion was tried and the file is still
        // old-format afterwards.
        if (converting && Database::DetectFileKind(DatabasePath) == FileKind::Jet) {
            // Say why, rather than show the node of a missing database.
            m_failureText = QStringLiteral("The database could not be converted: ") + e.description();
            m_ctx.prompter->message(QStringLiteral("The cheat database ") + DatabasePath +
                                        QStringLiteral(" could not be converted to the current format: ") +
                                        e.description() +
                                        QStringLiteral("\r\nThe original file is unchanged."),
                                    QStringLiteral("Convert Database"), Buttons::Ok, Icon::Critical);
        }
        ctlCodeItemDetails->ThisDoesNotExist();
        return false;
    }
}

void frmDatabase::SetupVersionTable()
{
    if (m_db)
        cheatdb::SetupVersionTable(*m_db);
}

void frmDatabase::SetupCodeFilesTable()
{
    if (m_db)
        cheatdb::SetupCodeFilesTable(*m_db);
}

// DialogType 0 opens a file and any other value saves one, with an overwrite prompt. An empty
// filter becomes "All Files|*.*". The chosen path, empty on cancel, is both returned and written
// into sFilename.
QString frmDatabase::GetFileName(int DialogType, QString &sFilename, const QString &sDialogTitle,
                                 QString &sFilter)
{
    if (sFilter.isEmpty())
        sFilter = QStringLiteral("All Files|*.*");
    // Dialogs start in the program folder until m_dialogFolder has been set.
    if (m_dialogFolder.isEmpty())
        m_dialogFolder = AppPaths::programFolder();
    FileDialogOptions o;
    o.title = sDialogTitle;
    o.fileName = sFilename;
    o.filter = sFilter;
    o.startFolder = m_dialogFolder;
    o.overwritePrompt = DialogType != 0;
    const QString chosen =
        DialogType != 0 ? m_ctx.prompter->saveFileName(o) : m_ctx.prompter->openFileName(o);
    sFilename = chosen;
    return chosen;
}

bool frmDatabase::StoreLastEdit()
{
    return ctlCodeItemDetails->StoreLastEdit();
}

QStringList frmDatabase::expandedKeys() const
{
    QStringList keys;
    // The keys of expanded nodes, taken in NodesInAddedOrder order; reopenAfterJob expands them
    // again in that order.
    for (const QTreeWidgetItem *node : tvCodeItems->NodesInAddedOrder())
        if (node->isExpanded())
            keys << CodeTreeWidget::Key(node);
    return keys;
}

void frmDatabase::reopenAfterJob(const QString &selectedKey, const QStringList &expanded)
{
    // With no database path there is nothing to reopen, and the tree is left as it is.
    if (DatabasePath.isEmpty())
        return;
    // Compaction and repair write into the file under the engine's locks:
    // the connection stays open and reads the new content; only a database
    // that could not be opened before, or whose file another program put
    // in its place meanwhile, is opened now.
    if (m_db && m_db->IsOpen() && !m_db->FileReplaced()) {
        ClearTreeView();
        FillTree();
        tvCodeItems->setEnabled(true);
        ctlCodeItemDetails->Initialise(m_db, nullptr);
    } else {
        showDatabase();
    }
    if (!m_db)
        return;
    // Expanding and selecting in silence keeps NodeExpand and NodeClick from changing the caption
    // or the details on the way.
    m_treeQuiet = true;
    for (const QString &key : expanded) {
        if (QTreeWidgetItem *node = tvCodeItems->Node(key)) {
            node->setExpanded(true);
            // The root keeps its own icon; other expanded nodes get the open-folder icon that
            // NodeExpand would have set.
            if (key != QLatin1String("ROOT"))
                tvCodeItems->SetExpandedIcon(node, QStringLiteral("OPENFOLDER"));
        }
    }
    QTreeWidgetItem *selected = selectedKey.isEmpty() ? nullptr : tvCodeItems->Node(selectedKey);
    if (selected)
        tvCodeItems->setCurrentItem(selected);
    m_treeQuiet = false;
    // The details are loaded by SelectCodeItem directly, since the quiet selection above ran no
    // click handler.
    if (selected) {
        tvCodeItems->scrollToItem(selected);
        SelectCodeItem(selectedKey);
    }
}

bool frmDatabase::CompactDatabase()
{
    StoreLastEdit();
    const QString path = DatabasePath;
    // Left behind by earlier versions, which compacted through it.
    const QString backup = AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\dbbackup.mdb"));
    // A backup file left from earlier versions is removed even when there is no database path.
    if (QFileInfo::exists(backup))
        QFile::remove(backup);
    // The selection and expanded nodes are read before the job so reopenAfterJob can restore them.
    QTreeWidgetItem *current = tvCodeItems->currentItem();
    const QString selectedKey = current ? CodeTreeWidget::Key(current) : QString();
    const QStringList expanded = expandedKeys();
    if (path.isEmpty())
        return true;
    QString failure;
    bool inUse = false;
    try {
        CWaitCursor wait;
        Database::CompactInPlace(path);
    } catch (const KovaError &e) {
        failure = e.description();
        // For a database in use, the engine's text is shown on its own, without the compaction
        // wording.
        inUse = e.number() == DbErr::InUse;
    }
    reopenAfterJob(selectedKey, expanded);
    if (!failure.isEmpty()) {
        // A reason in whole sentences (the engine's) stands on its own line.
        const QString reason = failure.startsWith(QLatin1String("The ")) ? QStringLiteral(".\r\n") + failure
                                                                         : QStringLiteral(": ") + failure;
        m_ctx.prompter->message(inUse ? failure
                                      : QStringLiteral("The cheat database ") + path +
                                            QStringLiteral(" could not be compacted") + reason +
                                            QStringLiteral("\r\nThe database is unchanged."),
                                QStringLiteral("Compact Database"), Buttons::Ok, Icon::Critical);
        return false;
    }
    return true;
}

bool frmDatabase::RepairDatabase()
{
    StoreLastEdit();
    const QString path = DatabasePath;
    QTreeWidgetItem *current = tvCodeItems->currentItem();
    const QString selectedKey = current ? CodeTreeWidget::Key(current) : QString();
    const QStringList expanded = expandedKeys();
    if (path.isEmpty())
        return true;
    RepairReport report;
    QString failure;
    bool inUse = false;
    try {
        CWaitCursor wait;
        report = Database::RepairDatabase(path);
    } catch (const KovaError &e) {
        failure = e.description();
        inUse = e.number() == DbErr::InUse;
    }
    // The tree is reloaded before any message, whether the repair succeeded or not.
    reopenAfterJob(selectedKey, expanded);
    if (!failure.isEmpty()) {
        const QString reason = failure.startsWith(QLatin1String("The ")) ? QStringLiteral(".\r\n") + failure
                                                                         : QStringLiteral(": ") + failure;
        m_ctx.prompter->message(inUse ? failure
                                      : QStringLiteral("The cheat database ") + path +
                                            QStringLiteral(" could not be repaired") + reason,
                                QStringLiteral("Repair Database"), Buttons::Ok, Icon::Critical);
        return false;
    }
    // A report is shown only when something was repaired. It uses the warning icon if any rows
    // were lost.
    if (report.repaired)
        m_ctx.prompter->message(report.text(), QStringLiteral("Repair Database"), Buttons::Ok,
                                report.lostRows() == 0 ? Icon::Information : Icon::Exclamation);
    return true;
}

void frmDatabase::Terminate()
{
    StoreLastEdit();
    ctlCodeItemDetails->Terminate();
    if (m_db) {
        m_db->Close();
        m_db.reset();
        // databaseSwitched runs only when a database was actually open.
        databaseSwitched();
    }
}

void frmDatabase::closeEvent(QCloseEvent *event)
{
    // The text typed last goes to the database before anything is closed.
    StoreLastEdit();
    m_ctx.DatabaseWindowOpen = false;
    if (FixMenu)
        FixMenu(QStringLiteral("Other"));
    // The tree is emptied before Terminate closes the database it was filled from.
    ClearTreeView();
    Terminate();
    event->accept();
    // windowClosed is emitted last, after the database is closed and the menus are switched back.
    Q_EMIT windowClosed();
}

void frmDatabase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int gap = twips(20);
    const int listWidth = twips(3900);
    const int searchWidth = twips(3120);
    // At 96 dpi the gap is qRound(20 * 96 / 1440) = 1 px, the list 260 px and the search box 208
    // px. Go! gets the rest of the list's width: 260 - 208 - 1 = 51 px.
    const int goWidth = listWidth - searchWidth - gap;
    const int listHeight = List->sizeHint().height();
    const int searchHeight = SearchBox->sizeHint().height();
    List->setGeometry(gap, gap, listWidth, listHeight);
    SearchBox->setGeometry(gap, gap + listHeight + gap, searchWidth, searchHeight);
    cmdGo->setGeometry(gap + searchWidth + gap, gap + listHeight + gap, goWidth, searchHeight);
    // The tree starts under the system list and the search row, with a gap above, between and
    // below them.
    const int treeTop = gap + searchHeight + gap + listHeight + gap;
    tvCodeItems->setGeometry(gap, treeTop, listWidth,
                             qMax(0, height() - gap - listHeight - gap - searchHeight - gap - gap));
    const int detailsLeft = gap + listWidth + gap;
    ctlCodeItemDetails->setGeometry(detailsLeft, gap, qMax(0, width() - gap - listWidth - gap - gap),
                                    qMax(0, height() - gap - gap));
    // The text search pane places itself after the window's own controls, since it moves the tree
    // and the editor.
    if (m_textSearch)
        m_textSearch->relayout();
}

// ------------------------------------------------------------------ tree

void frmDatabase::TreeRedraw(bool bRedraw)
{
    tvCodeItems->setUpdatesEnabled(bRedraw);
}

void frmDatabase::ColorTree()
{
    QPalette pal = tvCodeItems->palette();
    pal.setColor(QPalette::Base, QColor(125, 125, 125));
    tvCodeItems->setPalette(pal);
}

void frmDatabase::ClearTreeView()
{
    TreeRedraw(false);
    // Clearing the tree changes the current item; the quiet flag keeps that from reaching
    // NodeClick.
    m_treeQuiet = true;
    tvCodeItems->ClearNodes();
    m_treeQuiet = false;
    TreeRedraw(true);
}

void frmDatabase::addFailureNode()
{
    tvCodeItems->AddNode(nullptr, FailureNodeKey(),
                         m_failureText.isEmpty() ? FailureNodeText() : m_failureText);
}

void frmDatabase::FillTree()
{
    m_treeQuiet = true;
    tvCodeItems->setImageList(ImageList2);
    // Without a database an empty layout is used instead of reading one.
    const CodeTreeLayout layout = m_db ? BuildCodeTree(*m_db) : CodeTreeLayout{{}, {}, true, false, {}};
    // A database that did not open only adds the failure node; the tree is not cleared first here.
    if (!layout.opened) {
        addFailureNode();
        m_treeQuiet = false;
        return;
    }
    tvCodeItems->ClearNodes();
    // A database with no items still shows the bold root on its own.
    if (layout.nodes.isEmpty() && !layout.failed) {
        QTreeWidgetItem *root =
            tvCodeItems->AddNode(nullptr, QStringLiteral("ROOT"), QStringLiteral("Cheat Library"),
                                 QStringLiteral("VIEWBOOKMARKS"));
        BoldTreeNode(root);
        m_treeQuiet = false;
        return;
    }
    TreeRedraw(false);
    QTreeWidgetItem *root = tvCodeItems->AddNode(
        nullptr, QStringLiteral("ROOT"), QStringLiteral("Cheat Library"), QStringLiteral("VIEWBOOKMARKS"));
    BoldTreeNode(root);
    tvCodeItems->AddLayout(root, layout);
    // A partly read tree stays on screen with the failure node added, and its root is not
    // expanded.
    if (layout.failed) {
        TreeRedraw(true);
        addFailureNode();
        m_treeQuiet = false;
        return;
    }
    root->setExpanded(true);
    TreeRedraw(true);
    m_treeQuiet = false;
}

void frmDatabase::BoldTreeNode(QTreeWidgetItem *nNode)
{
    if (!nNode) {
        m_ctx.prompter->message(QStringLiteral("91 Object variable or With block variable not set "),
                                QStringLiteral("KOVA::BoldTreeNode"), Buttons::Ok);
        return;
    }
    const bool quiet = m_treeQuiet;
    // Selecting the node to bold it must not count as a click; the caller's quiet state is
    // restored afterwards.
    m_treeQuiet = true;
    tvCodeItems->setCurrentItem(nNode);
    m_treeQuiet = quiet;
    if (QTreeWidgetItem *selected = tvCodeItems->currentItem()) {
        QFont f = selected->font(0);
        f.setBold(true);
        selected->setFont(0, f);
    }
}

void frmDatabase::NodeClick(QTreeWidgetItem *node)
{
    if (m_treeQuiet || !node)
        return;
    const QString key = CodeTreeWidget::Key(node);
    // The failure node stands for no record; it shows the no-database text instead.
    if (key == FailureNodeKey()) {
        ctlCodeItemDetails->ThisDoesNotExist();
        return;
    }
    SelectCodeItem(key);
    m_ctx.CurrentTitle = node->text(0);
    ctlCodeItemDetails->CheckTabs();
    ctlCodeItemDetails->CheckLinks();
}

void frmDatabase::SelectCodeItem(const QString &sNodeKey)
{
    if (sNodeKey == QLatin1String("ROOT")) {
        ctlCodeItemDetails->Initialise(m_db, nullptr);
        return;
    }
    // Only when the database could not be opened again (after a failed
    // compaction or repair): say so instead of failing in the record object.
    if (!m_db || !m_db->IsOpen()) {
        m_ctx.prompter->message(
            QStringLiteral("The cheat database is closed. Choose the system again to open it."),
            QStringLiteral("KOVA"), Buttons::Ok, Icon::Information);
        return;
    }
    try {
        auto item = std::make_shared<CCodeItem>();
        // mid(1) drops the first character of the node key to get the record key.
        item->Initialise(m_db, sNodeKey.mid(1));
        const QString description = item->Description();
        // An item removed meanwhile, for instance by another program, empties the details and
        // tells the user.
        if (!item->Exists()) {
            ctlCodeItemDetails->Initialise(m_db, nullptr);
            m_ctx.prompter->message(QStringLiteral("This item is no longer in the database."),
                                    QStringLiteral("KOVA"), Buttons::Ok, Icon::Information);
            return;
        }
        setCaption(description);
        ctlCodeItemDetails->Initialise(m_db, item);
    } catch (const KovaError &e) {
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("SelectCodeItem")));
    }
}

void frmDatabase::NodeExpand(QTreeWidgetItem *node)
{
    if (m_treeQuiet)
        return;
    if (CodeTreeWidget::Key(node) != QLatin1String("ROOT"))
        tvCodeItems->SetExpandedIcon(node, QStringLiteral("OPENFOLDER"));
    setCaption(node->text(0));
    m_ctx.CurrentTitle = node->text(0);
}

void frmDatabase::NodeCollapse(QTreeWidgetItem *node)
{
    if (m_treeQuiet)
        return;
    if (CodeTreeWidget::Key(node) != QLatin1String("ROOT"))
        tvCodeItems->SetIcon(node, QStringLiteral("FOLDER"));
    setCaption(node->text(0));
}

int frmDatabase::RecursiveCountNodes(QTreeWidgetItem *nNode, bool bResetToZero)
{
    if (bResetToZero)
        m_countNodes = 0;
    // m_countNodes carries the running total across the recursion. It counts descendants only, not
    // nNode itself: a root with two children, one of which has three children, gives 5.
    if (!nNode)
        return m_countNodes;
    for (int i = 0; i < nNode->childCount(); ++i) {
        ++m_countNodes;
        RecursiveCountNodes(nNode->child(i), false);
    }
    return m_countNodes;
}

// The file, edit and print handlers from here on pass straight to the details editor.
void frmDatabase::NewTextFile_Click()
{
    ctlCodeItemDetails->NewCheat();
}
void frmDatabase::Save_Click()
{
    ctlCodeItemDetails->SaveCurrent();
}
void frmDatabase::OpenTextFile_Click()
{
    ctlCodeItemDetails->OpenTextFile();
}
void frmDatabase::OpenKVXFile_Click()
{
    ctlCodeItemDetails->OpenKVXFile();
}
void frmDatabase::OpenRTFFile_Click()
{
    ctlCodeItemDetails->OpenRTFFile();
}
void frmDatabase::SaveAsText_Click()
{
    ctlCodeItemDetails->SaveText();
}
void frmDatabase::SaveAsKVX_Click()
{
    ctlCodeItemDetails->SaveKVX();
}
void frmDatabase::SaveAsRTF_Click()
{
    ctlCodeItemDetails->SaveRTF();
}
void frmDatabase::FilePrint()
{
    ctlCodeItemDetails->PrintText();
}
void frmDatabase::EditCut_Click()
{
    ctlCodeItemDetails->CutText();
}
void frmDatabase::EditCopy_Click()
{
    ctlCodeItemDetails->CopyText();
}
void frmDatabase::EditPaste_Click()
{
    ctlCodeItemDetails->PasteText();
}
void frmDatabase::EditDelete_Click()
{
    ctlCodeItemDetails->DeleteText();
}
void frmDatabase::EditSelectAll_Click()
{
    ctlCodeItemDetails->SelectAll();
}
// FixTabs disables the editor's tabs; CheckTabs asks the editor through HasFiles.
void frmDatabase::FixTabs()
{
    ctlCodeItemDetails->DisableTabs();
}
void frmDatabase::CheckTabs()
{
    ctlCodeItemDetails->HasFiles();
}

} // namespace kova::cheatdb
