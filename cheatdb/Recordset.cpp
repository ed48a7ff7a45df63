/*
 * A forward cursor over a prepared statement's rows that can also write back to the single table
 * those rows come from. The constructor reads the column metadata: the visible names, the table
 * column behind each one, the one common table and the column that holds the row identity. It then
 * runs the first step. Moves copy each fetched row into m_row. Edits are collected in m_pending
 * between AddNew or Edit and Update, which builds parameterised SQL and writes the row and any
 * streamed fields inside a savepoint. Every read and edit checks that the statement and database
 * are still open.
 */
#include "cheatdb/Recordset.h"
#include "cheatdb/Database.h"

#include <QIODevice>
#include <sqlite3.h>

namespace kova::cheatdb
{

namespace
{

// Bytes read from the device per blob write during Update, so 40000 bytes go as 16384, 16384 and
// 7232.
constexpr qint64 ChunkSize = 16384;

} // namespace

// ----------------------------------------------------------------- Recordset

Recordset::Recordset(std::shared_ptr<Database> db, Statement stmt, RecordsetType type, bool hiddenRowid)
    : m_db(std::move(db)), m_stmt(std::move(stmt)), m_type(type), m_firstColumn(hiddenRowid ? 1 : 0)
{
    // The context names this statement's failures when it reports them.
    m_stmt.setContext(QStringLiteral("read"));
    const int count = m_stmt.columnCount();
    QString table;
    // The set counts as one table only if every column that has a source table names the same one,
    // compared case-insensitively. Expression columns carry no table and are skipped.
    bool oneTable = true;
    for (int i = 0; i < count; ++i) {
        const QString t = m_stmt.columnTable(i);
        const QString origin = m_stmt.columnOrigin(i);
        // Column 0 is left out of the visible names when it carries a hidden row identity, so the
        // visible index i is statement column i + m_firstColumn.
        if (i >= m_firstColumn) {
            m_names << m_stmt.columnName(i);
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
    // Without a hidden row identity, a visible column declared INTEGER PRIMARY KEY stands for the
    // rowid. m_keyColumn then holds its statement column index, which is what fetchColumns reads.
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
    // Both vectors are sized once to the visible columns, and every later access indexes them by
    // visible column.
    m_row.resize(m_names.size());
    m_pending.resize(m_names.size());
    // The statement is finalized before the error from the first step propagates.
    try {
        MoveFirst();
    } catch (...) {
        m_stmt.finalize();
        throw;
    }
}

Recordset::~Recordset()
{
    Close();
}

void Recordset::Close()
{
    // Marks the set as both BOF and EOF, so any later move or read throws until a new set is
    // opened.
    m_stmt.finalize();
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
        m_row[i] = m_stmt.value(i + m_firstColumn);
    // m_rowid stays 0 when no key column is known, and currentRowId then refuses to give it out.
    m_rowid = m_keyColumn >= 0 ? m_stmt.int64(m_keyColumn) : 0;
}

void Recordset::step()
{
    const int rc = m_stmt.stepRc();
    if (rc == SQLITE_ROW) {
        fetchColumns();
        m_eof = false;
        ++m_position;
        // m_visited is the highest position reached, so RecordCount never drops after MoveFirst
        // restarts the scan.
        m_visited = qMax(m_visited, m_position);
    } else if (rc == SQLITE_DONE) {
        m_eof = true;
    } else {
        // Resetting before the error is raised leaves the statement reusable by a later MoveFirst.
        m_eof = true;
        m_stmt.reset();
        m_stmt.fail(rc);
    }
}

void Recordset::MoveFirst()
{
    ensureOpen();
    // Rewinds the statement so the scan starts again from its first row. With no rows, BOF and EOF
    // are both true.
    m_stmt.reset();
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
    // Once MoveLast has reset the statement, it is not busy, and the next move ends the set
    // without re-running the query.
    if (m_stmt.isBusy())
        step();
    else
        m_eof = true; // MoveLast has already run the statement to its end
}

void Recordset::MoveLast()
{
    ensureOpen();
    // An empty set has no last row, so it stays at BOF and EOF.
    if (m_eof && m_bof)
        return;
    if (m_eof)
        MoveFirst();
    // Each step first saves the current row, because stepping past the end clears nothing but
    // flags EOF. With 3 rows and row 1 current, the loop steps to rows 2 and 3, meets DONE,
    // restores row 3 and resets the statement.
    for (;;) {
        QVector<QVariant> row = m_row;
        const qint64 rowid = m_rowid;
        // The statement is already idle when MoveLast runs twice, and the current row is then the
        // last one.
        if (!m_stmt.isBusy())
            break;
        step();
        if (m_eof) {
            m_row = row;
            m_rowid = rowid;
            m_eof = false;
            m_stmt.reset(); // not busy: a MoveNext now reaches the end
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
    // Names are matched case-insensitively, and the first match wins.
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
    // The name is checked before the current row, so an unknown name reports ItemNotFound even
    // when there is no current row.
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
    // Byte arrays count their bytes. Every other value counts the UTF-8 bytes of its text, so "é"
    // is 2 and the integer 42 is 2.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().size();
    return v.toString().toUtf8().size();
}

QByteArray Recordset::GetChunk(const QString &name, qint64 offset, qint64 length) const
{
    const QVariant v = Field(name);
    const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    // An offset equal to the size is accepted and gives an empty chunk. A length that runs past
    // the end is cut at the end by mid.
    if (offset < 0 || offset > bytes.size())
        throw KovaError(DbErr::EngineFailure, QStringLiteral("Chunk offset outside the field."));
    return bytes.mid(offset, length);
}

qint64 Recordset::currentRowId() const
{
    // A row identity is only usable when the set maps to one table and a key column was found.
    if (m_table.isEmpty() || m_keyColumn < 0)
        throw KovaError(DbErr::NotUpdatable,
                        QStringLiteral("Operation is not supported for this type of object."));
    return m_rowid;
}

BlobStream Recordset::OpenLongField(const QString &name, bool forWriting) const
{
    const int index = requireField(name);
    ensureCurrent();
    // Computed columns have no table column behind them and cannot be opened as a blob.
    if (m_origins.at(index).isEmpty())
        throw KovaError(DbErr::NotUpdatable,
                        QStringLiteral("Operation is not supported for this type of object."));
    return m_db->OpenBlob(m_table, m_origins.at(index), currentRowId(), forWriting);
}

void Recordset::AddNew()
{
    ensureOpen();
    // Snapshots and sets spanning more than one table, or none, cannot be written.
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
    // Called only for its check: Edit fails early when the row identity cannot be known.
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
    // Expression columns have no table column to write to.
    if (m_origins.at(index).isEmpty())
        throw KovaError(DbErr::NotUpdatable, QStringLiteral("Field cannot be updated: ") + name);
    // Any device set earlier for this field is dropped, so the value is bound as it is.
    m_pending[index] = Pending{true, value, nullptr, 0};
}

void Recordset::AppendChunk(const QString &name, const QVariant &chunk)
{
    const int index = requireField(name);
    if (m_editMode == EditMode::None)
        throw KovaError(DbErr::UpdateWithoutEdit,
                        QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    // Appends build on the pending value first, then on the current row when editing, and
    // otherwise on null. With a current value of "ab", appending "cd" and then "ef" leaves
    // "abcdef" pending.
    QVariant base = m_pending[index].set           ? m_pending[index].value
                    : m_editMode == EditMode::Edit ? m_row.at(index)
                                                   : QVariant();
    QVariant joined;
    // A byte-array chunk joins as bytes and anything else joins as text, so the chunk's type
    // decides how the whole value is joined.
    if (chunk.typeId() == QMetaType::QByteArray)
        joined = base.toByteArray() + chunk.toByteArray();
    else
        joined = base.toString() + chunk.toString();
    SetField(name, joined);
}

void Recordset::SetFieldFromDevice(const QString &name, QIODevice *device, qint64 length)
{
    // SetField checks the edit mode and whether the field can be updated, and marks the field set.
    // Only after that are the device and length attached.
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
    // Only fields set since AddNew or Edit are written, in column order, and their positions map
    // to the bound parameters.
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).set) {
            columns << Database::quoteIdentifier(m_origins.at(i));
            indexes << i;
        }
    }
    const QString table = Database::quoteIdentifier(m_table);
    QString sql;
    if (m_editMode == EditMode::Add) {
        // An add with no field set inserts a row of column defaults.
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
        // An edit with no field set writes nothing but still records the current row as last
        // modified.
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
    // On any failure the savepoint is rolled back and released, so neither the row nor a partly
    // streamed blob stays in the database.
    try {
        Statement stmt(*m_db, sql, QStringLiteral("update"));
        int param = 1;
        for (int i : indexes) {
            const Pending &p = m_pending.at(i);
            // A device field is bound as zeros of its final length, so the blob written afterwards
            // needs no resize.
            if (p.device)
                stmt.bindZeroBlob(param, p.length);
            else
                stmt.bind(param, p.value);
            ++param;
        }
        // In edit mode the row identity fills the last parameter, the WHERE rowid = ?.
        if (m_editMode == EditMode::Edit)
            stmt.bind(param, m_rowid);
        const int rc = stmt.stepRc();
        if (rc != SQLITE_DONE)
            stmt.fail(rc);
        qint64 rowid = m_rowid;
        // A new row's identity comes from the connection's last insert. An edit that changed no
        // row means the row is gone.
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
            // The blob is filled in order from offset 0. A device that ends early aborts the whole
            // update.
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
        // The cached row takes the new values so reads see them without a re-query. Streamed
        // fields read as null until the row is loaded again.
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
    // 0 means nothing has been added or changed through this set yet.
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
    Statement stmt(*m_db, sql, QStringLiteral("read"));
    stmt.bind(1, rowid);
    const int rc = stmt.stepRc();
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_DONE)
            throw KovaError(DbErr::NoCurrentRecord, QStringLiteral("No current record."));
        stmt.fail(rc);
    }
    for (int i = 0; i < m_names.size(); ++i)
        m_row[i] = stmt.value(i);
    m_rowid = rowid;
    // The loaded row becomes current, but the statement's scan position does not change, so
    // MoveNext continues from where the scan was.
    m_bof = m_eof = false;
}

} // namespace kova::cheatdb
