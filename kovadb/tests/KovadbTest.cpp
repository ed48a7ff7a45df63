// kovadb run as a user runs it: the built program in a child process, on
// small databases made here, checking its output, exit code and messages.
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "common/testsupport/TestUtil.h"
#include "kovadb/ConsolePrompter.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

#include "kovadb/tests/KovadbRun.h"
#include <sys/types.h>

using namespace kova;
using namespace kova::cheatdb;

namespace
{

using Result = test::KovadbResult;

// Runs the built kovadb with a 60-second limit instead of runKovadb's default of two minutes.
// Every test here goes through it except the kill test, which starts the process itself so it can
// kill it.
Result kovadb(const QStringList &args)
{
    return test::runKovadb(args, 60000);
}

// One line on stderr, the reason; nothing on stdout.
void expectFailure(const Result &r, const QString &reasonPart)
{
    // Exit code 1 means the command itself failed. Argument errors exit 2 and are checked
    // separately with their own expectations.
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // Exactly one newline: the reason must fit on a single line, however many lines the error
    // behind it had.
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("kovadb: "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(reasonPart)) << r.err.toStdString() << " lacks " << reasonPart.toStdString();
}

// Feeds a script to the sqlite3 command-line tool on its standard input. With -bail, sqlite3 stops
// and exits non-zero at the first failing statement, so a typo in a test's SQL fails here instead
// of leaving a half-built database.
void sql(const QString &db, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    p.waitForStarted();
    p.write(script.toUtf8());
    // Closing the write channel ends sqlite3's input. Otherwise sqlite3 would keep waiting for
    // more statements, and waitForFinished would run into its timeout.
    p.closeWriteChannel();
    p.waitForFinished();
    // Being a gtest ASSERT inside a void helper, this returns only from sql: the calling test is
    // marked failed but carries on.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A cheat database made from the template's schema.
QString makeDb(const QString &path, const QString &rows = QString())
{
    // Any earlier file is removed first, because the schema script creates its tables and would
    // stop under -bail on a database that already has them.
    QFile::remove(path);
    // The rows, if any, are appended after the template schema so they run in the same sqlite3
    // session, after the tables exist.
    sql(path,
        QString::fromUtf8(test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
            rows);
    return path;
}

// Reads through the engine rather than sqlite3 and returns the first column of the first row. The
// Database opened here is released when the function returns, so the next kovadb run finds the
// file free.
qint64 count(const QString &db, const QString &query)
{
    auto d = Database::Open(db);
    auto rs = d->OpenRecordset(query, {}, RecordsetType::Snapshot);
    return rs->Field(0).toLongLong();
}

// A small tree: two games; Zelda holds a category with two cheats.
const char *const SampleRows =
    "insert into codeitems (ID, ParentID, Description, Code, Notes, Example) values "
    "(1, 0, 'Zelda', 'zelda code', 'zelda notes', 'zelda tips'),"
    "(2, 1, 'Codes', 'c', '', ''),"
    "(3, 2, 'Infinite hearts', 'hold L', 'n3', 'e3'),"
    "(4, 0, 'Abe''s Oddysee', 'abe', NULL, NULL),"
    "(5, 2, 'All items', 'press <X> & O', 'n5', ''),"
    "(6, 4, 'Level 12 skip', 'x', '', '');";

class KovadbTest : public ::testing::Test
{
protected:
    // A new fixture, and so a new empty directory, is made for each test and removed afterwards,
    // which lets names like all.kvd repeat from test to test.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST(ConsolePrompterTest, QuestionsGetTheSafeAnswerUnlessYesIsGiven)
{
    // Each case pairs a set of buttons with the expected answer without the yes flag and the
    // expected answer with it.
    struct Case {
        Buttons buttons;
        Answer safe, withYes;
    } cases[] = {
        {Buttons::Ok, Answer::Ok, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel, Answer::Ok},
        {Buttons::YesNo, Answer::No, Answer::Yes},
        {Buttons::YesNoCancel, Answer::Cancel, Answer::Yes},
        {Buttons::RetryCancel, Answer::Cancel, Answer::Cancel},
        {Buttons::AbortRetryIgnore, Answer::Abort, Answer::Abort},
    };
    // Without the flag the answer is the one that does not go ahead: Cancel, No or Abort. With it
    // the answer is OK or Yes where those are offered, while RetryCancel and AbortRetryIgnore keep
    // Cancel and Abort either way.
    for (const Case &c : cases) {
        EXPECT_EQ(kovadb::ConsolePrompter::safeAnswer(c.buttons, false), c.safe) << int(c.buttons);
        EXPECT_EQ(kovadb::ConsolePrompter::safeAnswer(c.buttons, true), c.withYes) << int(c.buttons);
    }
    // The blank line between the two text lines turns into one space, and the trailing newline
    // leaves nothing behind.
    EXPECT_EQ(kovadb::ConsolePrompter::oneLine(QStringLiteral("5 Bad\r\n\r\nKOVA::X\n")),
              QStringLiteral("5 Bad KOVA::X"));
}

TEST_F(KovadbTest, UsageAndHelp)
{
    // With no arguments at all, the usage goes to stderr with exit 2, and stdout stays empty.
    const Result none = kovadb({});
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("Usage: kovadb"))) << none.err.toStdString();
    EXPECT_TRUE(none.out.isEmpty());

    const Result help = kovadb({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    // The general help must mention each command in the form "kovadb COMMAND".
    for (const char *command : {"info", "convert", "export", "import", "site", "search", "compact", "check"})
        EXPECT_TRUE(help.out.contains(QStringLiteral("kovadb ") + QLatin1String(command))) << command;

    for (const char *command :
         {"info", "convert", "export", "import", "site", "search", "compact", "check"}) {
        // Help for a single command goes to stdout with exit 0, starts with that command's own
        // usage line and writes nothing to stderr.
        const Result r = kovadb({QLatin1String(command), QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: kovadb ") + QLatin1String(command))) << command;
        EXPECT_TRUE(r.err.isEmpty()) << command;
    }

    // A real database is used so the failures below come from the argument checks, not from
    // opening the file.
    const QString db = makeDb(path(QStringLiteral("a.mdb")));
    struct Case {
        QStringList args;
        const char *reason;
    } bad[] = {
        {{QStringLiteral("frobnicate")}, "unknown command: frobnicate"},
        {{QStringLiteral("info")}, "missing arguments"},
        {{QStringLiteral("info"), db, db}, "too many arguments"},
        {{QStringLiteral("info"), db, QStringLiteral("--fast")}, "unknown option: --fast"},
        {{QStringLiteral("info"), db, QStringLiteral("--catalogue")}, "--catalogue needs a value"},
        {{QStringLiteral("export"), db, QStringLiteral("C1"), path(QStringLiteral("o.kvd"))},
         "ID must be a number"},
        {{QStringLiteral("import"), db, QStringLiteral("-3"), path(QStringLiteral("o.kvd"))},
         "ID must be a number"},
        {{QStringLiteral("search"), db}, "missing arguments"},
        {{QStringLiteral("site"), db}, "missing arguments"},
    };
    // Every argument error exits 2, begins stderr with "kovadb: " and the reason, follows it with
    // the usage, and leaves stdout empty. The "-3" case shows that a negative ID is refused just
    // like a word.
    for (const Case &c : bad) {
        const Result r = kovadb(c.args);
        EXPECT_EQ(r.code, 2) << c.reason;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("kovadb: ") + QLatin1String(c.reason)))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: kovadb"))) << c.reason;
        EXPECT_TRUE(r.out.isEmpty()) << c.reason;
    }
}

TEST_F(KovadbTest, FilesThatAreNoCheatDatabaseAreRefusedWithOneLine)
{
    // Four files that are no cheat database: plain text long enough to have a header, a Jet
    // fixture, a SQLite file without codeitems, and a path that does not exist.
    const QString text = path(QStringLiteral("notes.mdb"));
    test::writeAll(text, "just some text, long enough to be looked at as a header\n");
    const QString jet = test::fixture(QStringLiteral("mdb/jet3_basic_types.mdb"));
    const QString other = path(QStringLiteral("other.db"));
    sql(other, QStringLiteral("create table t (x);"));
    const QString missing = path(QStringLiteral("gone.mdb"));
    // Each command that opens an existing database must refuse all four files, each with its own
    // one-line reason.
    for (const char *command : {"info", "check", "compact", "search", "export", "import"}) {
        QStringList tail;
        // These extra arguments make the argument count valid, so the command gets as far as the
        // file check instead of stopping with a usage error.
        if (QLatin1String(command) == QLatin1String("search"))
            tail << QStringLiteral("x");
        if (QLatin1String(command) == QLatin1String("export") ||
            QLatin1String(command) == QLatin1String("import"))
            tail << QStringLiteral("0") << path(QStringLiteral("x.kvd"));
        expectFailure(kovadb(QStringList{QLatin1String(command), missing} + tail),
                      QStringLiteral("no such file: "));
        expectFailure(kovadb(QStringList{QLatin1String(command), text} + tail),
                      QStringLiteral("is not a cheat database"));
        expectFailure(kovadb(QStringList{QLatin1String(command), other} + tail),
                      QStringLiteral("is not a cheat database (it has no table codeitems)"));
        // A Jet file is not simply refused; the reason tells the user to run convert.
        expectFailure(kovadb(QStringList{QLatin1String(command), jet} + tail),
                      QStringLiteral("is a Jet database; convert it first with: kovadb convert"));
    }
    // Nothing was converted behind the user's back.
    EXPECT_EQ(Database::DetectFileKind(jet), FileKind::Jet);
}

TEST_F(KovadbTest, InfoReportsSystemItemsDepthAndFiles)
{
    // The sample tree plus two attached files of 1000 and 24 bytes and a version stamp of 1.0.0.
    // Expected: 6 items, 2 at the top level, depth 3 (Zelda, Codes, the cheats) and 1000 + 24 =
    // 1024 bytes of files.
    const QString db =
        makeDb(path(QStringLiteral("psx.mdb")),
               QString::fromLatin1(SampleRows) +
                   QStringLiteral("create table codefiles (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "CodeID INTEGER, Description TEXT, File BLOB, OrigDateTime "
                                  "REAL, DateAdded REAL);"
                                  "insert into codefiles (CodeID, Description, File) values "
                                  "(3, 'a.txt', zeroblob(1000)), (6, 'b.bin', zeroblob(24));"
                                  "create table CodeDBVersion (Version TEXT);"
                                  "insert into CodeDBVersion values ('1.0.0');"));
    const QString catalogue = path(QStringLiteral("CheatDB.ini"));
    // Three systems name a file. The expected "System: Playstation, Psone" counts both psx.mdb and
    // Sub\PSX.MDB as this file, whatever their case or folder, while n64.mdb does not count. Line
    // ends are CRLF, as in a Windows ini file.
    test::writeAll(catalogue, "[CheatDatabases]\r\nNintendo 64=n64.mdb\r\nPlaystation=psx.mdb\r\n"
                              "Psone=Sub\\PSX.MDB\r\n[CheatFilesPaths]\r\nPlaystation=Psx\r\n");
    const Result r = kovadb({QStringLiteral("info"), db, QStringLiteral("--catalogue"), catalogue});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    for (const char *line : {"System: Playstation, Psone\n", "Version stamp: 1.0.0\n", "Items: 6\n",
                             "Top-level items: 2\n", "Tree depth: 3\n", "Attached files: 2 (1024 bytes)\n"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " in\n" << r.out.toStdString();

    // An empty database from the template, outside the catalogue, stays as it was.
    const QString empty = makeDb(path(QStringLiteral("empty.mdb")));
    // The bytes are read before info runs, so the last check proves that info writes nothing to a
    // fresh database.
    const QByteArray before = test::readAll(empty);
    const Result e = kovadb({QStringLiteral("info"), empty, QStringLiteral("--catalogue"), catalogue});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    for (const char *line : {"System: (not in the catalogue)\n", "Version stamp: (not stamped yet)\n",
                             "Items: 0\n", "Tree depth: 0\n", "Attached files: 0 (0 bytes)\n"})
        EXPECT_TRUE(e.out.contains(QLatin1String(line))) << line << " in\n" << e.out.toStdString();
    EXPECT_EQ(test::readAll(empty), before);

    // A tree that cannot be built is reported, not hidden.
    sql(db, QStringLiteral("insert into codeitems (ID, ParentID, Description) values (9, 77, 'lost');"));
    // Item 9 names parent 77, which does not exist. Info still exits 0 and reports the depth as
    // unknown, naming the item by its C label.
    const Result broken = kovadb({QStringLiteral("info"), db, QStringLiteral("--catalogue"), catalogue});
    EXPECT_EQ(broken.code, 0);
    EXPECT_TRUE(broken.out.contains(QStringLiteral("Tree depth: unknown (C9 names a missing parent)")))
        << broken.out.toStdString();
}

TEST_F(KovadbTest, SearchFollowsTheTreeSearchRules)
{
    // Two top-level items, Abc Racing (1) and Zelda (3). Item 2 lies below the first, items 4 and
    // 5 below the second, so hits can come from either branch.
    const QString db = makeDb(path(QStringLiteral("s.mdb")),
                              QStringLiteral("insert into codeitems (ID, ParentID, Description) values "
                                             "(1, 0, 'Abc Racing'), (2, 1, 'Zelda code'), (3, 0, 'Zelda'),"
                                             "(4, 3, 'Level 7 skip'), (5, 3, 'The Legend of Zelda');"));
    // Plain text matches anywhere without regard to case. "?" stands for one character (a?c finds
    // Abc), "#" for one digit (l # finds "Level 7"), and [x-z] for one character of a range.
    // --first stops at the first hit in fill order. --exact compares the whole label and, as the
    // empty result for "a?c racing" shows, takes "?" literally. "--" lets a pattern start with
    // "-".
    struct Case {
        QStringList extra;
        QString pattern;
        QString out;
    } cases[] = {
        // Labels in the fill order (ParentID ascending): the root, 1, 3, 2, 4, 5.
        {{},
         QStringLiteral("zel"),
         QStringLiteral("C3\tCheat Library/Zelda\nC2\tCheat Library/Abc Racing/Zelda code\n"
                        "C5\tCheat Library/Zelda/The Legend of Zelda\n")},
        {{QStringLiteral("--first")}, QStringLiteral("zelda"), QStringLiteral("C3\tCheat Library/Zelda\n")},
        {{}, QStringLiteral("lib"), QStringLiteral("ROOT\tCheat Library\n")},
        {{},
         QStringLiteral("a?c"),
         QStringLiteral("C1\tCheat Library/Abc Racing\nC2\tCheat Library/Abc Racing/Zelda code\n")},
        {{}, QStringLiteral("l #"), QStringLiteral("C4\tCheat Library/Zelda/Level 7 skip\n")},
        {{},
         QStringLiteral("[x-z]e"),
         QStringLiteral("C3\tCheat Library/Zelda\nC2\tCheat Library/Abc Racing/Zelda code\n"
                        "C5\tCheat Library/Zelda/The Legend of Zelda\n")},
        {{QStringLiteral("--exact")}, QStringLiteral("ZELDA"), QStringLiteral("C3\tCheat Library/Zelda\n")},
        {{QStringLiteral("--exact")}, QStringLiteral("a?c racing"), QString()},
        {{QStringLiteral("--")}, QStringLiteral("-x"), QString()},
    };
    // An empty expected output means the search must fail, with the pattern and "Not found" run
    // together with no space as the reason.
    for (const Case &c : cases) {
        const Result r = kovadb(QStringList{QStringLiteral("search"), db} + c.extra + QStringList{c.pattern});
        if (c.out.isEmpty()) {
            expectFailure(r, c.pattern + QStringLiteral("Not found"));
        } else {
            EXPECT_EQ(r.code, 0) << c.pattern.toStdString() << r.err.toStdString();
            EXPECT_EQ(r.out, c.out) << c.pattern.toStdString();
        }
    }
    // xyz matches nothing, and the message puts the pattern directly before "Not found".
    expectFailure(kovadb({QStringLiteral("search"), db, QStringLiteral("xyz")}),
                  QStringLiteral("kovadb: xyzNot found"));
    // An unclosed bracket is rejected as an invalid pattern rather than treated as no match.
    expectFailure(kovadb({QStringLiteral("search"), db, QStringLiteral("[")}),
                  QStringLiteral("Invalid pattern string: ["));
}

// Reads a .kvd file back with the same reader classes the program uses. The count from the header
// is returned apart from the records, so a test can compare what was announced with what was
// really stored. readRecord gets the 1-based number of the record it is reading and returns false
// when no record follows.
std::vector<KvdRecord> readKvd(const QString &file, qint32 *announced)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    KvdReader reader(&f);
    *announced = reader.readCount();
    std::vector<KvdRecord> records;
    KvdRecord r;
    while (reader.readRecord(r, qint32(records.size() + 1)))
        records.push_back(r);
    return records;
}

TEST_F(KovadbTest, ExportWritesTheSubtreeInDisplayedOrder)
{
    const QString db = makeDb(path(QStringLiteral("e.mdb")), QString::fromLatin1(SampleRows));
    // ID 0 exports the whole tree below the root.
    const QString all = path(QStringLiteral("all.kvd"));
    const Result r = kovadb({QStringLiteral("export"), db, QStringLiteral("0"), all});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Exported 6 Code snippets to ") + all + QLatin1Char('\n'));
    qint32 n = 0;
    auto records = readKvd(all, &n);
    EXPECT_EQ(n, 6);
    // Top level sorted by label (Abe's before Zelda), each item before its children.
    QStringList order;
    // Each record becomes "description|ID|parent ID|parent key". The parent key is ROOT at the top
    // level and C followed by the parent's ID below it.
    for (const KvdRecord &rec : records)
        order << rec[KvdRecord::Description] + QLatin1Char('|') + rec[KvdRecord::Id] + QLatin1Char('|') +
                     rec[KvdRecord::ParentId] + QLatin1Char('|') + rec[KvdRecord::ParentNodeKey];
    // Trace: Abe's Oddysee (4) and its child come first, then Zelda (1) and Codes (2). Codes'
    // children follow by label, so All items comes before Infinite hearts even though their IDs
    // are 5 and 3.
    EXPECT_EQ(order, QStringList({"Abe's Oddysee|4|0|ROOT", "Level 12 skip|6|4|C4", "Zelda|1|0|ROOT",
                                  "Codes|2|1|C1", "All items|5|2|C2", "Infinite hearts|3|2|C2"}));
    // Index 4 is All items; its code keeps the angle brackets and the ampersand unchanged.
    EXPECT_EQ(records.at(4)[KvdRecord::Code], QStringLiteral("press <X> & O"));
    EXPECT_EQ(records.at(4)[KvdRecord::Notes], QStringLiteral("n5"));
    EXPECT_EQ(records.at(5)[KvdRecord::Example], QStringLiteral("e3"));

    // A leaf: one record that keeps its real parent.
    const QString leaf = path(QStringLiteral("leaf.kvd"));
    // Exporting item 3 alone writes one record whose parent ID stays 2, not 0.
    ASSERT_EQ(kovadb({QStringLiteral("export"), db, QStringLiteral("3"), leaf}).code, 0);
    records = readKvd(leaf, &n);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.at(0)[KvdRecord::ParentId], QStringLiteral("2"));

    // An unknown ID fails before the output file is created, as the next line checks.
    expectFailure(kovadb({QStringLiteral("export"), db, QStringLiteral("99"), path(QStringLiteral("x.kvd"))}),
                  QStringLiteral("no item with ID 99"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.kvd"))));
    // A path in a directory that does not exist cannot be written. This is a failure with exit 1,
    // not a usage error.
    expectFailure(
        kovadb({QStringLiteral("export"), db, QStringLiteral("0"), path(QStringLiteral("nodir/x.kvd"))}),
        QStringLiteral("cannot write"));
}

// A new database is the template's copy, ready for an import; an existing
// file is never replaced.
TEST_F(KovadbTest, NewMakesAnEmptyDatabaseFromTheTemplate)
{
    // "new" must make Mine.mdb an exact byte copy of Empty.mdb from the build directory.
    const QString created = path(QStringLiteral("Mine.mdb"));
    Result r = kovadb({QStringLiteral("new"), created});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Created ") + created + QStringLiteral("\n"));
    EXPECT_EQ(test::readAll(created), test::readAll(test::outDir() + QStringLiteral("/Empty.mdb")));
    // The owner must be able to write the copy, or the import that follows could not add to it.
    EXPECT_TRUE(QFileInfo(created).permissions() & QFileDevice::WriteOwner);

    const QString source = makeDb(path(QStringLiteral("src.mdb")), QString::fromLatin1(SampleRows));
    const QString all = path(QStringLiteral("all.kvd"));
    // Exporting the sample tree and importing it into the new file shows the file is a working
    // database: all 6 items arrive.
    ASSERT_EQ(kovadb({QStringLiteral("export"), source, QStringLiteral("0"), all}).code, 0);
    r = kovadb({QStringLiteral("import"), created, QStringLiteral("0"), all});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(count(created, QStringLiteral("select count(*) from codeitems")), 6);

    const QByteArray before = test::readAll(created);
    // A second "new" on the same path fails, and the file stays byte for byte as it was. No
    // leftover ".creating" file may remain either.
    expectFailure(kovadb({QStringLiteral("new"), created}), QStringLiteral("exists already"));
    EXPECT_EQ(test::readAll(created), before);
    EXPECT_FALSE(QFileInfo::exists(created + QStringLiteral(".creating")));
}

TEST_F(KovadbTest, ImportRoundTripAndAllOrNothing)
{
    const QString source = makeDb(path(QStringLiteral("src.mdb")), QString::fromLatin1(SampleRows));
    const QString all = path(QStringLiteral("all.kvd"));
    ASSERT_EQ(kovadb({QStringLiteral("export"), source, QStringLiteral("0"), all}).code, 0);

    // Into an empty database at the root: the same tree with new IDs.
    const QString target = makeDb(path(QStringLiteral("dst.mdb")),
                                  QStringLiteral("insert into codeitems (ID, ParentID, Description) values "
                                                 "(40, 0, 'Existing');"));
    // The target already holds item 40. The imported items must get IDs that do not collide with
    // it, and the path comparison below has to leave Existing out.
    Result r = kovadb({QStringLiteral("import"), target, QStringLiteral("0"), all});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Successfully imported 6 Code snippets.\n"));
    const QString again = path(QStringLiteral("again.kvd"));
    ASSERT_EQ(kovadb({QStringLiteral("export"), target, QStringLiteral("0"), again}).code, 0);
    // "*" lists every item. Only the label paths after the tab are compared, because the imported
    // items have new IDs. Both lists are sorted, so the order of output does not matter.
    const Result tree1 = kovadb({QStringLiteral("search"), source, QStringLiteral("*")});
    const Result tree2 = kovadb({QStringLiteral("search"), target, QStringLiteral("*")});
    QStringList paths1, paths2;
    for (const QString &line : tree1.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths1 << line.section(QLatin1Char('\t'), 1);
    for (const QString &line : tree2.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths2 << line.section(QLatin1Char('\t'), 1);
    paths2.removeAll(QStringLiteral("Cheat Library/Existing"));
    paths1.sort();
    paths2.sort();
    EXPECT_EQ(paths1, paths2);
    // Code and notes text survive the round trip unchanged, angle brackets and ampersand included.
    EXPECT_EQ(count(target, QStringLiteral("select count(*) from codeitems where Code = 'press <X> & O' and "
                                           "Notes = 'n5'")),
              1);

    // Below an item: the first record goes there whatever its own parent.
    const QString leaf = path(QStringLiteral("leaf.kvd"));
    ASSERT_EQ(kovadb({QStringLiteral("export"), source, QStringLiteral("3"), leaf}).code, 0);
    // The leaf file's record names parent 2, yet it lands below item 40, the ID given on the
    // command line.
    r = kovadb({QStringLiteral("import"), target, QStringLiteral("40"), leaf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Successfully imported 1 Code snippets.\n"));
    EXPECT_EQ(count(target, QStringLiteral("select count(*) from codeitems where ParentID = 40 and "
                                           "Description = 'Infinite hearts'")),
              1);

    // A record naming a parent the file does not hold: nothing stays.
    const QString bad = path(QStringLiteral("bad.kvd"));
    {
        // A hand-written file: Game (10) at the top, Cheat (11) below it, and Orphan (12) naming
        // parent 55, which no record in the file has. The announced count of 3 is correct, so only
        // the orphan is wrong.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        KvdWriter w(&f);
        w.writeCount(3);
        KvdRecord one, two, three;
        one[KvdRecord::Description] = QStringLiteral("Game");
        one[KvdRecord::Id] = QStringLiteral("10");
        one[KvdRecord::ParentId] = QStringLiteral("0");
        two[KvdRecord::Description] = QStringLiteral("Cheat");
        two[KvdRecord::Id] = QStringLiteral("11");
        two[KvdRecord::ParentId] = QStringLiteral("10");
        three[KvdRecord::Description] = QStringLiteral("Orphan");
        three[KvdRecord::Id] = QStringLiteral("12");
        three[KvdRecord::ParentId] = QStringLiteral("55");
        w.writeRecord(one);
        w.writeRecord(two);
        w.writeRecord(three);
    }
    const qint64 before = count(target, QStringLiteral("select count(*) from codeitems"));
    r = kovadb({QStringLiteral("import"), target, QStringLiteral("0"), bad});
    // The reason ends with the error's source, KOVA::ImportCodeItems, after a space. Game and
    // Cheat come before the orphan, yet they must not stay either, as the unchanged count below
    // shows.
    expectFailure(r, QStringLiteral(" KOVA::ImportCodeItems"));
    EXPECT_TRUE(r.err.trimmed().endsWith(QStringLiteral("KOVA::ImportCodeItems"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(count(target, QStringLiteral("select count(*) from codeitems")), before);

    // A file cut short is damaged, not a shorter file.
    const QByteArray whole = test::readAll(all);
    const QString cut = path(QStringLiteral("cut.kvd"));
    // Dropping the last 3 bytes leaves a header that still announces 6 records. The import must
    // fail as damaged and add nothing at all.
    test::writeAll(cut, whole.left(whole.size() - 3));
    expectFailure(kovadb({QStringLiteral("import"), target, QStringLiteral("0"), cut}),
                  QStringLiteral("KOVA::ImportCodeItems"));
    EXPECT_EQ(count(target, QStringLiteral("select count(*) from codeitems")), before);

    // A missing .kvd file fails with error number 53, "File not found".
    expectFailure(
        kovadb({QStringLiteral("import"), target, QStringLiteral("0"), path(QStringLiteral("none.kvd"))}),
        QStringLiteral("53 File not found: "));
    // An unknown target ID fails, and the count stays at its earlier value.
    expectFailure(kovadb({QStringLiteral("import"), target, QStringLiteral("999"), all}),
                  QStringLiteral("no item with ID 999"));
    EXPECT_EQ(count(target, QStringLiteral("select count(*) from codeitems")), before);
}

TEST_F(KovadbTest, ConvertJetFiles)
{
    const QString jet = test::fixture(QStringLiteral("mdb/jet3_basic_types.mdb"));
    const QString out = path(QStringLiteral("converted.mdb"));
    // Converts the Jet fixture into a new SQLite file. The fixture's Table1 holds 2 rows, and both
    // must arrive.
    Result r = kovadb({QStringLiteral("convert"), jet, out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Converted ") + jet + QStringLiteral(" into ") + out + QLatin1Char('\n'));
    EXPECT_EQ(Database::DetectFileKind(out), FileKind::SQLite);
    EXPECT_EQ(count(out, QStringLiteral("select count(*) from Table1")), 2);
    // No ".converting" working file may be left behind after a successful conversion.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral(".converting")));

    // An existing target is never overwritten.
    const QByteArray kept = test::readAll(out);
    expectFailure(kovadb({QStringLiteral("convert"), jet, out}), QStringLiteral("exists already"));
    EXPECT_EQ(test::readAll(out), kept);
    // A file that is already SQLite is refused by convert.
    expectFailure(kovadb({QStringLiteral("convert"), out}), QStringLiteral("is not a Jet database"));
    expectFailure(kovadb({QStringLiteral("convert"), path(QStringLiteral("none.mdb"))}),
                  QStringLiteral("no such file"));

    // In place, as the program does on opening: the original is kept beside it.
    const QString copy = path(QStringLiteral("memo.mdb"));
    // The fixture is copied first, because converting in place changes the file it is given.
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("mdb/jet4_memo_ole_v2000.mdb")), copy));
    r = kovadb({QStringLiteral("convert"), copy});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The backup name puts ".jet-backup" before the extension, so memo.mdb keeps its original as
    // memo.jet-backup.mdb, byte-identical to the fixture.
    const QString backup = path(QStringLiteral("memo.jet-backup.mdb"));
    EXPECT_EQ(r.out, QStringLiteral("Converted ") + copy + QStringLiteral("; the original is kept as ") +
                         backup + QLatin1Char('\n'));
    EXPECT_EQ(Database::DetectFileKind(copy), FileKind::SQLite);
    EXPECT_EQ(test::readAll(backup),
              test::readAll(test::fixture(QStringLiteral("mdb/jet4_memo_ole_v2000.mdb"))));
}

TEST_F(KovadbTest, CompactShrinksAndKeepsEveryRow)
{
    const QString db = makeDb(path(QStringLiteral("c.mdb")), QString::fromLatin1(SampleRows));
    // Adds one filler row per existing row, six in all, each with 40000 hex characters of notes,
    // then deletes them. That frees some 240000 bytes of pages, which only a compaction gives
    // back.
    sql(db, QStringLiteral("insert into codeitems (ParentID, Description, Notes) "
                           "select 0, 'filler', hex(randomblob(20000)) from codeitems;"
                           "delete from codeitems where Description = 'filler';"));
    const qint64 before = QFileInfo(db).size();
    const Result r = kovadb({QStringLiteral("compact"), db});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const qint64 after = QFileInfo(db).size();
    EXPECT_LT(after, before);
    // The message carries the path and the same two sizes this test measured before and after.
    EXPECT_EQ(r.out, QStringLiteral("Compacted %1: %2 -> %3 bytes\n").arg(db).arg(before).arg(after));
    EXPECT_EQ(count(db, QStringLiteral("select count(*) from codeitems")), 6);
    // Only c.mdb remains in the directory: compaction leaves no temporary copy or journal beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("c.mdb")});
}

TEST_F(KovadbTest, CheckReportsEachKindOfProblem)
{
    // The sample tree has no codefiles table. That is only a note, so the result is still "no
    // problems found", with exit 0.
    const QString good = makeDb(path(QStringLiteral("good.mdb")), QString::fromLatin1(SampleRows));
    Result r = kovadb({QStringLiteral("check"), good});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("engine integrity: ok")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("note: the table codefiles is missing")));
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Result: no problems found\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty());

    // Five planted problems: 20 and 21 are each other's parent, 22 names parent 300, 23 has no
    // description, and both bookmark CodeID 400 and attached file 7 with CodeID 500 point at
    // nothing. The bookmark on item 3 is sound.
    const QString bad = makeDb(path(QStringLiteral("bad.mdb")),
                               QString::fromLatin1(SampleRows) +
                                   QStringLiteral("insert into codeitems (ID, ParentID, Description) values "
                                                  "(20, 21, 'loop a'), (21, 20, 'loop b'), (22, 300, 'lost'),"
                                                  "(23, 1, NULL);"
                                                  "insert into bookmarks (CodeID) values (3), (400);"
                                                  "drop table if exists codefiles;"
                                                  "create table codefiles (ID INTEGER PRIMARY KEY, CodeID "
                                                  "INTEGER, Description TEXT, File BLOB, OrigDateTime REAL, "
                                                  "DateAdded REAL);"
                                                  "insert into codefiles (ID, CodeID) values (7, 500);"));
    r = kovadb({QStringLiteral("check"), bad});
    // The failure line gives the number of problems and names the file.
    expectFailure(r, QStringLiteral("5 problem(s) found in ") + bad);
    // Items and files are listed by their own IDs. The bookmark line lists 2, not the missing
    // CodeID 400.
    for (const char *line : {"PROBLEM: items without a description (the tree cannot be filled): 23",
                             "PROBLEM: items whose parent does not exist: 22",
                             "PROBLEM: items that lie below themselves: 20, 21",
                             "PROBLEM: attached files whose item does not exist: 7",
                             "PROBLEM: bookmarks whose item does not exist: 2", "Result: 5 problem(s) found"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " in\n" << r.out.toStdString();

    // Damage inside the file: the engine's check names it, --repair rebuilds it.
    const QString damaged =
        makeDb(path(QStringLiteral("damaged.mdb")),
               QString::fromLatin1(SampleRows) +
                   QStringLiteral("insert into codeitems (ParentID, Description, Notes) "
                                  "select 0, 'more', hex(randomblob(3000)) from codeitems, "
                                  "codeitems as b;"));
    {
        // Overwrite the middle of an index page: the rows stay readable.
        auto d = Database::Open(damaged);
        // Reads, through the engine, the root page number of the codeitems_parent index, so the
        // test knows which page to overwrite.
        auto rs = d->OpenRecordset(QStringLiteral("select rootpage from sqlite_schema where name = "
                                                  "'codeitems_parent'"),
                                   {}, RecordsetType::Snapshot);
        const qint64 page = rs->Field(0).toLongLong();
        // The recordset is released and the database closed before the file is opened again for
        // raw writing.
        rs.reset();
        d->Close();
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so with 4096-byte pages page N starts at (N - 1) * 4096.
        // Skipping 8 bytes and writing 4088 covers the rest of that page exactly and touches
        // nothing of the next one.
        f.seek((page - 1) * 4096 + 8);
        f.write(QByteArray(4088, '\x5a'));
    }
    // Only an index page was hit, so check must find the damage through the engine's integrity
    // check and exit 1.
    r = kovadb({QStringLiteral("check"), damaged});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("PROBLEM: engine integrity: "))) << r.out.toStdString();
    // With --repair, check rebuilds the same file and then exits 0.
    r = kovadb({QStringLiteral("check"), damaged, QStringLiteral("--repair")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // The window's report: no row was lost, the damaged original kept aside.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("The cheat database ") + damaged +
                                 QStringLiteral(" was damaged and has been repaired.\n"
                                                "Rows that could not be read back:\n")))
        << r.out.toStdString();
    // 42 rows: the 6 sample rows plus 36 from the cross join of codeitems with itself (6 × 6).
    // None was lost, since only an index page was overwritten.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n  codeitems: 0 (42 kept)\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("The damaged original is kept as ") + damaged +
                               QStringLiteral(".damaged.\n")));
    // After the repair the engine's own integrity check passes again.
    EXPECT_TRUE(r.out.contains(QStringLiteral("engine integrity: ok")));
    EXPECT_EQ(count(damaged, QStringLiteral("select count(*) from codeitems")), 42);
}

} // namespace

namespace
{

TEST_F(KovadbTest, FindSearchesEveryTextOfOneOrEveryDatabase)
{
    // The databases sit in a CheatLibs folder next to the catalogue, which names them by file name
    // alone; the --all runs below reach them through the catalogue.
    QDir().mkpath(path(QStringLiteral("CheatLibs")));
    // Item 2's code holds a tab, and item 3 matches "infinite lives" only in its notes.
    const QString psx = makeDb(path(QStringLiteral("CheatLibs/psx.mdb")),
                               QStringLiteral("insert into codeitems values (1, 0, 'Doom', '', '', ''),"
                                              "(2, 1, 'All Weapons', 'Type IDKFA\tfor all weapons', '', ''),"
                                              "(3, 0, 'Crash', '', 'Infinite lives: spin the crates', '');"));
    const QString n64 = makeDb(path(QStringLiteral("CheatLibs/n64.mdb")),
                               QStringLiteral("insert into codeitems values (7, 0, 'Infinite Lives', '', '', "
                                              "'Mario never dies');"));
    const QString catalogue = path(QStringLiteral("CheatDB.ini"));
    // Missing=none.mdb names a file that does not exist. The --all runs still exit 0, and the one
    // that checks stderr finds it empty, so such an entry is passed over without a message.
    test::writeAll(catalogue, "[CheatDatabases]\r\nPlaystation=psx.mdb\r\nNintendo 64=n64.mdb\r\n"
                              "Missing=none.mdb\r\n[CheatFilesPaths]\r\n[Reviews]\r\n");

    // One database, for people: system, path and field, then the excerpt.
    Result r = kovadb({QStringLiteral("find"), psx, QStringLiteral("WEAPONS"), QStringLiteral("idkfa"),
                       QStringLiteral("--catalogue"), catalogue});
    // Item 2 is reported once, with its code field as the excerpt. Each hit is shown in brackets
    // whatever case the query used, and the code's tab appears as a space.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Playstation: Doom / All Weapons (code)\n"
                                    "    Type [IDKFA] for all [weapons]\n"));

    // Every database, tab-separated, best first: the description hit first.
    r = kovadb({QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("\"infinite lives\""),
                QStringLiteral("--catalogue"), catalogue, QStringLiteral("--tsv")});
    // The quoted phrase counts as one search term. The description hit ranks above the notes hit,
    // so the Nintendo 64 item comes first. TSV columns: system, ID, item, field, excerpt.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Nintendo 64\t7\tInfinite Lives\tdescription\tInfinite Lives\n"
                                    "Playstation\t3\tCrash\tnotes\tInfinite lives: spin the crates\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // Words left out and prefixes; a word beginning with "-" is no option.
    r = kovadb({QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("infin*"),
                QStringLiteral("-mario"), QStringLiteral("--catalogue=") + catalogue, QStringLiteral("--tsv"),
                QStringLiteral("--limit"), QStringLiteral("5")});
    // infin* matches as a prefix. -mario drops item 7, whose only mention of Mario is in its
    // Example field, leaving one line from Playstation. --catalogue=PATH works like the
    // two-argument form.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Playstation\t3\t"))) << r.out.toStdString();

    // --limit keeps the best.
    r = kovadb({QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("infinite"),
                QStringLiteral("--catalogue"), catalogue, QStringLiteral("--tsv"),
                QStringLiteral("--limit=1")});
    // With --limit=1, only the better-ranked of the two hits remains.
    EXPECT_EQ(r.out, QStringLiteral("Nintendo 64\t7\tInfinite Lives\tdescription\tInfinite Lives\n"));

    // None found, bad syntax, a file that is no database: exit 1, one line.
    expectFailure(kovadb({QStringLiteral("find"), psx, QStringLiteral("xyzzy")}),
                  QStringLiteral("nothing found for xyzzy"));
    // A quotation mark without its closing partner is a syntax error: exit 1 and one line.
    expectFailure(kovadb({QStringLiteral("find"), psx, QStringLiteral("\"infinite")}),
                  QStringLiteral("quotation mark is not closed"));
    // The catalogue is an ini text file, so it is refused as a database.
    expectFailure(kovadb({QStringLiteral("find"), catalogue, QStringLiteral("doom")}),
                  QStringLiteral("is not a cheat database"));
    // Usage: exit 2.
    EXPECT_EQ(kovadb({QStringLiteral("find"), psx}).code, 2);
    // A query is required both for a single database and with --all; leaving it out is a usage
    // error.
    EXPECT_EQ(kovadb({QStringLiteral("find"), QStringLiteral("--all")}).code, 2);
    // A limit of 0 is rejected as a usage error, and so is an unknown option.
    EXPECT_EQ(kovadb({QStringLiteral("find"), psx, QStringLiteral("doom"), QStringLiteral("--limit"),
                      QStringLiteral("0")})
                  .code,
              2);
    EXPECT_EQ(kovadb({QStringLiteral("find"), psx, QStringLiteral("doom"), QStringLiteral("--bogus")}).code,
              2);
    // The items were only read.
    EXPECT_EQ(count(psx, QStringLiteral("select count(*) from codeitems")), 3);

    // check reports the index; one that another program broke is only a note.
    r = kovadb({QStringLiteral("check"), psx});
    // check reports the search index on a line of its own.
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("search index: ok"))) << r.out.toStdString();
    // Dropping the insert trigger and then adding item 9 leaves that row out of the index, as if
    // another program had written it.
    sql(psx, QStringLiteral("drop trigger codeitems_search_insert;"
                            "insert into codeitems values (9, 0, 'Sonic', 'ring trick', '', '');"));
    r = kovadb({QStringLiteral("check"), psx});
    // An index that is out of step is only a note, so check still exits 0.
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("note: the search index is out of step")))
        << r.out.toStdString();
    // The next search builds it again and finds the new item.
    r = kovadb({QStringLiteral("find"), psx, QStringLiteral("ring"), QStringLiteral("--tsv"),
                QStringLiteral("--catalogue"), catalogue});
    // This find rebuilds the index and reports item 9 through its code field.
    EXPECT_EQ(r.out, QStringLiteral("Playstation\t9\tSonic\tcode\tring trick\n")) << r.err.toStdString();
}

} // namespace

