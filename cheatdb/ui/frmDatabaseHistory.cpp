// The database window's undo and redo of tree changes, and its trash window.
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "cheatdb/ui/frmTrash.h"
#include "common/AppContext.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"
#include "details/ui/ctlCodeDetails.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTextEdit>

namespace kova::cheatdb
{

namespace
{
// Returns the first action of the menu whose object name matches, or null when there is no menu or
// no such entry, so callers must handle a missing Undo or Redo entry.
QAction *menuEntry(QMenu *menu, const char *name)
{
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}
} // namespace

// The two actions belong to the tree and use WidgetShortcut, so Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z
// reach TreeUndo and TreeRedo only while the tree has the focus. The closing historyChanged gives
// both actions and the Edit menu their first texts.
void frmDatabase::setupHistory()
{
    // Only while the tree has the focus: the text box keeps its own undo.
    m_treeUndo = new QAction(QStringLiteral("Undo"), tvCodeItems);
    m_treeUndo->setObjectName(QStringLiteral("actTreeUndo"));
    m_treeUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_treeUndo->setShortcutContext(Qt::WidgetShortcut);
    m_treeRedo = new QAction(QStringLiteral("Redo"), tvCodeItems);
    m_treeRedo->setObjectName(QStringLiteral("actTreeRedo"));
    m_treeRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_treeRedo->setShortcutContext(Qt::WidgetShortcut);
    tvCodeItems->addAction(m_treeUndo);
    tvCodeItems->addAction(m_treeRedo);
    connect(m_treeUndo, &QAction::triggered, this, &frmDatabase::TreeUndo);
    connect(m_treeRedo, &QAction::triggered, this, &frmDatabase::TreeRedo);
    historyChanged();
}

void frmDatabase::historyChanged()
{
    // The actions do not exist before setupHistory runs, so their texts are skipped until then.
    // Both actions are created together, so checking one of them is enough.
    if (m_treeUndo) {
        m_treeUndo->setText(m_history.canUndo() ? m_history.undoText() : QStringLiteral("Undo"));
        m_treeRedo->setText(m_history.canRedo() ? m_history.redoText() : QStringLiteral("Redo"));
    }
    updateEditMenu();
}

// The tree is where the keys go in its window, even while a menu of the
// main window holds the activation.
static bool treeIsFocusChild(const QWidget *tree)
{
    // The second test covers a window that is not active: the tree still counts as the focus child
    // when it is visible and is the focus widget of its own window.
    return tree->hasFocus() || (tree->isVisible() && tree->window()->focusWidget() == tree);
}

bool frmDatabase::undoForTree() const
{
    // m_menuForTree is recorded each time the main Edit menu opens, so a menu command is routed by
    // where the focus was before the menu took it.
    return treeIsFocusChild(tvCodeItems) || m_menuForTree;
}

void frmDatabase::setMainEditMenu(QMenu *edit)
{
    m_mainEdit = edit;
    if (!edit)
        return;
    // The focus is read on aboutToShow, before the menu is used, and the entry texts are refreshed
    // on every opening.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        m_menuForTree = treeIsFocusChild(tvCodeItems);
        updateEditMenu();
    });
}

void frmDatabase::updateEditMenu()
{
    QAction *undo = menuEntry(m_mainEdit, "mnuEditUndo");
    QAction *redo = menuEntry(m_mainEdit, "mnuEditRedo");
    // Without an Undo entry in the main menu there is nothing to update, and a Redo entry is
    // handled only when it exists.
    if (!undo)
        return;
    if (m_menuForTree) {
        // The history text gets an '&' in front, so an undo text of "Delete X" shows as "&Delete
        // X". Each entry is enabled only when there is a step to take and a database is loaded.
        undo->setText(m_history.canUndo() ? QLatin1Char('&') + m_history.undoText()
                                          : QStringLiteral("&Undo"));
        undo->setEnabled(m_history.canUndo() && m_db);
        if (redo) {
            redo->setText(m_history.canRedo() ? QStringLiteral("&") + m_history.redoText()
                                              : QStringLiteral("&Redo"));
            redo->setEnabled(m_history.canRedo() && m_db);
        }
    } else {
        // When the text box has the focus it keeps its own undo, so the menu shows generic labels
        // and always stays enabled.
        undo->setText(QStringLiteral("&Undo"));
        undo->setEnabled(true);
        if (redo) {
            redo->setText(QStringLiteral("&Redo"));
            redo->setEnabled(true);
        }
    }
}

void frmDatabase::EditUndo_Click()
{
    if (undoForTree())
        TreeUndo();
    else
        ctlCodeItemDetails->UndoText();
}

void frmDatabase::EditRedo_Click()
{
    if (undoForTree()) {
        TreeRedo();
    } else if (auto *box = qobject_cast<QTextEdit *>(QApplication::focusWidget())) {
        if (!box->isReadOnly())
            box->redo();
    }
}

