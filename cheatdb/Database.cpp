#include "cheatdb/Database.h"
#include "cheatdb/JetConverter.h"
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

constexpr qint64 ChunkSize = 16384;

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

void bindValue(Database &db, sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), quint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            rc = sqlite3_bind_text(
                stmt, index,
                value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(), -1,
                SQLITE_TRANSIENT);
            break;
        case QMetaType::QDate:
            rc = sqlite3_bind_text(stmt, index,
                                   value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(),
                                   -1, SQLITE_TRANSIENT);
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, text.constData(), quint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("bind"));
}

void bindAll(Database &db, sqlite3_stmt *stmt, const QVariantList &params)
{
    if (params.size() != sqlite3_bind_parameter_count(stmt))
        throw KovaError(DbErr::EngineFailure, QStringLiteral("Wrong number of parameters for the query."));
    for (int i = 0; i < params.size(); ++i)
        bindValue(db, stmt, i + 1, params.at(i));
}

// A statement that is finalized on every way out.
struct Stmt {
    sqlite3_stmt *s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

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
void applyCrashSafety(sqlite3 *handle)
{
    sqlite3_exec(handle, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
}

// An engine failure in the user's words: what happened and what to do.
// Number 0 when the failure is none of these (the caller words it).
struct PlainFailure {
    long number = 0;
    QString text;
};

PlainFailure plainFailure(int rc, const QString &path, bool replaced)
{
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
        return {};
    }
}

// The user's words, then the engine's own.
QString withEngineText(const QString &plain, const QString &engine)
{
    return engine.isEmpty() ? plain : plain + QStringLiteral(" (engine: ") + engine + QLatin1Char(')');
}

} // namespace

// ---------------------------------------------------------------- BlobStream

BlobStream::BlobStream(std::shared_ptr<Database> db, sqlite3_blob *blob, qint64 size)
    : m_db(std::move(db)), m_blob(blob), m_size(size)
{
}

BlobStream::~BlobStream()
{
    close();
}

QByteArray BlobStream::read(qint64 offset, qint64 length)
{
    if (!m_blob)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    if (offset < 0 || offset > m_size)
        throw KovaError(DbErr::EngineFailure, QStringLiteral("Chunk offset outside the field."));
    length = qMin(length, m_size - offset);
    QByteArray bytes(length, Qt::Uninitialized);
    if (length > 0) {
        const int rc = sqlite3_blob_read(m_blob, bytes.data(), int(length), int(offset));
        if (rc != SQLITE_OK)
            m_db->fail(rc, QStringLiteral("read long field"));
    }
    return bytes;
}

void BlobStream::write(qint64 offset, const QByteArray &bytes)
{
    if (!m_blob)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    if (bytes.isEmpty())
        return;
    const int rc = sqlite3_blob_write(m_blob, bytes.constData(), int(bytes.size()), int(offset));
    if (rc != SQLITE_OK)
        m_db->fail(rc, QStringLiteral("write long field"));
}

void BlobStream::close()
{
    if (m_blob) {
        sqlite3_blob_close(m_blob);
        m_blob = nullptr;
    }
}

// ----------------------------------------------------------------- Recordset

