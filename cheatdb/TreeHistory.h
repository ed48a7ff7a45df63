#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace kova::cheatdb
{

class Database;

// One change of the code tree that can be taken back and made again. Each
// undo and redo first checks that the database still holds what the change
// left (or found) there, inside the same transaction as its writes: when
// another program changed it, the step throws TrashErr::Stale and nothing is
// written.
class TreeOperation
{
public:
    virtual ~TreeOperation() = default;
    // "Delete 'Doom'": what the Edit menu puts after "Undo " or "Redo ".
    virtual QString text() const = 0;
    virtual void undo(Database &db) = 0;
    virtual void redo(Database &db) = 0;
    // The item to show after an undo or redo (0: the root).
    qint64 focusAfterUndo() const { return m_focusUndo; }
    qint64 focusAfterRedo() const { return m_focusRedo; }
    // What the last step wants the user to know (a lost parent, new IDs).
    QString notice() const { return m_notice; }

protected:
    qint64 m_focusUndo = 0;
    qint64 m_focusRedo = 0;
    QString m_notice;
};

// The tree operations, each made after the change itself was done.
std::unique_ptr<TreeOperation> AddOperation(qint64 itemId, qint64 parentId, const QString &description);
std::unique_ptr<TreeOperation> DeleteOperation(Database &db, qint64 trashId);
std::unique_ptr<TreeOperation> RenameOperation(qint64 itemId, const QString &before, const QString &after);
std::unique_ptr<TreeOperation> MoveOperation(qint64 itemId, const QString &description, qint64 fromParent,
                                             qint64 toParent);
// The items the import added directly below `parentId`, and everything it
// added in all.
std::unique_ptr<TreeOperation> ImportOperation(qint64 parentId, const QList<qint64> &topIds, qint64 total,
                                               const QString &fileName);

// The changes made since the database was opened: undone from the newest,
// made again in order. A step that no longer fits the database is dropped,
// with every step done after it.
class TreeHistory
{
public:
    void push(std::unique_ptr<TreeOperation> op);
    void clear();
    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < int(m_ops.size()); }
    QString undoText() const; // "Undo Delete 'Doom'", or "" when there is nothing
    QString redoText() const;
    int count() const { return int(m_ops.size()); }
    int index() const { return m_index; }
    // Undo or redo one step; gives the operation for the caller to show its
    // result. A stale step (TrashErr::Stale) or any other failure leaves the
    // database as it was; a stale one is dropped before the error goes on.
    TreeOperation *undo(Database &db);
    TreeOperation *redo(Database &db);

private:
    std::vector<std::unique_ptr<TreeOperation>> m_ops;
    int m_index = 0; // steps before it are done
};

} // namespace kova::cheatdb
