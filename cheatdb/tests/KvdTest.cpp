// Data-update files: files written here byte by byte (not by the exporter)
// are imported; exports read back; every refused file leaves the database
// exactly as it was.
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "common/KovaError.h"
#include "common/testsupport/TestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::dumpAll;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// A writer of our own, independent of the exporter: count, then records of
// eight texts, each a 16-bit little-endian length and Windows-1252 bytes.
class RawKvd
{
public:
    // The count is written first, as a 32-bit little-endian value. It need not match the records
    // that follow, which lets the tests build short or negative counts.
    explicit RawKvd(qint32 count) { int32(count); }
    RawKvd &record(const QStringList &texts)
    {
        // Always writes exactly eight texts, the missing ones as empty. record({}) therefore
        // writes eight zero lengths, 16 zero bytes.
        for (int i = 0; i < 8; ++i)
            text(i < texts.size() ? texts.at(i) : QString());
        return *this;
    }
    RawKvd &item(const char *desc, const char *id, const char *parent, const char *code = "")
    {
        // Field order: description, ID, parent ID, an empty fourth text, the parent's node key
        // "C"+parent, code, notes and tips.
        return record({QString::fromLatin1(desc), QString::fromLatin1(id), QString::fromLatin1(parent),
                       QString(), QStringLiteral("C") + QString::fromLatin1(parent),
                       QString::fromLatin1(code), QStringLiteral("notes of ") + QString::fromLatin1(desc),
                       QStringLiteral("tips of ") + QString::fromLatin1(desc)});
    }
    RawKvd &raw(const QByteArray &b)
    {
        bytes += b;
        return *this;
    }
    QByteArray bytes;

private:
    void int32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    void text(const QString &t)
    {
        QByteArray encoded;
        for (QChar c : t)
            encoded.append(c.unicode() == 0x20AC ? char(0x80) : c.unicode() < 256 ? char(c.unicode()) : '?');
        char len[2];
        // The length counts encoded bytes, not characters.
        qToLittleEndian(quint16(encoded.size()), len);
        bytes.append(len, 2);
        bytes.append(encoded);
    }
};

class Kvd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a fresh database holding one item, ID 40 with parent 0, described
        // as "Existing".
        path = makeCheatDb(dir.path() + QStringLiteral("/db.mdb"),
                           QStringLiteral("INSERT INTO codeitems VALUES (40, 0, 'Existing', '', '', '');"));
        db = Database::Open(path);
    }

    // Feeds the bytes to ImportKvd through a read-only buffer and returns the count it reports.
    // The default parent "0" means the root.
    qint32 import(const QByteArray &bytes, const QString &parent = QStringLiteral("0"))
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return ImportKvd(*db, &buffer, parent);
    }

    QString q(const QString &sql) { return queryText(path, sql); }

    // Declared before db, so that db is destroyed first and the temporary directory is removed
    // only after it.
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Database> db;
};

TEST_F(Kvd, ForeignFileImportsWithHierarchyAndNewIds)
{
    const QByteArray file = RawKvd(4)
                                .item("Zelda", "7", "0", "code A")
                                .item("Level 1", "8", "7")
                                .item("Secret", "9", "8", "up up down")
                                .item("Mario", "10", "0")
                                .bytes;
    EXPECT_EQ(import(file, QStringLiteral("40")), 4);
    const QString zelda = q(QStringLiteral("select ID from codeitems where Description = 'Zelda'"));
    const QString level = q(QStringLiteral("select ID from codeitems where Description = 'Level 1'"));
    // Imported items get new IDs, and the file's parent IDs are mapped to the new IDs of their
    // records.
    EXPECT_NE(zelda, QStringLiteral("7"));
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where ID = ") + zelda), QStringLiteral("40"));
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where Description = 'Level 1'")), zelda);
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where Description = 'Secret'")), level);
    // "0" as parent: below the chosen node.
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where Description = 'Mario'")),
              QStringLiteral("40"));
    EXPECT_EQ(
        q(QStringLiteral("select Code || '/' || Notes || '/' || Example from codeitems where Description = "
                         "'Secret'")),
        QStringLiteral("up up down/notes of Secret/tips of Secret"));
}

