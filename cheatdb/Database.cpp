/*
 * Opens a cheat database file through SQLite and runs statements, transactions and long-field
 * access on its one connection. Open first judges the file by its header bytes and converts a Jet
 * file in place. It then opens the connection, records the file's device and inode, forces a first
 * read to expose damage, and applies ApplyCrashSafety. Every engine failure goes through fail,
 * which uses plainFailure to turn result codes into the user's words; for file errors it first
 * asks FileReplaced whether another program swapped the file. m_transactionDepth maps nested
 * BeginTrans calls onto BEGIN and named savepoints, and QueryRow keeps prepared statements in
 * m_cached until Close finalizes them.
 */
#include "cheatdb/Database.h"
#include "cheatdb/ConnectionSetup.h"
#include "cheatdb/JetConverter.h"
#include "cheatdb/Statement.h"
#include "cheatdb/TextSearch.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kova::cheatdb
{

namespace
{

// The engine may give a null text pointer; that becomes a null QString.
QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// How a cheat database survives a crash, set on every connection rather
// than left to the engine's build defaults or to what the file asks for:
// - journal_mode DELETE, a rollback journal beside the file while a change
//   is written. The file alone always holds every committed change, so a
//   user may copy, mail or back up the .mdb at any moment; compacting and
//   repairing write into it under the same locks; and it works on network
//   shares. WAL
//   would keep recent commits in a -wal file beside it until a checkpoint
//   (lost when the .mdb is copied alone) and needs shared memory. A file
//   that comes in WAL mode is turned back (when no other connection holds
//   it; otherwise it stays WAL, which is as safe).
// - synchronous FULL: the journal and the file are synced at every commit,
//   so even a power cut keeps the state before or after the commit; NORMAL
//   in this mode could corrupt the file then. Every change of several rows
//   is one transaction, so that is a few syncs per user action.
// - foreign_keys stays off: the tables declare none; the item tree's links
//   are checked by kovadb check.
} // namespace

void ApplyCrashSafety(sqlite3 *handle)
{
    sqlite3_exec(handle, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
}

namespace
{

// An engine failure in the user's words: what happened and what to do.
// Number 0 when the failure is none of these (the caller words it).
struct PlainFailure {
    // The caller tests for 0 to decide whether to word the failure itself.
    long number = 0;
    QString text;
};

// The replaced test comes before the switch because SQLITE_READONLY_DBMOVED (1032) has the primary
// code SQLITE_READONLY (1032 & 0xff = 8). Without it, a moved file would read as a read-only one.
PlainFailure plainFailure(int rc, const QString &path, bool replaced)
{
    // The low byte strips the extended code, so SQLITE_IOERR_WRITE (778) gives 778 & 0xff = 10,
    // SQLITE_IOERR.
    const int primary = rc & 0xff;
    const QString cheatDb = QStringLiteral("The cheat database ") + path;
    if (replaced || rc == SQLITE_READONLY_DBMOVED)
        return {DbErr::ReadFailure,
                cheatDb +
                    QStringLiteral(" was replaced or removed by another program while it was open here, "
                                   "so this change could not be saved to it. Open the database again "
                                   "(choose its system in the list) and make the change once more.")};
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Busy and locked get the same sentence that compaction and repair show through InUseText.
        return {DbErr::InUse, Database::InUseText(path)};
    case SQLITE_READONLY:
        return {DbErr::ReadFailure,
                cheatDb +
                    QStringLiteral(" cannot be written: the file or its folder is read-only. Nothing was "
                                   "saved. Make them writable (or copy the database to a folder you may "
                                   "write to) and try again.")};
    case SQLITE_FULL:
        return {DbErr::ReadFailure, QStringLiteral("The disk that holds the cheat database ") + path +
                                        QStringLiteral(" is full. Nothing was saved. Free some space on it "
                                                       "and try again.")};
    case SQLITE_CORRUPT:
        return {DbErr::NotADatabase,
                cheatDb + QStringLiteral(" is damaged. Repair it (Repair Database in the tray icon's menu, "
                                         "or in the View menu where there is no tray; or kovadb check "
                                         "--repair), then try again.")};
    case SQLITE_NOTADB:
        return {DbErr::NotADatabase,
                QStringLiteral("The file ") + path +
                    QStringLiteral(" is damaged or is not a cheat database. If it is one, repair it (Repair "
                                   "Database in the tray icon's menu, or in the View menu where there is no "
                                   "tray; or kovadb check --repair).")};
    case SQLITE_IOERR:
        return {DbErr::ReadFailure,
                cheatDb + QStringLiteral(" could not be read or written (a disk or file error). Check that "
                                         "the disk is there and working, then try again.")};
    case SQLITE_CANTOPEN:
        return {DbErr::ReadFailure,
                cheatDb + QStringLiteral(" could not be written: the journal file beside it cannot be made, "
                                         "or the file itself cannot be reached. Check that the file is still "
                                         "there and that its folder can be written to, then try again.")};
    default:
        // Any other code gives number 0 and empty text, leaving the wording to the caller.
        return {};
    }
}

// The user's words, then the engine's own.
QString withEngineText(const QString &plain, const QString &engine)
{
    // With no engine text the user's sentence stands alone, without an empty "(engine: )".
    return engine.isEmpty() ? plain : plain + QStringLiteral(" (engine: ") + engine + QLatin1Char(')');
}

} // namespace

// ---------------------------------------------------------------- BlobStream

BlobStream::BlobStream(std::shared_ptr<Database> db, sqlite3_blob *blob, qint64 size)
    : m_db(std::move(db)), m_blob(blob), m_size(size)
{
}

// The blob handle is closed here, before m_db lets go of the Database that owns the connection.
BlobStream::~BlobStream()
{
    close();
}

// A read past the end is cut short. With size 100, offset 90 and length 50, length becomes 10. An
// offset equal to size gives an empty array without calling the engine.
QByteArray BlobStream::read(qint64 offset, qint64 length)
{
    if (!m_blob)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    if (offset < 0 || offset > m_size)
        throw KovaError(DbErr::EngineFailure, QStringLiteral("Chunk offset outside the field."));
    length = qMin(length, m_size - offset);
    QByteArray bytes(length, Qt::Uninitialized);
    if (length > 0) {
        // The clamping keeps the range inside the field, which sqlite3_blob_read requires; fail
        // always throws.
        const int rc = sqlite3_blob_read(m_blob, bytes.data(), int(length), int(offset));
        if (rc != SQLITE_OK)
            m_db->fail(rc, QStringLiteral("read long field"));
    }
    return bytes;
}

// The engine never grows a field through a blob handle, so offset plus bytes must fit within
// size(). Otherwise the engine's error is thrown through fail.
void BlobStream::write(qint64 offset, const QByteArray &bytes)
{
    if (!m_blob)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    // An empty write returns before reaching the engine.
    if (bytes.isEmpty())
        return;
    const int rc = sqlite3_blob_write(m_blob, bytes.constData(), int(bytes.size()), int(offset));
    if (rc != SQLITE_OK)
        m_db->fail(rc, QStringLiteral("write long field"));
}

// Close can be called any number of times. Once m_blob is null, read and write throw ObjectClosed
// and the destructor does nothing.
void BlobStream::close()
{
    if (m_blob) {
        sqlite3_blob_close(m_blob);
        m_blob = nullptr;
    }
}

// ------------------------------------------------------------------ Database

FileKind Database::DetectFileKind(const QString &path)
{
    // A missing path or a directory gives Missing; a file that cannot be read gives Other. Only
    // the first 32 bytes are looked at.
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return FileKind::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Other;
    const QByteArray head = file.read(32);
    // The length 16 keeps the header's terminating zero in the comparison; the plain literal alone
    // would stop before it.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileKind::SQLite;
    if (IsJetHeader(head))
        return FileKind::Jet;
    return FileKind::Other;
}

// The header needs at least 20 bytes, a 4-byte lead, then a 15-byte format name starting at offset
// 4.
bool Database::IsJetHeader(const QByteArray &head)
{
    if (head.size() < 20 || head.left(4) != QByteArray("\x00\x01\x00\x00", 4))
        return false;
    const QByteArray id = head.mid(4, 15);
    return id == "Standard Jet DB" || id == "Standard ACE DB";
}

// Order matters. A Jet file is converted before sqlite3_open_v2, so the engine only ever opens a
// SQLite file. The callback runs only once the converted file has passed the first read.
std::shared_ptr<Database> Database::Open(const QString &path, const OpenOptions &options)
{
    const FileKind kind = DetectFileKind(path);
    if (kind == FileKind::Missing)
        throw KovaError(DbErr::FileNotFound,
                        QStringLiteral("Could not find file '") + path + QStringLiteral("'."));
    // A foreign file, or a Jet file when conversion is turned off, is refused before anything is
    // written.
    if (kind == FileKind::Other || (kind == FileKind::Jet && !options.convertJet))
        throw KovaError(DbErr::NotADatabase,
                        QStringLiteral("Unrecognized database format '") + path + QStringLiteral("'."));
    JetConversion conversion;
    if (kind == FileKind::Jet) {
        conversion.path = path;
        // ConvertJetInPlace gives the path of the original kept beside the file; it is passed on
        // to onJetConverted.
        conversion.backup = ConvertJetInPlace(path);
    }

    std::shared_ptr<Database> db(new Database);
    db->m_path = path;
    sqlite3 *handle = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                        SQLITE_OPEN_READWRITE | (options.oneThread ? SQLITE_OPEN_NOMUTEX : 0), nullptr);
    // The handle is stored before rc is checked because the engine can give one even when opening
    // fails. Close then releases it.
    db->m_db = handle;
    if (rc != SQLITE_OK) {
        const QString message = utf8(sqlite3_errmsg(handle));
        db->Close();
        const PlainFailure plain = plainFailure(rc, path, false);
        // SQLITE_CANTOPEN's plain sentence speaks of a change that could not be written. For an
        // open it falls through to the "Cannot open" wording instead.
        if (plain.number != 0 && (rc & 0xff) != SQLITE_CANTOPEN)
            throw KovaError(plain.number, withEngineText(plain.text, message));
        throw KovaError(DbErr::NotADatabase, QStringLiteral("Cannot open the database '") + path +
                                                 QStringLiteral("': ") + message);
    }
    // If stat fails, m_inode stays 0 and FileReplaced skips its identity comparison.
    struct stat identity;
    if (::stat(QFile::encodeName(path).constData(), &identity) == 0) {
        db->m_device = quint64(identity.st_dev);
        db->m_inode = quint64(identity.st_ino);
    }
    // Extended codes must be on for SQLITE_READONLY_DBMOVED to reach plainFailure. Everything else
    // there uses the primary code.
    sqlite3_extended_result_codes(handle, 1);
    // Another window or kovadb writing the same file makes this one wait
    // a moment rather than fail.
    sqlite3_busy_timeout(handle, 3000);
    // A damaged file shows itself on its first read.
    const int first = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (first != SQLITE_OK) {
        const QString message = utf8(sqlite3_errmsg(handle));
        db->Close();
        const PlainFailure plain = plainFailure(first, path, false);
        // An unknown failure on the first read is treated as a file that is not a cheat database.
        throw KovaError(plain.number != 0 ? plain.number : DbErr::NotADatabase,
                        withEngineText(plain.number != 0 ? plain.text
                                                         : QStringLiteral("Unrecognized database format '") +
                                                               path + QLatin1Char('\''),
                                       message));
    }
    ApplyCrashSafety(handle);
    if (kind == FileKind::Jet && options.onJetConverted)
        options.onJetConverted(conversion);
    return db;
}

