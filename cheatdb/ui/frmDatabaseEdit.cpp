// The database window's tree editing, drag and drop, search and data-update
// files.
#include "cheatdb/CCodeItem.h"
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "cheatdb/Trash.h"
#include "cheatdb/TreeHistory.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/EditMenu.h"
#include "cheatdb/ui/TextSearchPane.h"
#include "cheatdb/ui/ctlFileDetails.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"
#include "details/ui/ctlCodeDetails.h"

#include "common/ui/StandardKeys.h"
#include "common/ui/axButton.h"
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>

namespace kova::cheatdb
{

namespace
{
// Edits the cheat tree of the database window: adding, deleting to the trash, renaming and moving
// nodes by drag and drop, text search, and import and export of .kvd data-update files.
// setupTreeEditing wires the tree widget's handler slots and the search box to these methods, so
// it must run before the tree is used. Node keys are a one-letter prefix plus a record id, with
// ROOT for the top; nodeItemId and the mid(1) calls turn them into ids. Edits save through
// CCodeItem or the Database, push an operation onto m_history and update the tree nodes in place,
// with m_treeQuiet set around selection changes made from code.
const QString Root = QStringLiteral("ROOT");
const QString CaptionPrefix = QStringLiteral("Cheat Database - ");

// Throws the same KovaError that AddCode raises for a missing selection, so callers inside a try
// report a closed or absent database through their usual error path.
void requireOpen(const std::shared_ptr<Database> &db)
{
    if (!db || !db->IsOpen())
        throw KovaError(91, QStringLiteral("Object variable or With block variable not set"),
                        QStringLiteral("KOVA"));
}
} // namespace

void frmDatabase::setupTreeEditing()
{
    CodeTreeWidget::Handlers &h = tvCodeItems->handlers;
    // Each handler slot of the tree widget forwards to the member for that event; dragOver and
    // drop pass back the DropAction the member returns.
    h.keyUp = [this](int key) { tvCodeItems_KeyUp(key); };
    h.mouseDown = [this](Qt::MouseButton b, const QPoint &p) { tvCodeItems_MouseDown(b, p); };
    h.mouseMove = [this](Qt::MouseButtons b, const QPoint &p) { tvCodeItems_MouseMove(b, p); };
    h.dragOver = [this](const QMimeData *d, const QPoint &p) { return tvCodeItems_OLEDragOver(d, p); };
    h.drop = [this](const QMimeData *d, const QPoint &p) { return tvCodeItems_OLEDragDrop(d, p); };
    h.dragComplete = [this] { tvCodeItems_OLECompleteDrag(); };
    h.afterLabelEdit = [this](QTreeWidgetItem *n, const QString &t) {
        return tvCodeItems_AfterLabelEdit(n, t);
    };
    connect(tmrDragTimer, &QTimer::timeout, this, &frmDatabase::tmrDragTimer_Timer);

    // The attached-files pane on the editor's Files tab; its file-name
    // requests come back through the editor to GetFileName.
    auto *files = new ctlFileDetails(m_ctx);
    files->CheckTabs = [this] { CheckTabs(); };
    files->FixTabs = [this] { FixTabs(); };
    ctlCodeItemDetails->setFileDetails(files);

    connect(cmdGo, &kova::axButton::Click, this, &frmDatabase::cmdGo_Click);
    // The search box's list is never filled; Enter searches like Go!.
    SearchBox->setInsertPolicy(QComboBox::NoInsert);
    // lineEdit() is null for a non-editable combo box, hence the check.
    if (QLineEdit *edit = SearchBox->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, &frmDatabase::cmdGo_Click);
    addFindKey(this, SearchBox);
}

// Strips the one-letter prefix: "C42" gives "42", and ROOT gives "0", the parent id used for
// top-level items.
QString frmDatabase::nodeItemId(QTreeWidgetItem *node) const
{
    const QString key = CodeTreeWidget::Key(node);
    return key == Root ? QStringLiteral("0") : key.mid(1);
}

void frmDatabase::letEventsRun(bool force)
{
    // Often enough to keep the window painted, seldom enough to cost
    // nothing. The user's input waits: a command run in the middle would
    // change the tree being walked or join the import's transaction.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // force skips the 50 ms wait; it is used when a progress bar has just been set up, so the bar
    // paints at once.
    if (force || now - m_lastEvents >= 50) {
        m_lastEvents = now;
        const Busy busy(*this); // nor a refresh for another program's changes
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// ------------------------------------------------------------------ editing

void frmDatabase::AddCode()
{
    // Any failure, including no open database or no usable selection, goes to the catch and is
    // shown as a standard error.
    try {
        QTreeWidgetItem *S = tvCodeItems->currentItem();
        requireOpen(m_db);
        if (!S || CodeTreeWidget::Key(S) == FailureNodeKey())
            throw KovaError(91, QStringLiteral("Object variable or With block variable not set"),
                            QStringLiteral("KOVA"));
        const QString P = nodeItemId(S);
        // A non-root parent now has children, so it takes the folder icon in both states.
        if (P != QLatin1String("0")) {
            tvCodeItems->SetIcon(S, QStringLiteral("FOLDER"));
            tvCodeItems->SetExpandedIcon(S, QStringLiteral("FOLDER"));
        }
        auto item = std::make_shared<CCodeItem>();
        item->Initialise(m_db, QString());
        item->setDescription(QStringLiteral("New Code item"));
        item->setParentKey(P);
        item->Commit();
        // The history entry takes the key read after Commit, with the parent id as a number.
        m_history.push(AddOperation(item->Key().toLongLong(), P.toLongLong(), item->Description()));
        historyChanged();
        // The editor is given the new item directly, so the tree selection below runs with
        // m_treeQuiet set; the catch clears the flag again if anything throws.
        ctlCodeItemDetails->Initialise(m_db, item);
        QTreeWidgetItem *node = tvCodeItems->AddNode(S, QLatin1Char('C') + item->Key(), item->Description(),
                                                     QStringLiteral("CHILD"));
        m_treeQuiet = true;
        tvCodeItems->setCurrentItem(node);
        m_treeQuiet = false;
        tvCodeItems->scrollToItem(node);
        // The new node opens for renaming at once; the label edit ends in
        // tvCodeItems_AfterLabelEdit.
        tvCodeItems->StartLabelEdit(node);
    } catch (const KovaError &e) {
        m_treeQuiet = false;
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("AddCode")));
    }
}

void frmDatabase::DeleteCodeItem()
{
    // Works in two phases: it builds a question counting the subtree's items and attached files,
    // then on Yes moves the subtree to the trash. The root and the failure node are never deleted.
    QTreeWidgetItem *S = tvCodeItems->currentItem();
    if (!S) {
        m_ctx.prompter->message(QStringLiteral("No Selected Record"), QStringLiteral("KOVA"), Buttons::Ok);
        return;
    }
    const QString key = CodeTreeWidget::Key(S);
    if (key == Root || key == FailureNodeKey())
        return;
    StoreLastEdit();
    // The question names the item and what goes with it.
    QString question;
    try {
        requireOpen(m_db);
        QList<qint64> ids;
        collectItemIds(S, ids);
        qint64 files = 0;
        // When the codefiles table exists, one grouped query counts files per item and the counts
        // for the subtree's ids are summed; an item with no row adds 0 through value().
        if (m_db->TableExists(QStringLiteral("codefiles"))) {
            QHash<qint64, qint64> perItem;
            auto rs =
                m_db->OpenRecordset(QStringLiteral("select CodeID, count(*) from codefiles group by CodeID"),
                                    {}, RecordsetType::Snapshot);
            for (; !rs->IsEOF(); rs->MoveNext())
                perItem.insert(rs->Field(0).toLongLong(), rs->Field(1).toLongLong());
            for (qint64 id : std::as_const(ids))
                files += perItem.value(id);
        }
        // Uses the singular only for exactly 1: ids 1 and files 3 read "1 item and 3 attached
        // files".
        const auto count = [](qint64 n, const char *one, const char *many) {
            return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
        };
        question = QStringLiteral("Delete \"") + S->text(0) + QLatin1Char('"') +
                   (S->childCount() == 0 ? QStringLiteral("?") : QStringLiteral(" and all child records?")) +
                   QStringLiteral("\r\n\r\n") + count(ids.size(), "item", "items") + QStringLiteral(" and ") +
                   count(files, "attached file", "attached files") +
                   QStringLiteral(" will be moved to the trash.");
    } catch (const KovaError &e) {
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("DeleteCodeItem")));
        return;
    }
    if (m_ctx.prompter->message(question, QStringLiteral("Delete Code Record"), Buttons::YesNo,
                                Icon::Exclamation) != Answer::Yes)
        return;
    // The parent is taken before RemoveNode so its icon can be reset afterwards.
    QTreeWidgetItem *P = S->parent();
    try {
        CWaitCursor wait;
        requireOpen(m_db);
        // The whole subtree goes to the trash in one transaction; the tree
        // changes only once the database has.
        const qint64 trashId = TrashSubtree(*m_db, key.mid(1).toLongLong());
        m_history.push(DeleteOperation(*m_db, trashId));
        historyChanged();
        m_treeQuiet = true;
        tvCodeItems->RemoveNode(S);
        m_treeQuiet = false;
        // The editor is loaded with whichever node is current once the removed one is gone.
        if (QTreeWidgetItem *selected = tvCodeItems->currentItem())
            SelectCodeItem(CodeTreeWidget::Key(selected));
        // An emptied parent collapses and, unless it is the root, shows the leaf icon.
        if (P && P->childCount() == 0) {
            P->setExpanded(false);
            if (CodeTreeWidget::Key(P) != Root)
                tvCodeItems->SetIcon(P, QStringLiteral("CHILD"));
        }
        Q_EMIT contentChanged(); // the trash window lists the new entry
    } catch (const KovaError &e) {
        m_treeQuiet = false;
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("DeleteCodeItem")));
    }
}

