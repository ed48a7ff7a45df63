#include "frmDatabase.h"
#include "AppContext.h"
#include "AppPaths.h"
#include "CCodeItem.h"
#include "CWaitCursor.h"
#include "CheatStore.h"
#include "CodeTreeLayout.h"
#include "CodeTreeWidget.h"
#include "Database.h"
#include "DocumentFolders.h" // the first-start folders (details/ui)
#include "Prompter.h"
#include "SettingsStore.h"
#include "TextSearchPane.h"
#include "Shell.h"
#include "ctlCodeDetails.h" // the details editor (details/ui)

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include "axButton.h"
#include <QStyle>
#include <QTimer>
#include <cstdio>

namespace kova::cheatdb
{

namespace
{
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

    List = new QComboBox(this);
    List->setObjectName(QStringLiteral("List"));
    List->setEditable(false);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(9);
    List->setFont(arial);
    List->setStyleSheet(QStringLiteral("QComboBox { ") + green + QStringLiteral(" }"));

    SearchBox = new QComboBox(this);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    SearchBox->setEditable(true);
    SearchBox->setFont(arial);
    SearchBox->setEditText(QStringLiteral("Search..."));
    SearchBox->setStyleSheet(QStringLiteral("QComboBox { ") + green + QStringLiteral(" }"));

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

    ImageList2.insert(QStringLiteral("CHILD"), style()->standardIcon(QStyle::SP_FileIcon));
    ImageList2.insert(QStringLiteral("FOLDER"), style()->standardIcon(QStyle::SP_DirClosedIcon));
    ImageList2.insert(QStringLiteral("OPENFOLDER"), style()->standardIcon(QStyle::SP_DirOpenIcon));
    ImageList2.insert(QStringLiteral("VIEWBOOKMARKS"), style()->standardIcon(QStyle::SP_DirHomeIcon));

    tvCodeItems = new CodeTreeWidget(this);
    tvCodeItems->setImageList(ImageList2);

    tmrDragTimer = new QTimer(this);
    tmrDragTimer->setObjectName(QStringLiteral("tmrDragTimer"));
    tmrDragTimer->setInterval(100);

    prgBar = new QProgressBar(this);
    prgBar->setObjectName(QStringLiteral("prgBar"));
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
    connect(tvCodeItems, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *n, QTreeWidgetItem *) {
                // Moving with the keyboard selects like a click.
                if (n && tvCodeItems->hasFocus() && !QApplication::mouseButtons())
                    NodeClick(n);
            });
    connect(tvCodeItems, &QTreeWidget::itemExpanded, this, &frmDatabase::NodeExpand);
    connect(tvCodeItems, &QTreeWidget::itemCollapsed, this, &frmDatabase::NodeCollapse);
    setupTreeEditing();
    m_textSearch = new TextSearchPane(*this);
    resize(twips(11000), twips(6600));
}

frmDatabase::~frmDatabase()
{
    if (m_db)
        m_db->Close();
}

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
    if (m_ctx.options.LastSystem && last >= 0 && last < List->count()) {
        List->setCurrentIndex(last);
        List_Click();
    }
    m_deferOpen = false;
    if (SetupDBConnection()) {
        FillTree();
        tvCodeItems->setEnabled(true);
        ctlCodeItemDetails->Initialise(m_db, nullptr);
    } else {
        showFailedDatabase();
    }
}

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
    const int count = m_ini.NumKeys(sFile, QStringLiteral("CheatDatabases"));
    for (int i = 0; i < count; ++i)
        List->addItem(m_ini.GetKey2(sFile, 0, i));
    if (List->count() > 0) {
        List->setCurrentIndex(0);
        List_Click();
    }
    setUpdatesEnabled(true);
}

void frmDatabase::List_Click()
{
    CheatDatabases();
    m_ctx.settings->setValue(Settings, QStringLiteral("LastCheatSystem"), List->currentIndex());
}

void frmDatabase::CheatDatabases()
{
    const QString system = List->currentText();
    if (system.isEmpty())
        return;
    const QString file = m_ini.ReadCurrentValue(QStringLiteral("CheatDatabases"), system);
    const QString path = AppPaths::join(m_ctx.options.CheatDatabases, file);
    if (m_deferOpen) {
        m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), path);
        DatabasePath = path;
        return;
    }
    OpenDatabase(path);
}

void frmDatabase::OpenDatabase(const QString &filename)
{
    if (filename.isEmpty())
        return;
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
    if (path.isEmpty())
        return;
    m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), path);
    prgBar->hide();
    DatabasePath = path;
    showDatabase();
}

