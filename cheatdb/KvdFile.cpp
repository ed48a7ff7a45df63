/*
 * Reads and writes the data-update file: a little-endian 32-bit record count, then records of
 * eight texts, each a 16-bit little-endian length followed by that many code-page bytes. ImportKvd
 * reads records through KvdReader and inserts them into codeitems in one transaction. It maps each
 * old ID to its new one so that a later record can name an earlier one as its parent. For export,
 * KvdSubtree lists a subtree in pre-order, and ExportKvd writes the count and then each item
 * through KvdExporter. KvdExporter reads the item's row with one prepared statement and writes the
 * record only once every text fits.
 */
#include "cheatdb/KvdFile.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "common/CodePage.h"
#include "common/KovaError.h"

#include <QHash>
#include <QIODevice>
#include <QVariant>
#include <QtEndian>
#include <sqlite3.h>

namespace kova::cheatdb
{

namespace
{

// Names used in the too-long messages, indexed in the same order as the record's texts.
const char *const TextNames[KvdRecord::Count] = {"description", "ID",         "ParentID",      "(unused)",
                                                 "parent key",  "cheat text", "strategy text", "tips text"};

// Every early end of input becomes KvdErr::Damaged, naming where the file stops.
[[noreturn]] void damaged(const QString &where)
{
    throw KovaError(KvdErr::Damaged,
                    QStringLiteral("Input past end of file: the data-update file is damaged (it ends ") +
                        where + QStringLiteral(")."),
                    QStringLiteral("KOVA"));
}

} // namespace

// ------------------------------------------------------------------ writer

void KvdWriter::put(const QByteArray &bytes)
{
    // A write that accepts fewer bytes than it was given counts as a failure.
    if (m_device->write(bytes) != bytes.size())
        throw KovaError(KvdErr::WriteFailed,
                        QStringLiteral("The data-update file could not be written: ") +
                            m_device->errorString(),
                        QStringLiteral("KOVA"));
}

void KvdWriter::writeCount(qint32 count)
{
    char bytes[4];
    qToLittleEndian<qint32>(count, bytes);
    put(QByteArray(bytes, 4));
}

// All eight texts are encoded first, so a text that is too long throws before any byte of the
// record is written. Each length is a 16-bit little-endian number, hence the 65535 limit; a
// 300-byte text is preceded by the bytes 2C 01.
void KvdWriter::writeRecord(const KvdRecord &record)
{
    // Every text is checked before any byte of the record is written.
    std::array<QByteArray, KvdRecord::Count> encoded;
    for (int i = 0; i < KvdRecord::Count; ++i) {
        encoded[size_t(i)] = CodePage::encode(record[i]);
        if (encoded[size_t(i)].size() > 65535)
            throw KovaError(KvdErr::TextTooLong,
                            QStringLiteral("The ") + QLatin1String(TextNames[i]) + QStringLiteral(" of \"") +
                                record[KvdRecord::Description] + QStringLiteral("\" is ") +
                                QString::number(encoded[size_t(i)].size()) +
                                QStringLiteral(" bytes long; a data-update file holds at most 65535 "
                                               "bytes per text. Nothing was exported."),
                            QStringLiteral("KOVA"));
    }
    QByteArray out;
    for (const QByteArray &text : encoded) {
        char length[2];
        qToLittleEndian<quint16>(quint16(text.size()), length);
        out.append(length, 2);
        out.append(text);
    }
    // The whole record goes out in one write.
    put(out);
}

// ------------------------------------------------------------------ reader

qint32 KvdReader::readCount()
{
    char bytes[4];
    if (m_device->read(bytes, 4) != 4)
        damaged(QStringLiteral("before its record count"));
    const qint32 count = qFromLittleEndian<qint32>(bytes);
    // A negative count is rejected here. A large one is accepted, and each record is checked as it
    // comes.
    if (count < 0)
        throw KovaError(KvdErr::Damaged,
                        QStringLiteral("The data-update file is damaged: its record count is ") +
                            QString::number(count) + QLatin1Char('.'),
                        QStringLiteral("KOVA"));
    return count;
}

// Returns false on any short read, length or text. Telling a clean end of file from damage is left
// to readRecord.
bool KvdReader::readText(QString &text, bool atStart)
{
    char length[2];
    const qint64 got = m_device->read(length, 2);
    if (got == 0 && atStart)
        return false;
    if (got != 2)
        return false;
    const quint16 size = qFromLittleEndian<quint16>(length);
    const QByteArray bytes = m_device->read(size);
    if (bytes.size() != size)
        return false;
    text = CodePage::decode(bytes);
    return true;
}

// A failure on the first text with the device at its end is a clean end and returns false. A
// failure anywhere else throws Damaged, naming the 1-based record.
bool KvdReader::readRecord(KvdRecord &record, qint32 index)
{
    for (int i = 0; i < KvdRecord::Count; ++i) {
        if (!readText(record[i], i == 0)) {
            if (i == 0 && m_device->atEnd())
                return false;
            damaged(QStringLiteral("in the middle of record ") + QString::number(index));
        }
    }
    return true;
}

// ------------------------------------------------------------------ import

qint32 ImportKvd(Database &db, QIODevice *file, const QString &parentId, const KvdImportCallbacks &callbacks)
{
    KvdReader reader(file);
    // Old "ID" (compared without regard to case) to the new one.
    QHash<QString, QString> newIds;
    qint32 imported = 0;
    // Committed only after the loop ends, so a throw leaves the inserts uncommitted.
    Transaction transaction(db);
    {
        const qint32 count = reader.readCount();
        if (callbacks.onCount)
            callbacks.onCount(count);
        // Room for the announced count, within reason: the count is not
        // trusted until the records are there.
        newIds.reserve(qMin<qint32>(count, 1 << 20));
        const QString insert = QStringLiteral(
            "insert into codeitems (ParentID, Description, Code, Notes, Example) values (?, ?, ?, ?, ?)");
        const QString newId = QStringLiteral("select ID from codeitems where rowid = ?");
        // When "ID" is the row identity itself (as in every database the
        // program makes), the new "ID" needs no query.
        const bool idIsRowId =
            db.QueryRow(QStringLiteral(
                            "select count(*) from pragma_table_info('codeitems') where lower(name) = 'id' "
                            "and pk = 1 and upper(type) = 'INTEGER'"))
                .value(0)
                .toInt() == 1;
        KvdRecord record;
        // If the file holds fewer records than it announced, that is damage. A record with an
        // empty description ends the import early, keeping what was inserted before it.
        for (qint32 i = 1; i <= count; ++i) {
            if (!reader.readRecord(record, i))
                damaged(QStringLiteral("after ") + QString::number(i - 1) + QStringLiteral(" of the ") +
                        QString::number(count) + QStringLiteral(" records it announces"));
            if (record[KvdRecord::Description].isEmpty())
                break;
            // IDs are keyed in lower case, so "A1" followed by "a1" throws DuplicateId.
            const QString oldId = record[KvdRecord::Id].toLower();
            if (newIds.contains(oldId))
                throw KovaError(KvdErr::DuplicateId,
                                QStringLiteral("This key is already associated with an element of this "
                                               "collection (the ID ") +
                                    record[KvdRecord::Id] + QStringLiteral(" comes twice in the file)"),
                                QStringLiteral("KOVA"));
            // The parent is looked up before the record's own "ID" is known,
            // so a record cannot become its own parent.
            QString parent = parentId;
            const QString &oldParent = record[KvdRecord::ParentId];
            // The first record, an empty parent and "0" all attach to parentId. Any other parent
            // must be the ID of an earlier record; a record naming "x7" before any record has ID
            // x7 throws UnknownParent.
            if (i > 1 && !oldParent.isEmpty() && oldParent != QLatin1String("0")) {
                const auto found = newIds.constFind(oldParent.toLower());
                if (found == newIds.constEnd())
                    throw KovaError(KvdErr::UnknownParent,
                                    QStringLiteral("Invalid procedure call or argument (record ") +
                                        QString::number(i) + QStringLiteral(" names the parent ") +
                                        oldParent + QStringLiteral(", which no earlier record has)"),
                                    QStringLiteral("KOVA"));
                parent = *found;
            }
            db.QueryRow(insert, {idValue(parent), record[KvdRecord::Description], record[KvdRecord::Code],
                                 record[KvdRecord::Notes], record[KvdRecord::Example]});
            // When ID is the integer primary key, the new ID is the rowid; otherwise it is read
            // back from the row just inserted.
            const qint64 rowId = db.LastInsertRowId();
            newIds.insert(oldId, idIsRowId ? QString::number(rowId)
                                           : db.QueryRow(newId, {rowId}).value(0).toString());
            ++imported;
            // onTopItem hears only of items placed directly under parentId. onProgress receives
            // the 1-based record number.
            if (callbacks.onTopItem && parent == parentId)
                callbacks.onTopItem(newIds.value(oldId).toLongLong());
            if (callbacks.onProgress)
                callbacks.onProgress(i);
        }
        transaction.commit();
    }
    return imported;
}

// ------------------------------------------------------------------ export

namespace
{

// A text too long for the format: nothing of the record is written.
[[noreturn]] void tooLong(int text, qsizetype size, const QString &description)
{
    // The same message as KvdWriter's check, raised by the exporter before the record is
    // assembled.
    throw KovaError(KvdErr::TextTooLong,
                    QStringLiteral("The ") + QLatin1String(TextNames[text]) + QStringLiteral(" of \"") +
                        description + QStringLiteral("\" is ") + QString::number(size) +
                        QStringLiteral(" bytes long; a data-update file holds at most 65535 "
                                       "bytes per text. Nothing was exported."),
                    QStringLiteral("KOVA"));
}

// Keeps only the low 16 bits, so callers must reject sizes over 65535 first.
void appendLength(QByteArray &out, qsizetype size)
{
    char length[2];
    qToLittleEndian<quint16>(quint16(size), length);
    out.append(length, 2);
}

// ORs all the bytes together and tests the top bit once, so any byte of 0x80 or more makes the
// text non-ASCII. An empty text counts as ASCII.
bool isAscii(const char *bytes, qsizetype size)
{
    unsigned char any = 0;
    for (qsizetype i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return any < 0x80;
}

// A column's value as the code page's bytes, as CodePage::encode gives them
// for the text the database layer reads (ColumnValue(...).toString()):
// ASCII bytes are the same in both, so only other texts are decoded.
QByteArray columnBytes(sqlite3_stmt *st, int column)
{
    // Integers and floats are turned into text, so an integer 42 gives the bytes "42". NULL and
    // any other type give an empty text.
    const int type = sqlite3_column_type(st, column);
    switch (type) {
    case SQLITE_INTEGER:
        return QByteArray::number(qint64(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT:
        return CodePage::encode(QVariant(sqlite3_column_double(st, column)).toString());
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // The pointer first, then the size (asking for the size may convert
        // a text held otherwise).
        const char *bytes = type == SQLITE_TEXT
                                ? reinterpret_cast<const char *>(sqlite3_column_text(st, column))
                                : static_cast<const char *>(sqlite3_column_blob(st, column));
        const qsizetype size = sqlite3_column_bytes(st, column);
        if (!bytes || size == 0)
            return {};
        if (isAscii(bytes, size))
            return QByteArray::fromRawData(bytes, size); // valid until the statement moves on
        // Non-ASCII UTF-8 is decoded and re-encoded to the code page, giving the same bytes
        // writeRecord would write for that text.
        return CodePage::encode(QString::fromUtf8(bytes, size));
    }
    default:
        return {};
    }
}

} // namespace

// The read statement is prepared once as persistent and reused for every item. On failure it is
// finalized here, because the destructor does not run when a constructor throws.
KvdExporter::KvdExporter(Database &db, QIODevice *file) : m_db(db), m_file(file), m_writer(file)
{
    if (sqlite3_prepare_v3(db.handle(),
                           "select ParentID, Description, Code, Notes, Example from codeitems where id = ?",
                           -1, SQLITE_PREPARE_PERSISTENT, &m_read, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        sqlite3_finalize(m_read);
        m_read = nullptr;
        throw KovaError(DbErr::EngineFailure, QStringLiteral("The code items cannot be read: ") + reason,
                        QStringLiteral("KOVA"));
    }
}

KvdExporter::~KvdExporter()
{
    sqlite3_finalize(m_read);
}

// The record's ID and parent node key come from the arguments, and the other five texts from the
// row. When no row has that ID, ParentID is "0" and the other texts are empty.
void KvdExporter::writeItem(const QString &id, const QString &parentNodeKey)
{
    // The connection's lock held over the whole row: each call below takes
    // it again without waiting (it is recursive), instead of each taking it
    // anew. Ready for the next item on every way out, holding no text of
    // this one.
    struct Reset {
        sqlite3_stmt *s;
        sqlite3_mutex *lock;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            sqlite3_mutex_leave(lock);
        }
    } reset{m_read, sqlite3_db_mutex(m_db.handle())};
    sqlite3_mutex_enter(reset.lock);
    // Bound as the database layer binds idValue(id).
    const QVariant key = idValue(id);
    int rc;
    // An ID that idValue makes an integer is bound as an integer, and anything else as UTF-8.
    // SQLITE_TRANSIENT makes SQLite copy the text, since the QByteArray dies at the end of the
    // block.
    if (key.typeId() == QMetaType::LongLong) {
        rc = sqlite3_bind_int64(m_read, 1, key.toLongLong());
    } else {
        const QByteArray text = id.toUtf8();
        rc = sqlite3_bind_text(m_read, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    // A failed bind skips the step and is reported as if the step had failed. SQLITE_DONE only
    // means that no row has that ID.
    const int step = rc == SQLITE_OK ? sqlite3_step(m_read) : rc;
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        throw KovaError(DbErr::EngineFailure,
                        QStringLiteral("The code item ") + id + QStringLiteral(" cannot be read: ") +
                            QString::fromUtf8(sqlite3_errmsg(m_db.handle())),
                        QStringLiteral("KOVA"));
    const bool found = step == SQLITE_ROW;

    // The record's texts in the file's order, each checked before any byte
    // of the record is written.
    std::array<QByteArray, KvdRecord::Count> encoded;
    encoded[KvdRecord::Id] = CodePage::encode(id);
    encoded[KvdRecord::ParentNodeKey] = CodePage::encode(parentNodeKey);
    if (found) {
        encoded[KvdRecord::ParentId] = columnBytes(m_read, 0);
        encoded[KvdRecord::Description] = columnBytes(m_read, 1);
        encoded[KvdRecord::Code] = columnBytes(m_read, 2);
        encoded[KvdRecord::Notes] = columnBytes(m_read, 3);
        encoded[KvdRecord::Example] = columnBytes(m_read, 4);
    } else {
        encoded[KvdRecord::ParentId] = QByteArrayLiteral("0");
    }
    // Checked before m_record is rebuilt, so a text that is too long writes nothing. The
    // description for the message is read from the row, which is still current.
    for (int i = 0; i < KvdRecord::Count; ++i)
        if (encoded[size_t(i)].size() > 65535)
            tooLong(i, encoded[size_t(i)].size(), found ? ColumnValue(m_read, 1).toString() : QString());
    // m_record is reused from item to item, keeping its allocation.
    m_record.clear();
    for (const QByteArray &text : encoded) {
        appendLength(m_record, text.size());
        m_record.append(text);
    }
    if (m_file->write(m_record) != m_record.size())
        throw KovaError(KvdErr::WriteFailed,
                        QStringLiteral("The data-update file could not be written: ") + m_file->errorString(),
                        QStringLiteral("KOVA"));
}

// Walks the subtree from start in pre-order with an explicit stack, pushing children in reverse so
// they come out in their stored order. A negative start lists the whole tree without the root
// itself. For root children [0, 1] where node 0 has child [2], the order is 0, 2, 1, so each
// parent comes before its children, as import needs. A top node's parent key is "ROOT".
QVector<KvdSubtreeItem> KvdSubtree(const CodeTreeLayout &layout, int start)
{
    const auto childrenOf = [&](int node) -> const QVector<int> & {
        return node < 0 ? layout.rootChildren : layout.nodes.at(node).children;
    };
    QVector<KvdSubtreeItem> items;
    QVector<int> stack{start};
    while (!stack.isEmpty()) {
        const int node = stack.takeLast();
        if (node >= 0) {
            const CodeTreeNode &n = layout.nodes.at(node);
            items.append({QString::number(n.id),
                          n.parent < 0 ? QStringLiteral("ROOT") : layout.nodes.at(n.parent).key()});
        }
        const QVector<int> &children = childrenOf(node);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append(*it);
    }
    return items;
}

// The count is taken from the list and written first. Every item is read inside one Transaction
// that is committed after the last record, and a throw partway leaves the earlier records already
// written to the device.
void ExportKvd(Database &db, QIODevice *file, const QVector<KvdSubtreeItem> &items,
               const std::function<void(qint32 index)> &onProgress)
{
    const qint32 count = qint32(items.size());
    KvdExporter exporter(db, file);
    exporter.writeCount(count);
    Transaction read(db);
    for (qint32 i = 0; i < count; ++i) {
        exporter.writeItem(items.at(i).id, items.at(i).parentNodeKey);
        if (onProgress)
            onProgress(i + 1);
    }
    read.commit();
}

} // namespace kova::cheatdb
