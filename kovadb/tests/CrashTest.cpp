// Kills the programs' writes (SIGKILL, nothing cleaned up) at many moments
// and checks what they leave: the database passes the engine's integrity
// check and holds the state before or the state after the write, and every
// file is the old one or the new one, never a mix, empty or missing.
//
// Each write is run once whole first (its duration and the bytes it writes
// are measured there), then killed: half the kills after a random delay
// within that duration, half once the process has written a random share of
// those bytes. The writes are kovadb's commands and, where there is no
// command, kova_crash_child calling the same classes the windows use.
//
//   KOVA_CRASH_KILLS  kills per write (6 by default; e.g. 200 for a long run)
//   KOVA_CRASH_SEED   the random seed, to repeat a run (printed by every run)
//   KOVA_CRASH_ONLY   runs only the writes whose names match this expression
//
// Compaction and repair are killed too (CompactionAndRepair).
// The trash's delete and restore are killed in kovadb_cli_test
// (AKillInTheMiddleOfADeleteOrRestore...), which KOVA_CRASH_KILLS lengthens too.
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "common/testsupport/TestUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/types.h>

using namespace kova;

namespace
{

using State = QMap<QString, QByteArray>;

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("unreadable");
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

void sql(const QString &db, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    ASSERT_TRUE(p.waitForStarted());
    p.write(script.toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QString integrity(const QString &db)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, QStringLiteral("PRAGMA integrity_check")});
    EXPECT_TRUE(p.waitForFinished(300000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Dates the programs stamp with the time of the write ('2026-12-13
// 06:40:01', '2026-12-13T06:40:01Z') differ between two runs of the same
// write; they are made alike. A byte scan, as a dump may hold 200 MB of hex.
QByteArray withoutStamps(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto digit = [&](qsizetype i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    const char *shape = "'dddd-dd-dd?dd:dd:dd";
    for (qsizetype i = 0; i < text.size();) {
        bool stamp = text[i] == '\'';
        for (qsizetype k = 1; stamp && shape[k]; ++k) {
            const qsizetype at = i + k;
            if (shape[k] == 'd')
                stamp = digit(at);
            else if (shape[k] == '?')
                stamp = at < text.size() && (text[at] == ' ' || text[at] == 'T');
            else
                stamp = at < text.size() && text[at] == shape[k];
        }
        qsizetype end = i + 20;
        if (stamp && end < text.size() && text[end] == 'Z')
            ++end;
        if (stamp && end < text.size() && text[end] == '\'') {
            out += "'T'";
            i = end + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The whole database as sqlite3 dumps it, as one digest.
QByteArray dumpDigest(const QString &db)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".dump")});
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return digest(withoutStamps(p.readAllStandardOutput()));
}

// Every file below a folder, hidden ones included, by its path in it.
State folderState(const QString &folder, const std::function<QByteArray(const QString &)> &value = fileDigest)
{
    State state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        state.insert(QDir(folder).relativeFilePath(path), value(path));
    }
    return state;
}

// Plain copies: QFile::copy syncs every file it writes, which makes
// putting back a site of 2000 pages take many seconds on a busy disk.
void copyFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::copy_file(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << from.toStdString() << ": " << error.message();
}

void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        copyFile(path, to + QLatin1Char('/') + it.fileName());
    }
}

void copyDatabase(const QString &from, const QString &to)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    copyFile(from, to);
}

// Bytes a process has handed to write calls, from its /proc/PID/io or a
// copy of one; -1 once it is gone.
qint64 bytesWritten(const QString &ioFile)
{
    QFile io(ioFile);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

QString childProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kova_crash_child");
}

QString kovadbProgram()
{
    return test::outDir() + QStringLiteral("/kovadb");
}

// One write to kill.
struct Write {
    QString name;
    // Puts the state before the write in place.
    std::function<void()> reset;
    QString program;
    QStringList args;
    // What the write changes: entry name to digest. An entry missing from a
    // state means the file is not there.
    std::function<State()> state;
    // Checked with the engine's integrity check after every kill.
    QString database;
    // A value an entry may hold while a run is unfinished, other than its
    // old and new ones (the site's manifest says the run did not finish).
    std::function<bool(const QString &entry, const QByteArray &value)> inBetween;
    // Checks that what a kill left does not hinder the next run.
    std::function<void(const State &after)> afterKill;
};