namespace
{

// Every table as sqlite3 dumps it, with deletion times made alike (they
// differ between two runs of the same command).
QString dumpNormalised(const QString &db)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".dump")});
    EXPECT_TRUE(p.waitForFinished(120000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Each quoted stamp of the form 'YYYY-MM-DDTHH:MM:SSZ' becomes 'T', so two dumps differ only
    // where the data differs.
    static const QRegularExpression stamp(QStringLiteral("'\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ'"));
    text.replace(stamp, QStringLiteral("'T'"));
    return text;
}

// Returns sqlite3's own integrity report, which is "ok" for a sound file.
QString integrity(const QString &db)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, QStringLiteral("PRAGMA integrity_check")});
    EXPECT_TRUE(p.waitForFinished(120000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Anchored at both ends, so the whole TSV column must be exactly one UTC stamp.
const QRegularExpression IsoStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));

TEST_F(KovadbTest, TrashCommandsDeleteListRestoreAndEmpty)
{
    // Adds a bookmark on item 3, and puts a tab in item 6's description to check that the TSV
    // output keeps its columns.
    const QString db =
        makeDb(path(QStringLiteral("t.mdb")),
               QString::fromLatin1(SampleRows) +
                   QStringLiteral(";insert into bookmarks (CodeID, Description) values (3, 'b');"
                                  "update codeitems set Description = 'Tab\there' where ID = 6;"));
    const QString before = dumpNormalised(db);
    expectFailure(kovadb({QStringLiteral("delete"), db, QStringLiteral("99")}),
                  QStringLiteral("no item with ID 99"));
    // Item 0, the root, cannot be deleted. A word instead of an ID, or no ID at all, is a usage
    // error with exit 2.
    expectFailure(kovadb({QStringLiteral("delete"), db, QStringLiteral("0")}),
                  QStringLiteral("no item with ID 0"));
    EXPECT_EQ(kovadb({QStringLiteral("delete"), db, QStringLiteral("x")}).code, 2);
    EXPECT_EQ(kovadb({QStringLiteral("delete"), db}).code, 2);
    // The whole normalised dump is compared: none of the four refused runs changed a row.
    EXPECT_EQ(dumpNormalised(db), before); // refusals change nothing

    // Item 2 (Codes) takes its children 3 and 5 along: 3 items leave codeitems (6 down to 3), and
    // the bookmark on item 3 leaves bookmarks.
    Result r = kovadb({QStringLiteral("delete"), db, QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Moved \"Codes\" (3 items, 0 attached files) to the trash as entry 1\n"));
    EXPECT_EQ(count(db, QStringLiteral("select count(*) from codeitems")), 3);
    EXPECT_EQ(count(db, QStringLiteral("select count(*) from bookmarks")), 0);
    // Item 4 takes its child 6 along: 2 items, stored as entry 2.
    ASSERT_EQ(kovadb({QStringLiteral("delete"), db, QStringLiteral("4")}).code, 0);

    // Newest entry first, with six columns: entry number, deletion time, top item ID, description,
    // items and attached files.
    r = kovadb({QStringLiteral("trash"), db, QStringLiteral("--tsv")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    const QStringList newest = lines[0].split(QLatin1Char('\t'));
    const QStringList oldest = lines[1].split(QLatin1Char('\t'));
    ASSERT_EQ(newest.size(), 6);
    ASSERT_EQ(oldest.size(), 6);
    // The time is the only column that changes between runs, so it is matched by pattern, and the
    // other columns are compared exactly.
    EXPECT_TRUE(IsoStamp.match(newest[1]).hasMatch()) << newest[1].toStdString();
    EXPECT_EQ(newest[0] + QLatin1Char('|') + newest[2] + QLatin1Char('|') + newest[3] + QLatin1Char('|') +
                  newest[4] + QLatin1Char('|') + newest[5],
              QStringLiteral("2|4|Abe's Oddysee|2|0"));
    EXPECT_EQ(oldest[0] + QLatin1Char('|') + oldest[2] + QLatin1Char('|') + oldest[3] + QLatin1Char('|') +
                  oldest[4] + QLatin1Char('|') + oldest[5],
              QStringLiteral("1|2|Codes|3|0"));
    r = kovadb({QStringLiteral("trash"), db});
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"Abe's Oddysee\" (ID 4): 2 items, 0 attached files")))
        << r.out.toStdString();

    r = kovadb({QStringLiteral("check"), db});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    // Totals over both entries: 3 + 2 items, and the one bookmark that went with item 3.
    EXPECT_TRUE(r.out.contains(QStringLiteral("trash: 2 entries, 5 items, 0 attached files, 1 bookmarks")))
        << r.out.toStdString();

    expectFailure(kovadb({QStringLiteral("restore"), db, QStringLiteral("9")}),
                  QStringLiteral("no entry 9 in the trash"));
    // Restoring entry 2 brings item 4 back under its original ID.
    r = kovadb({QStringLiteral("restore"), db, QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Restored entry 2: 2 items, 0 attached files (top item ID 4)\n"));
    r = kovadb({QStringLiteral("restore"), db, QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // After entry 1 is restored as well, all 6 items are back, and so is the bookmark on item 3.
    EXPECT_EQ(count(db, QStringLiteral("select count(*) from codeitems")), 6);
    EXPECT_EQ(count(db, QStringLiteral("select CodeID from bookmarks")), 3);

    // Emptying: by age, then all.
    ASSERT_EQ(kovadb({QStringLiteral("delete"), db, QStringLiteral("6")}).code, 0);
    // Items 6 and 3 now go as entries 3 and 4, one item each.
    ASSERT_EQ(kovadb({QStringLiteral("delete"), db, QStringLiteral("3")}).code, 0);
    // Backdates the entry for item 6 by ten days, so the age limits below have two different ages
    // to tell apart.
    sql(db, QStringLiteral("update trash set DeletedAt = strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-10 days') "
                           "where TopID = 6;"));
    r = kovadb({QStringLiteral("trash"), db, QStringLiteral("--tsv")});
    // Item 6's description "Tab\there" appears as "Tab here": the tab becomes a space, so the line
    // keeps its six columns.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\t6\tTab here\t1\t0\n"))) << r.out.toStdString();
    // An age that is not a number is a usage error.
    EXPECT_EQ(
        kovadb({QStringLiteral("empty-trash"), db, QStringLiteral("--older-than"), QStringLiteral("x")}).code,
        2);
    // At 30 days neither entry is old enough; at 5 days only the backdated one is.
    r = kovadb({QStringLiteral("empty-trash"), db, QStringLiteral("--older-than"), QStringLiteral("30")});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Deleted 0 trash entries"))) << r.out.toStdString();
    r = kovadb({QStringLiteral("empty-trash"), db, QStringLiteral("--older-than"), QStringLiteral("5")});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Deleted 1 trash entries"))) << r.out.toStdString();
    // Only the entry for item 3 remains.
    EXPECT_EQ(count(db, QStringLiteral("select TopID from trash")), 3);
    // Without --older-than every entry goes, together with its stored items.
    r = kovadb({QStringLiteral("empty-trash"), db});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Deleted 1 trash entries"))) << r.out.toStdString();
    EXPECT_EQ(kovadb({QStringLiteral("trash"), db, QStringLiteral("--tsv")}).out, QString());
    EXPECT_EQ(count(db, QStringLiteral("select count(*) from trash_codeitems")), 0);

    // A damaged trash is a problem for check.
    ASSERT_EQ(kovadb({QStringLiteral("delete"), db, QStringLiteral("1")}).code, 0);
    // The delete of item 1 just before took Zelda, Codes and All items: 3 items, since 3 and 6
    // were emptied out of the trash. It became entry 5, because numbers 1 to 4 are not used again
    // even though those entries are gone. Removing stored item 5 leaves that entry with 2 of its 3
    // items.
    sql(db, QStringLiteral("delete from trash_codeitems where ID = 5;"));
    r = kovadb({QStringLiteral("check"), db});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("PROBLEM: trash entry 5 should hold 3 items and 0 files but holds 2")))
        << r.out.toStdString();
}

// A SIGKILL may land before the transaction, inside it, or after the commit. Whenever it lands,
// the file must pass sqlite's integrity check and match either the dump from before the command or
// the dump after a complete run.
TEST_F(KovadbTest, AKillInTheMiddleOfADeleteOrRestoreLeavesTheBeforeOrTheAfterState)
{
    // Enough rows and bytes that a delete takes a while: 3000 items below
    // one game, 60 attached files of 80 KB.
    const QString original = makeDb(
        path(QStringLiteral("orig.mdb")),
        QStringLiteral(
            "insert into codeitems (ID, ParentID, Description, Code) values (1, 0, 'Doom', 'idkfa');"
            "insert into codeitems (ID, ParentID, Description, Code) values (2, 0, 'Quake', 'god');"
            "with recursive n(i) as (select 3 union all select i + 1 from n where i < 3002) "
            "insert into codeitems (ID, ParentID, Description, Code, Notes) "
            "select i, case when i < 100 then 1 else 3 + (i % 90) end, 'cheat ' || i, "
            "hex(randomblob(200)), 'notes ' || i from n;"
            "create table CodeFiles (ID integer primary key autoincrement, CodeID integer, "
            "Description text, OrigDateTime, DateAdded, File blob);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 60) "
            "insert into codefiles (CodeID, Description, File) select 3 + i, 'f' || i, "
            "randomblob(80000) from n;"
            "insert into bookmarks (CodeID, Description) select ID, 'b' from codeitems where ID % 7 = 0;"));
    // IDs 3 to 99 hang under Doom (1). IDs 100 to 3002 hang under 3 + i % 90, that is items 3 to
    // 92, which themselves lie below Doom. So deleting item 1 moves 3001 items and all 60 files
    // (CodeIDs 4 to 63), while Quake (2) stays.
    const QString work = path(QStringLiteral("work.mdb"));
    // Copies a starting file to work.mdb. A journal left by an earlier kill is removed first,
    // because sqlite would otherwise take it as a hot journal of the fresh copy and roll it back
    // into that copy.
    const auto fresh = [&](const QString &from) {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(from, work));
    };
    // The states a whole run leaves.
    const QString before = dumpNormalised(original);
    fresh(original);
    QElapsedTimer whole;
    whole.start();
    // Each command is first run to completion and timed. The two dumps it produces are the only
    // states a killed run may leave, and the time sets the range for the random kill moments.
    ASSERT_EQ(kovadb({QStringLiteral("delete"), work, QStringLiteral("1")}).code, 0);
    const qint64 deleteMs = whole.elapsed();
    const QString deleted = dumpNormalised(work);
    // A copy of the deleted state is the starting point for every restore run.
    const QString deletedFile = path(QStringLiteral("deleted.mdb"));
    ASSERT_TRUE(QFile::copy(work, deletedFile));
    whole.restart();
    ASSERT_EQ(kovadb({QStringLiteral("restore"), work, QStringLiteral("1")}).code, 0);
    const qint64 restoreMs = whole.elapsed();
    const QString restored = dumpNormalised(work);
    // Both commands must change something, or the before and after states could not be told apart.
    ASSERT_NE(before, deleted);
    ASSERT_NE(deleted, restored);

    struct Run {
        const char *command;
        QString start;
        QString from, to;
        qint64 wholeMs;
    } runs[] = {{"delete", original, before, deleted, deleteMs},
                {"restore", deletedFile, deleted, restored, restoreMs}};
    // A long run (KOVA_CRASH_KILLS=200, as for kovadb_crash_test) adds kills
    // at random moments within a whole run's duration.
    const int kills = qMax(7, qEnvironmentVariableIntValue("KOVA_CRASH_KILLS"));
    // Seeded from the clock, so each run of the test tries different moments. At least the seven
    // fixed delays are always used.
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    for (const Run &run : runs) {
        // The fixed delays cover the very start of the write. Random delays, each up to one full
        // run time, are added until the number of kills is reached.
        QList<int> delays = {0, 2, 5, 10, 20, 40, 80};
        while (delays.size() < kills)
            delays.append(int(random.bounded(run.wholeMs + 1)));
        int killedMidway = 0, rolledBack = 0, committed = 0;
        for (int delayMs : delays) {
            fresh(run.start);
            QProcess p;
            p.start(test::outDir() + QStringLiteral("/kovadb"),
                    {QLatin1String(run.command), work, QStringLiteral("1")});
            ASSERT_TRUE(p.waitForStarted());
            // Wait until the command writes (its journal is there), then let
            // it run a little longer.
            QElapsedTimer t;
            t.start();
            // Waits until the journal appears, the process ends by itself, or 20 seconds have
            // passed.
            while (!QFileInfo::exists(work + QStringLiteral("-journal")) && p.state() == QProcess::Running &&
                   t.elapsed() < 20000)
                QThread::usleep(200);
            QThread::msleep(delayMs);
            ::kill(pid_t(p.processId()), SIGKILL); // the process this test started
            p.waitForFinished();
            // A non-empty journal after the kill means the kill came inside the transaction.
            const bool hot = QFileInfo(work + QStringLiteral("-journal")).size() > 0;
            if (hot)
                ++killedMidway;
            // sqlite3 opens the file here before checking it, so a hot journal has already been
            // rolled back when the report comes.
            ASSERT_EQ(integrity(work), QStringLiteral("ok")) << run.command << " killed after " << delayMs;
            const QString state = dumpNormalised(work);
            EXPECT_TRUE(state == run.from || state == run.to)
                << run.command << " killed after " << delayMs
                << " ms left a state that is neither before nor after";
            if (hot) {
                // With the journal hot, only the before state is acceptable.
                EXPECT_TRUE(state == run.from) << run.command << ": an unfinished transaction must roll back";
            }
            // A state equal to run.from counts as rolled back and anything else as committed; the
            // expectation above has already failed if the state was neither.
            ++(state == run.from ? rolledBack : committed);
        }
        // Prints the tally so that a long run shows how the kills fell.
        std::printf("crash: %s: %lld kills: %d before (%d of them with the journal hot), %d after\n",
                    run.command, qlonglong(delays.size()), rolledBack, killedMidway, committed);
        // At least one kill must land inside the transaction, or rollback after a kill was never
        // exercised.
        EXPECT_GT(killedMidway, 0) << run.command << " was never killed in the middle";
    }
}

} // namespace