TEST_F(Kvd, FirstRecordGoesBelowTheChosenNodeWhateverItsParent)
{
    // Parent 12345 names no record of the file, yet the first record is placed below 40 and not
    // refused.
    EXPECT_EQ(import(RawKvd(1).item("Leaf", "55", "12345").bytes, QStringLiteral("40")), 1);
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where Description = 'Leaf'")),
              QStringLiteral("40"));
}

TEST_F(Kvd, EmptyDescriptionEndsTheImportEarly)
{
    const QByteArray file = RawKvd(5)
                                .item("One", "1", "0")
                                .item("Two", "2", "1")
                                .record({QString(), QStringLiteral("3")})
                                .item("Four", "4", "0")
                                .bytes;
    // Records after the empty one are not read; the file may even end there.
    EXPECT_EQ(import(file), 2);
    // The one existing item plus the two records read before the empty description.
    EXPECT_EQ(q(QStringLiteral("select count(*) from codeitems")), QStringLiteral("3"));
    // A first record with an empty description imports nothing, and this is not an error.
    EXPECT_EQ(import(RawKvd(3).record({}).bytes), 0);
}

TEST_F(Kvd, CodePageTexts)
{
    EXPECT_EQ(
        import(RawKvd(1)
                   .record({QStringLiteral("Pok\u00e9mon \u20ac5"), QStringLiteral("1"), QStringLiteral("0"),
                            QString(), QStringLiteral("ROOT"), QStringLiteral("\u00fc\u00df")})
                   .bytes),
        1);
    // The filter leaves out the existing item. é, € (0x80), ü and ß come back from their single
    // code page bytes.
    EXPECT_EQ(q(QStringLiteral("select Description || Code from codeitems where ID <> 40")),
              QStringLiteral("Pok\u00e9mon \u20ac5\u00fc\u00df"));
}

TEST_F(Kvd, RefusedFilesLeaveTheDatabaseAsItWas)
{
    // Three records, each the child of the one before.
    const QByteArray good = RawKvd(3).item("A", "1", "0").item("B", "2", "1").item("C", "3", "2").bytes;
    struct Case {
        const char *name;
        QByteArray bytes;
        // The KvdErr number the import must throw.
        long error;
    } cases[] = {
        {"unknown parent", RawKvd(3).item("A", "1", "0").item("B", "2", "99").item("C", "3", "1").bytes,
         KvdErr::UnknownParent},
        {"duplicate ID", RawKvd(3).item("A", "1", "0").item("B", "2", "1").item("C", "1", "2").bytes,
         KvdErr::DuplicateId},
        {"duplicate ID, other case", RawKvd(2).item("A", "x1", "0").item("B", "X1", "0").bytes,
         KvdErr::DuplicateId},
        {"own parent", RawKvd(2).item("A", "1", "0").item("B", "2", "2").bytes, KvdErr::UnknownParent},
        {"cut in a record", good.left(good.size() - 5), KvdErr::Damaged},
        {"cut in a length", good.left(good.size() - 1 - (2 + 8 + 2 + 1 + 2 + 2 + 2 + 1 + 1)),
         KvdErr::Damaged},
        {"fewer records than counted", RawKvd(4).item("A", "1", "0").item("B", "2", "1").bytes,
         KvdErr::Damaged},
        {"cut in the count", QByteArray("\x02\x00", 2), KvdErr::Damaged},
        {"empty file", QByteArray(), KvdErr::Damaged},
        {"negative count", RawKvd(-1).bytes, KvdErr::Damaged},
    };
    // A dump of every table before any case, compared after each refused import.
    const QString before = dumpAll(path);
    for (const Case &c : cases) {
        try {
            import(c.bytes);
            ADD_FAILURE() << c.name << ": imported";
        } catch (const KovaError &e) {
            EXPECT_EQ(e.number(), c.error) << c.name << ": " << e.description().toStdString();
        }
        // No transaction may be left open by a refused import.
        EXPECT_EQ(db->TransactionDepth(), 0) << c.name;
        EXPECT_EQ(dumpAll(path), before) << c.name;
    }
    // And the same database still takes a good file.
    EXPECT_EQ(import(good), 3);
}