bool frmDatabase::SetupDBConnection()
{
    if (m_db) {
        m_db->Close();
        m_db.reset();
    }
    if (DatabasePath.isEmpty()) {
        // The template becomes current; the caller fills the tree from it.
        DatabasePath = AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\Empty.mdb"));
        m_ctx.settings->setValue(Settings, QStringLiteral("LastDB"), DatabasePath);
    }
    try {
        Database::OpenOptions options;
        options.onJetConverted = [this](const Database::JetConversion &c) {
            m_ctx.prompter->message(
                QStringLiteral("The cheat database ") + c.path +
                    QStringLiteral(" was in the old Access format and has been converted. "
                                   "The original file is kept as ") +
                    c.backup + QLatin1Char('.'),
                QStringLiteral("KOVA"), Buttons::Ok, Icon::Information);
        };
        m_db = Database::Open(DatabasePath, options);
        SetupVersionTable();
        SetupCodeFilesTable();
        cheatdb::SetupTreeIndex(*m_db);
        return true;
    } catch (const KovaError &) {
        if (m_db)
            m_db->Close();
        m_db.reset();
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

QString frmDatabase::GetFileName(int DialogType, QString &sFilename, const QString &sDialogTitle,
                                 QString &sFilter)
{
    if (sFilter.isEmpty())
        sFilter = QStringLiteral("All Files|*.*");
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

bool frmDatabase::CompactDatabase()
{
    const QString path = DatabasePath;
    const QString backup = AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\dbbackup.mdb"));
    if (QFileInfo::exists(backup) && !QFile::remove(backup))
        return false;
    if (m_db) {
        m_db->Close();
        m_db.reset();
    }
    if (path.isEmpty())
        return true;
    try {
        // The compacted copy replaces the file in one step, so the data is
        // in the database file at every moment, never only in the backup.
        Database::CompactDatabase(path, backup);
        return std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()) == 0;
    } catch (const KovaError &) {
        return false;
    }
}

bool frmDatabase::RepairDatabase()
{
    if (m_db) {
        m_db->Close();
        m_db.reset();
    }
    if (DatabasePath.isEmpty())
        return true;
    try {
        Database::RepairDatabase(DatabasePath);
        return true;
    } catch (const KovaError &) {
        return false;
    }
}

void frmDatabase::Terminate()
{
    ctlCodeItemDetails->Terminate();
    if (m_db) {
        m_db->Close();
        m_db.reset();
    }
}

void frmDatabase::closeEvent(QCloseEvent *event)
{
    m_ctx.DatabaseWindowOpen = false;
    if (FixMenu)
        FixMenu(QStringLiteral("Other"));
    ClearTreeView();
    Terminate();
    event->accept();
    Q_EMIT windowClosed();
}

void frmDatabase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int gap = twips(20);
    const int listWidth = twips(3900);
    const int searchWidth = twips(3120);
    const int goWidth = listWidth - searchWidth - gap;
    const int listHeight = List->sizeHint().height();
    const int searchHeight = SearchBox->sizeHint().height();
    List->setGeometry(gap, gap, listWidth, listHeight);
    SearchBox->setGeometry(gap, gap + listHeight + gap, searchWidth, searchHeight);
    cmdGo->setGeometry(gap + searchWidth + gap, gap + listHeight + gap, goWidth, searchHeight);
    const int treeTop = gap + searchHeight + gap + listHeight + gap;
    tvCodeItems->setGeometry(gap, treeTop, listWidth,
                             qMax(0, height() - gap - listHeight - gap - searchHeight - gap - gap));
    const int detailsLeft = gap + listWidth + gap;
    ctlCodeItemDetails->setGeometry(detailsLeft, gap, qMax(0, width() - gap - listWidth - gap - gap),
                                    qMax(0, height() - gap - gap));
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
    m_treeQuiet = true;
    tvCodeItems->ClearNodes();
    m_treeQuiet = false;
    TreeRedraw(true);
}

void frmDatabase::addFailureNode()
{
    tvCodeItems->AddNode(nullptr, FailureNodeKey(), FailureNodeText());
}

void frmDatabase::FillTree()
{
    m_treeQuiet = true;
    tvCodeItems->setImageList(ImageList2);
    const CodeTreeLayout layout = m_db ? BuildCodeTree(*m_db) : CodeTreeLayout{{}, {}, true, false, {}};
    if (!layout.opened) {
        addFailureNode();
        m_treeQuiet = false;
        return;
    }
    tvCodeItems->ClearNodes();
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
    // After compaction or repair no database is open until the next
    // opening; say so instead of failing in the record object.
    if (!m_db || !m_db->IsOpen()) {
        m_ctx.prompter->message(
            QStringLiteral("The cheat database is closed. Choose the system again to open it."),
            QStringLiteral("KOVA"), Buttons::Ok, Icon::Information);
        return;
    }
    try {
        auto item = std::make_shared<CCodeItem>();
        item->Initialise(m_db, sNodeKey.mid(1));
        const QString description = item->Description();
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
    if (!nNode)
        return m_countNodes;
    for (int i = 0; i < nNode->childCount(); ++i) {
        ++m_countNodes;
        RecursiveCountNodes(nNode->child(i), false);
    }
    return m_countNodes;
}

void frmDatabase::NewTextFile_Click() { ctlCodeItemDetails->NewCheat(); }
void frmDatabase::Save_Click() { ctlCodeItemDetails->SaveCurrent(); }
void frmDatabase::OpenTextFile_Click() { ctlCodeItemDetails->OpenTextFile(); }
void frmDatabase::OpenKVXFile_Click() { ctlCodeItemDetails->OpenKVXFile(); }
void frmDatabase::OpenRTFFile_Click() { ctlCodeItemDetails->OpenRTFFile(); }
void frmDatabase::SaveAsText_Click() { ctlCodeItemDetails->SaveText(); }
void frmDatabase::SaveAsKVX_Click() { ctlCodeItemDetails->SaveKVX(); }
void frmDatabase::SaveAsRTF_Click() { ctlCodeItemDetails->SaveRTF(); }
void frmDatabase::FilePrint() { ctlCodeItemDetails->PrintText(); }
void frmDatabase::EditUndo_Click() { ctlCodeItemDetails->UndoText(); }
void frmDatabase::EditCut_Click() { ctlCodeItemDetails->CutText(); }
void frmDatabase::EditCopy_Click() { ctlCodeItemDetails->CopyText(); }
void frmDatabase::EditPaste_Click() { ctlCodeItemDetails->PasteText(); }
void frmDatabase::EditDelete_Click() { ctlCodeItemDetails->DeleteText(); }
void frmDatabase::EditSelectAll_Click() { ctlCodeItemDetails->SelectAll(); }
void frmDatabase::FixTabs() { ctlCodeItemDetails->DisableTabs(); }
void frmDatabase::CheckTabs() { ctlCodeItemDetails->HasFiles(); }

} // namespace kova::cheatdb