void frmDatabase::collectItemIds(QTreeWidgetItem *nNode, QList<qint64> &ids) const
{
    // Builds a pre-order list of the ids of a node and all nodes below it, each key's letter
    // prefix removed; DeleteCodeItem uses it to count what a delete takes.
    ids << CodeTreeWidget::Key(nNode).mid(1).toLongLong();
    for (int i = 0; i < nNode->childCount(); ++i)
        collectItemIds(nNode->child(i), ids);
}

void frmDatabase::Rename_Click()
{
    QTreeWidgetItem *S = tvCodeItems->currentItem();
    // The root's label is never edited.
    if (S && CodeTreeWidget::Key(S) != Root)
        tvCodeItems->StartLabelEdit(S);
}

bool frmDatabase::tvCodeItems_AfterLabelEdit(QTreeWidgetItem *node, const QString &NewString)
{
    // The return value says whether the widget keeps the new label: false for empty text or a
    // failed save.
    if (NewString.isEmpty()) {
        m_ctx.prompter->message(QStringLiteral("You must enter some text for a description"), windowTitle(),
                                Buttons::Ok, Icon::Information);
        return false;
    }
    try {
        requireOpen(m_db);
        CCodeItem item;
        item.Initialise(m_db, CodeTreeWidget::Key(node).mid(1));
        const QString before = item.Description();
        item.setDescription(NewString);
        setCaption(NewString);
        item.Commit();
        // A rename to the same text still saves but adds no undo entry.
        if (before != NewString) {
            m_history.push(RenameOperation(item.Key().toLongLong(), before, NewString));
            historyChanged();
        }
        // Reloads the editor so it shows the new description.
        SelectCodeItem(CodeTreeWidget::Key(node));
        return true;
    } catch (const KovaError &e) {
        m_ctx.prompter->message(standardErrorText(e, QStringLiteral("KOVA::tvCodeItems_AfterLabelEdit")),
                                QStringLiteral("KOVA"), Buttons::Ok, Icon::Critical);
        // The label shows what the database holds.
        return false;
    }
}

