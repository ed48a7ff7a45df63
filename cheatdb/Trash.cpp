/*
 * Moves a deleted item subtree or a single attached file out of "codeitems", "codefiles" and
 * "bookmarks" into matching "trash_" copy tables, and puts it back on request. Each deletion gets
 * one row in "trash"; its TrashID tags every copied row. Trashing first fills a temporary ID list
 * with the subtree, creates the entry, then copies and deletes table by table. Restoring reinserts
 * the rows under their old IDs where free and new IDs otherwise, then renumbers parents, files and
 * bookmarks through the old → new map and drops the entry. Trashing and restoring run inside a
 * Transaction after SetupTrashTables, and large File values are streamed in chunks.
 */
#include "cheatdb/Trash.h"
#include "cheatdb/Database.h"

#include <QHash>
#include <QSet>

namespace kova::cheatdb
{

namespace
{

const QString Items = QStringLiteral("codeitems");
const QString Files = QStringLiteral("codefiles");
const QString Bookmarks = QStringLiteral("bookmarks");
const QString TrashTable = QStringLiteral("trash");
// Copy tables are named by prefixing the live name, so "codefiles" is kept in "trash_codefiles".
const QString TrashPrefix = QStringLiteral("trash_");
// 1 << 20 = 1,048,576 bytes read and written per step when a blob is streamed.
constexpr qint64 ChunkSize = 1 << 20;

QString copyOf(const QString &table)
{
    return TrashPrefix + table;
}

[[noreturn]] void unknownEntry(qint64 trashId)
{
    throw KovaError(TrashErr::UnknownEntry, QStringLiteral("There is no entry %1 in the trash.").arg(trashId),
                    QStringLiteral("Trash"));
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList names;
    auto rs = db.OpenRecordset(QStringLiteral("select name from pragma_table_info(?)"), {table},
                               RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        names << rs->Field(0).toString();
    return names;
}

// Compares without case but returns the column's spelling as stored, so the result can be quoted
// and used as is; an empty string means absent, and callers test isEmpty.
QString findColumn(const QStringList &columns, const QString &name)
{
    for (const QString &c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

QString quoted(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << Database::quoteIdentifier(n);
    return out.join(QStringLiteral(", "));
}

// The copy of a live table: TrashID in front, then the live columns without
// a declared type, so that no value is ever converted on the way.
void ensureCopyTable(Database &db, const QString &live)
{
    // Without a live table there is nothing to mirror and no copy is made.
    if (!db.TableExists(live))
        return;
    const QStringList liveColumns = columnsOf(db, live);
    const QString copy = copyOf(live);
    // A new copy gets TrashID first and is indexed on it, since every later read and delete
    // filters by entry.
    if (!db.TableExists(copy)) {
        db.Execute(QStringLiteral("CREATE TABLE ") + copy + QStringLiteral(" (TrashID INTEGER NOT NULL, ") +
                   quoted(liveColumns) + QLatin1Char(')'));
        db.Execute(QStringLiteral("CREATE INDEX ") + copy + QStringLiteral("_entry ON ") + copy +
                   QStringLiteral(" (TrashID)"));
        return;
    }
    // An existing copy only grows: columns added to the live table since are appended (older rows
    // get NULL there), and columns no longer live stay so older entries keep their data.
    const QStringList have = columnsOf(db, copy);
    for (const QString &c : liveColumns)
        if (findColumn(have, c).isEmpty())
            db.Execute(QStringLiteral("ALTER TABLE ") + copy + QStringLiteral(" ADD COLUMN ") +
                       Database::quoteIdentifier(c));
}

// First column of the first row, or an invalid QVariant when the query gives no row; rowExists and
// TrashEntryExists rely on that to tell "no row".
QVariant scalar(Database &db, const QString &sql, const QVariantList &params = {})
{
    auto rs = db.OpenRecordset(sql, params, RecordsetType::Snapshot);
    return rs->IsEOF() ? QVariant() : rs->Field(0);
}

// Assumes the table has an ID column.
bool rowExists(Database &db, const QString &table, qint64 id)
{
    return scalar(db, QStringLiteral("select 1 from ") + table + QStringLiteral(" where ID = ?"), {id})
        .isValid();
}

// Copies one row from `from` into `to`: the target columns get the given
// select expressions (bound values in `params`, then the source row's
// rowid). A long binary column is streamed across in chunks after the row
// is written, so a large attached file is never held whole in memory.
// Gives the new row's rowid.
qint64 copyRow(Database &db, const QString &from, qint64 fromRowid, const QString &to,
               const QStringList &toColumns, const QStringList &expressions, QVariantList params,
               const QString &longColumn)
{
    // Only the long column's type and size are read up front, never its bytes.
    QString longType;
    qint64 longSize = 0;
    QStringList exprs = expressions;
    if (!longColumn.isEmpty()) {
        const int at = toColumns.indexOf(longColumn);
        auto rs = db.OpenRecordset(QStringLiteral("select typeof(%1), length(%1) from %2 where rowid = ?")
                                       .arg(Database::quoteIdentifier(longColumn), from),
                                   {fromRowid}, RecordsetType::Snapshot);
        if (!rs->IsEOF()) {
            longType = rs->Field(0).toString();
            longSize = rs->Field(1).toLongLong();
        }
        // A blob is replaced by a zeroblob of the same length, so the INSERT reserves the space
        // without loading the value. Text or NULL in that column is copied by the plain
        // expression. The at >= 0 test covers a long column that is not among the target columns.
        if (at >= 0 && longType == QLatin1String("blob"))
            exprs[at] = QStringLiteral("zeroblob(length(%1))").arg(Database::quoteIdentifier(longColumn));
    }
    // The source rowid binds the final WHERE placeholder, after the caller's values for the "?"
    // expressions.
    params << fromRowid;
    db.QueryRow(QStringLiteral("INSERT INTO ") + to + QStringLiteral(" (") + quoted(toColumns) +
                    QStringLiteral(") SELECT ") + exprs.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE rowid = ?"),
                params);
    // The rowid just inserted, needed to open the target blob and returned to the caller.
    const qint64 rowid = db.LastInsertRowId();
    if (longType == QLatin1String("blob") && longSize > 0) {
        BlobStream source = db.OpenBlob(from, longColumn, fromRowid, false);
        BlobStream target = db.OpenBlob(to, longColumn, rowid, true);
        // A 2.5 MiB blob is copied as 1 MiB, 1 MiB and 0.5 MiB. The loop advances by what was
        // actually read, and an empty read ends it so a short source cannot loop forever.
        for (qint64 done = 0; done < longSize;) {
            const QByteArray chunk = source.read(done, qMin(ChunkSize, longSize - done));
            target.write(done, chunk);
            done += chunk.size();
            if (chunk.isEmpty())
                break;
        }
    }
    return rowid;
}

// Only "codefiles" has a streamed column, File, and only when that column exists.
QString longColumnOf(const QString &table, const QStringList &columns)
{
    return table == Files ? findColumn(columns, QStringLiteral("File")) : QString();
}

// Moves the rows of `table` whose `keyColumn` is in the temporary ID list
// into the table's copy, under the entry `trashId`.
qint64 moveRows(Database &db, const QString &table, const QString &keyColumn, qint64 trashId)
{
    // Returns the number of rows moved; a missing table moves none.
    if (!db.TableExists(table))
        return 0;
    const QStringList columns = columnsOf(db, table);
    const QString longColumn = longColumnOf(table, columns);
    // The same condition serves the select and the delete, so exactly the rows copied are removed.
    const QString where =
        QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" IN (SELECT ID FROM temp.kova_trash_ids)");
    // The rowids are gathered, and the block ends the recordset, before any row is written.
    QList<qint64> rowids;
    {
        auto rs = db.OpenRecordset(QStringLiteral("select rowid from ") + table + where +
                                       QStringLiteral(" order by rowid"),
                                   {}, RecordsetType::Snapshot);
        for (; !rs->IsEOF(); rs->MoveNext())
            rowids << rs->Field(0).toLongLong();
    }
    // TrashID is bound as the first "?", and every live column is copied by name.
    QStringList toColumns{QStringLiteral("TrashID")};
    toColumns << columns;
    QStringList exprs{QStringLiteral("?")};
    for (const QString &c : columns)
        exprs << Database::quoteIdentifier(c);
    for (qint64 rowid : std::as_const(rowids))
        copyRow(db, table, rowid, copyOf(table), toColumns, exprs, {trashId}, longColumn);
    // The delete comes only after every row has been copied.
    db.Execute(QStringLiteral("DELETE FROM ") + table + where);
    return rowids.size();
}

// The temporary table is reused between calls and cleared first. INSERT OR IGNORE drops IDs given
// twice.
void fillIdList(Database &db, const QList<qint64> &ids)
{
    db.Execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kova_trash_ids (ID INTEGER PRIMARY KEY)"));
    db.Execute(QStringLiteral("DELETE FROM temp.kova_trash_ids"));
    for (qint64 id : ids)
        db.QueryRow(QStringLiteral("INSERT OR IGNORE INTO temp.kova_trash_ids (ID) VALUES (?)"), {id});
}

// The counts start at 0 and are set once the rows have been moved.
qint64 newEntry(Database &db, const QDateTime &when, const QString &kind, qint64 topId,
                const QVariant &description)
{
    db.Execute(QStringLiteral("INSERT INTO trash (DeletedAt, Kind, TopID, Description, Items, Files) "
                              "VALUES (?, ?, ?, ?, 0, 0)"),
               {TrashTimestamp(when), kind, topId, description});
    return db.LastInsertRowId();
}

// Moves the whole subtree under one new entry. Items are matched by ID, and files and bookmarks by
// CodeID, against the subtree's ID list. Only item and file counts are stored in the entry.
qint64 trashOneSubtree(Database &db, qint64 itemId, const QDateTime &when)
{
    const QVariant description =
        scalar(db, QStringLiteral("select Description from codeitems where ID = ?"), {itemId});
    // A missing item throws UnknownItem before any entry is made.
    if (!rowExists(db, Items, itemId))
        throw KovaError(TrashErr::UnknownItem, QStringLiteral("There is no item with the ID %1.").arg(itemId),
                        QStringLiteral("Trash"));
    fillIdList(db, SubtreeIds(db, itemId));
    const qint64 trashId = newEntry(db, when, QStringLiteral("items"), itemId, description);
    const qint64 items = moveRows(db, Items, QStringLiteral("ID"), trashId);
    const qint64 files = moveRows(db, Files, QStringLiteral("CodeID"), trashId);
    moveRows(db, Bookmarks, QStringLiteral("CodeID"), trashId);
    db.Execute(QStringLiteral("UPDATE trash SET Items = ?, Files = ? WHERE TrashID = ?"),
               {items, files, trashId});
    // Cleared so rows of this subtree cannot leak into the next move.
    db.Execute(QStringLiteral("DELETE FROM temp.kova_trash_ids"));
    return trashId;
}

// One row of a copy table: its rowid there, the row's own ID, and its reference column.
struct Row {
    qint64 rowid = 0;
    qint64 id = 0;
    qint64 ref = 0; // ParentID or CodeID
};

// The entry's rows in the order they were copied; none when the copy table is missing.
QList<Row> entryRows(Database &db, const QString &table, const QString &refColumn, qint64 trashId)
{
    QList<Row> rows;
    if (!db.TableExists(copyOf(table)))
        return rows;
    auto rs = db.OpenRecordset(QStringLiteral("select rowid, ID, ") + refColumn + QStringLiteral(" from ") +
                                   copyOf(table) + QStringLiteral(" where TrashID = ? order by rowid"),
                               {trashId}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        rows.append({rs->Field(0).toLongLong(), rs->Field(1).toLongLong(), rs->Field(2).toLongLong()});
    return rows;
}

// Puts the rows of an entry back into `table`: old IDs where they are
// free, new ones where not (rows with free IDs first, so a new ID can never
// take an old one still to come). `refMap` renumbers the ParentID/CodeID
// column; `refOverride` sets it for single rows (by old ID). Gives old → new
// for the rows that got new IDs.
QList<QPair<qint64, qint64>> restoreRows(Database &db, const QString &table, const QString &refColumn,
                                         qint64 trashId, const QHash<qint64, qint64> &refMap,
                                         const QHash<qint64, qint64> &refOverride, qint64 *count,
                                         qint64 *firstNewId = nullptr)
{
    QList<QPair<qint64, qint64>> renumbered;
    const QList<Row> rows = entryRows(db, table, refColumn, trashId);
    // The count is the number of rows in the entry, set before anything is written.
    if (count)
        *count = rows.size();
    if (rows.isEmpty())
        return renumbered;
    // Rows to restore with no live table to receive them throw NoSuchTable.
    if (!db.TableExists(table))
        throw KovaError(DbErr::NoSuchTable, QStringLiteral("The table '%1' is missing.").arg(table),
                        QStringLiteral("Trash"));
    const QStringList liveColumns = columnsOf(db, table);
    const QStringList copyColumns = columnsOf(db, copyOf(table));
    const QString idColumn = findColumn(liveColumns, QStringLiteral("ID"));
    const QString ref = findColumn(liveColumns, refColumn);
    QStringList toColumns, exprs;
    // ID and the reference column are bound per row. Other live columns are copied only when the
    // copy has them, so live columns added since fall back to their defaults, and copy-only
    // columns are dropped.
    for (const QString &c : liveColumns) {
        if (c == idColumn || c == ref) {
            toColumns << c;
            exprs << QStringLiteral("?");
        } else if (!findColumn(copyColumns, c).isEmpty()) {
            toColumns << c;
            exprs << Database::quoteIdentifier(findColumn(copyColumns, c));
        }
    }
    const QString longColumn = longColumnOf(table, toColumns);
    // Every row is sorted into taken or free before anything is inserted, so the check sees only
    // rows that were already live.
    QList<Row> taken, free;
    for (const Row &r : rows)
        (rowExists(db, table, r.id) ? taken : free).append(r);
    // A per-row override wins. Otherwise refMap renumbers the reference, and an unmapped one is
    // kept: a file with CodeID 7, whose item came back as 12, gets CodeID 12.
    const auto put = [&](const Row &r, const QVariant &id) {
        const qint64 refValue =
            refOverride.contains(r.id) ? refOverride.value(r.id) : refMap.value(r.ref, r.ref);
        QVariantList params;
        for (const QString &c : toColumns) {
            if (c == idColumn)
                params << id;
            else if (c == ref)
                params << refValue;
        }
        return copyRow(db, copyOf(table), r.rowid, table, toColumns, exprs, params, longColumn);
    };
    for (const Row &r : std::as_const(free))
        put(r, r.id);
    for (const Row &r : std::as_const(taken)) {
        // A taken ID is inserted as null; the rowid copyRow returns is recorded as its new ID.
        const qint64 newId = put(r, QVariant());
        renumbered.append({r.id, newId});
        if (firstNewId && *firstNewId == 0)
            *firstNewId = newId;
    }
    return renumbered;
}

// Removes the entry's copied rows in all three tables and then the entry itself, once it has been
// restored.
void dropEntryRows(Database &db, qint64 trashId)
{
    for (const QString &table : {Items, Files, Bookmarks})
        if (db.TableExists(copyOf(table)))
            db.Execute(QStringLiteral("DELETE FROM ") + copyOf(table) + QStringLiteral(" WHERE TrashID = ?"),
                       {trashId});
    db.Execute(QStringLiteral("DELETE FROM trash WHERE TrashID = ?"), {trashId});
}

RestoreResult restoreOne(Database &db, qint64 trashId)
{
    auto rs = db.OpenRecordset(QStringLiteral("select Kind, TopID from trash where TrashID = ?"), {trashId},
                               RecordsetType::Snapshot);
    // An unknown TrashID throws UnknownEntry.
    if (rs->IsEOF())
        unknownEntry(trashId);
    const QString kind = rs->Field(0).toString();
    const qint64 topId = rs->Field(1).toLongLong();
    rs->Close();
    RestoreResult result;
    result.trashId = trashId;
    // A file entry needs its owning item to be live, because the file's CodeID is kept unchanged.
    if (kind == QLatin1String("file")) {
        if (!rowExists(db, Items, topId))
            throw KovaError(TrashErr::ItemGone,
                            QStringLiteral("The item this file belonged to (ID %1) is gone; restore the item "
                                           "first.")
                                .arg(topId),
                            QStringLiteral("Trash"));
        // The rows are read before restoring so the old ID is known. fileId is the new ID when
        // renumbered, else the first row's old ID, else 0.
        const QList<Row> rows = entryRows(db, Files, QStringLiteral("CodeID"), trashId);
        result.newFileIds = restoreRows(db, Files, QStringLiteral("CodeID"), trashId, {}, {}, &result.files);
        result.topId = topId;
        result.fileId = result.newFileIds.isEmpty() ? (rows.isEmpty() ? 0 : rows.first().id)
                                                    : result.newFileIds.first().second;
        dropEntryRows(db, trashId);
        return result;
    }
    // The top item's ParentID as it was when trashed. When that parent is gone, only the top item
    // is overridden to 0, the top level. Its descendants keep their parents inside the subtree.
    const qint64 oldParent = TrashParentId(db, trashId);
    result.oldParentId = oldParent;
    QHash<qint64, qint64> override;
    if (oldParent != 0 && !rowExists(db, Items, oldParent)) {
        result.underRoot = true;
        override.insert(topId, 0);
    }
    // Items are inserted with their old ParentIDs, because new IDs are only known afterwards.
    result.newItemIds =
        restoreRows(db, Items, QStringLiteral("ParentID"), trashId, {}, override, &result.items);
    QHash<qint64, qint64> map;
    for (const auto &p : std::as_const(result.newItemIds))
        map.insert(p.first, p.second);
    // Children of renumbered items follow them.
    if (!map.isEmpty()) {
        // Each non-top item whose parent was renumbered gets the parent's new ID. The item is
        // found by its own new ID, or its old one if it kept it. Example: parent 5 came back as 20
        // and child 6 kept its ID, so child 6 gets ParentID 20.
        for (const Row &r : entryRows(db, Items, QStringLiteral("ParentID"), trashId)) {
            if (r.id != topId && map.contains(r.ref))
                db.Execute(QStringLiteral("UPDATE codeitems SET ParentID = ? WHERE ID = ?"),
                           {map.value(r.ref), map.value(r.id, r.id)});
        }
    }
    // The top item's ID as it is now.
    result.topId = map.value(topId, topId);
    // Files and bookmarks follow renumbered items through the map. The bookmark count is not
    // reported.
    result.newFileIds = restoreRows(db, Files, QStringLiteral("CodeID"), trashId, map, {}, &result.files);
    qint64 marks = 0;
    restoreRows(db, Bookmarks, QStringLiteral("CodeID"), trashId, map, {}, &marks);
    dropEntryRows(db, trashId);
    return result;
}

// `where` is appended directly after "trash", and an empty string means every entry. Copied rows
// go first because their subquery reads "trash". Returns the number of entries removed.
int deleteEntries(Database &db, const QString &where, const QVariantList &params)
{
    if (!db.TableExists(TrashTable))
        return 0;
    Transaction t(db);
    for (const QString &table : {Items, Files, Bookmarks})
        if (db.TableExists(copyOf(table)))
            db.Execute(QStringLiteral("DELETE FROM ") + copyOf(table) +
                           QStringLiteral(" WHERE TrashID IN (SELECT TrashID FROM trash") + where +
                           QLatin1Char(')'),
                       params);
    const qint64 n = db.Execute(QStringLiteral("DELETE FROM trash") + where, params);
    t.commit();
    return int(n);
}

} // namespace

// Fixed-width UTC text ending in Z, so comparing strings orders by time. EmptyTrashBefore and the
// sort in ListTrash depend on this.
QString TrashTimestamp(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// Empty when nothing unusual happened. Pairs read "old → new", as in "12 → 40".
QString RestoreResult::notice() const
{
    QStringList parts;
    if (underRoot)
        parts << QStringLiteral("Its old parent (ID %1) is gone, so it was put back at the top level.")
                     .arg(oldParentId);
    const auto list = [](const QList<QPair<qint64, qint64>> &ids) {
        QStringList out;
        for (const auto &p : ids)
            out << QStringLiteral("%1 → %2").arg(p.first).arg(p.second);
        return out.join(QStringLiteral(", "));
    };
    if (!newItemIds.isEmpty())
        parts << QStringLiteral("Items whose IDs are in use now got new IDs: ") + list(newItemIds) +
                     QLatin1Char('.');
    if (!newFileIds.isEmpty())
        parts << QStringLiteral("Files whose IDs are in use now got new IDs: ") + list(newFileIds) +
                     QLatin1Char('.');
    return parts.join(QLatin1Char(' '));
}

// Can be called any number of times: it creates "trash" once and brings each copy table up to the
// live columns. AUTOINCREMENT keeps TrashIDs from being reused after entries are deleted.
void SetupTrashTables(Database &db)
{
    if (!db.TableExists(TrashTable))
        db.Execute(QStringLiteral("CREATE TABLE trash (TrashID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "DeletedAt TEXT NOT NULL, Kind TEXT NOT NULL, TopID INTEGER NOT NULL, "
                                  "Description TEXT, Items INTEGER NOT NULL DEFAULT 0, "
                                  "Files INTEGER NOT NULL DEFAULT 0)"));
    for (const QString &table : {Items, Files, Bookmarks})
        ensureCopyTable(db, table);
}

bool HasTrash(Database &db)
{
    return db.TableExists(TrashTable);
}

// Empty when the item does not exist.
QList<qint64> SubtreeIds(Database &db, qint64 itemId)
{
    QList<qint64> ids;
    // UNION, not UNION ALL: an item that lies below itself ends the walk.
    auto rs =
        db.OpenRecordset(QStringLiteral("WITH RECURSIVE sub(ID) AS (SELECT ID FROM codeitems WHERE ID = ? "
                                        "UNION SELECT c.ID FROM codeitems c JOIN sub ON c.ParentID = sub.ID) "
                                        "SELECT ID FROM sub"),
                         {itemId}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        ids << rs->Field(0).toLongLong();
    return ids;
}

bool ItemExists(Database &db, qint64 itemId)
{
    return rowExists(db, Items, itemId);
}

// 0 when no entry was made.
qint64 TrashSubtree(Database &db, qint64 itemId, const QDateTime &when)
{
    return TrashSubtrees(db, {itemId}, when).value(0);
}

// Each ID gets its own entry. An ID already moved by an earlier subtree in the same call is no
// longer live and throws UnknownItem.
QList<qint64> TrashSubtrees(Database &db, const QList<qint64> &itemIds, const QDateTime &when)
{
    Transaction t(db);
    SetupTrashTables(db);
    QList<qint64> entries;
    for (qint64 id : itemIds)
        entries << trashOneSubtree(db, id, when);
    t.commit();
    return entries;
}

// TopID holds the owning item, which restoring checks first. The entry's Files count is set to 1.
qint64 TrashFile(Database &db, qint64 fileId, const QDateTime &when)
{
    Transaction t(db);
    SetupTrashTables(db);
    auto rs = db.OpenRecordset(QStringLiteral("select CodeID, Description from codefiles where ID = ?"),
                               {fileId}, RecordsetType::Snapshot);
    if (rs->IsEOF())
        throw KovaError(TrashErr::UnknownItem,
                        QStringLiteral("There is no attached file with the ID %1.").arg(fileId),
                        QStringLiteral("Trash"));
    const qint64 codeId = rs->Field(0).toLongLong();
    const QVariant description = rs->Field(1);
    rs->Close();
    const qint64 trashId = newEntry(db, when, QStringLiteral("file"), codeId, description);
    const QStringList columns = columnsOf(db, Files);
    QStringList toColumns{QStringLiteral("TrashID")};
    toColumns << columns;
    QStringList exprs{QStringLiteral("?")};
    for (const QString &c : columns)
        exprs << Database::quoteIdentifier(c);
    copyRow(db, Files, fileId, copyOf(Files), toColumns, exprs, {trashId}, longColumnOf(Files, columns));
    db.Execute(QStringLiteral("DELETE FROM codefiles WHERE ID = ?"), {fileId});
    db.Execute(QStringLiteral("UPDATE trash SET Files = 1 WHERE TrashID = ?"), {trashId});
    t.commit();
    return trashId;
}

// The entry's item IDs with the top item first, then the rest in copy order. An unknown entry
// gives an empty list.
QList<qint64> TrashItemIds(Database &db, qint64 trashId)
{
    QList<qint64> ids;
    const qint64 top =
        scalar(db, QStringLiteral("select TopID from trash where TrashID = ?"), {trashId}).toLongLong();
    for (const Row &r : entryRows(db, Items, QStringLiteral("ParentID"), trashId))
        ids << r.id;
    if (ids.removeOne(top))
        ids.prepend(top);
    return ids;
}

// 0 when there is no copy table or no top-item row, as for file entries.
qint64 TrashParentId(Database &db, qint64 trashId)
{
    if (!db.TableExists(copyOf(Items)))
        return 0;
    return scalar(db,
                  QStringLiteral(
                      "select c.ParentID from trash t join trash_codeitems c on c.TrashID = t.TrashID "
                      "and c.ID = t.TopID where t.TrashID = ?"),
                  {trashId})
        .toLongLong();
}

// Newest first, with TrashID deciding between entries of the same second. bytes is the total File
// length per entry, and 0 where the copies have no File column.
QList<TrashEntry> ListTrash(Database &db)
{
    QList<TrashEntry> entries;
    if (!db.TableExists(TrashTable))
        return entries;
    QHash<qint64, qint64> bytes;
    if (db.TableExists(copyOf(Files)) &&
        !findColumn(columnsOf(db, copyOf(Files)), QStringLiteral("File")).isEmpty()) {
        auto rs = db.OpenRecordset(
            QStringLiteral(
                "select TrashID, coalesce(sum(length(File)), 0) from trash_codefiles group by TrashID"),
            {}, RecordsetType::Snapshot);
        for (; !rs->IsEOF(); rs->MoveNext())
            bytes.insert(rs->Field(0).toLongLong(), rs->Field(1).toLongLong());
    }
    auto rs =
        db.OpenRecordset(QStringLiteral("select TrashID, DeletedAt, Kind, TopID, Description, Items, Files "
                                        "from trash order by DeletedAt desc, TrashID desc"),
                         {}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        TrashEntry e;
        e.trashId = rs->Field(0).toLongLong();
        // An unparsable time gives an invalid QDateTime, which CheckTrash reports.
        e.deletedAt = QDateTime::fromString(rs->Field(1).toString(), Qt::ISODate);
        e.kind = rs->Field(2).toString();
        e.topId = rs->Field(3).toLongLong();
        e.description = rs->Field(4).toString();
        e.items = rs->Field(5).toLongLong();
        e.files = rs->Field(6).toLongLong();
        e.bytes = bytes.value(e.trashId);
        entries << e;
    }
    return entries;
}

bool TrashEntryExists(Database &db, qint64 trashId)
{
    return db.TableExists(TrashTable) &&
           scalar(db, QStringLiteral("select 1 from trash where TrashID = ?"), {trashId}).isValid();
}

RestoreResult RestoreTrash(Database &db, qint64 trashId)
{
    return RestoreTrashEntries(db, {trashId}).value(0);
}

QList<RestoreResult> RestoreTrashEntries(Database &db, const QList<qint64> &trashIds)
{
    if (!db.TableExists(TrashTable))
        unknownEntry(trashIds.value(0));
    Transaction t(db);
    SetupTrashTables(db);
    QList<RestoreResult> results;
    for (qint64 id : trashIds)
        results << restoreOne(db, id);
    t.commit();
    return results;
}

// Changes one text of an item while it sits in the trash, in the newest entry holding that ID.
// Returns that TrashID, or 0 when none holds it.
qint64 StoreIntoTrashedItem(Database &db, qint64 itemId, const QString &column, const QString &text)
{
    // Only the three texts: the column name is never taken from elsewhere.
    QString field;
    // The column is matched against a fixed list, and the stored spelling is what reaches the SQL.
    // Anything else throws ItemNotFound.
    for (const char *known : {"Code", "Notes", "Example"})
        if (column.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            field = QLatin1String(known);
    if (field.isEmpty())
        throw KovaError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection."),
                        QStringLiteral("Trash"));
    const QString copy = copyOf(Items);
    if (!db.TableExists(copy))
        return 0;
    Transaction t(db);
    const QVariant entry = scalar(
        db, QStringLiteral("select max(TrashID) from ") + copy + QStringLiteral(" where ID = ?"), {itemId});
    // max() over no rows still gives one row holding NULL, hence the isNull test.
    if (!entry.isValid() || entry.isNull())
        return 0;
    db.Execute(QStringLiteral("UPDATE ") + copy + QStringLiteral(" SET ") + Database::quoteIdentifier(field) +
                   QStringLiteral(" = ? WHERE TrashID = ? AND ID = ?"),
               {text, entry.toLongLong(), itemId});
    t.commit();
    return entry.toLongLong();
}

// Returns 1 when the entry existed, else 0.
int DeleteTrashEntry(Database &db, qint64 trashId)
{
    return deleteEntries(db, QStringLiteral(" WHERE TrashID = ?"), {trashId});
}

int EmptyTrash(Database &db)
{
    return deleteEntries(db, QString(), {});
}

// Compares timestamps as strings, which works because TrashTimestamp has a fixed width.
int EmptyTrashBefore(Database &db, const QDateTime &beforeUtc)
{
    return deleteEntries(db, QStringLiteral(" WHERE DeletedAt < ?"), {TrashTimestamp(beforeUtc)});
}

// Reports problems without repairing anything. A missing "trash" table gives an empty check.
TrashCheck CheckTrash(Database &db)
{
    TrashCheck check;
    if (!db.TableExists(TrashTable))
        return check;
    QHash<qint64, TrashEntry> entries;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("select TrashID, DeletedAt, Kind, TopID, Items, Files from trash"), {},
            RecordsetType::Snapshot);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            TrashEntry e;
            e.trashId = rs->Field(0).toLongLong();
            e.deletedAt = QDateTime::fromString(rs->Field(1).toString(), Qt::ISODate);
            e.kind = rs->Field(2).toString();
            e.topId = rs->Field(3).toLongLong();
            e.items = rs->Field(4).toLongLong();
            e.files = rs->Field(5).toLongLong();
            entries.insert(e.trashId, e);
            if (!e.deletedAt.isValid())
                check.problems << QStringLiteral("trash entry %1 has no valid deletion time").arg(e.trashId);
            if (e.kind != QLatin1String("items") && e.kind != QLatin1String("file"))
                check.problems
                    << QStringLiteral("trash entry %1 is of an unknown kind: %2").arg(e.trashId).arg(e.kind);
        }
    }
    check.entries = entries.size();
    QHash<qint64, qint64> itemRows, fileRows;
    QHash<qint64, QSet<qint64>> itemIds;
    // Counts every copied row toward `total`. It records rows whose TrashID has no entry and IDs
    // repeated within one entry, naming only the first of each.
    const auto scan = [&](const QString &table, const QString &what, qint64 &total,
                          QHash<qint64, qint64> *perEntry, QHash<qint64, QSet<qint64>> *ids) {
        if (!db.TableExists(copyOf(table)))
            return;
        QList<qint64> orphans, twice;
        auto rs = db.OpenRecordset(QStringLiteral("select TrashID, ID from ") + copyOf(table), {},
                                   RecordsetType::Snapshot);
        QHash<qint64, QSet<qint64>> seen;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            ++total;
            const qint64 entry = rs->Field(0).toLongLong();
            const qint64 id = rs->Field(1).toLongLong();
            if (!entries.contains(entry))
                orphans << entry;
            if (seen[entry].contains(id))
                twice << id;
            seen[entry].insert(id);
            if (perEntry)
                (*perEntry)[entry] += 1;
        }
        if (ids)
            *ids = seen;
        if (!orphans.isEmpty())
            check.problems << QStringLiteral("%1 in the trash belong to no trash entry (entries %2)")
                                  .arg(what, QString::number(orphans.first()));
        if (!twice.isEmpty())
            check.problems << QStringLiteral("%1 in the trash appear twice in one entry (ID %2)")
                                  .arg(what, QString::number(twice.first()));
    };
    scan(Items, QStringLiteral("items"), check.items, &itemRows, &itemIds);
    scan(Files, QStringLiteral("attached files"), check.files, &fileRows, nullptr);
    scan(Bookmarks, QStringLiteral("bookmarks"), check.bookmarks, nullptr, nullptr);
    // Sorted so the per-entry problems come in TrashID order.
    QList<qint64> ids = entries.keys();
    std::sort(ids.begin(), ids.end());
    for (qint64 id : std::as_const(ids)) {
        const TrashEntry &e = entries.value(id);
        // Bookmark rows are counted but not compared, because entries store no bookmark count.
        if (itemRows.value(id) != e.items || fileRows.value(id) != e.files)
            check.problems << QStringLiteral(
                                  "trash entry %1 should hold %2 items and %3 files but holds %4 and %5")
                                  .arg(id)
                                  .arg(e.items)
                                  .arg(e.files)
                                  .arg(itemRows.value(id))
                                  .arg(fileRows.value(id));
        // An items entry must still hold its own top item, which restoring and TrashParentId look
        // up.
        if (e.kind == QLatin1String("items") && !itemIds.value(id).contains(e.topId))
            check.problems
                << QStringLiteral("trash entry %1 lacks its top item (ID %2)").arg(id).arg(e.topId);
    }
    return check;
}

} // namespace kova::cheatdb
