// Jet files converted on opening, compared with what mdbtools' own
// mdb-export reports for every table of the real fixtures.
#include "cheatdb/Database.h"
#include "cheatdb/JetConverter.h"
#include "common/testsupport/TestUtil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;

namespace
{

struct CsvField {
    QString text;
    bool quoted = false;
};
using CsvRow = QList<CsvField>;

// mdb-export's CSV: fields quoted with "", quotes doubled, line breaks kept
// inside quoted fields; an unquoted empty field is NULL.
QList<CsvRow> parseCsv(const QString &csv)
{
    QList<CsvRow> rows;
    CsvRow row;
    CsvField field;
    bool inQuotes = false;
    // Stays false right after a newline and becomes true on any character, so a trailing newline
    // adds no empty row, while a last line with no newline is still kept by the check after the
    // loop.
    bool any = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote: the next character is
                // skipped, so "a""b" gives the text a"b.
                if (i + 1 < csv.size() && csv.at(i + 1) == QLatin1Char('"')) {
                    field.text += c;
                    ++i;
                } else {
                    // A single quote ends the quoting; any characters after it up to the next
                    // comma or newline are still appended to the same field.
                    inQuotes = false;
                }
            } else {
                field.text += c;
            }
            // Inside quotes, commas and newlines are plain text, so the delimiter handling below
            // must be skipped.
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            // Set when the quote opens, so "" yields an empty quoted field (empty text), which the
            // comparison keeps apart from an unquoted empty one (NULL).
            field.quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field = CsvField();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field = CsvField();
            any = false;
        } else {
            field.text += c;
            any = true;
        }
    }
    // Keeps a last row that has no closing newline: "a,b" gives one row of two fields. An empty
    // input gives no rows at all.
    if (any) {
        row << field;
        rows << row;
    }
    return rows;
}

