// kovadb compact and check --repair on a file that another program holds
// open: two real processes on one file. The other program (kova_db_holder,
// the engine as the database window uses it) keeps working afterwards and
// sees the new content; while it is in the middle of a write, both refuse
// and change nothing; a repair never gives an ID twice.
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "common/testsupport/TestUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "kovadb/tests/KovadbRun.h"

using namespace kova;
using namespace kova::cheatdb;

namespace
{

using Result = test::KovadbResult;

Result kovadb(const QStringList &args)
{
    return test::runKovadb(args, 120000);
}

// sqlite3 itself, a third program, reading the file back.
QString sqlite3(const QString &db, const QString &query)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, query});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void sqlScript(const QString &db, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    ASSERT_TRUE(p.waitForStarted());
    p.write(script.toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// A cheat database as the programs set it up, with `rows`, and free pages
// for compaction to give back.
QString makeDb(const QString &path, const QString &rows)
{
    QFile::remove(path);
    sqlScript(path, QString::fromUtf8(
                        test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
                        rows +
                        QStringLiteral("insert into codeitems (ParentID, Description, Notes) "
                                       "select 0, 'filler', hex(randomblob(20000)) from codeitems;"
                                       "delete from codeitems where Description = 'filler';"));
    auto db = Database::Open(path);
    SetupVersionTable(*db);
    SetupCodeFilesTable(*db);
    SetupTreeIndex(*db);
    return path;
}

// Overwrites the middle of the first page of an index of codeitems: the
// engine's check reports the file damaged, the rows stay readable.
void damageIndexPage(const QString &path)
{
    const qint64 page = sqlite3(path, QStringLiteral("select rootpage from sqlite_schema where name = "
                                                     "'codeitems_parent'"))
                            .toLongLong();
    ASSERT_GT(page, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek((page - 1) * 4096 + 8);
    f.write(QByteArray(4088, '\x5a'));
    f.close();
    ASSERT_NE(sqlite3(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
}

// The other program: kova_db_holder with the database open.
class Holder
{
public:
    explicit Holder(const QString &db)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kova_db_holder"), {db});
        EXPECT_TRUE(m_process.waitForStarted());
        EXPECT_EQ(readLine(), QStringLiteral("open"));
    }
    ~Holder()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(60000);
    }
    QString ask(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        return readLine();
    }
    // SIGKILL, nothing cleaned up.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(60000);
    }

private:
    QString readLine()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < 60000)
            m_process.waitForReadyRead(1000);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
};

QString inUse(const QString &db)
{
    return QStringLiteral("kovadb: The database ") + db +
           QStringLiteral(
               " is in use by another program. Nothing was changed; try again when it has finished.\n");
}

class MaintenanceTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

const char *const Rows = "insert into codeitems (ID, ParentID, Description, Code) values "
                         "(1, 0, 'Zelda', 'z'), (2, 1, 'Hearts', 'h'), (3, 0, 'Mario', 'm');";

TEST_F(MaintenanceTest, CompactionAndRepairLeaveTheOtherProgramWorkingOnTheNewContent)
{
    const QString db = makeDb(path(QStringLiteral("live.mdb")), QString::fromLatin1(Rows));
    Holder other(db);
    // IDs 4 to 6 went to the rows deleted to leave free pages.
    ASSERT_EQ(other.ask(QStringLiteral("add Before")), QStringLiteral("7"));

    const qint64 before = QFileInfo(db).size();
    Result r = kovadb({QStringLiteral("compact"), db});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_LT(QFileInfo(db).size(), before);
    // The other program goes on writing into the same, compacted file.
    EXPECT_EQ(other.ask(QStringLiteral("add After compaction")), QStringLiteral("8"));
    EXPECT_EQ(sqlite3(db, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(sqlite3(db, QStringLiteral("select group_concat(Description, '|') from (select Description "
                                         "from codeitems order by ID)")),
              QStringLiteral("Zelda|Hearts|Mario|Before|After compaction"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("live.mdb")});

    // Repair writes the rebuilt file into the live one: the other program
    // reads the repaired content and writes on.
    damageIndexPage(db);
    r = kovadb({QStringLiteral("check"), db, QStringLiteral("--repair")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(" was damaged and has been repaired."))) << r.out.toStdString();
    EXPECT_EQ(other.ask(QStringLiteral("count")), QStringLiteral("5"));
    EXPECT_EQ(other.ask(QStringLiteral("add After repair")), QStringLiteral("9"));
    EXPECT_EQ(other.ask(QStringLiteral("names")),
              QStringLiteral("Zelda|Hearts|Mario|Before|After compaction|After repair"));
    EXPECT_EQ(sqlite3(db, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(sqlite3(db, QStringLiteral("select count(*) from codeitems")), QStringLiteral("6"));
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral(".damaged")));
}

TEST_F(MaintenanceTest, WhileAnotherProgramIsWritingBothRefuseAndChangeNothing)
{
    const QString db = makeDb(path(QStringLiteral("busy.mdb")), QString::fromLatin1(Rows));
    const QString damaged = makeDb(path(QStringLiteral("damaged.mdb")), QString::fromLatin1(Rows));
    damageIndexPage(damaged);
    struct Case {
        const char *name;
        QString file;
        QStringList args;
    } cases[] = {
        {"compact", db, {QStringLiteral("compact"), db}},
        {"repair", damaged, {QStringLiteral("check"), damaged, QStringLiteral("--repair")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Holder other(c.file);
        ASSERT_EQ(other.ask(QStringLiteral("hold")), QStringLiteral("held"));
        const QByteArray bytes = fileDigest(c.file);
        QElapsedTimer clock;
        clock.start();
        const Result r = kovadb(c.args);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_EQ(r.err, inUse(c.file));
        // It waited a moment for the write to end, and not for ever.
        EXPECT_GE(clock.elapsed(), Database::LockWaitMs - 500);
        EXPECT_EQ(fileDigest(c.file), bytes);
        EXPECT_FALSE(QFileInfo::exists(c.file + QStringLiteral(".damaged")));
        // The other program's work is whole.
        EXPECT_EQ(other.ask(QStringLiteral("release")), QStringLiteral("released"));
        EXPECT_EQ(
            sqlite3(c.file, QStringLiteral("select count(*) from codeitems where Description = 'Held'")),
            QStringLiteral("1"));
    }
    EXPECT_EQ(sqlite3(db, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"busy.mdb", "damaged.mdb"}));
    // The other program killed in the middle of its write: its work is
    // absent, and compaction goes through on a sound file.
    {
        Holder other(db);
        ASSERT_EQ(other.ask(QStringLiteral("hold")), QStringLiteral("held"));
        other.kill();
    }
    const Result r = kovadb({QStringLiteral("compact"), db});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(sqlite3(db, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(sqlite3(db, QStringLiteral("select count(*) from codeitems where Description = 'Held'")),
              QStringLiteral("1"));
    // Once the other program has finished, they go through.
    EXPECT_EQ(kovadb({QStringLiteral("compact"), db}).code, 0);
    EXPECT_EQ(kovadb({QStringLiteral("check"), damaged, QStringLiteral("--repair")}).code, 0);
    EXPECT_EQ(sqlite3(damaged, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
}

// Seen: item 50 in the trash, the file repaired, a new item got ID 50, and
// the restore then put item 50's attached file onto that new item.
TEST_F(MaintenanceTest, RepairNeverGivesAnIdTwice)
{
    struct Case {
        const char *name;
        const char *counters; // what happens to the engine's table of last IDs before the repair
    } cases[] = {
        {"the counters readable", ""},
        {"the counters gone", "delete from sqlite_sequence;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString db =
            makeDb(path(QStringLiteral("ids.mdb")),
                   QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                  "where i < 50) insert into codeitems (ID, ParentID, Description) "
                                  "select i, 0, 'Game ' || i from n;"));
        sqlScript(db, QStringLiteral("insert into codefiles (CodeID, Description, File) values "
                                     "(49, 'map49.txt', x'3439'), (50, 'map50.txt', x'3530');"));
        ASSERT_EQ(kovadb({QStringLiteral("delete"), db, QStringLiteral("50")}).code, 0);
        ASSERT_EQ(sqlite3(db, QStringLiteral("select max(ID) from codeitems")), QStringLiteral("49"));
        sqlScript(db, QString::fromLatin1(c.counters));
        damageIndexPage(db);

        const Result r = kovadb({QStringLiteral("check"), db, QStringLiteral("--repair")});
        ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
        qint64 fresh = 0;
        {
            auto d = Database::Open(db);
            auto rs = d->OpenRecordset(QStringLiteral("select * from codeitems where id = 0"));
            rs->AddNew();
            rs->SetField(QStringLiteral("ParentID"), 0);
            rs->SetField(QStringLiteral("Description"), QStringLiteral("New after repair"));
            rs->Update();
            fresh = rs->LastModified();
            d->Execute(QStringLiteral(
                           "insert into codefiles (CodeID, Description, File) values (?, 'new.txt', x'00')"),
                       {fresh});
        }
        EXPECT_GT(fresh, 50);
        EXPECT_GT(sqlite3(db, QStringLiteral("select ID from codefiles where Description = 'new.txt'"))
                      .toLongLong(),
                  2);
        const Result restored = kovadb({QStringLiteral("restore"), db, QStringLiteral("1")});
        ASSERT_EQ(restored.code, 0) << restored.err.toStdString();
        // Item 50 is back under its own ID, with its own file; the new item
        // keeps only its own.
        EXPECT_EQ(sqlite3(db, QStringLiteral("select Description from codeitems where ID = 50")),
                  QStringLiteral("Game 50"));
        EXPECT_EQ(
            sqlite3(db, QStringLiteral("select group_concat(Description) from codefiles where CodeID = 50")),
            QStringLiteral("map50.txt"));
        EXPECT_EQ(
            sqlite3(db, QStringLiteral("select group_concat(Description) from codefiles where CodeID = %1")
                            .arg(fresh)),
            QStringLiteral("new.txt"));
        EXPECT_EQ(sqlite3(db, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        const Result check = kovadb({QStringLiteral("check"), db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace
