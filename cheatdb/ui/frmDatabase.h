#pragma once
#include "cheatdb/ChangeWatch.h"
#include "cheatdb/TreeHistory.h"
#include "common/INIFunctions.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QProgressBar;
class QPushButton;
namespace kova
{
class axButton;
}
class QTimer;
class QTreeWidgetItem;
class QMimeData;
class QMenu;
class QAction;

namespace kova
{
struct AppContext;
}

namespace kova::details
{
class ctlCodeDetails;
}

namespace kova::cheatdb
{

class Database;
class CodeTreeWidget;
struct KvdSubtreeItem;
class TextSearchPane;

// The cheat database window: the system list, the one open database, the
// code tree and the details editor beside it.
class frmDatabase : public QWidget
{
    Q_OBJECT
public:
    explicit frmDatabase(AppContext &context, QWidget *parent = nullptr);
    ~frmDatabase() override;

    // Window load: the first-run rule, then StartDatabase. False when the
    // window closed itself (the user chose to download cheats first).
    bool Load();

    // Catalogue and store.
    void StartDatabase();
    void GetLastDBName();
    void OpenINI(const QString &sFile);
    void CheatDatabases();
    void OpenDatabase(const QString &filename);
    void SelectDataBase();
    bool SetupDBConnection();
    void SetupVersionTable();
    void SetupCodeFilesTable();
    // Both store the last edit first, work on the file in place under the
    // engine's locks (the window's connection stays open, other programs'
    // too), then refill the tree and show the selected item again; a failure
    // is reported, and the result is false.
    bool CompactDatabase();
    bool RepairDatabase();
    // Stores the text typed into the editor, wherever the focus is: every way
    // out of the window or away from the open database calls it first.
    bool StoreLastEdit();
    QString GetFileName(int DialogType, QString &sFilename, const QString &sDialogTitle, QString &sFilter);

    // The main window's File and Edit commands, handed on to the details editor.
    void NewTextFile_Click();
    void Save_Click();
    void OpenTextFile_Click();
    void OpenKVXFile_Click();
    void OpenRTFFile_Click();
    void SaveAsText_Click();
    void SaveAsKVX_Click();
    void SaveAsRTF_Click();
    void FilePrint();
    // File > Save As > HTML and Website (the pages are built by the details
    // library).
    void SaveAsHTML_Click();
    void SaveWebsite();
    // Undo and redo: of the tree's changes when the tree has the focus (the
    // Edit menu then names the change), of the text box's typing otherwise.
    void EditUndo_Click();
    void EditRedo_Click();
    // The tree's changes since the database was opened: add, delete,
    // rename, move, import. A change that no longer fits the database (it
    // was changed by another program) is dropped with a message.
    void TreeUndo();
    void TreeRedo();
    TreeHistory &history() { return m_history; }
    // The main window's Edit menu: its Undo and Redo entries say what the
    // tree would undo whenever the menu opens with the tree in focus.
    void setMainEditMenu(QMenu *edit);
    // Data > Trash...: the deleted subtrees and files of this database. The
    // trash window follows the window to the next system or file it shows
    // (its title names it) and closes when none is open.
    void ShowTrash();
    // The name the windows of the database shown give it: its system in the
    // catalogue, or the file's name when it is none of the catalogue's.
    QString databaseName();
    // Looks whether another program changed the database shown and, when it
    // did, shows the tree as it is now, keeping the selection, the open
    // branches and the scroll position. Done on a timer and whenever the
    // window is activated; skipped while a command of the window runs.
    void CheckOutsideChanges();
    static constexpr int OutsideCheckMs = 1000;
    // Held while a command lets events run in its middle (publishing, an
    // import): nothing is refreshed under it meanwhile.
    struct Busy {
        explicit Busy(frmDatabase &window) : w(window) { ++w.m_busy; }
        ~Busy() { --w.m_busy; }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
        frmDatabase &w;
    };
    // Shows the tree as the database holds it now, with the same branches
    // open, selecting the item `focusId` (0: the root).
    void RefreshTree(qint64 focusId);
    void EditCut_Click();
    void EditCopy_Click();
    void EditPaste_Click();
    void EditDelete_Click();
    void EditSelectAll_Click();
    void FixTabs();
    void CheckTabs();
    void Terminate();

