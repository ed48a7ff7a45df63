#include "cheatdb/ConnectionSetup.h"
#include "cheatdb/Database.h"
#include "cheatdb/Statement.h"
#include "cheatdb/TextSearch.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <sqlite3.h>

namespace kova::cheatdb
{

namespace
{

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The maintenance jobs work on cheat databases only: a missing file or any
// other kind (a Jet file not yet converted) is refused with the engine's errors.
void requireSQLiteFile(const QString &path)
{
    const FileKind kind = Database::DetectFileKind(path);
    if (kind == FileKind::Missing)
        throw KovaError(DbErr::FileNotFound,
                        QStringLiteral("Could not find file '") + path + QStringLiteral("'."));
    if (kind != FileKind::SQLite)
        throw KovaError(DbErr::NotADatabase,
                        QStringLiteral("Unrecognized database format '") + path + QStringLiteral("'."));
}

} // namespace

void Database::CompactDatabase(const QString &source, const QString &destination)
{
    requireSQLiteFile(source);
    if (QFileInfo::exists(destination))
        throw KovaError(3204, QStringLiteral("Database already exists: ") + destination);
    std::shared_ptr<Database> db(new Database);
    db->m_path = source;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &db->m_db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        db->fail(rc, QStringLiteral("compact"));
    db->Execute(QStringLiteral("VACUUM INTO ?"), {destination});
}

QString Database::DamagedCopyPath(const QString &path)
{
    const QString base = path + QStringLiteral(".damaged");
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('.') + QString::number(n);
    return candidate;
}

namespace
{

// A connection of compaction or repair to the live file: it waits a short,
// bounded time for another program's write and never for ever.
void openForMaintenance(const QString &path, sqlite3 *&handle, const Database &db)
{
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("open"));
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, Database::LockWaitMs);
    ApplyCrashSafety(handle);
}

bool isBusy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// The file's change counter, as its header holds it on the disk, read
// through the connection's own file handle: opening and closing another
// handle on the file would drop every lock this process holds on it.
quint32 changeCounter(sqlite3 *handle)
{
    sqlite3_file *file = nullptr;
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK)
        return 0;
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

} // namespace

void Database::CompactInPlace(const QString &path)
{
    requireSQLiteFile(path);
    // VACUUM on the live file: the engine builds the compact copy aside and
    // writes it back into the file in one transaction of its rollback
    // journal, under the write lock. The file stays the same file, so other
    // connections see the new pages at their next read; a crash leaves the
    // journal, which rolls the file back to the state before.
    std::shared_ptr<Database> db(new Database);
    db->m_path = path;
    openForMaintenance(path, db->m_db, *db);
    const int rc = sqlite3_exec(db->m_db, "VACUUM", nullptr, nullptr, nullptr);
    if (isBusy(rc))
        throw KovaError(DbErr::InUse, InUseText(path));
    if (rc != SQLITE_OK)
        db->fail(rc, QStringLiteral("compact"));
}

qint64 RepairReport::lostRows() const
{
    qint64 lost = 0;
    for (const Table &t : tables)
        lost += t.lost;
    return lost;
}

QString RepairReport::text() const
{
    if (!repaired)
        return QStringLiteral("The cheat database ") + path +
               QStringLiteral(" is in order; nothing had to be repaired.");
    QString out = QStringLiteral("The cheat database ") + path +
                  QStringLiteral(" was damaged and has been repaired.\r\nRows that could not be read back:");
    for (const Table &t : tables) {
        out += QStringLiteral("\r\n  ") + t.name + QStringLiteral(": ") + QString::number(t.lost);
        if (t.uncounted)
            out += QStringLiteral(" counted, maybe more (reading stopped at a damaged page)");
        out += QStringLiteral(" (") + QString::number(t.rows) + QStringLiteral(" kept)");
    }
    out += QStringLiteral("\r\nThe damaged original is kept as ") + damagedCopy + QLatin1Char('.');
    return out;
}

