#pragma once
#include "INIFunctions.h"

#include <QHash>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QProgressBar;
class QPushButton;
namespace kova { class axButton; }
class QTimer;
class QTreeWidgetItem;

namespace kova
{
struct AppContext;
}

namespace kova::cheatdb
{

class Database;
class CodeTreeWidget;
class ctlCodeDetails;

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
    // Both leave the database closed; false when a step failed (the callers
    // ignore it).
    bool CompactDatabase();
    bool RepairDatabase();
    QString GetFileName(int DialogType, QString &sFilename, const QString &sDialogTitle, QString &sFilter);
    void Terminate();

    // Code tree.
    void FillTree();
    void ClearTreeView();
    void TreeRedraw(bool bRedraw);
    void ColorTree();
    void BoldTreeNode(QTreeWidgetItem *nNode);
    void SelectCodeItem(const QString &sNodeKey);
    int RecursiveCountNodes(QTreeWidgetItem *nNode, bool bResetToZero);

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
    ctlCodeDetails *ctlCodeItemDetails;
    QHash<QString, QIcon> ImageList2;

    // Set by the main window: its menu mode, and closing the cheat files
    // window (the two windows never exist together).
    std::function<void(const QString &)> FixMenu;
    std::function<void()> CloseCheatFilesWindow;

    static QString FailureNodeKey() { return QStringLiteral("No Database Found"); }
    static QString FailureNodeText()
    {
        return QStringLiteral("There was no database found for this system. Please download one.");
    }

Q_SIGNALS:
    void windowClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void List_Click();
    void NodeClick(QTreeWidgetItem *node);
    void NodeExpand(QTreeWidgetItem *node);
    void NodeCollapse(QTreeWidgetItem *node);
    void showFailedDatabase();
    void addFailureNode();
    void setCaption(const QString &text);
    int twips(int value) const;

    AppContext &m_ctx;
    INIFunctions m_ini;
    std::shared_ptr<Database> m_db;
    QString m_dialogFolder;
    int m_countNodes = 0;
    bool m_treeQuiet = false; // the tree's own events are ignored while it is filled
    bool m_deferOpen = false; // StartDatabase opens once, after choosing the system
};

} // namespace kova::cheatdb