struct Tally {
    int kills = 0, atRandomMoment = 0, atShareWritten = 0;
    int before = 0, after = 0, partWay = 0, finishedFirst = 0, bad = 0, strayCopies = 0;
};

class CrashTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        seed = quint32(envNumber("KOVA_CRASH_SEED", int(QDateTime::currentMSecsSinceEpoch() % 1000000000)));
        std::printf("crash: seed %u (KOVA_CRASH_SEED repeats it), %d kills per write (KOVA_CRASH_KILLS)\n",
                    seed, envNumber("KOVA_CRASH_KILLS", 6));
    }

    void run(Write &w)
    {
        const QString only = qEnvironmentVariable("KOVA_CRASH_ONLY");
        if (!only.isEmpty() && !QRegularExpression(only).match(w.name).hasMatch()) {
            std::printf("crash: %s: left out (KOVA_CRASH_ONLY)\n", qPrintable(w.name));
            return;
        }
        const int kills = envNumber("KOVA_CRASH_KILLS", 6);
        QRandomGenerator random(seed ^ quint32(qHash(w.name)));

        // A whole run: its duration, the bytes it writes, the state after.
        w.reset();
        const State before = w.state();
        // Its bytes as the kernel counts them once it has ended: a run that
        // does its writing in its last millisecond shows none to anyone
        // looking at /proc while it runs. A shell runs it and then reads its
        // own count, which takes in the reaped child's.
        QTemporaryFile ioCount;
        ASSERT_TRUE(ioCount.open());
        QElapsedTimer clock;
        clock.start();
        QProcess whole;
        whole.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"),
                                QStringLiteral("\"$@\"; s=$?; cat /proc/$$/io > \"$0\"; exit $s"),
                                ioCount.fileName(), w.program} +
                        w.args);
        ASSERT_TRUE(whole.waitForStarted()) << w.program.toStdString();
        ASSERT_TRUE(whole.waitForFinished(-1));
        const qint64 duration = clock.elapsed();
        ASSERT_EQ(whole.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
        const qint64 written = bytesWritten(ioCount.fileName());
        if (!w.database.isEmpty()) {
            ASSERT_EQ(integrity(w.database), QStringLiteral("ok"));
        }
        const State after = w.state();
        ASSERT_NE(before, after) << w.name.toStdString() << ": the write changed nothing";
        ASSERT_GT(written, 0);

        Tally t;
        for (int i = 0; i < kills; ++i) {
            w.reset();
            QProcess p;
            p.start(w.program, w.args);
            ASSERT_TRUE(p.waitForStarted());
            const qint64 pid = p.processId();
            bool finished = false;
            QString moment;
            if (i % 2 == 0) {
                const int delay = int(random.bounded(duration + 1));
                moment = QStringLiteral("after %1 of %2 ms").arg(delay).arg(duration);
                finished = p.waitForFinished(delay);
                ++t.atRandomMoment;
            } else {
                // At least one write call in: a share of 0 would be the same
                // as a kill at the start.
                const qint64 share = 1 + qint64(random.bounded(double(written)));
                moment = QStringLiteral("after %1 of %2 bytes written").arg(share).arg(written);
                while (!(finished = p.waitForFinished(1))) {
                    const qint64 now = bytesWritten(QStringLiteral("/proc/%1/io").arg(pid));
                    if (now < 0 || now >= share)
                        break;
                }
                ++t.atShareWritten;
            }
            if (!finished) {
                ::kill(pid_t(pid), SIGKILL); // the child this test started
                p.waitForFinished(-1);
            }
            ++t.kills;
            const bool killed = p.exitStatus() == QProcess::CrashExit;
            if (!killed) {
                ++t.finishedFirst;
                EXPECT_EQ(p.exitCode(), 0)
                    << w.name.toStdString() << ": " << p.readAllStandardError().toStdString();
            }
            const std::string what = w.name.toStdString() + " killed " + moment.toStdString();
            if (!w.database.isEmpty()) {
                const QString check = integrity(w.database);
                EXPECT_EQ(check, QStringLiteral("ok")) << what;
                if (check != QStringLiteral("ok")) {
                    ++t.bad;
                    continue;
                }
            }
            const State got = w.state();
            if (got == before) {
                ++t.before;
                EXPECT_TRUE(killed) << what << ": the run ended without a kill yet changed nothing";
                continue;
            }
            if (got == after) {
                ++t.after;
                continue;
            }
            // Entry by entry (the pages of a site): each the old or the new.
            QStringList wrong;
            bool stray = false;
            QStringList names = before.keys() + after.keys() + got.keys();
            names.removeDuplicates();
            for (const QString &name : names) {
                const bool present = got.contains(name);
                const QByteArray value = got.value(name);
                const bool old = present == before.contains(name) && value == before.value(name);
                const bool fresh = present == after.contains(name) && value == after.value(name);
                const bool between = present && w.inBetween && w.inBetween(name, value);
                // The last step of replacing a file through QSaveFile gives
                // the whole new file a temporary name beside the old one
                // (six random letters added) and then renames it; a kill
                // between the two leaves that copy, the file itself old.
                bool strayCopy = false;
                if (present && !before.contains(name) && !after.contains(name))
                    for (auto it = after.cbegin(); it != after.cend() && !strayCopy; ++it)
                        strayCopy = name.startsWith(it.key() + QLatin1Char('.')) && value == it.value() &&
                                    name.size() == it.key().size() + 7;
                if (strayCopy)
                    stray = true;
                if (!old && !fresh && !between && !strayCopy)
                    wrong << name + (present ? QStringLiteral(" (neither old nor new)")
                                             : QStringLiteral(" (missing)"));
            }
            if (wrong.isEmpty() && killed) {
                ++t.partWay;
                if (stray)
                    ++t.strayCopies;
                if (w.afterKill)
                    w.afterKill(after);
            } else {
                ++t.bad;
                ADD_FAILURE() << what
                              << " left: " << wrong.join(QStringLiteral(", ")).left(2000).toStdString()
                              << (killed ? "" : " (and the run had ended by itself)");
            }
        }
        std::printf(
            "crash: %s: %d kills (%d at a random moment, %d at a share of the bytes written): "
            "%d before, %d after, %d part-way (every file old or new; %d of them with a whole copy of the "
            "new file left under a temporary name), %d finished first, %d bad; "
            "a whole run takes %lld ms and writes %lld bytes\n",
            qPrintable(w.name), t.kills, t.atRandomMoment, t.atShareWritten, t.before, t.after, t.partWay,
            t.strayCopies, t.finishedFirst, t.bad, duration, written);
        std::fflush(stdout);
        EXPECT_EQ(t.bad, 0) << w.name.toStdString();
        EXPECT_GT(t.kills - t.finishedFirst, 0) << w.name.toStdString() << " was never killed while it ran";
    }

    // A database made from the program's template, set up as the program
    // sets up every database it opens, with the rows given.
    QString makeDb(const QString &name, const QString &rows)
    {
        const QString path = dir.filePath(name);
        sql(path, QString::fromUtf8(
                      test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
                      rows);
        auto db = cheatdb::Database::Open(path);
        cheatdb::SetupVersionTable(*db);
        cheatdb::SetupCodeFilesTable(*db);
        cheatdb::SetupTreeIndex(*db);
        return path;
    }

    static quint32 seed;
    QTemporaryDir dir;
};