void frmDatabase::tvCodeItems_KeyUp(int KeyCode)
{
    QTreeWidgetItem *selected = tvCodeItems->currentItem();
    // Delete acts only on a selected non-root node; Insert always calls AddCode, which reports a
    // missing selection itself.
    if (selected && CodeTreeWidget::Key(selected) != Root && KeyCode == Qt::Key_Delete)
        DeleteCodeItem();
    else if (KeyCode == Qt::Key_Insert)
        AddCode();
}

// ------------------------------------------------------------------ mouse and drag

void frmDatabase::tvCodeItems_MouseDown(Qt::MouseButton Button, const QPoint &pos)
{
    // On the right button, PopupDataMenu supplies the menu when it is set; otherwise a fallback
    // menu is built once and kept in m_treeMenu.
    if (Button == Qt::RightButton) {
        const QPoint global = tvCodeItems->viewport()->mapToGlobal(pos);
        if (PopupDataMenu) {
            PopupDataMenu(global);
        } else {
            if (!m_treeMenu) {
                m_treeMenu = new QMenu(this);
                m_treeMenu->setObjectName(QStringLiteral("mnuData"));
                m_treeMenu->addAction(QStringLiteral("&Add"), this, &frmDatabase::AddCode)
                    ->setObjectName(QStringLiteral("mnuAddCode"));
                m_treeMenu->addAction(QStringLiteral("&Export"), this, &frmDatabase::ExportCodeItems)
                    ->setObjectName(QStringLiteral("mnuExport"));
                m_treeMenu->addAction(QStringLiteral("&Import"), this, &frmDatabase::ImportCodeItems)
                    ->setObjectName(QStringLiteral("mnuImport"));
                m_treeMenu->addAction(QStringLiteral("&Delete"), this, &frmDatabase::DeleteCodeItem)
                    ->setObjectName(QStringLiteral("mnuDeleteCode"));
                m_treeMenu->addSeparator();
                m_treeMenu->addAction(QStringLiteral("&Rename"), this, &frmDatabase::Rename_Click)
                    ->setObjectName(QStringLiteral("mnuRename"));
            }
            m_treeMenu->popup(global);
        }
    }
    // Every press, with either button, records the node under the pointer (or empty) and the press
    // point; tvCodeItems_MouseMove starts a drag from these.
    QTreeWidgetItem *node = tvCodeItems->itemAt(pos);
    DragNode = node ? CodeTreeWidget::Key(node) : QString();
    m_pressPos = pos;
}