Recordset::Recordset(std::shared_ptr<Database> db, sqlite3_stmt *stmt, RecordsetType type, bool hiddenRowid)
    : m_db(std::move(db)), m_stmt(stmt), m_type(type), m_firstColumn(hiddenRowid ? 1 : 0)
{
    const int count = sqlite3_column_count(stmt);
    QString table;
    bool oneTable = true;
    for (int i = 0; i < count; ++i) {
        const QString t = utf8(sqlite3_column_table_name(stmt, i));
        const QString origin = utf8(sqlite3_column_origin_name(stmt, i));
        if (i >= m_firstColumn) {
            m_names << utf8(sqlite3_column_name(stmt, i));
            m_origins << origin;
        }
        if (t.isEmpty())
            continue;
        if (table.isEmpty())
            table = t;
        else if (table.compare(t, Qt::CaseInsensitive) != 0)
            oneTable = false;
    }
    if (oneTable)
        m_table = table;
    if (hiddenRowid) {
        m_keyColumn = 0;
    } else if (!m_table.isEmpty()) {
        for (int i = 0; i < m_origins.size(); ++i) {
            if (m_origins.at(i).isEmpty())
                continue;
            const char *declType = nullptr;
            int primaryKey = 0;
            if (sqlite3_table_column_metadata(m_db->handle(), "main", m_table.toUtf8().constData(),
                                              m_origins.at(i).toUtf8().constData(), &declType, nullptr,
                                              nullptr, &primaryKey, nullptr) == SQLITE_OK &&
                primaryKey && declType && qstricmp(declType, "INTEGER") == 0) {
                m_keyColumn = i + m_firstColumn;
                break;
            }
        }
    }
    m_row.resize(m_names.size());
    m_pending.resize(m_names.size());
    try {
        MoveFirst();
    } catch (...) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw;
    }
}

Recordset::~Recordset()
{
    Close();
}

void Recordset::Close()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_bof = m_eof = true;
    m_editMode = EditMode::None;
}

void Recordset::ensureOpen() const
{
    if (!m_stmt || !m_db->IsOpen())
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
}

void Recordset::ensureCurrent() const
{
    ensureOpen();
    if (m_bof || m_eof)
        throw KovaError(DbErr::NoCurrentRecord, QStringLiteral("No current record."));
}

void Recordset::fetchColumns()
{
    for (int i = 0; i < m_names.size(); ++i)
        m_row[i] = ColumnValue(m_stmt, i + m_firstColumn);
    m_rowid = m_keyColumn >= 0 ? sqlite3_column_int64(m_stmt, m_keyColumn) : 0;
}

void Recordset::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        fetchColumns();
        m_eof = false;
        ++m_position;
        m_visited = qMax(m_visited, m_position);
    } else if (rc == SQLITE_DONE) {
        m_eof = true;
    } else {
        m_eof = true;
        sqlite3_reset(m_stmt);
        m_db->fail(rc, QStringLiteral("read"));
    }
}

void Recordset::MoveFirst()
{
    ensureOpen();
    sqlite3_reset(m_stmt);
    m_position = 0;
    step();
    m_bof = m_eof;
}

void Recordset::MoveNext()
{
    ensureOpen();
    if (m_eof)
        throw KovaError(DbErr::NoCurrentRecord, QStringLiteral("No current record."));
    m_bof = false;
    if (sqlite3_stmt_busy(m_stmt))
        step();
    else
        m_eof = true; // MoveLast has already run the statement to its end
}

void Recordset::MoveLast()
{
    ensureOpen();
    if (m_eof && m_bof)
        return;
    if (m_eof)
        MoveFirst();
    for (;;) {
        QVector<QVariant> row = m_row;
        const qint64 rowid = m_rowid;
        if (!sqlite3_stmt_busy(m_stmt))
            break;
        step();
        if (m_eof) {
            m_row = row;
            m_rowid = rowid;
            m_eof = false;
            sqlite3_reset(m_stmt); // not busy: a MoveNext now reaches the end
            break;
        }
    }
    m_bof = false;
}

QString Recordset::FieldName(int index) const
{
    return m_names.value(index);
}

int Recordset::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Recordset::requireField(const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw KovaError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection: ") + name);
    return index;
}

QVariant Recordset::Field(const QString &name) const
{
    const int index = requireField(name);
    ensureCurrent();
    return m_row.at(index);
}

QVariant Recordset::Field(int index) const
{
    if (index < 0 || index >= m_names.size())
        throw KovaError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    ensureCurrent();
    return m_row.at(index);
}

QString Recordset::Text(const QString &name) const
{
    const QVariant v = Field(name);
    return v.isNull() ? QString() : v.toString();
}

bool Recordset::IsNull(const QString &name) const
{
    return Field(name).isNull();
}

qint64 Recordset::FieldSize(const QString &name) const
{
    const QVariant v = Field(name);
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().size();
    return v.toString().toUtf8().size();
}

QByteArray Recordset::GetChunk(const QString &name, qint64 offset, qint64 length) const
{
    const QVariant v = Field(name);
    const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    if (offset < 0 || offset > bytes.size())
        throw KovaError(DbErr::EngineFailure, QStringLiteral("Chunk offset outside the field."));
    return bytes.mid(offset, length);
}

qint64 Recordset::currentRowId() const
{
    if (m_table.isEmpty() || m_keyColumn < 0)
        throw KovaError(DbErr::NotUpdatable,
                        QStringLiteral("Operation is not supported for this type of object."));
    return m_rowid;
}

BlobStream Recordset::OpenLongField(const QString &name, bool forWriting) const
{
    const int index = requireField(name);
    ensureCurrent();
    if (m_origins.at(index).isEmpty())
        throw KovaError(DbErr::NotUpdatable,
                        QStringLiteral("Operation is not supported for this type of object."));
    return m_db->OpenBlob(m_table, m_origins.at(index), currentRowId(), forWriting);
}

void Recordset::AddNew()
{
    ensureOpen();
    if (m_type == RecordsetType::Snapshot || m_table.isEmpty())
        throw KovaError(DbErr::NotUpdatable,
                        QStringLiteral("Cannot update. Database or object is read-only."));
    m_pending.fill(Pending());
    m_editMode = EditMode::Add;
}

void Recordset::Edit()
{
    if (m_type == RecordsetType::Snapshot || m_table.isEmpty())
        throw KovaError(DbErr::NotUpdatable,
                        QStringLiteral("Cannot update. Database or object is read-only."));
    ensureCurrent();
    currentRowId();
    m_pending.fill(Pending());
    m_editMode = EditMode::Edit;
}