quint32 CrashTest::seed = 0;

// Rows whose state a dump shows: the database's own and the attached files.
Write databaseWrite(const QString &name, const QString &base, const QString &work, const QString &program,
                    const QStringList &args)
{
    Write w;
    w.name = name;
    w.database = work;
    w.reset = [base, work] { copyDatabase(base, work); };
    w.program = program;
    w.args = args;
    w.state = [work] { return State{{QStringLiteral("dump"), dumpDigest(work)}}; };
    return w;
}

// kovadb import of a 20,000-item data-update file below an item of a
// database that already holds items.
TEST_F(CrashTest, ImportOfTwentyThousandItems)
{
    // 200 games of 99 cheats each, exported by kovadb itself.
    const QString source = makeDb(
        QStringLiteral("source.mdb"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                       "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) "
                       "SELECT i, CASE WHEN i <= 200 THEN 0 ELSE 1 + (i % 200) END, 'Item ' || i, "
                       "printf('%.150c', 'c') || i, 'notes ' || i, 'tips ' || i FROM n;"));
    const QString kvd = dir.filePath(QStringLiteral("items.kvd"));
    QProcess exporter;
    exporter.start(kovadbProgram(), {QStringLiteral("export"), source, QStringLiteral("0"), kvd});
    ASSERT_TRUE(exporter.waitForFinished(300000));
    ASSERT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();

    const QString base = makeDb(QStringLiteral("base.mdb"),
                                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Doom', 'idkfa', '', ''),"
                                               "(2, 1, 'God mode', 'iddqd', 'n', 't');"));
    const QString work = dir.filePath(QStringLiteral("work.mdb"));
    Write w = databaseWrite(QStringLiteral("import of 20000 items"), base, work, kovadbProgram(),
                            {QStringLiteral("import"), work, QStringLiteral("1"), kvd});
    run(w);
}