    // Code tree.
    void FillTree();
    void ClearTreeView();
    void TreeRedraw(bool bRedraw);
    void ColorTree();
    void BoldTreeNode(QTreeWidgetItem *nNode);
    void SelectCodeItem(const QString &sNodeKey);
    int RecursiveCountNodes(QTreeWidgetItem *nNode, bool bResetToZero);

    // Tree editing.
    void AddCode();
    void DeleteCodeItem();
    void Rename_Click();
    // Tree search: the Go! button (also Enter in the search box). Pressed
    // again with the same text it finds the next node after the selected
    // one, wrapping; in the "Search all texts" mode it goes to the next result.
    void cmdGo_Click();
    // Full-text search: opens the system of a row of List as a click on it
    // does; selects, reveals and shows a node as a click on it does (false
    // when the tree has no such node).
    void ShowSystem(int index);
    bool RevealCodeItem(const QString &sNodeKey);
    TextSearchPane *textSearch() const { return m_textSearch; }
    // Data-update files.
    void ExportCodeItems();
    void RecursiveExportCode(QTreeWidgetItem *nNode, QVector<KvdSubtreeItem> &items);
    void ImportCodeItems();
    void ShowProgressInStatusBar(bool bShowProgressBar);
    // Emulator cheat files (".cht"): Data > Import > Emulator Cheat Files...
    // (a file or a folder), Data > Export > Emulator Cheat File... (a game,
    // or a folder of games), and files dropped on the tree. An import is one
    // step of Edit > Undo and ends with its report window (frmChtReport).
    void ImportChtFiles();
    void ExportChtFile();
    void ImportChtPaths(const QStringList &paths, qint64 parentId, bool match);
    void ShowChtReport(const QString &text);

    // The tree's mouse, key, label and drag events, and the drag timer's
    // tick. Positions are in the tree's viewport.
    void tvCodeItems_KeyUp(int KeyCode);
    void tvCodeItems_MouseDown(Qt::MouseButton Button, const QPoint &pos);
    void tvCodeItems_MouseMove(Qt::MouseButtons Buttons, const QPoint &pos);
    // False cancels the edit (the label keeps its old text).
    bool tvCodeItems_AfterLabelEdit(QTreeWidgetItem *node, const QString &NewString);
    Qt::DropAction tvCodeItems_OLEDragOver(const QMimeData *Data, const QPoint &pos);
    Qt::DropAction tvCodeItems_OLEDragDrop(const QMimeData *Data, const QPoint &pos);
    void tvCodeItems_OLECompleteDrag();
    // Cheat files dragged from outside: a copy onto the node below.
    Qt::DropAction chtDragOver(const QMimeData *Data, const QPoint &pos);
    bool chtDrop(const QMimeData *Data, const QPoint &pos);
    void tmrDragTimer_Timer();

    // Drag state: the key of the node being dragged (empty when none), the
    // scrolling direction near the edges, and the timer's tick count.
    QString DragNode;
    int ScrollDirection = 0;
    int DragTickCount = 0;

    // Set by the main window: pops up its Data menu at a screen position.
    // Without it a right click shows the tree's own menu with the same
    // commands (Add, Export, Import, Delete, Rename).
    std::function<void(const QPoint &)> PopupDataMenu;

    std::shared_ptr<Database> database() const { return m_db; }
    AppContext &context() const { return m_ctx; }
    INIFunctions &ini() { return m_ini; }

    // Window state.
    QString DatabasePath;
    QString DragFormat;