// Runs the program to the end, for at most 60 seconds, and returns its standard output as UTF-8. A
// nonzero exit code is reported without stopping the test. The child gets MDB_JET3_CHARSET only
// when a charset is given; otherwise it inherits the environment unchanged.
QString run(const QString &program, const QStringList &args, const QString &charset = QString())
{
    QProcess p;
    if (!charset.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MDB_JET3_CHARSET"), charset);
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList jetTables(const QString &file)
{
    // With -1, mdb-tables prints one table name per line; SkipEmptyParts drops the empty piece
    // after the final newline.
    return run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every table, every row and every value as mdb-export prints them.
void compareWithMdbExport(const QString &original, Database &db, const QString &charset = QString())
{
    const QStringList tables = jetTables(original);
    // Table counts must match before each table is compared by name.
    EXPECT_EQ(db.TableNames().size(), tables.size());
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        // Binary values are asked for as hex and dates in a fixed text form, so each CSV field can
        // be compared with the converted value as shown below. The charset reaches mdb-export so
        // that Jet 3 text is decoded as it was in the conversion.
        const QList<CsvRow> csv =
            parseCsv(run(QStringLiteral("mdb-export"),
                         {QStringLiteral("-b"), QStringLiteral("hex"), QStringLiteral("-T"),
                          QStringLiteral("%Y-%m-%d %H:%M:%S"), original, table},
                         charset));
        ASSERT_FALSE(csv.isEmpty());
        // The first CSV row holds the column names.
        const CsvRow header = csv.first();
        auto rs = db.OpenRecordset(QStringLiteral("select * from ") + Database::quoteIdentifier(table), {},
                                   RecordsetType::Snapshot);
        ASSERT_EQ(rs->FieldCount(), header.size());
        // Same fields; long binary ones are stored last.
        QList<int> at;
        // at maps each CSV column to the converted field of the same name. It is -1 when no such
        // field exists, which the check reports.
        for (int c = 0; c < header.size(); ++c) {
            at << rs->FieldIndex(header.at(c).text);
            EXPECT_GE(at.last(), 0) << header.at(c).text.toStdString();
        }
        // Starts at 1 because CSV row 0 is the header. After the loop r is one more than the
        // number of rows read.
        int r = 1;
        for (; !rs->IsEOF(); rs->MoveNext(), ++r) {
            // Asserted before csv.at(r), so that extra converted rows stop the test instead of
            // indexing past the list.
            ASSERT_LT(r, csv.size()) << "more rows than mdb-export shows";
            const CsvRow &row = csv.at(r);
            for (int c = 0; c < header.size(); ++c) {
                SCOPED_TRACE(header.at(c).text.toStdString());
                const QVariant ours = rs->Field(at.at(c));
                const CsvField &theirs = row.at(c);
                // An unquoted empty field is NULL in mdb-export's output.
                if (!theirs.quoted && theirs.text.isEmpty()) {
                    EXPECT_TRUE(ours.isNull()) << ours.toString().toStdString();
                } else if (ours.typeId() == QMetaType::QByteArray) {
                    // Both sides are upper-cased hex, so a difference only in the case of the hex
                    // digits does not fail.
                    EXPECT_EQ(ours.toByteArray().toHex().toUpper(), theirs.text.toLatin1().toUpper());
                } else if (ours.typeId() == QMetaType::LongLong || ours.typeId() == QMetaType::Double) {
                    // Numbers are compared as doubles, so the same value written in two ways (3
                    // and 3.0) still matches.
                    EXPECT_NEAR(ours.toDouble(), theirs.text.toDouble(), 1e-9);
                } else {
                    EXPECT_EQ(ours.toString(), theirs.text);
                }
            }
        }
        // For 3 data rows the CSV has 4 rows and r ends at 4; a shortfall of converted rows shows
        // up here.
        EXPECT_EQ(r, csv.size()) << "row count";
    }
}

// Keeps the temporary directory alive as long as the database opened from it. notices counts the
// conversion callbacks and notice keeps the last one.
struct Converted {
    QTemporaryDir dir;
    QString path;
    QString original;
    std::shared_ptr<Database> db;
    int notices = 0;
    Database::JetConversion notice;
};

std::unique_ptr<Converted> openFixture(const QString &name)
{
    // Allocated on the heap so that the object the callback refers to keeps its address after the
    // unique_ptr is returned.
    auto c = std::make_unique<Converted>();
    c->original = kova::test::fixture(QStringLiteral("mdb/") + name);
    c->path = c->dir.path() + QStringLiteral("/") + name;
    // The fixture is copied so that the conversion works on the copy and the fixture stays as it
    // is.
    EXPECT_TRUE(QFile::copy(c->original, c->path));
    // QFile::copy carries over the source's permissions, so the copy is made owner-writable before
    // the conversion rewrites it.
    QFile::setPermissions(c->path, QFile::ReadOwner | QFile::WriteOwner);
    Database::OpenOptions options;
    options.onJetConverted = [&c = *c](const Database::JetConversion &n) {
        ++c.notices;
        c.notice = n;
    };
    c->db = Database::Open(c->path, options);
    return c;
}

class JetFixture : public ::testing::TestWithParam<const char *>
{
};

TEST_P(JetFixture, ConvertsEveryTableAsMdbExportShowsIt)
{
    const QString name = QString::fromLatin1(GetParam());
    auto c = openFixture(name);
    // The first opening converts the file and reports that exactly once.
    EXPECT_EQ(c->notices, 1);
    EXPECT_EQ(Database::DetectFileKind(c->path), FileKind::SQLite);
    // The original stays beside the converted file, byte for byte.
    EXPECT_EQ(kova::test::readAll(c->notice.backup), kova::test::readAll(c->original));
    EXPECT_EQ(Database::DetectFileKind(c->notice.backup), FileKind::Jet);
    compareWithMdbExport(c->original, *c->db);

    // Converted once: the next opening says nothing.
    c->db->Close();
    int again = 0;
    Database::OpenOptions options;
    options.onJetConverted = [&](const Database::JetConversion &) { ++again; };
    Database::Open(c->path, options);
    EXPECT_EQ(again, 0);
}

INSTANTIATE_TEST_SUITE_P(AllFixtures, JetFixture,
                         ::testing::Values("jet3_memo_ole.mdb", "jet4_memo_ole_v2000.mdb",
                                           "jet4_memo_ole_v2003.mdb", "jet3_basic_types.mdb",
                                           "jet3_gbk_text.mdb", "jet4_text_not_null.mdb",
                                           "jet4_unicode_compressed_text.mdb", "jet4_no_user_tables.mdb"));

TEST(JetConversion, LongMemoAndBinaryComeAcrossWhole)
{
    // The three fixtures hold the same project row, so the same lengths and digests are expected
    // from each of them.
    for (const char *name : {"jet3_memo_ole.mdb", "jet4_memo_ole_v2000.mdb", "jet4_memo_ole_v2003.mdb"}) {
        SCOPED_TRACE(name);
        auto c = openFixture(QString::fromLatin1(name));
        auto rs = c->db->OpenTable(QStringLiteral("MSP_PROJECTS"));
        ASSERT_FALSE(rs->IsEOF());
        const QString author = rs->Text(QStringLiteral("PROJ_PROP_AUTHOR"));
        EXPECT_EQ(author.size(), 348);
        EXPECT_EQ(QCryptographicHash::hash(author.toUtf8(), QCryptographicHash::Md5).toHex(),
                  "dac1e26584a04e90169909ae140449ad");
        EXPECT_EQ(rs->Text(QStringLiteral("PROJ_OPT_CURRENCY_SYMBOL")), QStringLiteral("£"));
        EXPECT_TRUE(rs->IsNull(QStringLiteral("PROJ_PROP_CATEGORY")));
        // The byte size is reported without reading the value. The chunk loop below takes 16384 +
        // 6586 bytes, in two reads.
        EXPECT_EQ(rs->FieldSize(QStringLiteral("RESERVED_BINARY_DATA")), 22970);
        // Also readable in chunks from the file, without the row in memory.
        BlobStream blob = rs->OpenLongField(QStringLiteral("RESERVED_BINARY_DATA"));
        QByteArray bytes;
        for (qint64 at = 0; at < blob.size(); at += 16384)
            bytes += blob.read(at, 16384);
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(),
                  "c90c305ecaa92bf90c02839a41c77615");
    }
}

TEST(JetConversion, Jet3TextUsesTheWesternCodePageUnlessTold)
{
    {
        // With no MDB_JET3_CHARSET, Jet 3 text is decoded with the western code page, CP1252.
        auto c = openFixture(QStringLiteral("jet3_gbk_text.mdb"));
        auto rs = c->db->OpenRecordset(QStringLiteral("select field1 from table1"));
        EXPECT_EQ(rs->Text(QStringLiteral("field1")), QStringLiteral("GBK±àÂë"));
    }
    // The variable is read from the process environment during conversion. A fresh copy in a new
    // temporary directory is converted again, now with it set.
    qputenv("MDB_JET3_CHARSET", "GBK");
    {
        auto c = openFixture(QStringLiteral("jet3_gbk_text.mdb"));
        auto rs = c->db->OpenRecordset(QStringLiteral("select field1 from table1"));
        EXPECT_EQ(rs->Text(QStringLiteral("field1")), QStringLiteral("GBK编码"));
        compareWithMdbExport(c->original, *c->db, QStringLiteral("GBK"));
    }
    // Unset so that the tests after this one see the default again.
    qunsetenv("MDB_JET3_CHARSET");
    EXPECT_EQ(Jet3Charset(0), QStringLiteral("CP1252"));
    EXPECT_EQ(Jet3Charset(936), QStringLiteral("CP936"));
}

TEST(JetConversion, ForeignAndDamagedFilesFailAndStayUntouched)
{
    QTemporaryDir dir;
    const QString text = dir.path() + QStringLiteral("/notes.mdb");
    kova::test::writeAll(text, "just some text, no database");
    // A file without a known header is refused, and its bytes are not changed.
    EXPECT_THROW(Database::Open(text), KovaError);
    EXPECT_EQ(kova::test::readAll(text), QByteArray("just some text, no database"));
    try {
        Database::Open(dir.path() + QStringLiteral("/missing.mdb"));
        ADD_FAILURE() << "a missing file opened";
    } catch (const KovaError &e) {
        // A missing path gets its own error number, not a conversion failure.
        EXPECT_EQ(e.number(), DbErr::FileNotFound);
    }
    // A Jet header on a cut-off file: the conversion fails, the file stays.
    const QString cut = dir.path() + QStringLiteral("/cut.mdb");
    // The first 4096 bytes of a real Jet file: detection still says Jet, but the conversion cannot
    // finish.
    const QByteArray head =
        kova::test::readAll(kova::test::fixture(QStringLiteral("mdb/jet4_memo_ole_v2000.mdb"))).left(4096);
    kova::test::writeAll(cut, head);
    EXPECT_EQ(Database::DetectFileKind(cut), FileKind::Jet);
    EXPECT_THROW(Database::Open(cut), KovaError);
    EXPECT_EQ(kova::test::readAll(cut), head);
    // A failed conversion leaves no ".converting" file beside the original.
    EXPECT_FALSE(QFile::exists(cut + QStringLiteral(".converting")));
}

} // namespace