RepairReport Database::RepairDatabase(const QString &path)
{
    requireSQLiteFile(path);
    RepairReport report;
    report.path = path;
    QStringList problems;
    {
        std::shared_ptr<Database> db(new Database);
        db->m_path = path;
        openForMaintenance(path, db->m_db, *db);
        problems = db->IntegrityProblems();
    }
    if (problems.isEmpty())
        return report;

    // A second try when another program wrote while the first one read.
    for (int attempt = 1;; ++attempt) {
        report.tables.clear();
        // Beside the file: the disk that holds the database has room for it.
        QString rebuilt;
        {
            QTemporaryFile name(path + QStringLiteral(".repairing-XXXXXX"));
            if (!name.open())
                throw KovaError(DbErr::ReadFailure,
                                QStringLiteral("The folder ") + QFileInfo(path).absolutePath() +
                                    QStringLiteral(" cannot be written (") + name.errorString() +
                                    QStringLiteral("). Nothing was changed."));
            rebuilt = name.fileName();
        }
        QFile::remove(rebuilt);
        struct RemoveOnExit {
            QString path;
            ~RemoveOnExit()
            {
                QFile::remove(path);
                QFile::remove(path + QStringLiteral("-journal"));
            }
        } removeRebuilt{rebuilt};

        // Rebuild: the schema first, then every row that can still be read,
        // all read in one read transaction of the live file, whose change
        // counter says afterwards whether anyone wrote since.
        quint32 counter = 0;
        {
            std::shared_ptr<Database> source(new Database);
            source->m_path = path;
            openForMaintenance(path, source->m_db, *source);
            source->exec("BEGIN");
            int rc =
                sqlite3_exec(source->m_db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
            if (isBusy(rc))
                throw KovaError(DbErr::InUse, InUseText(path));
            if (rc != SQLITE_OK)
                source->fail(rc, QStringLiteral("repair"));
            counter = changeCounter(source->m_db);
            std::shared_ptr<Database> target(new Database);
            target->m_path = rebuilt;
            rc = sqlite3_open_v2(QFile::encodeName(rebuilt).constData(), &target->m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc != SQLITE_OK)
                target->fail(rc, QStringLiteral("repair"));
            // The same page size as the file it is written into.
            {
                int prepared = SQLITE_OK;
                Statement size = Statement::PrepareRc(source->m_db, "PRAGMA page_size", &prepared);
                if (prepared == SQLITE_OK && size.stepRc() == SQLITE_ROW)
                    target->exec(
                        QByteArray("PRAGMA page_size = " + QByteArray::number(size.int32(0))).constData());
            }
            // The ID counters as they were, as far as they can be read.
            QHash<QString, qint64> oldCounters;
            {
                int prepared = SQLITE_OK;
                Statement seq =
                    Statement::PrepareRc(source->m_db, "SELECT name, seq FROM sqlite_sequence", &prepared);
                if (prepared == SQLITE_OK)
                    while (seq.stepRc() == SQLITE_ROW)
                        oldCounters.insert(seq.text(0).toLower(), seq.int64(1));
            }
            struct SchemaEntry {
                QString type, name, table, sql;
            };
            QList<SchemaEntry> entries;
            {
                Statement schema(
                    *source,
                    QByteArrayView("SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE sql "
                                   "IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                    QStringLiteral("repair"));
                while ((rc = schema.stepRc()) == SQLITE_ROW) {
                    SchemaEntry e;
                    for (int i = 0; i < 4; ++i)
                        (i == 0 ? e.type : i == 1 ? e.name : i == 2 ? e.table : e.sql) = schema.text(i);
                    // The full-text index is left out: it is built again from
                    // the items when the database is next searched.
                    if (IsTextIndexObject(e.name))
                        continue;
                    entries << e;
                }
                if (rc != SQLITE_DONE)
                    source->fail(rc, QStringLiteral("repair"));
            }
            QList<QSet<qint64>> known; // per table: the rows the damaged file names
            target->exec("BEGIN");
            for (const SchemaEntry &table : std::as_const(entries)) {
                if (table.type != QLatin1String("table"))
                    continue;
                target->Execute(table.sql);
                RepairReport::Table result;
                result.name = table.name;
                const QByteArray quoted = quoteIdentifier(table.name).toUtf8();
                // Every index names the rows of its table: that is how many rows
                // there were, even where the table's own pages are damaged.
                QSet<qint64> rows;
                bool indexed = false;
                for (const SchemaEntry &index : std::as_const(entries)) {
                    if (index.type != QLatin1String("index") || index.table != table.name)
                        continue;
                    int prepared = SQLITE_OK;
                    Statement ids = Statement::PrepareRc(source->m_db,
                                                         "SELECT rowid FROM " + quoted + " INDEXED BY " +
                                                             quoteIdentifier(index.name).toUtf8(),
                                                         &prepared);
                    if (prepared != SQLITE_OK)
                        continue;
                    indexed = true;
                    while (ids.stepRc() == SQLITE_ROW)
                        rows.insert(ids.int64(0));
                }
                int prepared = SQLITE_OK;
                Statement read =
                    Statement::PrepareRc(source->m_db, "SELECT rowid, * FROM " + quoted, &prepared);
                if (prepared != SQLITE_OK) {
                    result.uncounted = true;
                    report.tables << result;
                    known << rows;
                    continue;
                }
                const int count = read.columnCount() - 1;
                QStringList marks;
                for (int i = 0; i < count; ++i)
                    marks << QStringLiteral("?");
                Statement write(*target,
                                QStringLiteral("INSERT OR IGNORE INTO ") + quoteIdentifier(table.name) +
                                    QStringLiteral(" VALUES (") + marks.join(QLatin1Char(',')) +
                                    QLatin1Char(')'),
                                QStringLiteral("prepare"));
                QSet<qint64> copied;
                qint64 last = 0;
                const auto copyRow = [&](const Statement &row) {
                    const qint64 id = row.int64(0);
                    for (int i = 0; i < count; ++i)
                        write.bindValue(i + 1, row.rawValue(i + 1));
                    write.stepRc();
                    write.reset();
                    copied.insert(id);
                    rows.insert(id);
                    last = qMax(last, id);
                };
                int step;
                while ((step = read.stepRc()) == SQLITE_ROW)
                    copyRow(read);
                if (step != SQLITE_DONE) {
                    // The scan stopped at a damaged page: rows behind it may
                    // still be reached one by one through the table's inner pages.
                    QList<qint64> candidates;
                    for (qint64 id : std::as_const(rows))
                        if (!copied.contains(id))
                            candidates << id;
                    if (!indexed) {
                        result.uncounted = true;
                        Statement max =
                            Statement::PrepareRc(source->m_db, "SELECT max(rowid) FROM " + quoted, &prepared);
                        if (prepared == SQLITE_OK && max.stepRc() == SQLITE_ROW)
                            for (qint64 id = last + 1, top = max.int64(0);
                                 id <= top && candidates.size() < 1000000; ++id)
                                candidates << id;
                    }
                    Statement one = Statement::PrepareRc(
                        source->m_db, "SELECT rowid, * FROM " + quoted + " WHERE rowid = ?", &prepared);
                    if (prepared == SQLITE_OK) {
                        for (qint64 id : std::as_const(candidates)) {
                            one.bind(1, id);
                            if (one.stepRc() == SQLITE_ROW)
                                copyRow(one);
                            one.reset();
                        }
                    }
                }
                report.tables << result;
                known << rows;
            }
            for (const SchemaEntry &index : std::as_const(entries))
                if (index.type != QLatin1String("table"))
                    sqlite3_exec(target->m_db, index.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
            // No ID is ever given twice: each counter stays at least where it
            // was, above every row the damaged file named (rows that could
            // not be read back may still be named by an undo step), and above
            // every ID its table's copy in the trash holds (a restore brings
            // those back, with their attached files).
            for (int i = 0; i < report.tables.size(); ++i) {
                const QString name = report.tables.at(i).name;
                const auto entry = std::find_if(entries.cbegin(), entries.cend(), [&](const SchemaEntry &e) {
                    return e.type == QLatin1String("table") && e.name == name;
                });
                if (entry == entries.cend() ||
                    !entry->sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                    continue;
                qint64 top = oldCounters.value(name.toLower(), 0);
                for (qint64 id : known.at(i))
                    top = qMax(top, id);
                QString key;
                {
                    int prepared = SQLITE_OK;
                    Statement columns = Statement::PrepareRc(
                        target->m_db,
                        ("PRAGMA table_info(" + quoteIdentifier(name) + QLatin1Char(')')).toUtf8(),
                        &prepared);
                    if (prepared == SQLITE_OK)
                        while (key.isEmpty() && columns.stepRc() == SQLITE_ROW)
                            if (columns.int32(5) == 1)
                                key = columns.text(1);
                }
                const QString copy = QStringLiteral("trash_") + name;
                const bool trashed = std::any_of(entries.cbegin(), entries.cend(), [&](const SchemaEntry &e) {
                    return e.type == QLatin1String("table") && e.name.compare(copy, Qt::CaseInsensitive) == 0;
                });
                if (trashed && !key.isEmpty()) {
                    int prepared = SQLITE_OK;
                    Statement max = Statement::PrepareRc(target->m_db,
                                                         ("SELECT max(CAST(" + quoteIdentifier(key) +
                                                          " AS INTEGER)) FROM " + quoteIdentifier(copy))
                                                             .toUtf8(),
                                                         &prepared);
                    if (prepared == SQLITE_OK && max.stepRc() == SQLITE_ROW)
                        top = qMax(top, max.int64(0));
                }
                if (target->Execute(
                        QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                        {top, name}) == 0)
                    target->Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                                    {name, top});
            }
            target->exec("COMMIT");
            // Read back: what the repaired file holds is what was saved.
            for (int i = 0; i < report.tables.size(); ++i) {
                RepairReport::Table &t = report.tables[i];
                int prepared = SQLITE_OK;
                Statement n = Statement::PrepareRc(
                    target->m_db, ("SELECT count(*) FROM " + quoteIdentifier(t.name)).toUtf8(), &prepared);
                if (prepared == SQLITE_OK && n.stepRc() == SQLITE_ROW)
                    t.rows = n.int64(0);
                t.lost = qMax<qint64>(0, known.at(i).size() - t.rows);
            }
        }

        // The damaged original kept aside, before anything is written. No
        // connection of this one to the file is open now: copying opens and
        // closes a handle of its own on the file.
        const QString damaged = DamagedCopyPath(path);
        if (!QFile::copy(path, damaged))
            throw KovaError(DbErr::ReadFailure, QStringLiteral("The damaged file could not be kept as ") +
                                                    damaged + QStringLiteral(". Nothing was changed."));

        // The rebuilt pages written into the live file with the engine's
        // online backup: one write transaction under the file's own locks.
        std::shared_ptr<Database> live(new Database);
        live->m_path = path;
        openForMaintenance(path, live->m_db, *live);
        sqlite3 *from = nullptr;
        struct CloseOnExit {
            sqlite3 *&handle;
            ~CloseOnExit() { sqlite3_close_v2(handle); }
        } closeFrom{from};
        int rc =
            sqlite3_open_v2(QFile::encodeName(rebuilt).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            QFile::remove(damaged);
            throw KovaError(DbErr::ReadFailure, QStringLiteral("The repaired copy ") + rebuilt +
                                                    QStringLiteral(" cannot be read back (") +
                                                    utf8(sqlite3_errmsg(from)) +
                                                    QStringLiteral("). Nothing was changed."));
        }
        sqlite3_backup *backup = sqlite3_backup_init(live->m_db, "main", from, "main");
        if (!backup) {
            QFile::remove(damaged);
            live->fail(sqlite3_extended_errcode(live->m_db), QStringLiteral("repair"));
        }
        // The first step takes the write lock and keeps it to the end: from
        // there on nobody else can commit, so a counter still as it was when
        // the rebuild read the file means nothing is lost by writing over it.
        int step = sqlite3_backup_step(backup, 1);
        bool changed = false;
        if (step == SQLITE_OK) {
            changed = changeCounter(live->m_db) != counter;
            if (!changed)
                step = sqlite3_backup_step(backup, -1);
        }
        const int finished = sqlite3_backup_finish(backup); // rolls back an unfinished one
        if (step == SQLITE_DONE) {
            report.repaired = true;
            report.damagedCopy = damaged;
            return report;
        }
        QFile::remove(damaged);
        if (changed && attempt < 2)
            continue;
        if (changed || isBusy(step))
            throw KovaError(DbErr::InUse, InUseText(path));
        live->fail(step != SQLITE_OK ? step : finished, QStringLiteral("repair"));
    }
}

QStringList Database::IntegrityProblems()
{
    QStringList problems;
    int prepared = SQLITE_OK;
    Statement check = Statement::PrepareRc(m_db, "PRAGMA integrity_check", &prepared);
    if (isBusy(prepared))
        throw KovaError(DbErr::InUse, InUseText(m_path));
    if (prepared != SQLITE_OK)
        return {utf8(sqlite3_errmsg(m_db))};
    int step;
    while ((step = check.stepRc()) == SQLITE_ROW)
        problems << check.text(0);
    if (isBusy(step))
        throw KovaError(DbErr::InUse, InUseText(m_path));
    if (step != SQLITE_DONE)
        problems << utf8(sqlite3_errmsg(m_db));
    if (problems == QStringList{QStringLiteral("ok")})
        problems.clear();
    return problems;
}

} // namespace kova::cheatdb