void frmDatabase::tvCodeItems_MouseMove(Qt::MouseButtons Buttons, const QPoint &pos)
{
    // A drag needs a recorded node and the left button still held; a move with the button released
    // clears the recorded node.
    if (DragNode.isEmpty())
        return;
    if (!(Buttons & Qt::LeftButton)) {
        DragNode.clear();
        return;
    }
    // A click that shakes a little is still a click.
    if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // The node is looked up again by key, and the root and the failure node never drag.
    QTreeWidgetItem *node = tvCodeItems->Node(DragNode);
    if (!node || DragNode == Root || DragNode == FailureNodeKey())
        return;
    tvCodeItems->setCurrentItem(node);
    // The timer ticks every 100 ms for auto-expand and auto-scroll while the drag lasts.
    tmrDragTimer->setInterval(100);
    tmrDragTimer->start();
    tvCodeItems->StartDrag(DragNode, DragFormat);
}

Qt::DropAction frmDatabase::tvCodeItems_OLEDragOver(const QMimeData *Data, const QPoint &pos)
{
    // Cheat files are tested first; only when they are not taken does an internal drag in
    // DragFormat count.
    if (const Qt::DropAction files = chtDragOver(Data, pos); files != Qt::IgnoreAction)
        return files;
    if (!Data || !Data->hasFormat(DragFormat))
        return Qt::IgnoreAction;
    QTreeWidgetItem *H = tvCodeItems->itemAt(pos);
    if (!H) {
        tvCodeItems->SetDropHighlight(nullptr);
        return Qt::IgnoreAction;
    }
    Qt::DropAction effect = Qt::MoveAction;
    // Over the dragged node itself nothing is highlighted and no drop is offered; any other node
    // offers a move, its own descendants included, which MoveNode refuses on drop.
    if (CodeTreeWidget::Key(H) == DragNode) {
        tvCodeItems->SetDropHighlight(nullptr);
        effect = Qt::IgnoreAction;
    } else {
        tvCodeItems->SetDropHighlight(H);
    }
    // 300 twips from the top and 500 from the bottom scroll.
    const double twipsPerPixel = 1440.0 / logicalDpiY();
    const double y = pos.y() * twipsPerPixel;
    const double height = tvCodeItems->viewport()->height() * twipsPerPixel;
    if (y > 0 && y < 300)
        ScrollDirection = -1;
    else if (y > height - 500 && y < height)
        ScrollDirection = 1;
    else
        ScrollDirection = 0;
    return effect;
}

