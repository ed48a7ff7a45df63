#pragma once
#include "cheatdb/Maintenance.h"
#include "cheatdb/Recordset.h"
#include "common/KovaError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;
class QIODevice;

namespace kova::cheatdb
{

// Error numbers of the database engine. Callers only tell failure from
// success, except for the missing table, which the store creates, and a
// file in use, whose sentence compaction and repair show as it is.
namespace DbErr
{
constexpr long NoCurrentRecord = 3021;
constexpr long UpdateWithoutEdit = 3020;
constexpr long DuplicateKey = 3022;
constexpr long FileNotFound = 3024;
constexpr long NoSuchTable = 3078;
constexpr long ItemNotFound = 3265;
constexpr long NotUpdatable = 3251;
constexpr long NotADatabase = 3343;
constexpr long ObjectClosed = 3420;
constexpr long EngineFailure = 3146;
constexpr long ReadFailure = 3040; // disk or file read/write error
constexpr long InUse = 3045;       // another program holds the file's lock
} // namespace DbErr

enum class FieldType { Long, Integer, Boolean, Double, Text, Memo, LongBinary, Date };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;               // text fields; 0 is the engine's default (255)
    bool autoIncrement = false; // the automatic number that is the table's key
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
};

// An "ID" from a key text, bound as a number when it is one.
QVariant idValue(const QString &key);

// What a file is, judged by its first bytes and never by its name.
enum class FileKind { Missing, SQLite, Jet, Other };

class Database;

// A long field read or written in place, in chunks, so that a large attached
// file is never held whole in memory.
class BlobStream
{
public:
    BlobStream(std::shared_ptr<Database> db, sqlite3_blob *blob, qint64 size);
    ~BlobStream();
    BlobStream(const BlobStream &) = delete;
    BlobStream &operator=(const BlobStream &) = delete;

    qint64 size() const { return m_size; }
    QByteArray read(qint64 offset, qint64 length);
    void write(qint64 offset, const QByteArray &bytes);
    void close();

private:
    std::shared_ptr<Database> m_db;
    sqlite3_blob *m_blob;
    qint64 m_size;
};

// One open database file. Opening a Jet file converts it once into this
// engine's format (see OpenOptions).
class Database : public std::enable_shared_from_this<Database>
{
public:
    struct JetConversion {
        QString path;   // the database, now converted
        QString backup; // the original Jet file, kept beside it
    };
    struct OpenOptions {
        bool convertJet = true;
        // Told once, right after a Jet file has been converted.
        std::function<void(const JetConversion &)> onJetConverted;
        // The connection is used by one thread only: the engine need not
        // take its lock on every call (each column of each row).
        bool oneThread = false;
    };

    // A missing, damaged or foreign file throws.
    static std::shared_ptr<Database> Open(const QString &path, const OpenOptions &options);
    static std::shared_ptr<Database> Open(const QString &path) { return Open(path, OpenOptions()); }
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    QString Name() const { return m_path; }

    std::unique_ptr<Recordset> OpenRecordset(const QString &sql, const QVariantList &params = {},
                                             RecordsetType type = RecordsetType::Dynaset);
    std::unique_ptr<Recordset> OpenTable(const QString &tableName,
                                         RecordsetType type = RecordsetType::Dynaset);
    // Runs a statement that returns no rows; the result is the number of rows changed.
    qint64 Execute(const QString &sql, const QVariantList &params = {});
    // Runs a statement that is kept prepared for the life of the connection,
    // for the same SQL run many times in a row (an import, an export). The
    // result is its first row, or an empty list when it gives none.
    QVariantList QueryRow(const QString &sql, const QVariantList &params = {});
    // Row identity of the row last inserted on this connection.
    qint64 LastInsertRowId() const;
    void CreateTable(const TableDef &table);
    bool TableExists(const QString &name);
    QStringList TableNames();
    BlobStream OpenBlob(const QString &table, const QString &column, qint64 rowid, bool forWriting);

    // Transactions nest: the outermost one commits or rolls back the work.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int TransactionDepth() const { return m_transactionDepth; }
    // Cache refresh after a write. Reads on this connection always see its
    // own writes, so there is nothing to flush; kept for the callers' rhythm.
    void Idle() {}

    // Compacts a closed file into a new file (which must not exist yet).
    static void CompactDatabase(const QString &source, const QString &destination);
    // Compacts a file in place, under the engine's own locking, so every
    // other connection to it (another window, another program) keeps
    // working and sees the compacted content. It is one transaction: a
    // failure or a crash leaves the file as it was. When another program is
    // writing, waits LockWaitMs, then refuses with InUseText.
    static void CompactInPlace(const QString &path);
    // Checks a file and, when it is damaged, rebuilds every row that can
    // still be read into a temporary file, then writes that into the file
    // itself in one transaction, as compaction does (the file is never
    // replaced, so connections that hold it open go on). The ID counters
    // never go down and stay above every ID the trash holds. The damaged
    // original is kept beside it as "<name>.damaged" (".damaged.1",
    // ".damaged.2" … when an earlier one is there: none is ever overwritten).
    static RepairReport RepairDatabase(const QString &path);
    // The name the damaged original of `path` is kept under.
    static QString DamagedCopyPath(const QString &path);
    static FileKind DetectFileKind(const QString &path);
    // How long compaction and repair wait for another program's write.
    static constexpr int LockWaitMs = 3000;
    // "The database … is in use by another program. Nothing was changed; …"
    static QString InUseText(const QString &path);
    // Whether the file this connection has open is no longer the one at its
    // path: another program replaced, renamed or removed it.
    bool FileReplaced() const;
    static bool IsJetHeader(const QByteArray &firstBytes);

    // The engine's integrity check of the whole file: the problems it finds,
    // in its own words, or none when the file is sound. A check that cannot
    // run gives the engine's reason as its one problem; a file another
    // program holds locked throws (DbErr::InUse, InUseText).
    QStringList IntegrityProblems();

    sqlite3 *handle() const { return m_db; }
    // Turns the connection's last failure into the engine's error: what
    // happened and what to do in the user's words (the file replaced or
    // removed by another program, read-only, disk full, in use, damaged),
    // the engine's own text after it.
    [[noreturn]] void fail(int rc, const QString &what) const;
    static QString quoteIdentifier(const QString &name);

private:
    Database() = default;
    void exec(const char *sql);

    void finalizeCached();

    sqlite3 *m_db = nullptr;
    QString m_path;
    // The file's identity when it was opened (FileReplaced).
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QHash<QString, sqlite3_stmt *> m_cached;
    int m_transactionDepth = 0;
};

// One transaction held for a scope: rolled back unless committed, so an
// error thrown halfway leaves the database as it was.
class Transaction
{
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.BeginTrans(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.Rollback();
            } catch (const KovaError &) {
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        m_db.CommitTrans();
        m_done = true;
    }

private:
    Database &m_db;
    bool m_done = false;
};

// A column of a statement's current row as the engine's recordsets give it.
// `utf8`: the file keeps its texts as UTF-8, so a text is taken from the
// engine's own bytes (as a blob: no copy made to add a terminating zero).
QVariant ColumnValue(sqlite3_stmt *stmt, int column, bool utf8 = false);
// Whether the file keeps its texts as UTF-8 (as every file this program
// makes does).
bool KeepsUtf8(sqlite3 *db);

} // namespace kova::cheatdb