void frmDatabase::TreeUndo()
{
    if (!m_db || !m_db->IsOpen() || !m_history.canUndo())
        return;
    // StoreLastEdit runs first, so the typed text is stored in its item before the tree changes
    // under it. The undo text is taken before undo, because the message needs it after the entry
    // has left the list.
    StoreLastEdit();
    const QString text = m_history.undoText();
    try {
        CWaitCursor wait;
        TreeOperation *op = m_history.undo(*m_db);
        // historyChanged runs on success and on failure, since a stale entry is dropped from the
        // list either way and the labels must follow.
        historyChanged();
        // The operation names the node to focus, and RefreshTree turns that id into a tree key.
        RefreshTree(op->focusAfterUndo());
    } catch (const KovaError &e) {
        historyChanged();
        if (e.number() == TrashErr::Stale)
            m_ctx.prompter->message(
                QLatin1Char('"') + text + QStringLiteral("\" can no longer be done: ") + e.description() +
                    QStringLiteral(" Nothing was changed, and it has been taken off the undo "
                                   "list."),
                QStringLiteral("KOVA"), Buttons::Ok, Icon::Information);
        else
            showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("TreeUndo")));
    }
}

// Mirrors TreeUndo step for step, using the redo side of the history.
void frmDatabase::TreeRedo()
{
    if (!m_db || !m_db->IsOpen() || !m_history.canRedo())
        return;
    StoreLastEdit();
    const QString text = m_history.redoText();
    try {
        CWaitCursor wait;
        TreeOperation *op = m_history.redo(*m_db);
        historyChanged();
        RefreshTree(op->focusAfterRedo());
    } catch (const KovaError &e) {
        historyChanged();
        if (e.number() == TrashErr::Stale)
            m_ctx.prompter->message(
                QLatin1Char('"') + text + QStringLiteral("\" can no longer be done: ") + e.description() +
                    QStringLiteral(" Nothing was changed, and it has been taken off the redo "
                                   "list."),
                QStringLiteral("KOVA"), Buttons::Ok, Icon::Information);
        else
            showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("TreeRedo")));
    }
}

void frmDatabase::RefreshTree(qint64 focusId)
{
    // The focus test and the expanded keys are taken before FillTree rebuilds every item, because
    // the rebuild discards both.
    const bool treeFocus = undoForTree();
    const QStringList expanded = expandedKeys();
    FillTree();
    // m_treeQuiet stays set while nodes are expanded and the current item changes, so these
    // changes are not handled as user clicks. SelectCodeItem then runs after it is cleared, once
    // the tree is settled.
    m_treeQuiet = true;
    for (const QString &key : expanded) {
        if (QTreeWidgetItem *node = tvCodeItems->Node(key)) {
            node->setExpanded(true);
            if (key != QLatin1String("ROOT"))
                tvCodeItems->SetExpandedIcon(node, QStringLiteral("OPENFOLDER"));
        }
    }
    // An id of 0 means the root. Any other id becomes "C" plus the number, so 42 becomes "C42". If
    // no such node exists, the root is focused instead.
    const QString key = focusId == 0 ? QStringLiteral("ROOT") : QLatin1Char('C') + QString::number(focusId);
    QTreeWidgetItem *node = tvCodeItems->Node(key);
    if (!node)
        node = tvCodeItems->Root();
    if (node) {
        for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
            up->setExpanded(true);
        tvCodeItems->setCurrentItem(node);
    }
    m_treeQuiet = false;
    if (node) {
        tvCodeItems->scrollToItem(node);
        SelectCodeItem(CodeTreeWidget::Key(node));
    }
    if (treeFocus)
        tvCodeItems->setFocus();
    // Listeners such as the trash window refresh on contentChanged.
    Q_EMIT contentChanged();
}

void frmDatabase::ShowTrash()
{
    StoreLastEdit();
    auto *trash = qobject_cast<frmTrash *>(m_trashWindow.data());
    // A new trash window is created only when none is open. It is deleted on close, so its
    // callback and connections are set up once per window.
    if (!trash) {
        trash = new frmTrash(m_ctx, this);
        trash->setAttribute(Qt::WA_DeleteOnClose);
        trash->Restored = [this](const std::shared_ptr<Database> &db, qint64 itemId) {
            // A restore in another database leaves this tree alone.
            if (db == m_db)
                RefreshTree(itemId);
        };
        // Bound to the database shown: another system or file shown takes
        // the window with it, none shown closes it.
        connect(this, &frmDatabase::databaseShown, trash, [this, trash] {
            if (m_db && m_db->IsOpen())
                trash->setDatabase(m_db, databaseName());
            else
                trash->close();
        });
        connect(this, &frmDatabase::contentChanged, trash, &frmTrash::RefreshList);
        m_trashWindow = trash;
    }
    // The database is bound again on every call, so reopening the window follows the database
    // shown now.
    if (m_db && m_db->IsOpen())
        trash->setDatabase(m_db, databaseName());
    else
        trash->setDatabase(nullptr, QString());
    trash->show();
    // RefreshList runs even when the window was already visible, because show() then sends no new
    // show event.
    trash->RefreshList();
    trash->raise();
    trash->activateWindow();
}

} // namespace kova::cheatdb
