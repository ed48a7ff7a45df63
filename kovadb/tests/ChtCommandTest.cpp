// kovadb import-cht and export-cht run as a user runs them: the built
// program in a child process, its report on stderr and its exit code; and
// killed (SIGKILL) in the middle of a folder import, which leaves all or
// nothing.
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

#include "kovadb/tests/KovadbRun.h"
#include <sys/types.h>

using namespace kova;

namespace
{

using Result = test::KovadbResult;

// Runs the built kovadb with these arguments in a child process, passing 120000 as its time limit,
// and returns its exit code and output.
Result kovadb(const QStringList &args)
{
    return test::runKovadb(args, 120000);
}

// Pipes the script into the sqlite3 shell; -bail stops at the first failing statement. A nonzero
// exit is recorded as a test failure with sqlite3's stderr, but the trimmed stdout is still
// returned.
QString sqlite(const QString &db, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    p.waitForStarted();
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(300000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Removes any earlier file so the shipped empty schema builds fresh tables; rows, if given, run
// after it in the same script.
QString makeDb(const QString &path, const QString &rows = QString())
{
    QFile::remove(path);
    sqlite(path,
           QString::fromUtf8(test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
               rows);
    return path;
}

// The count comes back as text, so callers compare strings such as "2".
QString items(const QString &db)
{
    return sqlite(db, QStringLiteral("select count(*) from codeitems;"));
}

// Imports the fixture folder, checks the report on stderr, re-imports to see nothing is
// duplicated, then exports one game and the whole tree.
TEST(ChtCommand, ImportsReportsOnStderrAndExportsAgain)
{
    QTemporaryDir dir;
    const QString db =
        makeDb(dir.filePath(QStringLiteral("c.mdb")),
               QStringLiteral("INSERT INTO codeitems (ID, ParentID, Description) VALUES (1, 0, "
                              "'Air Buster');"));
    const QString folder = test::fixture(QStringLiteral("cht"));
    // The fixtures' README is no cheat file: skipped, so exit code 1.
    Result r = kovadb({QStringLiteral("import-cht"), db, folder, QStringLiteral("--match")});
    // Any skipped file makes the exit code 1 even though the rest was imported; stdout stays empty
    // because the report goes to stderr.
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("README.md: not a cheat file"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("Games added: 11"))) << r.err.toStdString();
    // With --match the Air Buster file lands on the item inserted above instead of a new game.
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Air Buster (USA) (Action Replay).cht -> Air Buster (existing game")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("says it holds 8 entries but holds 10")));
    // Kept to prove the re-imports below add no items.
    const QString count = items(db);

    // Again: nothing new. One file: everything came in, exit code 0.
    r = kovadb({QStringLiteral("import-cht"), db, folder, QStringLiteral("--match")});
    // Still 1 because the README is skipped again, not because anything failed.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cheats added: 0")));
    // A single cheat file with nothing skipped exits 0.
    r = kovadb({QStringLiteral("import-cht"), db, folder + QStringLiteral("/Sega - Saturn/Bug.cht")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cheats added: 0")));
    EXPECT_EQ(items(db), count);

    // Export of a game to a file, of the root to a folder.
    const QString bug = sqlite(db, QStringLiteral("select ID from codeitems where Description = 'Bug';"));
    const QString file = dir.filePath(QStringLiteral("bug.cht"));
    r = kovadb({QStringLiteral("export-cht"), db, bug, file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(test::readAll(file).startsWith("cheats = 9\n"));
    r = kovadb({QStringLiteral("export-cht"), db, QStringLiteral("0"), dir.filePath(QStringLiteral("all"))});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The 11 games the import added plus the existing Air Buster give 12 files under the root.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("all"))).entryList(QDir::Files).size(), 12);
}

TEST(ChtCommand, ExitCodesTellSkippedFilesAndBadUsage)
{
    QTemporaryDir dir;
    const QString db = makeDb(dir.filePath(QStringLiteral("c.mdb")));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    test::writeAll(dir.filePath(QStringLiteral("in/Game.cht")),
                   "cheats = 1\ncheat0_desc = \"A\"\ncheat0_code = \"1\"\n");
    test::writeAll(dir.filePath(QStringLiteral("in/notes.txt")), "nothing here\n");
    Result r = kovadb({QStringLiteral("import-cht"), db, dir.filePath(QStringLiteral("in"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("notes.txt: not a cheat file"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("kovadb: 1 file(s) skipped")));
    // Game.cht holds one cheat, so the game item plus its cheat make 2 items, despite notes.txt
    // being skipped.
    EXPECT_EQ(items(db), QStringLiteral("2")); // the rest came in

    // Each is bad usage, exit code 2: missing source, a non-numeric --under, an unknown flag, an
    // export without a target, a negative ID.
    const QList<QStringList> usage = {
        {QStringLiteral("import-cht"), db},
        {QStringLiteral("import-cht"), db, dir.path(), QStringLiteral("--under"), QStringLiteral("x")},
        {QStringLiteral("import-cht"), db, dir.path(), QStringLiteral("--bogus")},
        {QStringLiteral("export-cht"), db, QStringLiteral("1")},
        {QStringLiteral("export-cht"), db, QStringLiteral("-1"), dir.path()},
    };
    for (const QStringList &args : usage) {
        r = kovadb(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << r.err.toStdString();
    }
    // A source that does not exist, an unknown --under parent and an unknown export ID are
    // failures (1), not usage errors.
    r = kovadb({QStringLiteral("import-cht"), db, dir.filePath(QStringLiteral("missing"))});
    EXPECT_EQ(r.code, 1);
    r = kovadb({QStringLiteral("import-cht"), db, dir.filePath(QStringLiteral("in")),
                QStringLiteral("--under"), QStringLiteral("99")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no item with ID 99")));
    r = kovadb(
        {QStringLiteral("export-cht"), db, QStringLiteral("99"), dir.filePath(QStringLiteral("x.cht"))});
    EXPECT_EQ(r.code, 1);
    // --help prints usage on stdout and exits 0.
    r = kovadb({QStringLiteral("import-cht"), QStringLiteral("--help")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("import-cht DB FILE|FOLDER [--under ID] [--match]")));
}

// A folder large enough that the import runs for a while.
void makeFolder(const QString &folder, int files)
{
    // Every cheat code is unique: an '8', the file's cheat index in 7 hex digits, '+', the cheat
    // number in 4; file 2, cheat 3 gives index 23, so "80000017+0003".
    QDir().mkpath(folder);
    for (int f = 0; f < files; ++f) {
        QByteArray text = "cheats = 10\n";
        for (int e = 0; e < 10; ++e)
            text +=
                QStringLiteral(
                    "\ncheat%1_desc = \"Cheat %1 of game %2\"\ncheat%1_code = \"8%3+%4\"\ncheat%1_enable = "
                    "false\n")
                    .arg(e)
                    .arg(f)
                    .arg(f * 10 + e, 7, 16, QLatin1Char('0'))
                    .arg(e, 4, 16, QLatin1Char('0'))
                    .toUtf8();
        // Names are zero-padded to 5 digits, e.g. "Game 00042.cht".
        test::writeAll(folder + QStringLiteral("/Game %1.cht").arg(f, 5, 10, QLatin1Char('0')), text);
    }
}

TEST(ChtCommand, AKillDuringAFolderImportLeavesAllOrNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("in"));
    // 3000 files of one game and 10 cheats each give 33000 items; with the 'Kept' row the full
    // result is 33001.
    makeFolder(folder, 3000);
    const QString start =
        makeDb(dir.filePath(QStringLiteral("start.mdb")),
               QStringLiteral("INSERT INTO codeitems (ParentID, Description) VALUES (0, 'Kept');"));
    const QString work = dir.filePath(QStringLiteral("work.mdb"));
    // Drops a journal a killed round left, so it cannot be rolled back into the next round's fresh
    // copy of start.mdb.
    const auto fresh = [&] {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(start, work));
    };
    // One whole run: its duration and the count after it.
    fresh();
    QElapsedTimer whole;
    whole.start();
    ASSERT_EQ(kovadb({QStringLiteral("import-cht"), work, folder}).code, 0);
    const qint64 wholeMs = whole.elapsed();
    const QString all = items(work);
    ASSERT_EQ(all, QStringLiteral("33001"));
    int before = 0, after = 0, midway = 0;
    for (const int percent : {0, 5, 10, 20, 30, 45, 60, 75, 90}) {
        fresh();
        QProcess p;
        p.start(test::outDir() + QStringLiteral("/kovadb"), {QStringLiteral("import-cht"), work, folder});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        // Once the import writes (its journal is there), a share of a whole run later.
        while (!QFileInfo::exists(work + QStringLiteral("-journal")) && p.state() == QProcess::Running &&
               t.elapsed() < 20000)
            QThread::usleep(200);
        // After the journal shows up (or the 20 s poll gives up), waits this share of the measured
        // whole run: a 4000 ms run at 45% is killed 1800 ms in.
        QThread::msleep(wholeMs * percent / 100);
        ::kill(pid_t(p.processId()), SIGKILL); // the process this test started
        p.waitForFinished();
        // A journal with content after the kill means the transaction was cut in the middle.
        if (QFileInfo(work + QStringLiteral("-journal")).size() > 0)
            ++midway;
        // sqlite3 rolls back a hot journal on opening, so the check sees the recovered file.
        EXPECT_EQ(sqlite(work, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        const QString n = items(work);
        // All or nothing: only 'Kept' (1) or every item (33001), never a count in between.
        EXPECT_TRUE(n == QStringLiteral("1") || n == all)
            << "killed at " << percent << "%: " << n.toStdString();
        ++(n == all ? after : before);
    }
    std::printf("cht import killed 9 times: %d before, %d after, %d with the journal hot\n", before, after,
                midway);
    // Without a kill inside a write the all-or-nothing checks above prove nothing.
    EXPECT_GT(midway, 0) << "never killed in the middle";
}

} // namespace