    // Controls, named as the rest of the program knows them.
    QComboBox *List;
    QComboBox *SearchBox;
    kova::axButton *cmdGo;
    CodeTreeWidget *tvCodeItems;
    QTimer *tmrDragTimer;
    QProgressBar *prgBar;
    details::ctlCodeDetails *ctlCodeItemDetails;
    QHash<QString, QIcon> ImageList2;

    // Set by the main window: its menu mode, and closing the cheat files
    // window (the two windows never exist together).
    std::function<void(const QString &)> FixMenu;
    std::function<void()> CloseCheatFilesWindow;
    // Set by the main window: the credit and closing blocks of HTML pages as
    // the settings dialog holds them now; without them the default blocks.
    std::function<QString()> CreditBlock;
    std::function<QString()> ClosingBlock;

    static QString FailureNodeKey() { return QStringLiteral("No Database Found"); }
    static QString FailureNodeText()
    {
        return QStringLiteral("There was no database found for this system. Please download one.");
    }

Q_SIGNALS:
    void windowClosed();
    // Another database is shown (another system or file, the same one opened
    // again), or none.
    void databaseShown();
    // Items or the trash of the database shown changed, by this window or by
    // another program.
    void contentChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupTreeEditing();
    void setupHistory();
    void historyChanged();
    void updateEditMenu();
    bool undoForTree() const;
    TreeHistory m_history;
    QString m_historyPath; // the database the history belongs to
    QAction *m_treeUndo = nullptr;
    QAction *m_treeRedo = nullptr;
    QPointer<QMenu> m_mainEdit;
    bool m_menuForTree = false; // the Edit menu was opened with the tree in focus
    QPointer<QWidget> m_trashWindow;
    // Other programs' changes.
    void databaseSwitched();
    void showOutsideChanges();
    bool keepTextOfDeletedItem(qint64 itemId, const QString &description, const QString &field,
                               const QString &text);
    void showKeptText();
    QTimer *m_outsideTimer = nullptr;
    ChangeWatch m_watch;
    bool m_checkingOutside = false;
    int m_busy = 0;          // a command is running: no refresh from outside now
    QString m_keptNotice;    // where the text of a deleted item was kept, told next
    qint64 m_keptItemId = 0; // the new item holding it, when there was no trash entry
    void letEventsRun(bool force = false);
    QString nodeItemId(QTreeWidgetItem *node) const;
    void collectItemIds(QTreeWidgetItem *nNode, QList<qint64> &ids) const;
    QMenu *m_treeMenu = nullptr;
    QPoint m_pressPos;
    qint64 m_lastEvents = 0;
    void List_Click();
    void NodeClick(QTreeWidgetItem *node);
    void NodeExpand(QTreeWidgetItem *node);
    void NodeCollapse(QTreeWidgetItem *node);
    void showDatabase();
    void showFailedDatabase();
    void addFailureNode();
    void setCaption(const QString &text);
    // Asks before an old-format (Jet) file is converted; false when the
    // user said No (then nothing is opened and nothing changes).
    bool askToConvert(const QString &path);
    // Opens the database again after compaction or repair, showing the same
    // item and branches when they are still there.
    void reopenAfterJob(const QString &selectedKey, const QStringList &expandedKeys);
    QStringList expandedKeys() const;
    int twips(int value) const;

    AppContext &m_ctx;
    INIFunctions m_ini;
    std::shared_ptr<Database> m_db;
    QString m_dialogFolder;
    int m_countNodes = 0;
    bool m_treeQuiet = false; // the tree's own events are ignored while it is filled
    bool m_deferOpen = false; // StartDatabase opens once, after choosing the system
    TextSearchPane *m_textSearch = nullptr;
    QString m_lastGoText;       // the text Go! searched last, for finding the next node
    QString m_convertAllowed;   // the Jet file the user agreed to convert
    bool m_openRefused = false; // the last OpenDatabase changed nothing (No, or a refused entry)
    int m_shownSystem = -1;     // the system whose database is shown
    QString m_failureText;      // the message node's text for the last failed opening
};

} // namespace kova::cheatdb