Database::~Database()
{
    Close();
}

// An open transaction is rolled back and the depth reset to 0. The cached statements are finalized
// so sqlite3_close_v2 can close at once instead of waiting for them. Because m_db is cleared, a
// second Close does nothing.
void Database::Close()
{
    if (m_db) {
        if (m_transactionDepth > 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_transactionDepth = 0;
        finalizeCached();
        // Record sets still open keep the connection until they finish.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Embedded quotes are doubled, so a"b becomes "a""b" and cannot end the identifier early.
QString Database::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Always throws. The tests run in order: missing table, missing row, constraint, file errors,
// existing table, then a generic engine failure. For example, "no such table: main.Items" gives
// NoSuchTable for Items.
void Database::fail(int rc, const QString &what) const
{
    // Once the connection is closed, the generic text for rc stands in for the connection's
    // message.
    const QString message = m_db ? utf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int primary = rc & 0xff;
    static const QString noTable = QStringLiteral("no such table: ");
    if (message.startsWith(noTable)) {
        QString name = message.mid(noTable.size());
        if (name.startsWith(QLatin1String("main.")))
            name = name.mid(5);
        throw KovaError(DbErr::NoSuchTable,
                        QStringLiteral("The database engine cannot find the input table or query '") + name +
                            QStringLiteral("'. Make sure it exists and that its name is spelled correctly."));
    }
    if (message.startsWith(QLatin1String("no such rowid")))
        throw KovaError(DbErr::NoCurrentRecord, QStringLiteral("No current record."));
    if (primary == SQLITE_CONSTRAINT)
        throw KovaError(DbErr::DuplicateKey, QStringLiteral("The changes were not successful: ") + message);
    // A file swapped underneath shows itself only as a read-only or disk
    // error: it is asked for where such an error comes.
    const bool fileError = primary == SQLITE_READONLY || primary == SQLITE_IOERR ||
                           primary == SQLITE_CANTOPEN || primary == SQLITE_CORRUPT ||
                           primary == SQLITE_NOTADB;
    // FileReplaced calls stat, so it is asked only for failures a swapped file can cause.
    const PlainFailure plain = plainFailure(rc, m_path, fileError && FileReplaced());
    if (plain.number != 0)
        throw KovaError(plain.number, withEngineText(plain.text, message));
    if (message.contains(QLatin1String("already exists")))
        throw KovaError(3010, QStringLiteral("Table already exists: ") + message);
    throw KovaError(DbErr::EngineFailure, what + QStringLiteral(": ") + message);
}

QString Database::InUseText(const QString &path)
{
    return QStringLiteral("The database ") + path +
           QStringLiteral(
               " is in use by another program. Nothing was changed; try again when it has finished.");
}

// The engine's own moved-file test comes first. After that, a path that no longer exists counts as
// replaced, while other stat errors do not. A different device or inode means another file now
// stands at the path.
bool Database::FileReplaced() const
{
    if (!m_db)
        return false;
    int moved = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return true;
    struct stat now;
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return m_inode != 0 && (quint64(now.st_dev) != m_device || quint64(now.st_ino) != m_inode);
}

// The SQL text itself becomes the context of the error, so a failed COMMIT names COMMIT.
void Database::exec(const char *sql)
{
    if (!m_db)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QString::fromLatin1(sql));
}

// The Recordset takes the prepared statement and a shared reference to this Database.
// shared_from_this works because Open, the only maker shown, hands the object out in a shared_ptr.
std::unique_ptr<Recordset> Database::OpenRecordset(const QString &sql, const QVariantList &params,
                                                   RecordsetType type)
{
    Statement stmt(*this, sql, QStringLiteral("prepare"));
    stmt.bindAll(params);
    return std::unique_ptr<Recordset>(new Recordset(shared_from_this(), std::move(stmt), type, false));
}

std::unique_ptr<Recordset> Database::OpenTable(const QString &tableName, RecordsetType type)
{
    // The name is checked first so a missing table throws NoSuchTable with the caller's spelling.
    // The check ignores case.
    if (!TableExists(tableName))
        throw KovaError(DbErr::NoSuchTable,
                        QStringLiteral("The database engine cannot find the input table or query '") +
                            tableName +
                            QStringLiteral("'. Make sure it exists and that its name is spelled correctly."));
    Statement stmt(*this, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(tableName),
                   QStringLiteral("prepare"));
    return std::unique_ptr<Recordset>(new Recordset(shared_from_this(), std::move(stmt), type, true));
}

// The context changes after binding, so a failure while running reads as execute rather than
// prepare. sqlite3_changes64 counts rows of the last INSERT, UPDATE or DELETE; other statements
// leave it unchanged.
qint64 Database::Execute(const QString &sql, const QVariantList &params)
{
    Statement stmt(*this, sql, QStringLiteral("prepare"));
    stmt.bindAll(params);
    stmt.setContext(QStringLiteral("execute"));
    stmt.run();
    return sqlite3_changes64(m_db);
}

// Called only from Close; afterwards the cache is empty, so QueryRow prepares afresh if used
// again.
void Database::finalizeCached()
{
    for (sqlite3_stmt *stmt : std::as_const(m_cached))
        sqlite3_finalize(stmt);
    m_cached.clear();
}

// The cache is keyed by the exact SQL text: the same query spelled differently is prepared twice.
// A statement that fails to prepare is finalized and never cached. Only the first row is read.
QVariantList Database::QueryRow(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    sqlite3_stmt *stmt = m_cached.value(sql);
    if (!stmt) {
        const int rc =
            sqlite3_prepare_v3(m_db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            fail(rc, QStringLiteral("prepare"));
        }
        m_cached.insert(sql, stmt);
    }
    // Ready for the next run on every way out, and holding no text of this one.
    Statement run = Statement::Borrow(*this, stmt, QStringLiteral("execute"));
    run.bindAll(params);
    QVariantList row;
    if (run.step()) {
        const int count = run.columnCount();
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << run.value(i);
    }
    return row;
}

// Gives 0 once the connection is closed, instead of throwing.
qint64 Database::LastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// COLLATE NOCASE lets "items" find a table named Items.
bool Database::TableExists(const QString &name)
{
    Statement stmt(
        *this, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        QStringLiteral("prepare"));
    stmt.bindAll({name});
    stmt.setContext(QStringLiteral("read"));
    return stmt.step();
}

// The underscore is escaped because it is a LIKE wildcard. Internal sqlite_ tables are left out;
// the rest come in the order of their rows in sqlite_schema.
QStringList Database::TableNames()
{
    QStringList names;
    Statement stmt(*this,
                   QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                  "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"),
                   QStringLiteral("prepare"));
    while (stmt.stepRc() == SQLITE_ROW)
        names << stmt.text(0);
    return names;
}

// Each FieldType becomes a column type. autoIncrement counts only for Long, where the column
// becomes the table's integer primary key. A Text field of size 0 becomes VARCHAR(255).
void Database::CreateTable(const TableDef &table)
{
    QStringList columns;
    for (const FieldDef &f : table.fields) {
        QString type;
        switch (f.type) {
        case FieldType::Long:
            type = f.autoIncrement ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                   : QStringLiteral("INTEGER");
            break;
        case FieldType::Integer:
            type = QStringLiteral("SMALLINT");
            break;
        case FieldType::Boolean:
            type = QStringLiteral("BOOLEAN");
            break;
        case FieldType::Double:
            type = QStringLiteral("DOUBLE");
            break;
        case FieldType::Text:
            type = QStringLiteral("VARCHAR(%1)").arg(f.size > 0 ? f.size : 255);
            break;
        case FieldType::Memo:
            type = QStringLiteral("TEXT");
            break;
        case FieldType::LongBinary:
            type = QStringLiteral("BLOB");
            break;
        case FieldType::Date:
            type = QStringLiteral("DATETIME");
            break;
        }
        columns << quoteIdentifier(f.name) + QLatin1Char(' ') + type;
    }
    Execute(QStringLiteral("CREATE TABLE ") + quoteIdentifier(table.name) + QStringLiteral(" (") +
            columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

// The blob handle is closed even when opening fails, then fail throws. The stream's size is the
// field's length as stored.
BlobStream Database::OpenBlob(const QString &table, const QString &column, qint64 rowid, bool forWriting)
{
    if (!m_db)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    sqlite3_blob *blob = nullptr;
    const int rc = sqlite3_blob_open(m_db, "main", table.toUtf8().constData(), column.toUtf8().constData(),
                                     rowid, forWriting ? 1 : 0, &blob);
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(blob);
        fail(rc, QStringLiteral("open long field"));
    }
    return BlobStream(shared_from_this(), blob, sqlite3_blob_bytes(blob));
}

// Depth 0 opens the real transaction; deeper calls add a savepoint named after the depth before it
// rises. The second BeginTrans makes kova_trans_1. If exec throws, the depth is not raised.
void Database::BeginTrans()
{
    if (m_transactionDepth == 0)
        exec("BEGIN");
    else
        exec(QStringLiteral("SAVEPOINT kova_trans_%1").arg(m_transactionDepth).toUtf8().constData());
    ++m_transactionDepth;
}

// At depth 2 this releases kova_trans_1, the name BeginTrans gave when the depth was 1.
void Database::CommitTrans()
{
    if (m_transactionDepth == 0)
        throw KovaError(
            3034,
            QStringLiteral(
                "You tried to commit or rollback a transaction without first beginning a transaction."));
    // The depth goes down only once the engine has committed: a COMMIT that fails (the file busy,
    // a deferred constraint) leaves the transaction open, and it must stay ours to roll back.
    if (m_transactionDepth == 1)
        exec("COMMIT");
    else
        exec(QStringLiteral("RELEASE kova_trans_%1").arg(m_transactionDepth - 1).toUtf8().constData());
    --m_transactionDepth;
}

// Unlike CommitTrans, the depth goes down before the engine runs. ROLLBACK TO undoes the work but
// keeps the savepoint, so RELEASE removes it. At depth 3 this targets kova_trans_2.
void Database::Rollback()
{
    if (m_transactionDepth == 0)
        throw KovaError(
            3034,
            QStringLiteral(
                "You tried to commit or rollback a transaction without first beginning a transaction."));
    --m_transactionDepth;
    if (m_transactionDepth == 0) {
        exec("ROLLBACK");
    } else {
        const QByteArray name = QStringLiteral("kova_trans_%1").arg(m_transactionDepth).toUtf8();
        exec(("ROLLBACK TO " + name).constData());
        exec(("RELEASE " + name).constData());
    }
}

// " 42 " binds as the number 42, while "abc" binds as the text itself, untrimmed.
QVariant idValue(const QString &key)
{
    bool ok = false;
    const qint64 id = key.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant(key);
}

} // namespace kova::cheatdb