Qt::DropAction frmDatabase::tvCodeItems_OLEDragDrop(const QMimeData *Data, const QPoint &pos)
{
    // Cheat files are tried first; after that only a DragFormat drop with a recorded DragNode
    // moves a node.
    if (chtDrop(Data, pos))
        return Qt::CopyAction;
    if (!Data || !Data->hasFormat(DragFormat)) {
        DragNode.clear();
        tvCodeItems->SetDropHighlight(nullptr);
        return Qt::IgnoreAction;
    }
    if (DragNode.isEmpty()) {
        tvCodeItems->SetDropHighlight(nullptr);
        return Qt::IgnoreAction;
    }
    // The target is the node highlighted by the last drag-over, not the node at the drop point.
    QTreeWidgetItem *T = tvCodeItems->DropHighlight();
    QTreeWidgetItem *dragged = tvCodeItems->Node(DragNode);
    if (!T || !dragged) {
        DragNode.clear();
        tvCodeItems->SetDropHighlight(nullptr);
        return Qt::IgnoreAction;
    }
    QTreeWidgetItem *O = dragged->parent();
    try {
        // The tree moves first; when MoveNode refuses (onto itself or a descendant), that becomes
        // the error below.
        if (!tvCodeItems->MoveNode(dragged, T))
            throw KovaError(35614, QStringLiteral("A cheat cannot be moved onto itself or below itself."),
                            QStringLiteral("KOVA"));
        const QString parentId = nodeItemId(T);
        requireOpen(m_db);
        CCodeItem item;
        item.Initialise(m_db, DragNode.mid(1));
        const QString fromParent = item.ParentKey();
        item.setParentKey(parentId);
        item.Commit();
        // Only a change of parent makes an undo entry.
        if (fromParent != parentId) {
            m_history.push(MoveOperation(item.Key().toLongLong(), item.Description(), fromParent.toLongLong(),
                                         parentId.toLongLong()));
            historyChanged();
        }
        tvCodeItems->SetDropHighlight(nullptr);
        DragNode.clear();
        tmrDragTimer->stop();
        // The target now has children and shows the open folder; the old parent, if emptied and
        // not the root, shows the leaf icon.
        if (CodeTreeWidget::Key(T) != Root)
            tvCodeItems->SetExpandedIcon(T, QStringLiteral("OPENFOLDER"));
        if (O != T && O && CodeTreeWidget::Key(O) != Root && O->childCount() == 0) {
            tvCodeItems->SetIcon(O, QStringLiteral("CHILD"));
            tvCodeItems->SetExpandedIcon(O, QStringLiteral("CHILD"));
        }
        return Qt::MoveAction;
    } catch (const KovaError &e) {
        DragNode.clear();
        tvCodeItems->SetDropHighlight(nullptr);
        m_ctx.prompter->message(e.description(), QStringLiteral("KOVA"), Buttons::Ok);
        return Qt::IgnoreAction;
    }
}

void frmDatabase::tvCodeItems_OLECompleteDrag()
{
    // Runs when the drag ends, dropped or not: it restores any override cursor, stops auto-scroll
    // and clears the highlight.
    QApplication::restoreOverrideCursor();
    tmrDragTimer->stop();
    tvCodeItems->SetDropHighlight(nullptr);
}

void frmDatabase::tmrDragTimer_Timer()
{
    // Runs every 100 ms during a drag. Ticks accumulate, and on the 11th (about 1.1 s) the
    // highlighted node expands and the count restarts; with no highlight at that point the tick
    // returns before scrolling. Otherwise it scrolls one line in the ScrollDirection set by the
    // drag-over.
    if (DragNode.isEmpty()) {
        tmrDragTimer->stop();
        return;
    }
    ++DragTickCount;
    if (DragTickCount > 10) {
        QTreeWidgetItem *H = tvCodeItems->DropHighlight();
        if (!H)
            return;
        if (!H->isExpanded())
            H->setExpanded(true);
        DragTickCount = 0;
    }
    if (ScrollDirection == -1)
        tvCodeItems->ScrollOneLine(-1);
    else if (ScrollDirection == 1)
        tvCodeItems->ScrollOneLine(1);
}

