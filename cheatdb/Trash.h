#pragma once
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kova::cheatdb
{

class Database;

// The trash of a cheat database, in the database itself.
//
//   trash            one row per deleted subtree or file: TrashID (automatic),
//                    DeletedAt (UTC, ISO 8601 "2026-12-13T04:05:06Z"), Kind
//                    ("items" or "file"), TopID (the top item of the subtree;
//                    for a file the item it belonged to), Description (the
//                    top item's or the file's), Items, Files.
//   trash_codeitems  the rows of "codeitems" as they were, column for column,
//   trash_codefiles  "codefiles" (with the file's bytes) and "bookmarks",
//   trash_bookmarks  each with the TrashID of its entry in front.
//
// The copies' columns carry no declared type, so every value keeps its exact
// storage class and bytes, and a column the live table gains later is added
// to its copy before the next move. The tables the program has always had
// keep their columns: a program that knows nothing of the trash just sees
// the items as deleted.

namespace TrashErr
{
constexpr long UnknownItem = 35701;  // no item with that ID
constexpr long UnknownEntry = 35702; // no trash entry with that ID
constexpr long ItemGone = 35703;     // a file's item is gone, so the file cannot come back
constexpr long Stale = 35704;        // an undo or redo that the database no longer fits
} // namespace TrashErr

struct TrashEntry {
    qint64 trashId = 0;
    QDateTime deletedAt; // UTC
    QString kind;        // "items" or "file"
    qint64 topId = 0;
    QString description;
    qint64 items = 0;
    qint64 files = 0;
    qint64 bytes = 0; // of the files it holds
    bool isFile() const { return kind == QLatin1String("file"); }
};

struct RestoreResult {
    qint64 trashId = 0;
    qint64 topId = 0;       // the top item (or the file's item) as it is now
    qint64 fileId = 0;      // a restored file's ID as it is now
    bool underRoot = false; // the old parent was gone: the subtree is now a top-level item
    qint64 oldParentId = 0;
    QList<QPair<qint64, qint64>> newItemIds; // old → new, where an old ID was in use
    QList<QPair<qint64, qint64>> newFileIds;
    qint64 items = 0;
    qint64 files = 0;
    // What the user is told about new IDs and a lost parent; empty when the
    // entry came back exactly as it was.
    QString notice() const;
};

QString TrashTimestamp(const QDateTime &utc);

// Creates the trash tables when they are missing. The move and restore
// functions call it themselves.
void SetupTrashTables(Database &db);
bool HasTrash(Database &db);

// Moves an item with everything below it (items, their files and bookmarks)
// into the trash, in one transaction; gives the entry's TrashID.
qint64 TrashSubtree(Database &db, qint64 itemId, const QDateTime &when = QDateTime::currentDateTimeUtc());
// Several subtrees, one entry each, all in one transaction.
QList<qint64> TrashSubtrees(Database &db, const QList<qint64> &itemIds,
                            const QDateTime &when = QDateTime::currentDateTimeUtc());
// Moves one attached file into the trash.
qint64 TrashFile(Database &db, qint64 fileId, const QDateTime &when = QDateTime::currentDateTimeUtc());

// The IDs of the items of an entry, the top item first.
QList<qint64> TrashItemIds(Database &db, qint64 trashId);
// The IDs of an item and everything below it, the item first.
QList<qint64> SubtreeIds(Database &db, qint64 itemId);
bool ItemExists(Database &db, qint64 itemId);
// The old parent of an entry's top item (the file's item for a file).
qint64 TrashParentId(Database &db, qint64 trashId);

// Newest first.
QList<TrashEntry> ListTrash(Database &db);
bool TrashEntryExists(Database &db, qint64 trashId);

// Puts an entry back in one transaction: under its old parent with its old
// IDs; under the root when the parent is gone; new IDs only where an old one
// is in use now. A file whose item is gone stays in the trash (throws).
RestoreResult RestoreTrash(Database &db, qint64 trashId);
QList<RestoreResult> RestoreTrashEntries(Database &db, const QList<qint64> &trashIds);

// Text typed for an item that another program moved into the trash
// meanwhile: it goes into the item's row of the newest entry holding it
// ("Code", "Notes" or "Example"), so restoring the entry brings the item back
// with the text. Gives that entry's TrashID, or 0 when no entry holds the
// item (it was deleted for good), and then nothing is written.
qint64 StoreIntoTrashedItem(Database &db, qint64 itemId, const QString &column, const QString &text);

// Deletes entries for good: one, all, or those deleted before `before`.
// Gives the number of entries deleted.
int DeleteTrashEntry(Database &db, qint64 trashId);
int EmptyTrash(Database &db);
int EmptyTrashBefore(Database &db, const QDateTime &beforeUtc);

// The trash's own consistency, as lines a report can show: "ok" lines
// prefixed "  " and problems prefixed "PROBLEM: ".
struct TrashCheck {
    qint64 entries = 0;
    qint64 items = 0;
    qint64 files = 0;
    qint64 bookmarks = 0;
    QStringList problems;
};
TrashCheck CheckTrash(Database &db);

} // namespace kova::cheatdb
