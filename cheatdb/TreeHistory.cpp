/*
 * Makes edits of the code tree undoable and redoable. Each operation keeps the IDs, parents and
 * names the edit involved. Before writing, its undo or redo checks, inside one transaction, that
 * the database still holds exactly that state, and otherwise throws TrashErr::Stale. Deletions on
 * undo go through the trash, and the trash entry's ID is kept so the matching redo restores that
 * same entry. TreeHistory holds the operations in a vector with an index dividing done steps from
 * undone ones, and drops the stale step together with all later ones.
 */
#include "cheatdb/TreeHistory.h"
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"

#include <QSet>

namespace kova::cheatdb
{

namespace
{

// Every check below runs inside an open Transaction before any write, so throwing here leaves that
// transaction uncommitted. TreeHistory recognises this error number and drops the step.
[[noreturn]] void stale(const QString &why)
{
    throw KovaError(TrashErr::Stale, why, QStringLiteral("TreeHistory"));
}

QString quotedName(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// exists stays false when no row has the ID; parent 0 is the root.
struct ItemRow {
    bool exists = false;
    qint64 parent = 0;
    QString description;
};

ItemRow readItem(Database &db, qint64 id)
{
    ItemRow row;
    auto rs = db.OpenRecordset(QStringLiteral("select ParentID, Description from codeitems where ID = ?"),
                               {id}, RecordsetType::Snapshot);
    if (!rs->IsEOF()) {
        row.exists = true;
        row.parent = rs->Field(0).toLongLong();
        row.description = rs->Field(1).toString();
    }
    return row;
}

// Parent 0 is the root, which always exists, so it passes without a lookup.
void requireParent(Database &db, qint64 parent)
{
    if (parent != 0 && !ItemExists(db, parent))
        stale(QStringLiteral("the item it belonged below (ID %1) is gone.").arg(parent));
}

// RestoreTrash would hand out new IDs where old ones are taken. Refusing instead keeps the IDs
// stored in this and later steps pointing at the same items.
void requireFree(Database &db, const QList<qint64> &ids)
{
    for (qint64 id : ids)
        if (ItemExists(db, id))
            stale(QStringLiteral("the ID %1 is used by another item now.").arg(id));
}

void requireEntry(Database &db, qint64 trashId)
{
    if (!TrashEntryExists(db, trashId))
        stale(QStringLiteral("it is no longer in the trash."));
}

// Built after the item was added. Undo moves the still childless item into the trash, and redo
// restores exactly that trash entry.
class AddOp : public TreeOperation
{
public:
    AddOp(qint64 id, qint64 parent, QString description)
        : m_id(id), m_parent(parent), m_description(std::move(description))
    {
    }
    QString text() const override { return QStringLiteral("Add ") + quotedName(m_description); }
    void undo(Database &db) override
    {
        Transaction t(db);
        const ItemRow row = readItem(db, m_id);
        if (!row.exists || row.parent != m_parent)
            stale(QStringLiteral("the item was moved or deleted outside this window."));
        // A size of 1 means only the item itself, so no children were added since.
        if (SubtreeIds(db, m_id).size() != 1)
            stale(QStringLiteral("items were added below it outside this window."));
        // Kept so that redo restores this entry and not some other copy of the item.
        m_trashId = TrashSubtree(db, m_id);
        t.commit();
        // Set only after the commit, so a failed undo leaves the focus as it was.
        m_focusUndo = m_parent;
    }
    void redo(Database &db) override
    {
        Transaction t(db);
        requireEntry(db, m_trashId);
        requireFree(db, {m_id});
        requireParent(db, m_parent);
        RestoreTrash(db, m_trashId);
        t.commit();
        m_focusRedo = m_id;
    }

private:
    qint64 m_id, m_parent;
    QString m_description;
    qint64 m_trashId = 0;
};

// Built after the delete already put the subtree in the trash, so the item IDs, the old parent and
// the description are read back from that entry.
class DeleteOp : public TreeOperation
{
public:
    DeleteOp(Database &db, qint64 trashId) : m_trashId(trashId)
    {
        m_ids = TrashItemIds(db, trashId);
        m_parent = TrashParentId(db, trashId);
        // The description stays empty when the entry is no longer listed.
        for (const TrashEntry &e : ListTrash(db))
            if (e.trashId == trashId)
                m_description = e.description;
    }
    QString text() const override { return QStringLiteral("Delete ") + quotedName(m_description); }
    void undo(Database &db) override
    {
        Transaction t(db);
        requireEntry(db, m_trashId);
        requireFree(db, m_ids);
        requireParent(db, m_parent);
        RestoreTrash(db, m_trashId);
        t.commit();
        // value(0) gives 0, the root, when the entry had no items.
        m_focusUndo = m_ids.value(0);
    }
    void redo(Database &db) override
    {
        Transaction t(db);
        const qint64 top = m_ids.value(0);
        const ItemRow row = readItem(db, top);
        if (!row.exists || row.parent != m_parent)
            stale(QStringLiteral("the item was moved or deleted outside this window."));
        const QList<qint64> now = SubtreeIds(db, top);
        // Compared as sets, so only membership counts, not order. One item added or removed below
        // the top makes the step stale.
        if (QSet<qint64>(now.begin(), now.end()) != QSet<qint64>(m_ids.begin(), m_ids.end()))
            stale(QStringLiteral("items below it were added or removed outside this window."));
        // Redo creates a fresh trash entry, and its ID replaces the old one for the next undo.
        m_trashId = TrashSubtree(db, top);
        t.commit();
        m_focusRedo = m_parent;
    }

private:
    qint64 m_trashId;
    QList<qint64> m_ids;
    qint64 m_parent = 0;
    QString m_description;
};

class RenameOp : public TreeOperation
{
public:
    RenameOp(qint64 id, QString before, QString after)
        : m_id(id), m_before(std::move(before)), m_after(std::move(after))
    {
        m_focusUndo = m_focusRedo = id;
    }
    QString text() const override { return QStringLiteral("Rename ") + quotedName(m_before); }
    void undo(Database &db) override { set(db, m_after, m_before); }
    void redo(Database &db) override { set(db, m_before, m_after); }

private:
    // Undo and redo share this and differ only in direction. For a rename from "A" to "B", undo
    // requires "B" to be there and writes "A", and redo does the reverse.
    void set(Database &db, const QString &expected, const QString &next)
    {
        Transaction t(db);
        const ItemRow row = readItem(db, m_id);
        if (!row.exists)
            stale(QStringLiteral("the item was deleted outside this window."));
        if (row.description != expected)
            stale(QStringLiteral("the item was renamed outside this window."));
        db.Execute(QStringLiteral("update codeitems set Description = ? where ID = ?"), {next, m_id});
        t.commit();
    }
    qint64 m_id;
    QString m_before, m_after;
};

class MoveOp : public TreeOperation
{
public:
    MoveOp(qint64 id, QString description, qint64 from, qint64 to)
        : m_id(id), m_description(std::move(description)), m_from(from), m_to(to)
    {
        m_focusUndo = m_focusRedo = id;
    }
    QString text() const override { return QStringLiteral("Move ") + quotedName(m_description); }
    void undo(Database &db) override { move(db, m_to, m_from); }
    void redo(Database &db) override { move(db, m_from, m_to); }

private:
    // For a move of item 5 from 2 to 9, undo requires parent 9 and writes 2, and redo requires 2
    // and writes 9.
    void move(Database &db, qint64 expected, qint64 next)
    {
        Transaction t(db);
        const ItemRow row = readItem(db, m_id);
        if (!row.exists || row.parent != expected)
            stale(QStringLiteral("the item was moved or deleted outside this window."));
        requireParent(db, next);
        // Refuses to make the item its own ancestor: an undo back under item 2 fails if 2 has
        // since been moved somewhere below the item.
        if (next != 0 && SubtreeIds(db, m_id).contains(next))
            stale(QStringLiteral("its old place now lies below the item itself."));
        db.Execute(QStringLiteral("update codeitems set ParentID = ? where ID = ?"), {next, m_id});
        t.commit();
    }
    qint64 m_id;
    QString m_description;
    qint64 m_from, m_to;
};

// Undo trashes each top-level item the import added, one entry per top, and redo restores all
// those entries together.
class ImportOp : public TreeOperation
{
public:
    ImportOp(qint64 parent, QList<qint64> tops, qint64 total, QString fileName)
        : m_parent(parent), m_tops(std::move(tops)), m_total(total), m_fileName(std::move(fileName))
    {
        m_focusUndo = m_focusRedo = parent;
    }
    QString text() const override { return QStringLiteral("Import ") + quotedName(m_fileName); }
    void undo(Database &db) override
    {
        Transaction t(db);
        qint64 total = 0;
        for (qint64 id : std::as_const(m_tops)) {
            const ItemRow row = readItem(db, id);
            if (!row.exists || row.parent != m_parent)
                stale(QStringLiteral("an imported item was moved or deleted outside this window."));
            // For example, tops 10 and 20 with subtrees of 3 and 2 items give 5, which must equal
            // the total recorded at import.
            total += SubtreeIds(db, id).size();
        }
        if (total != m_total)
            stale(QStringLiteral("items were added below or removed from what it imported."));
        // The entry IDs are kept in the same order as m_tops, for redo.
        m_trashIds = TrashSubtrees(db, m_tops);
        t.commit();
    }
    void redo(Database &db) override
    {
        Transaction t(db);
        requireParent(db, m_parent);
        for (qint64 trashId : std::as_const(m_trashIds)) {
            requireEntry(db, trashId);
            // Every entry is checked before anything is restored, so a stale redo writes nothing.
            requireFree(db, TrashItemIds(db, trashId));
        }
        RestoreTrashEntries(db, m_trashIds);
        t.commit();
    }

private:
    qint64 m_parent;
    QList<qint64> m_tops;
    qint64 m_total;
    QString m_fileName;
    QList<qint64> m_trashIds;
};

} // namespace

std::unique_ptr<TreeOperation> AddOperation(qint64 itemId, qint64 parentId, const QString &description)
{
    return std::make_unique<AddOp>(itemId, parentId, description);
}

std::unique_ptr<TreeOperation> DeleteOperation(Database &db, qint64 trashId)
{
    return std::make_unique<DeleteOp>(db, trashId);
}

std::unique_ptr<TreeOperation> RenameOperation(qint64 itemId, const QString &before, const QString &after)
{
    return std::make_unique<RenameOp>(itemId, before, after);
}

std::unique_ptr<TreeOperation> MoveOperation(qint64 itemId, const QString &description, qint64 fromParent,
                                             qint64 toParent)
{
    return std::make_unique<MoveOp>(itemId, description, fromParent, toParent);
}

std::unique_ptr<TreeOperation> ImportOperation(qint64 parentId, const QList<qint64> &topIds, qint64 total,
                                               const QString &fileName)
{
    return std::make_unique<ImportOp>(parentId, topIds, total, fileName);
}

// Pushing drops all undone steps. With 4 steps and index 2, steps 2 and 3 go, the new one becomes
// step 2, and the index becomes 3.
void TreeHistory::push(std::unique_ptr<TreeOperation> op)
{
    m_ops.erase(m_ops.begin() + m_index, m_ops.end());
    m_ops.push_back(std::move(op));
    m_index = int(m_ops.size());
}

void TreeHistory::clear()
{
    m_ops.clear();
    m_index = 0;
}

QString TreeHistory::undoText() const
{
    // m_index - 1 is the newest done step, which is the one undo would take.
    return canUndo() ? QStringLiteral("Undo ") + m_ops[size_t(m_index - 1)]->text() : QString();
}

QString TreeHistory::redoText() const
{
    return canRedo() ? QStringLiteral("Redo ") + m_ops[size_t(m_index)]->text() : QString();
}

TreeOperation *TreeHistory::undo(Database &db)
{
    if (!canUndo())
        return nullptr;
    TreeOperation *op = m_ops[size_t(m_index - 1)].get();
    try {
        op->undo(db);
    } catch (const KovaError &e) {
        // Only a stale error drops steps; any other error leaves the history as it was.
        if (e.number() == TrashErr::Stale) {
            // The step, and the undone steps that were made after it.
            m_ops.erase(m_ops.begin() + (m_index - 1), m_ops.end());
            --m_index;
        }
        throw;
    }
    // Moved only after success, so a failed undo is never counted as done.
    --m_index;
    return op;
}

TreeOperation *TreeHistory::redo(Database &db)
{
    if (!canRedo())
        return nullptr;
    TreeOperation *op = m_ops[size_t(m_index)].get();
    try {
        op->redo(db);
    } catch (const KovaError &e) {
        // The index stays and now equals the count, so nothing is left to redo.
        if (e.number() == TrashErr::Stale)
            m_ops.erase(m_ops.begin() + m_index, m_ops.end());
        throw;
    }
    ++m_index;
    return op;
}

} // namespace kova::cheatdb