TEST_F(Kvd, ExportWritesTheLayoutAndReadsBack)
{
    // A child of item 40, with a code page letter in its description.
    db->Execute(QStringLiteral(
        "insert into codeitems values (41, 40, 'Child \u00e9', 'the code', 'the notes', 'tips')"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvdExporter exporter(*db, &buffer);
    // The count is written once, then each writeItem reads its row and writes one record, taking
    // the parent ID from the row (0 for item 40).
    exporter.writeCount(2);
    exporter.writeItem(QStringLiteral("40"), QStringLiteral("ROOT"));
    exporter.writeItem(QStringLiteral("41"), QStringLiteral("C40"));
    const QByteArray bytes = buffer.data();
    // Count, then the first record's description "Existing".
    EXPECT_EQ(bytes.left(4), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_EQ(bytes.mid(4, 2 + 8), QByteArray("\x08\x00"
                                              "Existing",
                                              10));
    // The same layout built by the independent writer: é as one byte and an empty fourth text.
    const QByteArray expected =
        RawKvd(2)
            .record({QStringLiteral("Existing"), QStringLiteral("40"), QStringLiteral("0"), QString(),
                     QStringLiteral("ROOT")})
            .record({QStringLiteral("Child \u00e9"), QStringLiteral("41"), QStringLiteral("40"), QString(),
                     QStringLiteral("C40"), QStringLiteral("the code"), QStringLiteral("the notes"),
                     QStringLiteral("tips")})
            .bytes;
    EXPECT_EQ(bytes, expected);
}

// The exporter reads the row's bytes straight from the database: for every
// kind of value a column can hold it must write what KvdWriter writes for
// the texts the database layer reads.
TEST_F(Kvd, ExportWritesWhatTheWriterWritesForEveryKindOfValue)
{
    struct Case {
        const char *name;
        const char *values; // ParentID, Description, Code, Notes, Example
    } cases[] = {
        {"plain ASCII", "40, 'Plain', 'code', 'notes', 'tips'"},
        {"code page letters", "40, 'Caf\u00e9 \u20ac5', '\u00fc', 'Stra\u00dfe', '\u2122'"},
        {"outside the code page", "40, '\u0416\u0443\u043a', 'a\u4e2db', 'x\U0001F600y', '\u0100'"},
        {"nulls and empty texts", "40, null, '', null, ''"},
        {"numbers", "7, 12, 3.5, -0.25, 1e20"},
        {"a parent that is no whole number", "2.5, 'x', 'y', 'z', ''"},
        {"blobs", "40, x'414243', x'e282ac', x'', x'ff41'"},
        {"invalid UTF-8 in a text",
         "40, cast(x'41ff42' as text), cast(x'c3' as text), 'ok', cast(x'80' as text)"},
        {"control characters and NUL", "40, 'tab\there', char(13, 10), cast(x'410042' as text), char(127)"},
    };
    const QString select =
        QStringLiteral("select ID, ParentID, Description, Code, Notes, Example from codeitems where id = ?");
    // Each case inserts its own row, from ID 101 upward.
    int id = 100;
    for (const Case &c : cases) {
        ++id;
        // The values are put into the SQL itself, so the columns hold real numbers, blobs, NULLs
        // and invalid UTF-8, not only text.
        db->Execute(QStringLiteral("insert into codeitems (ID, ParentID, Description, Code, Notes, Example) "
                                   "values (%1, %2)")
                        .arg(id)
                        .arg(QString::fromUtf8(c.values)));
        QBuffer ours;
        ours.open(QIODevice::WriteOnly);
        KvdExporter exporter(*db, &ours);
        exporter.writeItem(QString::number(id), QStringLiteral("C40"));

        // The expected record is built from the texts the database layer reads for the same row
        // and written by KvdWriter. Hex with spaces makes a failure show the differing bytes.
        const QVariantList row = db->QueryRow(select, {id});
        KvdRecord record;
        record[KvdRecord::Id] = QString::number(id);
        record[KvdRecord::ParentId] = row.at(1).toString();
        record[KvdRecord::Description] = row.at(2).toString();
        record[KvdRecord::ParentNodeKey] = QStringLiteral("C40");
        record[KvdRecord::Code] = row.at(3).toString();
        record[KvdRecord::Notes] = row.at(4).toString();
        record[KvdRecord::Example] = row.at(5).toString();
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        KvdWriter(&expected).writeRecord(record);
        EXPECT_EQ(ours.data().toHex(' '), expected.data().toHex(' ')) << c.name;
    }

    // An item that is not there: its "ID", parent "0", the node key.
    QBuffer missing;
    missing.open(QIODevice::WriteOnly);
    KvdExporter(*db, &missing).writeItem(QStringLiteral("999"), QStringLiteral("ROOT"));
    // mid(4) drops the count that RawKvd always writes, since writeItem writes no count.
    EXPECT_EQ(missing.data(), RawKvd(0)
                                  .record({QString(), QStringLiteral("999"), QStringLiteral("0"), QString(),
                                           QStringLiteral("ROOT")})
                                  .bytes.mid(4));
}

TEST_F(Kvd, ExportRefusesATextTooLongAndWritesNothingOfItsRecord)
{
    db->Execute(QStringLiteral("insert into codeitems values (41, 40, 'Long guide \u00e9', 'c', ?, '')"),
                {QString(65536, QLatin1Char('n'))});
    db->Execute(QStringLiteral("insert into codeitems values (42, 40, 'Fits', 'c', ?, '')"),
                {QString(65535, QLatin1Char('n'))});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvdExporter exporter(*db, &buffer);
    exporter.writeItem(QStringLiteral("42"), QStringLiteral("C40")); // exactly the limit fits
    const qint64 written = buffer.size();
    // 16 bytes of lengths for eight texts, then 4, 2, 2, 3 and 1 bytes of text and the 65535 bytes
    // of notes, 65563 in all; the example adds nothing.
    EXPECT_EQ(written, 2 * 8 + 4 + 2 + 2 + 3 + 1 + 65535); // lengths, then "Fits", "42", "40", "C40", "c"
    try {
        exporter.writeItem(QStringLiteral("41"), QStringLiteral("C40"));
        ADD_FAILURE() << "written";
    } catch (const KovaError &e) {
        EXPECT_EQ(e.number(), KvdErr::TextTooLong);
        EXPECT_TRUE(e.description().contains(QStringLiteral("\"Long guide \u00e9\" is 65536 bytes")))
            << e.description().toStdString();
    }
    // The refused record adds no bytes, not even the texts that fitted before the long one.
    EXPECT_EQ(buffer.size(), written);
    // The exporter goes on with the next item.
    exporter.writeItem(QStringLiteral("40"), QStringLiteral("ROOT"));
    EXPECT_GT(buffer.size(), written);
}

// The subtree export of the database window and of kovadb: the chosen node
// first, then pre-order in the tree's displayed order (children sorted by
// label), each record naming its parent's node key; the bytes are the
// exporter's, item by item.
TEST_F(Kvd, SubtreeExportWritesTheNodeFirstThenItsTreeInDisplayedOrder)
{
    db->Execute(QStringLiteral("insert into codeitems values (50, 0, 'Beta', '', '', '')"));
    db->Execute(QStringLiteral("insert into codeitems values (51, 50, 'b child', 'c', 'n', 't')"));
    db->Execute(QStringLiteral("insert into codeitems values (52, 50, 'a child', '', '', '')"));
    db->Execute(QStringLiteral("insert into codeitems values (53, 52, 'Grand \u00e9', 'g', '', '')"));
    const CodeTreeLayout layout = BuildCodeTree(*db);
    ASSERT_FALSE(layout.failed) << layout.failure.toStdString();
    // Gives -2 when the ID is not in the layout, so it cannot be mistaken for -1, the whole tree.
    const auto indexOf = [&](qint64 id) {
        for (int i = 0; i < layout.nodes.size(); ++i)
            if (layout.nodes.at(i).id == id)
                return i;
        return -2;
    };
    // Lists each item as id<parent node key, for comparison with a single string.
    const auto listed = [](const QVector<KvdSubtreeItem> &items) {
        QStringList out;
        for (const KvdSubtreeItem &item : items)
            out << item.id + QLatin1Char('<') + item.parentNodeKey;
        return out.join(QLatin1Char(' '));
    };
    const struct {
        qint64 start; // 0: the root
        const char *items;
    } cases[] = {
        {0, "50<ROOT 52<C50 53<C52 51<C50 40<ROOT"},
        {50, "50<ROOT 52<C50 53<C52 51<C50"},
        {52, "52<C50 53<C52"},
        {53, "53<C52"},
    };
    for (const auto &c : cases) {
        const QVector<KvdSubtreeItem> items = KvdSubtree(layout, c.start == 0 ? -1 : indexOf(c.start));
        EXPECT_EQ(listed(items), QString::fromLatin1(c.items)) << c.start;

        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        KvdExporter exporter(*db, &expected);
        // The expected bytes are the exporter's own, written item by item after the count.
        exporter.writeCount(qint32(items.size()));
        for (const KvdSubtreeItem &item : items)
            exporter.writeItem(item.id, item.parentNodeKey);
        QBuffer ours;
        ours.open(QIODevice::WriteOnly);
        QList<qint32> told;
        // The progress callback receives 1 to n, one call per item, in order.
        ExportKvd(*db, &ours, items, [&](qint32 i) { told << i; });
        EXPECT_EQ(ours.data(), expected.data()) << c.start;
        EXPECT_EQ(told.size(), items.size()) << c.start;
        for (int i = 0; i < told.size(); ++i)
            EXPECT_EQ(told.at(i), i + 1) << c.start;
        EXPECT_EQ(db->TransactionDepth(), 0) << c.start;
    }

    // The whole tree goes back in below another item, hierarchy kept.
    QBuffer all;
    all.open(QIODevice::WriteOnly);
    ExportKvd(*db, &all, KvdSubtree(layout, -1));
    // All five items come back below item 40, as new items with new IDs.
    EXPECT_EQ(import(all.data(), QStringLiteral("40")), 5);
    // Both the original and the copy have "Grand é" below an "a child", so the count is 2.
    EXPECT_EQ(q(QStringLiteral("select count(*) from codeitems c join codeitems p on c.ParentID = p.ID "
                               "where c.Description = 'Grand \u00e9' and p.Description = 'a child'")),
              QStringLiteral("2"));
}

// An item that cannot be written stops the export and ends its read
// transaction: the connection is free for the next job.
TEST_F(Kvd, SubtreeExportThatFailsEndsItsReadTransaction)
{
    db->Execute(QStringLiteral("insert into codeitems values (41, 40, 'Long', '', ?, '')"),
                {QString(65536, QLatin1Char('n'))});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        // Item 40 is written, then item 41's notes are too long and the export throws.
        ExportKvd(
            *db, &buffer,
            {{QStringLiteral("40"), QStringLiteral("ROOT")}, {QStringLiteral("41"), QStringLiteral("C40")}});
        ADD_FAILURE() << "exported";
    } catch (const KovaError &e) {
        EXPECT_EQ(e.number(), KvdErr::TextTooLong);
    }
    EXPECT_EQ(db->TransactionDepth(), 0);
    // The update succeeds only because no read transaction is left open on the connection.
    db->Execute(QStringLiteral("update codeitems set Notes = 'short' where ID = 41"));
    EXPECT_EQ(q(QStringLiteral("select Notes from codeitems where ID = 41")), QStringLiteral("short"));
}

TEST_F(Kvd, TextsLongerThan65535BytesAreRefused)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvdWriter writer(&buffer);
    KvdRecord record;
    record[KvdRecord::Description] = QStringLiteral("Guide");
    record[KvdRecord::Notes] = QString(65535, QLatin1Char('n'));
    // The writer alone keeps the same limit the exporter keeps.
    writer.writeRecord(record); // exactly the limit fits
    const qint64 written = buffer.size();
    record[KvdRecord::Notes] = QString(65536, QLatin1Char('n'));
    try {
        writer.writeRecord(record);
        ADD_FAILURE() << "written";
    } catch (const KovaError &e) {
        EXPECT_EQ(e.number(), KvdErr::TextTooLong);
        EXPECT_TRUE(e.description().contains(QStringLiteral("65536 bytes"))) << e.description().toStdString();
    }
    // A refused record writes none of its bytes.
    EXPECT_EQ(buffer.size(), written); // nothing of the refused record
}

} // namespace
