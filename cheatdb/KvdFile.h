#pragma once
#include <QString>
#include <QVector>
#include <array>
#include <functional>

class QIODevice;
struct sqlite3_stmt;

namespace kova::cheatdb
{

class Database;
struct CodeTreeLayout;

// One record of a data-update file (".kvd"): eight texts, each a 16-bit
// little-endian byte count and that many bytes in the system's code page.
struct KvdRecord {
    enum Text { Description, Id, ParentId, Unused, ParentNodeKey, Code, Notes, Example, Count };
    std::array<QString, Count> texts;

    QString &operator[](int i) { return texts[size_t(i)]; }
    const QString &operator[](int i) const { return texts[size_t(i)]; }
};

// Error numbers of the format.
namespace KvdErr
{
constexpr long TextTooLong = 6;   // "Overflow"
constexpr long Damaged = 62;      // "Input past end of file"
constexpr long WriteFailed = 61;  // "Disk full"
constexpr long UnknownParent = 5; // the parent named by a record is not in the file before it
constexpr long DuplicateId = 457; // "This key is already associated with an element of this collection"
} // namespace KvdErr

// Writes a data-update file: the record count (signed 32-bit little-endian),
// then the records. A text longer than 65535 bytes in the code page cannot
// be written in this format and throws instead of writing a wrong length.
class KvdWriter
{
public:
    explicit KvdWriter(QIODevice *device) : m_device(device) {}
    void writeCount(qint32 count);
    void writeRecord(const KvdRecord &record);

private:
    void put(const QByteArray &bytes);
    QIODevice *m_device;
};

// Reads a data-update file strictly: a file that ends inside the count or
// inside a record throws (KvdErr::Damaged), so a cut-off download is never
// taken for a shorter file.
class KvdReader
{
public:
    explicit KvdReader(QIODevice *device) : m_device(device) {}
    qint32 readCount();
    // Reads record number `index` (1-based, for the message); false at the
    // clean end of the file, before the record's first byte.
    bool readRecord(KvdRecord &record, qint32 index);

private:
    bool readText(QString &text, bool atStart);
    QIODevice *m_device;
};

// Adds the records of a data-update file below the item `parentId` ("0" for
// the tree's root) in one transaction: nothing of the file remains after a
// failure. The first record and every record whose parent is empty or "0"
// go below `parentId`; every other record below the item made from the
// earlier record whose "ID" it names. A record with an empty description
// ends the import early. The file must hold as many records as its count
// announces (an empty description excepted); a record that names no earlier
// record as its parent, or an "ID" seen before, throws. `onCount` hears the
// count before the first record is read; `onProgress` hears each record's
// number. The result is the number of items added.
struct KvdImportCallbacks {
    std::function<void(qint32 count)> onCount;
    std::function<void(qint32 index)> onProgress;
    // Each item added directly below `parentId`, with its new "ID" (told
    // inside the transaction: a failure later takes it back).
    std::function<void(qint64 id)> onTopItem;
};
qint32 ImportKvd(Database &db, QIODevice *file, const QString &parentId,
                 const KvdImportCallbacks &callbacks = {});

// Writes the record of one code item, read from the database: its texts,
// its "ID" and "ParentID", and the key of its parent node in the tree. The
// row is read through one statement prepared once, and each text goes from
// the database's bytes to the code page in one step; the bytes are those
// KvdWriter writes for the same texts.
class KvdExporter
{
public:
    KvdExporter(Database &db, QIODevice *file);
    ~KvdExporter();
    KvdExporter(const KvdExporter &) = delete;
    KvdExporter &operator=(const KvdExporter &) = delete;
    void writeCount(qint32 count) { m_writer.writeCount(count); }
    void writeItem(const QString &id, const QString &parentNodeKey);

private:
    Database &m_db;
    QIODevice *m_file;
    KvdWriter m_writer;
    sqlite3_stmt *m_read = nullptr;
    QByteArray m_record; // one record's bytes, its room kept from one to the next
};

// One item of a subtree written to a data-update file: its "ID" and the key
// of its parent node in the tree ("ROOT" below the root).
struct KvdSubtreeItem {
    QString id;
    QString parentNodeKey;
};

// The items of a subtree in the order a data-update file holds them: the
// node `start` first (none for the root, -1), then the nodes below it in
// pre-order, in the tree's displayed order.
QVector<KvdSubtreeItem> KvdSubtree(const CodeTreeLayout &layout, int start);

// Writes a subtree as a data-update file: the count, then the record of
// each item in the order given. Every row is read in one read transaction,
// so all come from the same state of the database file and its lock is not
// taken again for each row. `onProgress` hears each item's number (1-based)
// once its record is written. The caller opens `file` and puts it in place.
void ExportKvd(Database &db, QIODevice *file, const QVector<KvdSubtreeItem> &items,
               const std::function<void(qint32 index)> &onProgress = {});

} // namespace kova::cheatdb
