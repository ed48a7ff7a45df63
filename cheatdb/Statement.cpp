/*
 * Wraps one SQLite prepared statement for preparing, binding, stepping and reading columns. A
 * statement either owns its sqlite3_stmt, which it finalizes, or borrows one, which it resets and
 * clears instead. It is moved rather than copied, and the source is left empty, so each handle is
 * released once. Failures go to the attached Database's fail when there is one; otherwise a
 * KovaError is thrown with the statement's context and the engine's message. ColumnValue and
 * KeepsUtf8 are helpers built on the same calls.
 */
#include "cheatdb/Statement.h"
#include "cheatdb/Database.h"

#include <QDate>
#include <QDateTime>
#include <sqlite3.h>
#include <utility>

namespace kova::cheatdb
{

Statement::Statement(Database &db, QByteArrayView sql, const QString &context)
    : m_connection(db.handle()), m_db(&db), m_context(context)
{
    // A closed database is refused before anything is prepared.
    if (!db.IsOpen())
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    // The length is passed, so the SQL needs no terminating zero. On failure the partial handle is
    // released before the error is raised.
    const int rc = sqlite3_prepare_v2(m_connection, sql.data(), int(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        finalize();
        fail(rc);
    }
}

Statement::Statement(Database &db, const QString &sql, const QString &context)
    : Statement(db, QByteArrayView(sql.toUtf8()), context)
{
}

Statement Statement::PrepareRc(sqlite3 *connection, QByteArrayView sql, int *rc, const QString &context)
{
    // Never throws: the caller reads rc, and on failure gets a statement with no handle.
    Statement s;
    s.m_connection = connection;
    s.m_context = context;
    *rc = sqlite3_prepare_v2(connection, sql.data(), int(sql.size()), &s.m_stmt, nullptr);
    if (*rc != SQLITE_OK)
        s.finalize();
    return s;
}

Statement Statement::PrepareRc(Database &db, QByteArrayView sql, int *rc, const QString &context)
{
    // Attaching the Database sends later failures through its fail rather than the bare-connection
    // path.
    Statement s = PrepareRc(db.handle(), sql, rc, context);
    s.m_db = &db;
    return s;
}

// The handle stays the caller's: finalize only resets it and clears its bindings, so it can be
// used again.
Statement Statement::Borrow(Database &db, sqlite3_stmt *stmt, const QString &context)
{
    Statement s;
    s.m_stmt = stmt;
    s.m_connection = db.handle();
    s.m_db = &db;
    s.m_context = context;
    s.m_borrowed = true;
    return s;
}

Statement::~Statement()
{
    finalize();
}

// The source loses its handle, so its destructor finalizes nothing.
Statement::Statement(Statement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_connection(other.m_connection), m_db(other.m_db),
      m_context(std::move(other.m_context)), m_borrowed(other.m_borrowed)
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    // The current handle is released before the other's is taken. Self-assignment is skipped so
    // the handle is not finalized away.
    if (this != &other) {
        finalize();
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_connection = other.m_connection;
        m_db = other.m_db;
        m_context = std::move(other.m_context);
        m_borrowed = other.m_borrowed;
    }
    return *this;
}

void Statement::finalize()
{
    if (!m_stmt)
        return;
    if (m_borrowed) {
        // Ready for the next run, and holding no text of this one.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
}

QString Statement::sql() const
{
    return m_stmt ? QString::fromUtf8(sqlite3_sql(m_stmt)) : QString();
}

void Statement::failWith(int rc, const QString &what) const
{
    // If Database::fail returns instead of throwing, the KovaError below is still thrown.
    if (m_db)
        m_db->fail(rc, what);
    // On a bare connection the context, where given, is the whole of what
    // the caller says about every failure of this statement.
    const char *message = m_connection ? sqlite3_errmsg(m_connection) : sqlite3_errstr(rc);
    // A non-empty context replaces what, so bind failures of a statement with a context report
    // that context.
    throw KovaError(DbErr::EngineFailure, (m_context.isEmpty() ? what : m_context) + QStringLiteral(": ") +
                                              QString::fromUtf8(message));
}

void Statement::fail(int rc) const
{
    failWith(rc, m_context);
}

// ---------------------------------------------------------------- parameters

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // Both an invalid and a null QVariant bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        // Bools bind as 0 or 1, and every integer type binds as a 64-bit integer.
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as the local array is gone once bind
        // returns.
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), quint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Dates and times bind as text in the yyyy-MM-dd HH:mm:ss and yyyy-MM-dd forms.
        case QMetaType::QDateTime:
            rc = sqlite3_bind_text(
                m_stmt, index,
                value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(), -1,
                SQLITE_TRANSIENT);
            break;
        case QMetaType::QDate:
            rc = sqlite3_bind_text(m_stmt, index,
                                   value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(),
                                   -1, SQLITE_TRANSIENT);
            break;
        // Any other type binds as the UTF-8 of its toString.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), quint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bindDouble(int index, double value)
{
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bindText(int index, QByteArrayView utf8)
{
    const int rc =
        sqlite3_bind_text64(m_stmt, index, utf8.data(), quint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bindStaticText(int index, QByteArrayView utf8)
{
    // SQLITE_STATIC means the bytes are not copied, so the caller must keep them alive until they
    // are rebound, cleared or the statement is finalized.
    const int rc =
        sqlite3_bind_text64(m_stmt, index, utf8.data(), quint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bindZeroBlob(int index, qint64 length)
{
    // Binds length zero bytes that a blob stream can later overwrite in place. A failure is
    // reported under the statement's own context.
    const int rc = sqlite3_bind_zeroblob64(m_stmt, index, quint64(length));
    if (rc != SQLITE_OK)
        failWith(rc, m_context);
}

void Statement::bindValue(int index, const sqlite3_value *value)
{
    const int rc = sqlite3_bind_value(m_stmt, index, value);
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bindPointer(int index, void *pointer, const char *type)
{
    // The pointer is passed by the engine's pointer interface under the type tag, and no
    // destructor is given.
    const int rc = sqlite3_bind_pointer(m_stmt, index, pointer, type, nullptr);
    if (rc != SQLITE_OK)
        failWith(rc, QStringLiteral("bind"));
}

void Statement::bindAll(const QVariantList &params)
{
    // The list must match the statement's parameter count exactly. Its items bind to parameters 1,
    // 2 and so on.
    if (params.size() != sqlite3_bind_parameter_count(m_stmt))
        throw KovaError(DbErr::EngineFailure, QStringLiteral("Wrong number of parameters for the query."));
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params.at(i));
}

void Statement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

// ---------------------------------------------------------------- running

bool Statement::step()
{
    // SQLITE_ROW gives true, SQLITE_DONE gives false, and any other code goes to fail.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void Statement::run()
{
    // Steps until done, discarding any rows.
    while (step()) {
    }
}

int Statement::stepRc()
{
    return sqlite3_step(m_stmt);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

bool Statement::isBusy() const
{
    // True once the statement has stepped and has neither finished nor been reset.
    return sqlite3_stmt_busy(m_stmt) != 0;
}

// ---------------------------------------------------------------- columns

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

namespace
{
QString utf8Text(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}
} // namespace

QString Statement::columnName(int column) const
{
    return utf8Text(sqlite3_column_name(m_stmt, column));
}

QString Statement::columnTable(int column) const
{
    return utf8Text(sqlite3_column_table_name(m_stmt, column));
}

QString Statement::columnOrigin(int column) const
{
    return utf8Text(sqlite3_column_origin_name(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

bool Statement::isInteger(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

int Statement::int32(int column) const
{
    return sqlite3_column_int(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::text(int column) const
{
    // SQLite returns the text converted to UTF-8, and NULL gives an empty string.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)));
}

QByteArrayView Statement::bytes(int column, bool utf8) const
{
    // With utf8 set, the stored bytes are taken through the blob accessor with no encoding
    // conversion. Otherwise SQLite converts the text to UTF-8 first.
    const auto *bytes = utf8 ? static_cast<const char *>(sqlite3_column_blob(m_stmt, column))
                             : reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(m_stmt, column) : 0);
}

QVariant Statement::value(int column, bool utf8) const
{
    return ColumnValue(m_stmt, column, utf8);
}

sqlite3_value *Statement::rawValue(int column) const
{
    return sqlite3_column_value(m_stmt, column);
}

// ---------------------------------------------------------------- helpers

QVariant ColumnValue(sqlite3_stmt *stmt, int column, bool utf8)
{
    // Integers come back as qint64, reals as double, text as QString and blobs as QByteArray.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        // The pointer first, then the size (asking for the size may convert
        // a text held otherwise).
        const char *text = utf8 ? static_cast<const char *>(sqlite3_column_blob(stmt, column))
                                : reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    // SQL NULL gives an invalid QVariant, which bind turns back into NULL.
    default:
        return QVariant();
    }
}

bool KeepsUtf8(sqlite3 *db)
{
    int rc = SQLITE_OK;
    Statement s = Statement::PrepareRc(db, "PRAGMA encoding", &rc);
    return rc == SQLITE_OK && s.stepRc() == SQLITE_ROW && s.bytes(0) == "UTF-8";
}

} // namespace kova::cheatdb