void Recordset::SetField(const QString &name, const QVariant &value)
{
    const int index = requireField(name);
    if (m_editMode == EditMode::None)
        throw KovaError(DbErr::UpdateWithoutEdit,
                        QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (m_origins.at(index).isEmpty())
        throw KovaError(DbErr::NotUpdatable, QStringLiteral("Field cannot be updated: ") + name);
    m_pending[index] = Pending{true, value, nullptr, 0};
}

void Recordset::AppendChunk(const QString &name, const QVariant &chunk)
{
    const int index = requireField(name);
    if (m_editMode == EditMode::None)
        throw KovaError(DbErr::UpdateWithoutEdit,
                        QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    QVariant base = m_pending[index].set           ? m_pending[index].value
                    : m_editMode == EditMode::Edit ? m_row.at(index)
                                                   : QVariant();
    QVariant joined;
    if (chunk.typeId() == QMetaType::QByteArray)
        joined = base.toByteArray() + chunk.toByteArray();
    else
        joined = base.toString() + chunk.toString();
    SetField(name, joined);
}

void Recordset::SetFieldFromDevice(const QString &name, QIODevice *device, qint64 length)
{
    SetField(name, QVariant());
    const int index = requireField(name);
    m_pending[index].device = device;
    m_pending[index].length = length;
}

void Recordset::CancelUpdate()
{
    m_pending.fill(Pending());
    m_editMode = EditMode::None;
}

void Recordset::Update()
{
    ensureOpen();
    if (m_editMode == EditMode::None)
        throw KovaError(DbErr::UpdateWithoutEdit,
                        QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    sqlite3 *db = m_db->handle();
    QStringList columns;
    QList<int> indexes;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).set) {
            columns << Database::quoteIdentifier(m_origins.at(i));
            indexes << i;
        }
    }
    const QString table = Database::quoteIdentifier(m_table);
    QString sql;
    if (m_editMode == EditMode::Add) {
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                  columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                  marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    } else {
        if (columns.isEmpty()) {
            m_editMode = EditMode::None;
            m_lastModified = m_rowid;
            return;
        }
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
              QStringLiteral(" WHERE rowid = ?");
    }

    // The row and its streamed fields are written as one unit.
    if (sqlite3_exec(db, "SAVEPOINT kova_update", nullptr, nullptr, nullptr) != SQLITE_OK)
        m_db->fail(sqlite3_errcode(db), QStringLiteral("update"));
    try {
        Stmt stmt;
        int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt.s, nullptr);
        if (rc != SQLITE_OK)
            m_db->fail(rc, QStringLiteral("update"));
        int param = 1;
        for (int i : indexes) {
            const Pending &p = m_pending.at(i);
            if (p.device) {
                rc = sqlite3_bind_zeroblob64(stmt.s, param, quint64(p.length));
                if (rc != SQLITE_OK)
                    m_db->fail(rc, QStringLiteral("update"));
            } else {
                bindValue(*m_db, stmt.s, param, p.value);
            }
            ++param;
        }
        if (m_editMode == EditMode::Edit)
            sqlite3_bind_int64(stmt.s, param, m_rowid);
        rc = sqlite3_step(stmt.s);
        if (rc != SQLITE_DONE)
            m_db->fail(rc, QStringLiteral("update"));
        qint64 rowid = m_rowid;
        if (m_editMode == EditMode::Add) {
            rowid = sqlite3_last_insert_rowid(db);
        } else if (sqlite3_changes(db) == 0) {
            throw KovaError(DbErr::NoCurrentRecord, QStringLiteral("No current record."));
        }
        for (int i : indexes) {
            const Pending &p = m_pending.at(i);
            if (!p.device)
                continue;
            BlobStream blob = m_db->OpenBlob(m_table, m_origins.at(i), rowid, true);
            qint64 done = 0;
            while (done < p.length) {
                const QByteArray chunk = p.device->read(qMin(ChunkSize, p.length - done));
                if (chunk.isEmpty())
                    throw KovaError(DbErr::ReadFailure,
                                    QStringLiteral("The file ended before all its bytes were read."));
                blob.write(done, chunk);
                done += chunk.size();
            }
        }
        sqlite3_exec(db, "RELEASE kova_update", nullptr, nullptr, nullptr);
        m_lastModified = rowid;
        if (m_editMode == EditMode::Edit) {
            for (int i : indexes)
                m_row[i] = m_pending.at(i).device ? QVariant() : m_pending.at(i).value;
        }
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK TO kova_update", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE kova_update", nullptr, nullptr, nullptr);
        throw;
    }
    m_pending.fill(Pending());
    m_editMode = EditMode::None;
}

void Recordset::MoveToLastModified()
{
    ensureOpen();
    if (m_lastModified == 0)
        throw KovaError(DbErr::NoCurrentRecord, QStringLiteral("No current record."));
    loadRow(m_lastModified);
}

void Recordset::loadRow(qint64 rowid)
{
    QStringList cols;
    for (const QString &origin : std::as_const(m_origins))
        cols << (origin.isEmpty() ? QStringLiteral("NULL") : Database::quoteIdentifier(origin));
    const QString sql = QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                        Database::quoteIdentifier(m_table) + QStringLiteral(" WHERE rowid = ?");
    Stmt stmt;
    int rc = sqlite3_prepare_v2(m_db->handle(), sql.toUtf8().constData(), -1, &stmt.s, nullptr);
    if (rc != SQLITE_OK)
        m_db->fail(rc, QStringLiteral("read"));
    sqlite3_bind_int64(stmt.s, 1, rowid);
    rc = sqlite3_step(stmt.s);
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_DONE)
            throw KovaError(DbErr::NoCurrentRecord, QStringLiteral("No current record."));
        m_db->fail(rc, QStringLiteral("read"));
    }
    for (int i = 0; i < m_names.size(); ++i)
        m_row[i] = ColumnValue(stmt.s, i);
    m_rowid = rowid;
    m_bof = m_eof = false;
}