// ------------------------------------------------------------------ search

void frmDatabase::cmdGo_Click()
{
    // An active text search pane takes the Go! press in place of the tree search.
    if (m_textSearch && m_textSearch->isActive()) {
        m_textSearch->goPressed();
        return;
    }
    const QString text = SearchBox->currentText();
    // The same text again: the next match after the selected node.
    QTreeWidgetItem *after = text == m_lastGoText ? tvCodeItems->currentItem() : nullptr;
    m_lastGoText = text;
    // A new text searches from the top: "coin" entered twice moves to its second match, then a
    // change to "life" starts over.
    QTreeWidgetItem *node =
        after ? FindNextTextTreeView(tvCodeItems, text, after) : FindTextTreeView(tvCodeItems, text, false);
    if (!node) {
        m_ctx.prompter->message(text + QStringLiteral("Not found"), QStringLiteral("KOVA"), Buttons::Ok);
        return;
    }
    m_treeQuiet = true;
    tvCodeItems->setCurrentItem(node);
    m_treeQuiet = false;
    tvCodeItems->scrollToItem(node);
    SelectCodeItem(CodeTreeWidget::Key(node));
}

// ------------------------------------------------------------------ data-update files

void frmDatabase::ShowProgressInStatusBar(bool bShowProgressBar)
{
    if (!bShowProgressBar) {
        prgBar->hide();
        return;
    }
    // The designed size, in the lower left corner of the window as it is now.
    prgBar->setGeometry(twips(30), qMax(0, height() - twips(420)), twips(1290), twips(270));
    // Starts at 1, clamped into the current range, so a bar whose minimum is above 1 starts at
    // that minimum.
    prgBar->setValue(qBound(prgBar->minimum(), 1, prgBar->maximum()));
    prgBar->show();
    prgBar->raise();
}

// The subtree as the tree shows it: the node first, then the nodes below
// it in pre-order.
void frmDatabase::RecursiveExportCode(QTreeWidgetItem *nNode, QVector<KvdSubtreeItem> &items)
{
    // The root adds no entry; every other node adds its id without the prefix and its parent's key
    // with the prefix kept, e.g. {"42", "C7"} or {"7", "ROOT"}.
    const QString key = CodeTreeWidget::Key(nNode);
    if (key.compare(Root, Qt::CaseInsensitive) != 0)
        items.append({key.mid(1), CodeTreeWidget::Key(nNode->parent())});
    for (int i = 0; i < nNode->childCount(); ++i)
        RecursiveExportCode(nNode->child(i), items);
}

void frmDatabase::ExportCodeItems()
{
    StoreLastEdit(); // the export holds what was typed last
    QTreeWidgetItem *S = tvCodeItems->currentItem();
    if (!S || CodeTreeWidget::Key(S) == FailureNodeKey())
        return;
    QString name = S->text(0);
    QString filter = QStringLiteral("KOVA Update Export *.kvd|*.kvd");
    const QString path = GetFileName(1, name, QStringLiteral("Export Data To File :"), filter);
    if (path.isEmpty())
        return;
    try {
        CWaitCursor wait;
        requireOpen(m_db);
        // Written beside and put in place at the end: a failed export leaves
        // no damaged file (and an earlier file of that name as it was).
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw KovaError(75, QStringLiteral("Path/File access error: ") + path, QStringLiteral("KOVA"));
        QVector<KvdSubtreeItem> items;
        RecursiveExportCode(S, items);
        // N counts records only, so with the root selected it is one less than the nodes shown.
        const int N = int(items.size());
        prgBar->setMinimum(1);
        prgBar->setMaximum(qMax(1, N));
        prgBar->setValue(1);
        setWindowTitle(CaptionPrefix + QStringLiteral("Exporting Code Items...."));
        letEventsRun(true);
        ShowProgressInStatusBar(true);
        // The bar steps once for every node, the root (which has no record) too.
        const int first = CodeTreeWidget::Key(S).compare(Root, Qt::CaseInsensitive) == 0 ? 2 : 1;
        ExportKvd(*m_db, &file, items, [this, first](qint32 i) {
            prgBar->setValue(qMin(first + int(i), prgBar->maximum()));
            letEventsRun();
        });
        // commit puts the file in place only now; on a throw before this, the QSaveFile is
        // discarded as it goes out of scope.
        if (!file.commit())
            throw KovaError(KvdErr::WriteFailed,
                            QStringLiteral("The data-update file could not be written: ") +
                                file.errorString(),
                            QStringLiteral("KOVA"));
    } catch (const KovaError &e) {
        // Both the error path and the normal path hide the bar and restore the plain caption.
        ShowProgressInStatusBar(false);
        setWindowTitle(CaptionPrefix);
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("ExportCodeItems")));
        return;
    }
    ShowProgressInStatusBar(false);
    setWindowTitle(CaptionPrefix);
}

