#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace kova::cheatdb
{

class Database;

// One prepared statement of the engine, finalized on every way out; the only
// place that prepares, binds, steps and reads columns.
//
// Made on a Database, every failure throws that connection's error
// (Database::fail), told with the statement's context: what the SQL was for
// ("search index", "read"…). Made on a bare connection (a second read-only
// connection, the file a conversion writes), a failure throws the engine's
// text after the context; callers that handle the engine's codes themselves
// use the *Rc forms, which never throw.
class Statement
{
public:
    Statement() = default;
    // Prepares `sql`; a failure throws.
    Statement(Database &db, QByteArrayView sql, const QString &context);
    Statement(Database &db, const QString &sql, const QString &context);
    Statement(Database &db, const char *sql, const QString &context)
        : Statement(db, QByteArrayView(sql), context)
    {
    }
    Statement(Database &db, const QByteArray &sql, const QString &context)
        : Statement(db, QByteArrayView(sql), context)
    {
    }
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Prepares without throwing; `*rc` is the engine's result and the
    // statement is empty unless it is SQLITE_OK.
    static Statement PrepareRc(sqlite3 *connection, QByteArrayView sql, int *rc,
                               const QString &context = QString());
    static Statement PrepareRc(Database &db, QByteArrayView sql, int *rc, const QString &context);
    // A statement kept elsewhere (a cache of the connection), used for one
    // run: reset and its bindings cleared when done, never finalized.
    static Statement Borrow(Database &db, sqlite3_stmt *stmt, const QString &context);

    bool isPrepared() const { return m_stmt != nullptr; }
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }
    sqlite3 *connection() const { return m_connection; }
    const QString &context() const { return m_context; }
    // What the statement is doing now, for its failures from here on.
    void setContext(const QString &context) { m_context = context; }
    // The SQL text as prepared.
    QString sql() const;
    void finalize();

    // Parameters count from 1. A value is bound by its type: null, whole
    // number, real number, bytes as a blob, a date or time as its text, any
    // other as UTF-8 text. A failure throws.
    void bind(int index, const QVariant &value);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bindDouble(int index, double value);
    void bindNull(int index);
    // UTF-8 text, copied.
    void bindText(int index, QByteArrayView utf8);
    // UTF-8 text that stays valid until the statement is reset or finalized.
    void bindStaticText(int index, QByteArrayView utf8);
    void bindZeroBlob(int index, qint64 length);
    void bindValue(int index, const sqlite3_value *value);
    void bindPointer(int index, void *pointer, const char *type);
    // Every parameter in order; the count must be the statement's.
    void bindAll(const QVariantList &params);
    void clearBindings();
    int parameterCount() const;

    // True on a row, false when the statement is done; a failure throws.
    bool step();
    // Runs the statement to its end (rows ignored); a failure throws.
    void run();
    // The engine's own result of one step (SQLITE_ROW, SQLITE_DONE or the
    // failure); never throws.
    int stepRc();
    void reset();
    // Whether the statement has begun and not yet reached its end.
    bool isBusy() const;
    // Throws the connection's error for `rc`, with the statement's context.
    [[noreturn]] void fail(int rc) const;

    // Columns of the current row, counting from 0.
    int columnCount() const;
    QString columnName(int column) const;
    // The table and column a result column comes from (empty for an expression).
    QString columnTable(int column) const;
    QString columnOrigin(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    qint64 int64(int column) const;
    int int32(int column) const;
    double real(int column) const;
    // The column as text (null reads as empty).
    QString text(int column) const;
    // The text's UTF-8 bytes, valid until the row is left. With `utf8` (the
    // file keeps its texts as UTF-8) they are read as a blob, which needs no
    // terminating zero, so the engine hands out its own bytes instead of
    // copying the text to add one.
    QByteArrayView bytes(int column, bool utf8 = false) const;
    // The column as the engine's record sets give it (see ColumnValue).
    QVariant value(int column, bool utf8 = false) const;
    sqlite3_value *rawValue(int column) const;

private:
    [[noreturn]] void failWith(int rc, const QString &what) const;

    sqlite3_stmt *m_stmt = nullptr;
    sqlite3 *m_connection = nullptr;
    Database *m_db = nullptr; // null on a bare connection
    QString m_context;
    bool m_borrowed = false;
};

} // namespace kova::cheatdb