// ------------------------------------------------------------------ Database

FileKind Database::DetectFileKind(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return FileKind::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Other;
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileKind::SQLite;
    if (IsJetHeader(head))
        return FileKind::Jet;
    return FileKind::Other;
}

bool Database::IsJetHeader(const QByteArray &head)
{
    if (head.size() < 20 || head.left(4) != QByteArray("\x00\x01\x00\x00", 4))
        return false;
    const QByteArray id = head.mid(4, 15);
    return id == "Standard Jet DB" || id == "Standard ACE DB";
}

std::shared_ptr<Database> Database::Open(const QString &path, const OpenOptions &options)
{
    const FileKind kind = DetectFileKind(path);
    if (kind == FileKind::Missing)
        throw KovaError(DbErr::FileNotFound,
                        QStringLiteral("Could not find file '") + path + QStringLiteral("'."));
    if (kind == FileKind::Other || (kind == FileKind::Jet && !options.convertJet))
        throw KovaError(DbErr::NotADatabase,
                        QStringLiteral("Unrecognized database format '") + path + QStringLiteral("'."));
    JetConversion conversion;
    if (kind == FileKind::Jet) {
        conversion.path = path;
        conversion.backup = ConvertJetInPlace(path);
    }

    std::shared_ptr<Database> db(new Database);
    db->m_path = path;
    sqlite3 *handle = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                        SQLITE_OPEN_READWRITE | (options.oneThread ? SQLITE_OPEN_NOMUTEX : 0), nullptr);
    db->m_db = handle;
    if (rc != SQLITE_OK) {
        const QString message = utf8(sqlite3_errmsg(handle));
        db->Close();
        const PlainFailure plain = plainFailure(rc, path, false);
        if (plain.number != 0 && (rc & 0xff) != SQLITE_CANTOPEN)
            throw KovaError(plain.number, withEngineText(plain.text, message));
        throw KovaError(DbErr::NotADatabase, QStringLiteral("Cannot open the database '") + path +
                                                 QStringLiteral("': ") + message);
    }
    struct stat identity;
    if (::stat(QFile::encodeName(path).constData(), &identity) == 0) {
        db->m_device = quint64(identity.st_dev);
        db->m_inode = quint64(identity.st_ino);
    }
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
        throw KovaError(plain.number != 0 ? plain.number : DbErr::NotADatabase,
                        withEngineText(plain.number != 0 ? plain.text
                                                         : QStringLiteral("Unrecognized database format '") +
                                                               path + QLatin1Char('\''),
                                       message));
    }
    applyCrashSafety(handle);
    if (kind == FileKind::Jet && options.onJetConverted)
        options.onJetConverted(conversion);
    return db;
}

Database::~Database()
{
    Close();
}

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

QString Database::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void Database::fail(int rc, const QString &what) const
{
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

void Database::exec(const char *sql)
{
    if (!m_db)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QString::fromLatin1(sql));
}