void frmDatabase::ImportCodeItems()
{
    StoreLastEdit(); // the import refills the tree and the editor
    QTreeWidgetItem *S = tvCodeItems->currentItem();
    if (!S || CodeTreeWidget::Key(S) == FailureNodeKey())
        return;
    QString name;
    QString filter = QStringLiteral("KOVA Data Update *.kvd|*.kvd");
    const QString path = GetFileName(0, name, QStringLiteral("Import Data Update From File :"), filter);
    if (path.isEmpty())
        return;
    // The selected node's id becomes the parent of the imported items; for the root it is "0".
    const QString P = nodeItemId(S);
    qint32 imported = 0;
    try {
        CWaitCursor wait;
        requireOpen(m_db);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw KovaError(53, QStringLiteral("File not found: ") + path, QStringLiteral("KOVA"));
        KvdImportCallbacks callbacks;
        // The count is handled here: the bar's range and caption are set up, and forced events
        // paint them.
        callbacks.onCount = [this](qint32 count) {
            prgBar->setMinimum(1);
            prgBar->setMaximum(qMax(1, count));
            setWindowTitle(CaptionPrefix + QStringLiteral("Importing Items...."));
            letEventsRun(true);
            ShowProgressInStatusBar(true);
        };
        callbacks.onProgress = [this](qint32 i) {
            prgBar->setValue(qMin(i, prgBar->maximum()));
            letEventsRun();
        };
        QList<qint64> tops;
        // Collects the ids of the imported top-level items for the undo entry.
        callbacks.onTopItem = [&tops](qint64 id) { tops << id; };
        imported = ImportKvd(*m_db, &file, P, callbacks);
        // An import that adds nothing leaves no undo entry.
        if (imported > 0) {
            m_history.push(ImportOperation(P.toLongLong(), tops, imported, QFileInfo(path).fileName()));
            historyChanged();
        }
        ShowProgressInStatusBar(false);
        setWindowTitle(CaptionPrefix);
        // FillTree rebuilds the whole tree, so the parent node is found again by 'C' plus its id,
        // selected quietly and expanded to show what came in.
        FillTree();
        if (P != QLatin1String("0")) {
            if (QTreeWidgetItem *node = tvCodeItems->Node(QLatin1Char('C') + P)) {
                m_treeQuiet = true;
                tvCodeItems->setCurrentItem(node);
                m_treeQuiet = false;
                node->setExpanded(true);
                tvCodeItems->scrollToItem(node);
            }
        }
    } catch (const KovaError &e) {
        ShowProgressInStatusBar(false);
        setWindowTitle(CaptionPrefix);
        m_ctx.prompter->message(standardErrorText(e, QStringLiteral("\r\n\r\nKOVA::ImportCodeItems")),
                                QStringLiteral("KOVA"), Buttons::Ok, Icon::Critical);
        return;
    }
    // The success count is shown only when no error was thrown.
    m_ctx.prompter->message(QStringLiteral("Successfully imported ") + QString::number(imported) +
                                QStringLiteral(" Code snippets."),
                            windowTitle(), Buttons::Ok, Icon::Information);
}

} // namespace kova::cheatdb
