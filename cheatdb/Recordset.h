#pragma once
#include "cheatdb/Statement.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class QIODevice;

namespace kova::cheatdb
{

class Database;
class BlobStream;

enum class RecordsetType { Dynaset, Snapshot };

// A record set: a cursor over the rows of a query or a table. A dynaset can
// add and edit rows of its one table; a snapshot is read-only. Values that the
// query needs are bound parameters; the SQL text itself stays fixed.
class Recordset
{
public:
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    bool IsBOF() const { return m_bof; }
    bool IsEOF() const { return m_eof; }
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    // Rows visited so far: the whole count after MoveLast.
    qint64 RecordCount() const { return m_visited; }

    int FieldCount() const { return m_names.size(); }
    QString FieldName(int index) const;
    int FieldIndex(const QString &name) const; // -1 when there is none
    QVariant Field(const QString &name) const;
    QVariant Field(int index) const;
    // The value as text; a missing value reads as empty text.
    QString Text(const QString &name) const;
    bool IsNull(const QString &name) const;

    // Long fields, also by chunks. Sizes and offsets are in bytes (a text's
    // bytes in UTF-8).
    qint64 FieldSize(const QString &name) const;
    QByteArray GetChunk(const QString &name, qint64 offset, qint64 length) const;
    BlobStream OpenLongField(const QString &name, bool forWriting = false) const;

    // Editing: AddNew or Edit, then set fields, then Update.
    void AddNew();
    void Edit();
    void SetField(const QString &name, const QVariant &value);
    // Appends text to a memo (QString) or bytes to a long binary (QByteArray).
    void AppendChunk(const QString &name, const QVariant &chunk);
    // The field is filled from a device at Update, in chunks of 16384 bytes,
    // and is exactly `length` bytes long.
    void SetFieldFromDevice(const QString &name, QIODevice *device, qint64 length);
    void Update();
    void CancelUpdate();
    bool EditInProgress() const { return m_editMode != EditMode::None; }
    // Row identity of the row last added or changed through this set.
    qint64 LastModified() const { return m_lastModified; }
    // Makes that row current.
    void MoveToLastModified();

    void Close();
    bool IsOpen() const { return m_stmt.isPrepared(); }
    QString TableName() const { return m_table; }

private:
    friend class Database;
    Recordset(std::shared_ptr<Database> db, Statement stmt, RecordsetType type, bool hiddenRowid);

    enum class EditMode { None, Add, Edit };
    struct Pending {
        bool set = false;
        QVariant value;
        QIODevice *device = nullptr;
        qint64 length = 0;
    };
    void step();
    void ensureOpen() const;
    void ensureCurrent() const;
    int requireField(const QString &name) const;
    qint64 currentRowId() const;
    void loadRow(qint64 rowid);
    void fetchColumns();

    std::shared_ptr<Database> m_db;
    Statement m_stmt;
    RecordsetType m_type;
    int m_firstColumn = 0; // 1 when column 0 is a hidden row identity
    QString m_table;
    int m_keyColumn = -1;  // result column that is the table's row identity
    QStringList m_names;   // visible columns
    QStringList m_origins; // table column names behind them
    QVector<QVariant> m_row;
    qint64 m_rowid = 0;
    bool m_bof = true;
    bool m_eof = true;
    qint64 m_visited = 0;
    qint64 m_position = 0;
    EditMode m_editMode = EditMode::None;
    QVector<Pending> m_pending;
    qint64 m_lastModified = 0;
};

} // namespace kova::cheatdb