sqlite3_stmt *Database::prepare(const QString &sql)
{
    if (!m_db)
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc, QStringLiteral("prepare"));
    }
    return stmt;
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString &sql, const QVariantList &params,
                                                   RecordsetType type)
{
    sqlite3_stmt *stmt = prepare(sql);
    try {
        bindAll(*this, stmt, params);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    return std::unique_ptr<Recordset>(new Recordset(shared_from_this(), stmt, type, false));
}

std::unique_ptr<Recordset> Database::OpenTable(const QString &tableName, RecordsetType type)
{
    if (!TableExists(tableName))
        throw KovaError(DbErr::NoSuchTable,
                        QStringLiteral("The database engine cannot find the input table or query '") +
                            tableName +
                            QStringLiteral("'. Make sure it exists and that its name is spelled correctly."));
    sqlite3_stmt *stmt = prepare(QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(tableName));
    return std::unique_ptr<Recordset>(new Recordset(shared_from_this(), stmt, type, true));
}

qint64 Database::Execute(const QString &sql, const QVariantList &params)
{
    Stmt stmt;
    stmt.s = prepare(sql);
    bindAll(*this, stmt.s, params);
    int rc;
    while ((rc = sqlite3_step(stmt.s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc, QStringLiteral("execute"));
    return sqlite3_changes64(m_db);
}

void Database::finalizeCached()
{
    for (sqlite3_stmt *stmt : std::as_const(m_cached))
        sqlite3_finalize(stmt);
    m_cached.clear();
}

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
    struct Reset {
        sqlite3_stmt *s;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{stmt};
    bindAll(*this, stmt, params);
    QVariantList row;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const int count = sqlite3_column_count(stmt);
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << ColumnValue(stmt, i);
    } else if (rc != SQLITE_DONE) {
        fail(rc, QStringLiteral("execute"));
    }
    return row;
}

qint64 Database::LastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool Database::TableExists(const QString &name)
{
    Stmt stmt;
    stmt.s = prepare(
        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    bindAll(*this, stmt.s, {name});
    const int rc = sqlite3_step(stmt.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc, QStringLiteral("read"));
    return rc == SQLITE_ROW;
}

QStringList Database::TableNames()
{
    QStringList names;
    Stmt stmt;
    stmt.s = prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                    "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    while (sqlite3_step(stmt.s) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.s, 0)));
    return names;
}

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

void Database::BeginTrans()
{
    if (m_transactionDepth == 0)
        exec("BEGIN");
    else
        exec(QStringLiteral("SAVEPOINT kova_trans_%1").arg(m_transactionDepth).toUtf8().constData());
    ++m_transactionDepth;
}

void Database::CommitTrans()
{
    if (m_transactionDepth == 0)
        throw KovaError(
            3034,
            QStringLiteral(
                "You tried to commit or rollback a transaction without first beginning a transaction."));
    --m_transactionDepth;
    if (m_transactionDepth == 0)
        exec("COMMIT");
    else
        exec(QStringLiteral("RELEASE kova_trans_%1").arg(m_transactionDepth).toUtf8().constData());
}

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

void Database::CompactDatabase(const QString &source, const QString &destination)
{
    const FileKind kind = DetectFileKind(source);
    if (kind == FileKind::Missing)
        throw KovaError(DbErr::FileNotFound,
                        QStringLiteral("Could not find file '") + source + QStringLiteral("'."));
    if (kind != FileKind::SQLite)
        throw KovaError(DbErr::NotADatabase,
                        QStringLiteral("Unrecognized database format '") + source + QStringLiteral("'."));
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
    applyCrashSafety(handle);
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
    const FileKind kind = DetectFileKind(path);
    if (kind == FileKind::Missing)
        throw KovaError(DbErr::FileNotFound,
                        QStringLiteral("Could not find file '") + path + QStringLiteral("'."));
    if (kind != FileKind::SQLite)
        throw KovaError(DbErr::NotADatabase,
                        QStringLiteral("Unrecognized database format '") + path + QStringLiteral("'."));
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
    const FileKind kind = DetectFileKind(path);
    if (kind == FileKind::Missing)
        throw KovaError(DbErr::FileNotFound,
                        QStringLiteral("Could not find file '") + path + QStringLiteral("'."));
    if (kind != FileKind::SQLite)
        throw KovaError(DbErr::NotADatabase,
                        QStringLiteral("Unrecognized database format '") + path + QStringLiteral("'."));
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
                Stmt size;
                if (sqlite3_prepare_v2(source->m_db, "PRAGMA page_size", -1, &size.s, nullptr) == SQLITE_OK &&
                    sqlite3_step(size.s) == SQLITE_ROW)
                    target->exec(
                        QByteArray("PRAGMA page_size = " + QByteArray::number(sqlite3_column_int(size.s, 0)))
                            .constData());
            }
            // The ID counters as they were, as far as they can be read.
            QHash<QString, qint64> oldCounters;
            {
                Stmt seq;
                if (sqlite3_prepare_v2(source->m_db, "SELECT name, seq FROM sqlite_sequence", -1, &seq.s,
                                       nullptr) == SQLITE_OK)
                    while (sqlite3_step(seq.s) == SQLITE_ROW)
                        oldCounters.insert(
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(seq.s, 0)))
                                .toLower(),
                            sqlite3_column_int64(seq.s, 1));
            }
            struct SchemaEntry {
                QString type, name, table, sql;
            };
            QList<SchemaEntry> entries;
            {
                Stmt schema;
                rc = sqlite3_prepare_v2(
                    source->m_db,
                    "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE sql IS NOT NULL "
                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                    -1, &schema.s, nullptr);
                if (rc != SQLITE_OK)
                    source->fail(rc, QStringLiteral("repair"));
                while ((rc = sqlite3_step(schema.s)) == SQLITE_ROW) {
                    SchemaEntry e;
                    for (int i = 0; i < 4; ++i)
                        (i == 0   ? e.type
                         : i == 1 ? e.name
                         : i == 2 ? e.table
                                  : e.sql) =
                            QString::fromUtf8(
                                reinterpret_cast<const char *>(sqlite3_column_text(schema.s, i)));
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
                    Stmt ids;
                    if (sqlite3_prepare_v2(source->m_db,
                                           ("SELECT rowid FROM " + quoted + " INDEXED BY " +
                                            quoteIdentifier(index.name).toUtf8())
                                               .constData(),
                                           -1, &ids.s, nullptr) != SQLITE_OK)
                        continue;
                    indexed = true;
                    while (sqlite3_step(ids.s) == SQLITE_ROW)
                        rows.insert(sqlite3_column_int64(ids.s, 0));
                }
                Stmt read;
                if (sqlite3_prepare_v2(source->m_db, ("SELECT rowid, * FROM " + quoted).constData(), -1,
                                       &read.s, nullptr) != SQLITE_OK) {
                    result.uncounted = true;
                    report.tables << result;
                    known << rows;
                    continue;
                }
                const int count = sqlite3_column_count(read.s) - 1;
                QStringList marks;
                for (int i = 0; i < count; ++i)
                    marks << QStringLiteral("?");
                Stmt write;
                write.s = target->prepare(QStringLiteral("INSERT OR IGNORE INTO ") +
                                          quoteIdentifier(table.name) + QStringLiteral(" VALUES (") +
                                          marks.join(QLatin1Char(',')) + QLatin1Char(')'));
                QSet<qint64> copied;
                qint64 last = 0;
                const auto copyRow = [&](sqlite3_stmt *row) {
                    const qint64 id = sqlite3_column_int64(row, 0);
                    for (int i = 0; i < count; ++i)
                        sqlite3_bind_value(write.s, i + 1, sqlite3_column_value(row, i + 1));
                    sqlite3_step(write.s);
                    sqlite3_reset(write.s);
                    copied.insert(id);
                    rows.insert(id);
                    last = qMax(last, id);
                };
                int step;
                while ((step = sqlite3_step(read.s)) == SQLITE_ROW)
                    copyRow(read.s);
                if (step != SQLITE_DONE) {
                    // The scan stopped at a damaged page: rows behind it may
                    // still be reached one by one through the table's inner pages.
                    QList<qint64> candidates;
                    for (qint64 id : std::as_const(rows))
                        if (!copied.contains(id))
                            candidates << id;
                    if (!indexed) {
                        result.uncounted = true;
                        Stmt max;
                        if (sqlite3_prepare_v2(source->m_db, ("SELECT max(rowid) FROM " + quoted).constData(),
                                               -1, &max.s, nullptr) == SQLITE_OK &&
                            sqlite3_step(max.s) == SQLITE_ROW)
                            for (qint64 id = last + 1, top = sqlite3_column_int64(max.s, 0);
                                 id <= top && candidates.size() < 1000000; ++id)
                                candidates << id;
                    }
                    Stmt one;
                    if (sqlite3_prepare_v2(
                            source->m_db, ("SELECT rowid, * FROM " + quoted + " WHERE rowid = ?").constData(),
                            -1, &one.s, nullptr) == SQLITE_OK) {
                        for (qint64 id : std::as_const(candidates)) {
                            sqlite3_bind_int64(one.s, 1, id);
                            if (sqlite3_step(one.s) == SQLITE_ROW)
                                copyRow(one.s);
                            sqlite3_reset(one.s);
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
                    Stmt columns;
                    if (sqlite3_prepare_v2(target->m_db,
                                           ("PRAGMA table_info(" + quoteIdentifier(name) + QLatin1Char(')'))
                                               .toUtf8()
                                               .constData(),
                                           -1, &columns.s, nullptr) == SQLITE_OK)
                        while (key.isEmpty() && sqlite3_step(columns.s) == SQLITE_ROW)
                            if (sqlite3_column_int(columns.s, 5) == 1)
                                key = QString::fromUtf8(
                                    reinterpret_cast<const char *>(sqlite3_column_text(columns.s, 1)));
                }
                const QString copy = QStringLiteral("trash_") + name;
                const bool trashed = std::any_of(entries.cbegin(), entries.cend(), [&](const SchemaEntry &e) {
                    return e.type == QLatin1String("table") && e.name.compare(copy, Qt::CaseInsensitive) == 0;
                });
                if (trashed && !key.isEmpty()) {
                    Stmt max;
                    if (sqlite3_prepare_v2(target->m_db,
                                           ("SELECT max(CAST(" + quoteIdentifier(key) +
                                            " AS INTEGER)) FROM " + quoteIdentifier(copy))
                                               .toUtf8()
                                               .constData(),
                                           -1, &max.s, nullptr) == SQLITE_OK &&
                        sqlite3_step(max.s) == SQLITE_ROW)
                        top = qMax(top, qint64(sqlite3_column_int64(max.s, 0)));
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
                Stmt n;
                if (sqlite3_prepare_v2(
                        target->m_db,
                        ("SELECT count(*) FROM " + quoteIdentifier(t.name)).toUtf8().constData(), -1, &n.s,
                        nullptr) == SQLITE_OK &&
                    sqlite3_step(n.s) == SQLITE_ROW)
                    t.rows = sqlite3_column_int64(n.s, 0);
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

QVariant idValue(const QString &key)
{
    bool ok = false;
    const qint64 id = key.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant(key);
}

QVariant ColumnValue(sqlite3_stmt *stmt, int column, bool utf8)
{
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
    default:
        return QVariant();
    }
}

bool KeepsUtf8(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    const bool utf8 = sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK &&
                      sqlite3_step(st) == SQLITE_ROW &&
                      qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "UTF-8") == 0;
    sqlite3_finalize(st);
    return utf8;
}

QStringList Database::IntegrityProblems()
{
    QStringList problems;
    Stmt check;
    const int prepared = sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &check.s, nullptr);
    if (isBusy(prepared))
        throw KovaError(DbErr::InUse, InUseText(m_path));
    if (prepared != SQLITE_OK)
        return {utf8(sqlite3_errmsg(m_db))};
    int step;
    while ((step = sqlite3_step(check.s)) == SQLITE_ROW)
        problems << utf8(reinterpret_cast<const char *>(sqlite3_column_text(check.s, 0)));
    if (isBusy(step))
        throw KovaError(DbErr::InUse, InUseText(m_path));
    if (step != SQLITE_DONE)
        problems << utf8(sqlite3_errmsg(m_db));
    if (problems == QStringList{QStringLiteral("ok")})
        problems.clear();
    return problems;
}

} // namespace kova::cheatdb