// A 100 MB file attached to an item, as the details pane attaches one.
TEST_F(CrashTest, AttachingAHundredMegabyteFile)
{
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (int mb = 0; mb < 100; ++mb) {
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            ASSERT_EQ(f.write(block), block.size());
        }
    }
    const QString base = makeDb(QStringLiteral("base.mdb"),
                                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Doom', 'idkfa', '', ''),"
                                               "(2, 1, 'Map', 'iddt', '', '');"));
    // An earlier attachment, which must stay as it is.
    sql(base, QStringLiteral("INSERT INTO codefiles (CodeID, Description, OrigDateTime, DateAdded, File) "
                             "VALUES (1, 'readme.txt', '2020-01-01 10:00:00', '2020-01-02 10:00:00', "
                             "randomblob(300000));"));
    const QString work = dir.filePath(QStringLiteral("work.mdb"));
    Write w = databaseWrite(QStringLiteral("attach 100 MB"), base, work, childProgram(),
                            {QStringLiteral("attach"), work, QStringLiteral("2"), big});
    run(w);
}

// kovadb site over a folder holding the site of an earlier state of the
// database: pages change, come and go.
TEST_F(CrashTest, SiteGeneration)
{
    const QString db = makeDb(QStringLiteral("psx.mdb"), cheatdb::test::numberedGamesSql(700));
    const QString old = dir.filePath(QStringLiteral("old-site"));
    const QStringList system = {QStringLiteral("--system"), QStringLiteral("Playstation")};
    QProcess first;
    first.start(kovadbProgram(), QStringList{QStringLiteral("site"), db, old} + system);
    ASSERT_TRUE(first.waitForFinished(300000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // Entries gone, renamed, and every text edited.
    sql(db, QStringLiteral("DELETE FROM codeitems WHERE ID <= 50;"
                           "UPDATE codeitems SET Description = 'Renamed ' || ID WHERE ID BETWEEN 100 AND 150;"
                           "UPDATE codeitems SET Code = Code || ' v2';"));

    const QString html = dir.filePath(QStringLiteral("html"));
    Write w;
    w.name = QStringLiteral("site");
    w.reset = [old, html] { copyFolder(old, html); };
    w.program = kovadbProgram();
    w.args = QStringList{QStringLiteral("site"), db, html} + system;
    w.state = [html] { return folderState(html); };
    // The manifest is marked unfinished while a run changes the folder, so
    // the next run knows to look at every page (kovadb_site_test).
    // A page that is there already is replaced through one temporary file,
    // which a kill can leave; the next run clears it.
    // (Marked in place, its state word says "underway"; written again, "unfinished".)
    w.inBetween = [html](const QString &entry, const QByteArray &) {
        if (entry != QLatin1String(".kovasite"))
            return entry == QLatin1String(".kovasite.tmp");
        const QByteArray manifest = test::readAll(html + QStringLiteral("/.kovasite"));
        return manifest.contains("\nunfinished\n") || manifest.contains("\nunderway\n");
    };
    int leftTemporary = 0;
    w.afterKill = [&](const State &after) {
        if (!QFileInfo::exists(html + QStringLiteral("/.kovasite.tmp")))
            return;
        ++leftTemporary;
        QProcess next;
        next.start(w.program, w.args);
        ASSERT_TRUE(next.waitForFinished(300000));
        EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
        EXPECT_EQ(folderState(html), after) << "the run after a kill did not finish the site";
    };
    run(w);
    std::printf("crash: site: %d kills left the temporary file, each cleared by the next run\n",
                leftTemporary);
}

// kovadb site after a few texts were edited: the manifest is marked and
// brought up to date where it stands. Whatever a kill leaves, the next run
// makes the site whole (every kill, not only those that left a temporary
// file), also when the edit was taken back meanwhile: pages the killed run
// wrote must not pass for the old ones.
TEST_F(CrashTest, SiteEdit)
{
    const QString db = makeDb(QStringLiteral("edit.mdb"), cheatdb::test::numberedGamesSql(700));
    const QString old = dir.filePath(QStringLiteral("old-edit-site"));
    const QStringList args = {QStringLiteral("site"), db, old, QStringLiteral("--system"),
                              QStringLiteral("Playstation")};
    QProcess first;
    first.start(kovadbProgram(), args);
    ASSERT_TRUE(first.waitForFinished(300000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    sql(db, QStringLiteral("UPDATE codeitems SET Code = Code || ' v2' WHERE ID IN (5, 300, 650);"));

    const QString html = dir.filePath(QStringLiteral("edit-html"));
    Write w;
    w.name = QStringLiteral("site edit");
    w.reset = [old, html] { copyFolder(old, html); };
    w.program = kovadbProgram();
    w.args = QStringList{QStringLiteral("site"), db, html, QStringLiteral("--system"),
                         QStringLiteral("Playstation")};
    w.state = [html] { return folderState(html); };
    w.inBetween = [html](const QString &entry, const QByteArray &) {
        if (entry != QLatin1String(".kovasite"))
            return entry == QLatin1String(".kovasite.tmp");
        return test::readAll(html + QStringLiteral("/.kovasite")).contains("\nunderway\n");
    };
    const State unedited = folderState(old);
    int repaired = 0;
    int takenBack = 0;
    w.afterKill = [&](const State &after) {
        const bool takeBack = (repaired + takenBack) % 2 == 1;
        if (takeBack)
            sql(db, QStringLiteral("UPDATE codeitems SET Code = substr(Code, 1, length(Code) - 3) "
                                   "WHERE ID IN (5, 300, 650);"));
        QProcess next;
        next.start(w.program, w.args);
        ASSERT_TRUE(next.waitForFinished(300000));
        EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
        if (takeBack) {
            EXPECT_EQ(folderState(html), unedited)
                << "after a kill and the edit taken back, the site is not the old one";
            sql(db, QStringLiteral("UPDATE codeitems SET Code = Code || ' v2' WHERE ID IN (5, 300, 650);"));
            ++takenBack;
        } else {
            EXPECT_EQ(folderState(html), after) << "the run after a kill did not make the site whole";
            ++repaired;
        }
    };
    run(w);
    std::printf(
        "crash: site edit: %d kills left the folder part-way; the next run made it whole (%d) or, with "
        "the edit taken back, the old site again (%d)\n",
        repaired + takenBack, repaired, takenBack);
}

// The details editor saving its text over an older, shorter version.
TEST_F(CrashTest, DocumentSave)
{
    QByteArray oldText, newText;
    for (int i = 0; i < 20000; ++i)
        oldText += "Old line " + QByteArray::number(i) + " of the cheat file\r\n";
    for (int i = 0; i < 60000; ++i)
        newText += "Line " + QByteArray::number(i) + ": hold L and R, then press Start twice\r\n";
    const QString source = dir.filePath(QStringLiteral("new.txt"));
    ASSERT_TRUE(test::writeAll(source, newText));
    const QString folder = dir.filePath(QStringLiteral("docs"));
    const QString target = folder + QStringLiteral("/Doom.kvx");
    Write w;
    w.name = QStringLiteral("document save");
    w.reset = [folder, target, oldText] {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        test::writeAll(target, oldText);
    };
    w.program = childProgram();
    w.args = {QStringLiteral("document"), target, source};
    w.state = [folder] { return folderState(folder); };
    run(w);
}

// An INI file of 40,000 lines with one value changed, by the INI functions
// and by the settings store.
TEST_F(CrashTest, IniWrites)
{
    QByteArray ini;
    for (int s = 0; s < 4000; ++s) {
        ini += "[Section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 9; ++k)
            ini += "Key" + QByteArray::number(k) + "=value " + QByteArray::number(s * 10 + k) + "\r\n";
    }
    const QString folder = dir.filePath(QStringLiteral("ini"));
    const QString file = folder + QStringLiteral("/update.ini");
    Write w;
    w.name = QStringLiteral("INI functions write");
    w.reset = [folder, file, ini] {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        test::writeAll(file, ini);
    };
    w.program = childProgram();
    // Near the end, so the file's whole head is written first.
    w.args = {QStringLiteral("ini"), file, QStringLiteral("Section3990"), QStringLiteral("Key4"),
              QStringLiteral("a new value")};
    w.state = [folder] { return folderState(folder); };
    run(w);

    // The settings store writes its own layout of the file; the old file is
    // one it wrote.
    const QString settingsFolder = dir.filePath(QStringLiteral("config"));
    const QString settingsFile = settingsFolder + QStringLiteral("/Kovador!.ini");
    const QString pristine = dir.filePath(QStringLiteral("settings-old.ini"));
    {
        QProcess p;
        QFile::remove(pristine);
        QByteArray script;
        for (int s = 0; s < 400; ++s)
            for (int k = 0; k < 9; ++k)
                script += "[Section" + QByteArray::number(s) + "]\nKey" + QByteArray::number(k) + "=value " +
                          QByteArray::number(s * 10 + k) + "\n";
        ASSERT_TRUE(test::writeAll(pristine, script));
        // Read and written once by the store, so the old file is in its layout.
        p.start(childProgram(), {QStringLiteral("settings"), pristine, QStringLiteral("Section0"),
                                 QStringLiteral("Key0"), QStringLiteral("value 0")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0);
    }
    Write s;
    s.name = QStringLiteral("settings store write");
    s.reset = [settingsFolder, settingsFile, pristine] {
        QDir(settingsFolder).removeRecursively();
        QDir().mkpath(settingsFolder);
        copyFile(pristine, settingsFile);
    };
    s.program = childProgram();
    s.args = {QStringLiteral("settings"), settingsFile, QStringLiteral("Section399"), QStringLiteral("Key8"),
              QStringLiteral("a new value")};
    s.state = [settingsFolder] { return folderState(settingsFolder); };
    // A kill in the middle of a write leaves the store's lock file (and
    // the old file): the next write finds the lock's process gone, takes
    // the lock over at once and writes.
    const QString lock = settingsFile + QStringLiteral(".lock");
    s.inBetween = [](const QString &entry, const QByteArray &) {
        return entry == QLatin1String("Kovador!.ini.lock");
    };
    int staleLocks = 0;
    s.afterKill = [&](const State &) {
        if (!QFileInfo::exists(lock))
            return;
        ++staleLocks;
        QElapsedTimer clock;
        clock.start();
        QProcess next;
        next.start(childProgram(), {QStringLiteral("settings"), settingsFile, QStringLiteral("Section1"),
                                    QStringLiteral("Key1"), QStringLiteral("next")});
        EXPECT_TRUE(next.waitForFinished(60000));
        EXPECT_EQ(next.exitCode(), 0);
        EXPECT_LT(clock.elapsed(), 10000) << "the next write waited for the stale lock";
        EXPECT_FALSE(QFileInfo::exists(lock));
        EXPECT_EQ(test::readAll(settingsFile).count("=next"), 1);
    };
    run(s);
    std::printf(
        "crash: settings store write: %d kills left the lock file, each taken over by the next write\n",
        staleLocks);
}

// One value sqlite3 reads from a database.
QByteArray sqliteValue(const QString &db, const QString &query)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, query});
    EXPECT_TRUE(p.waitForFinished(300000));
    return p.readAllStandardOutput().trimmed();
}

// kovadb compact and kovadb check --repair write into the live file: a kill
// at any moment leaves it as it was or as the whole run leaves it, and the
// next program to open it finds it sound (the engine's journal rolls an
// unfinished write back).
TEST_F(CrashTest, CompactionAndRepair)
{
    // 3000 games, and as much again in free pages for compaction to give back.
    const QString compactBase =
        makeDb(QStringLiteral("compact-base.mdb"),
               cheatdb::test::numberedGamesSql(3000) +
                   QStringLiteral("INSERT INTO codeitems (ParentID, Description, Notes) SELECT 0, 'filler', "
                                  "printf('%.1000c', 'f') FROM codeitems; "
                                  "DELETE FROM codeitems WHERE Description = 'filler';"));
    const QString compactWork = dir.filePath(QStringLiteral("compact.mdb"));
    Write compact = databaseWrite(QStringLiteral("compaction"), compactBase, compactWork, kovadbProgram(),
                                  {QStringLiteral("compact"), compactWork});
    compact.state = [compactWork] {
        return State{{QStringLiteral("dump"), dumpDigest(compactWork)},
                     {QStringLiteral("free pages"),
                      sqliteValue(compactWork, QStringLiteral("PRAGMA freelist_count"))}};
    };
    run(compact);

    // A damaged index page, with entries in the trash.
    const QString repairBase =
        makeDb(QStringLiteral("repair-base.mdb"), cheatdb::test::numberedGamesSql(3000));
    for (const char *id : {"2990", "3000"}) {
        QProcess del;
        del.start(kovadbProgram(), {QStringLiteral("delete"), repairBase, QLatin1String(id)});
        ASSERT_TRUE(del.waitForFinished(60000));
        ASSERT_EQ(del.exitCode(), 0) << del.readAllStandardError().toStdString();
    }
    {
        const qint64 page =
            sqliteValue(repairBase,
                        QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'codeitems_parent'"))
                .toLongLong();
        ASSERT_GT(page, 1);
        QFile f(repairBase);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((page - 1) * 4096 + 8);
        f.write(QByteArray(4088, '\x5a'));
    }
    ASSERT_NE(integrity(repairBase), QStringLiteral("ok"));
    const QString repairWork = dir.filePath(QStringLiteral("repair.mdb"));
    Write repair;
    repair.name = QStringLiteral("repair");
    repair.program = kovadbProgram();
    repair.args = {QStringLiteral("check"), repairWork, QStringLiteral("--repair")};
    repair.reset = [this, repairBase, repairWork] {
        copyDatabase(repairBase, repairWork);
        for (const QString &left : QDir(dir.path()).entryList({QStringLiteral("repair.mdb.*")}, QDir::Files))
            QFile::remove(dir.filePath(left));
    };
    // Damaged as before, byte for byte, or sound with the repaired content.
    // (The engine's check runs first: it rolls back what a kill left.)
    repair.state = [repairWork] {
        const QString check = integrity(repairWork);
        if (check != QLatin1String("ok"))
            return State{{QStringLiteral("damaged file"), fileDigest(repairWork)}};
        return State{{QStringLiteral("repaired dump"), dumpDigest(repairWork)}};
    };
    run(repair);
}

} // namespace
