/*
 * Exercises the cheat-database engine and store from the outside: recordsets and their cursors,
 * edits, nested transactions, journal settings, file-kind detection, table setup, compaction,
 * repair, integrity checks and the wording of each user-facing error. Every test builds its own
 * file in a QTemporaryDir through makeCheatDb, works on it through Database, and checks the result
 * through queryText or runSql, which read the file over a separate connection. The raised helper
 * turns an expected KovaError into a value, so the tests can compare its number and description
 * directly.
 */
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "common/testsupport/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;
using kova::cheatdb::test::runSql;

namespace
{

// Runs f and returns the KovaError it throws; when nothing is thrown it returns a number-0 error,
// so any check on the expected number fails instead of passing by accident. Other exception types
// are not caught and escape to the test.
template <class F> KovaError raised(F f)
{
    try {
        f();
    } catch (const KovaError &e) {
        return e;
    }
    return KovaError(0, QStringLiteral("nothing raised"));
}

// Builds one SQL transaction inserting n codeitems rows with IDs 1..n, each with a 200-character
// Code of 'c'. Rows 1 to 10 get ParentID 0; later rows get i % 10 + 1, so row 11 has ParentID 2
// and row 20 has ParentID 1, always naming a row that already exists.
QString sampleRows(int n)
{
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 1; i <= n; ++i)
        sql += QStringLiteral("INSERT INTO codeitems VALUES (%1, %2, 'Item %1', '%3', 'notes', 'tips');")
                   .arg(i)
                   .arg(i > 10 ? i % 10 + 1 : 0)
                   .arg(QString(200, QLatin1Char('c')));
    return sql + QStringLiteral("COMMIT;");
}

TEST(Engine, RecordSetsCursorsAndMissingTables)
{
    QTemporaryDir dir;
    // With 30 sample rows, exactly rows 1 to 10 have ParentID 0, which is where the count of 10
    // below comes from.
    const QString path = makeCheatDb(dir.path() + QStringLiteral("/a.mdb"), sampleRows(30));
    auto db = Database::Open(path);
    auto rs = db->OpenRecordset(QStringLiteral("select * from codeitems where ParentID = ? order by ID"), {0},
                                RecordsetType::Snapshot);
    // A non-empty recordset opens positioned on its first record, not before it.
    EXPECT_FALSE(rs->IsBOF());
    EXPECT_EQ(rs->Field(0).toInt(), 1);
    EXPECT_EQ(rs->Field(QStringLiteral("DESCRIPTION")).toString(), QStringLiteral("Item 1"));
    // RecordCount is checked after MoveLast, once the cursor has visited every row.
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 10);
    EXPECT_EQ(rs->Text(QStringLiteral("id")), QStringLiteral("10"));
    // Moving past the last record sets EOF; with no current record, Field raises NoCurrentRecord,
    // and a Snapshot recordset refuses Edit as NotUpdatable.
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(raised([&] { rs->Field(0); }).number(), DbErr::NoCurrentRecord);
    EXPECT_EQ(raised([&] { rs->Edit(); }).number(), DbErr::NotUpdatable);
    rs->MoveFirst();
    // Code holds 200 'c' characters, so a 5-byte chunk at offset 10 is "ccccc" and the field size
    // is 200.
    EXPECT_EQ(rs->GetChunk(QStringLiteral("code"), 10, 5), QByteArray("ccccc"));
    EXPECT_EQ(rs->FieldSize(QStringLiteral("code")), 200);

    // An empty result is both BOF and EOF at once.
    auto none = db->OpenRecordset(QStringLiteral("select * from codeitems where id = 0"));
    EXPECT_TRUE(none->IsEOF() && none->IsBOF());

    // A missing table raises the same error number, 3078, whether it is met through a query,
    // through OpenTable or through Execute with parameters.
    for (auto f : {std::function<void()>(
                       [&] { db->OpenRecordset(QStringLiteral("select version from CodeDBVersion")); }),
                   std::function<void()>([&] { db->OpenTable(QStringLiteral("codefiles")); }),
                   std::function<void()>(
                       [&] { db->Execute(QStringLiteral("delete from nothere where id = ?"), {1}); })})
        EXPECT_EQ(raised(f).number(), 3078);
}

TEST(Engine, AddEditUpdateAndNestedTransactions)
{
    QTemporaryDir dir;
    // No sample rows, so the single record added below is the only one in the table.
    const QString path = makeCheatDb(dir.path() + QStringLiteral("/a.mdb"));
    auto db = Database::Open(path);
    auto rs = db->OpenRecordset(QStringLiteral("select * from codeitems where id = 0"));
    // SetField before AddNew or Edit is refused as UpdateWithoutEdit.
    EXPECT_EQ(raised([&] { rs->SetField(QStringLiteral("code"), 1); }).number(), DbErr::UpdateWithoutEdit);
    rs->AddNew();
    rs->SetField(QStringLiteral("ParentID"), 0);
    rs->SetField(QStringLiteral("Description"), QStringLiteral("A"));
    // AppendChunk calls on the same field are concatenated in order, so "one " and "two" are
    // stored as "one two".
    rs->AppendChunk(QStringLiteral("Code"), QStringLiteral("one "));
    rs->AppendChunk(QStringLiteral("Code"), QStringLiteral("two"));
    rs->Update();
    // MoveToLastModified puts the cursor on the row Update just wrote, and LastModified reports
    // the ID of that row.
    rs->MoveToLastModified();
    EXPECT_EQ(rs->Text(QStringLiteral("Code")), QStringLiteral("one two"));
    const qint64 id = rs->Field(QStringLiteral("ID")).toLongLong();
    EXPECT_EQ(id, rs->LastModified());

    // Two levels of BeginTrans: rolling back the inner level undoes only the "inner" update,
    // leaving depth 1, and the outer commit keeps "outer".
    db->BeginTrans();
    db->Execute(QStringLiteral("update codeitems set Description = ? where id = ?"),
                {QStringLiteral("outer"), id});
    db->BeginTrans();
    db->Execute(QStringLiteral("update codeitems set Description = ? where id = ?"),
                {QStringLiteral("inner"), id});
    db->Rollback();
    EXPECT_EQ(db->TransactionDepth(), 1);
    db->CommitTrans();
    // queryText opens its own connection, so this sees only what has actually been committed to
    // the file.
    EXPECT_EQ(queryText(path, QStringLiteral("select Description from codeitems")), QStringLiteral("outer"));

    db->BeginTrans();
    db->Execute(QStringLiteral("delete from codeitems"));
    db->Rollback();
    // A rollback at depth 1 undoes the whole delete, so the one added row is still there.
    EXPECT_EQ(queryText(path, QStringLiteral("select count(*) from codeitems")), QStringLiteral("1"));
}

// A commit the engine refuses leaves the transaction open; the guard then rolls it back, and the
// connection is not left inside a transaction that swallows every later change.
TEST(Engine, ARefusedCommitIsRolledBackByTheGuard)
{
    QTemporaryDir dir;
    const QString path = makeCheatDb(dir.path() + QStringLiteral("/a.mdb"));
    // The foreign key is deferred, so the bad child row is accepted at insert and refused only at
    // the final commit.
    runSql(path, QStringLiteral(
                     "create table parent(id integer primary key);"
                     "create table child(pid integer references parent(id) deferrable initially deferred);"));
    auto db = Database::Open(path);
    db->Execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Runs once with a single guard and once with an inner guard as well; the inner commit
    // succeeds because the deferred check runs only at the outermost commit.
    for (const bool nested : {false, true}) {
        {
            Transaction outer(*db);
            std::optional<Transaction> inner;
            if (nested)
                inner.emplace(*db);
            db->Execute(QStringLiteral("insert into child values (5)"));
            if (inner)
                inner->commit();
            // The refused commit throws but leaves depth at 1; only the guard's destructor at the
            // end of the block rolls back.
            EXPECT_THROW(outer.commit(), KovaError);
            EXPECT_EQ(db->TransactionDepth(), 1);
        }
        EXPECT_EQ(db->TransactionDepth(), 0);
        // A non-zero sqlite3_get_autocommit confirms the connection itself is out of any
        // transaction, not just the depth counter.
        EXPECT_NE(sqlite3_get_autocommit(db->handle()), 0) << "nested " << nested;
        // The rolled-back child row never reaches the file.
        EXPECT_EQ(queryText(path, QStringLiteral("select count(*) from child")), QStringLiteral("0"));
    }
    // Later changes are committed, and other programs see them.
    db->Execute(QStringLiteral("insert into parent values (5)"));
    // Inserted in autocommit mode with its parent present, this row is committed at once and
    // visible to the separate connection.
    db->Execute(QStringLiteral("insert into child values (5)"));
    EXPECT_EQ(queryText(path, QStringLiteral("select count(*) from child")), QStringLiteral("1"));
}

// Every connection writes through a rollback journal with a full sync at
// each commit, whatever the file was set to before (a WAL file is turned
// back, for good).
TEST(Engine, ConnectionsUseARollbackJournalAndFullSync)
{
    QTemporaryDir dir;
    const QString plain = makeCheatDb(dir.path() + QStringLiteral("/plain.mdb"), sampleRows(3));
    const QString wal = makeCheatDb(dir.path() + QStringLiteral("/wal.mdb"), sampleRows(3));
    // The second file is switched to WAL with synchronous off before Database ever opens it, to
    // show that Open overrides both.
    runSql(wal, QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;"));
    ASSERT_EQ(queryText(wal, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    for (const QString &path : {plain, wal}) {
        {
            auto db = Database::Open(path);
            auto mode = db->OpenRecordset(QStringLiteral("PRAGMA journal_mode"), {}, RecordsetType::Snapshot);
            // journal_mode "delete" and synchronous 2 are read through the engine's own connection
            // right after Open.
            EXPECT_EQ(mode->Field(0).toString(), QStringLiteral("delete")) << path.toStdString();
            auto sync = db->OpenRecordset(QStringLiteral("PRAGMA synchronous"), {}, RecordsetType::Snapshot);
            EXPECT_EQ(sync->Field(0).toInt(), 2) << path.toStdString(); // FULL
            // A write through each connection makes sure the journal actually gets used.
            db->Execute(QStringLiteral("update codeitems set Code = 'x' where ID = 1"));
        }
        // After the connection is closed, a fresh connection still finds the delete journal and no
        // "-wal" file is left, so the switch persists in the file.
        EXPECT_EQ(queryText(path, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        EXPECT_EQ(queryText(path, QStringLiteral("select Code from codeitems where ID = 1")),
                  QStringLiteral("x"));
    }
}

// Detection reads the file's header, so the .mdb extension does not make a file a database and a
// .txt name does not stop one.
TEST(Engine, FileKindsByHeaderNotByName)
{
    QTemporaryDir dir;
    const QString text = dir.path() + QStringLiteral("/x.mdb");
    // Both a short text file and an empty file are Other, while a path that does not exist is
    // Missing.
    kova::test::writeAll(text, "hello");
    const QString empty = dir.path() + QStringLiteral("/empty.mdb");
    kova::test::writeAll(empty, "");
    EXPECT_EQ(Database::DetectFileKind(text), FileKind::Other);
    EXPECT_EQ(Database::DetectFileKind(empty), FileKind::Other);
    EXPECT_EQ(Database::DetectFileKind(dir.path() + QStringLiteral("/none")), FileKind::Missing);
    EXPECT_EQ(Database::DetectFileKind(kova::test::fixture(QStringLiteral("mdb/jet3_basic_types.mdb"))),
              FileKind::Jet);
    // Opening the empty file raises NotADatabase.
    EXPECT_EQ(raised([&] { Database::Open(empty); }).number(), DbErr::NotADatabase);
    EXPECT_EQ(Database::DetectFileKind(makeCheatDb(dir.path() + QStringLiteral("/renamed.txt"))),
              FileKind::SQLite);
}

TEST(Store, CreatesMissingTablesAndStampsTheVersion)
{
    QTemporaryDir dir;
    const QString path = makeCheatDb(dir.path() + QStringLiteral("/a.mdb"));
    auto db = Database::Open(path);
    // Each call is made twice to show both setups can be repeated on a file that already has their
    // tables.
    SetupVersionTable(*db, QStringLiteral("1.0.0"));
    SetupCodeFilesTable(*db);
    SetupVersionTable(*db, QStringLiteral("2.0.0")); // an existing row stays
    SetupCodeFilesTable(*db);
    // The version row written first stays; the second call with "2.0.0" does not replace it.
    EXPECT_EQ(queryText(path, QStringLiteral("select group_concat(Version) from CodeDBVersion")),
              QStringLiteral("1.0.0"));
    // Checks the CodeFiles columns, in order, with their declared types.
    EXPECT_EQ(
        queryText(path,
                  QStringLiteral(
                      "select group_concat(name || ':' || type, ',') from pragma_table_info('CodeFiles')")),
        QStringLiteral("ID:INTEGER,CodeID:INTEGER,Description:VARCHAR(50),OrigDateTime:DATETIME,DateAdded:"
                       "DATETIME,File:BLOB"));
    // Closed before runSql changes the file from outside, and reopened afterwards into the same
    // pointer.
    db->Close();

    // An existing but empty version table gets its row.
    runSql(path, QStringLiteral("DELETE FROM CodeDBVersion"));
    db = Database::Open(path);
    // With the table present but empty, SetupVersionTable inserts the row, here the current
    // ProgramVersion.
    SetupVersionTable(*db, ProgramVersion());
    EXPECT_EQ(queryText(path, QStringLiteral("select Version from CodeDBVersion")), ProgramVersion());
    EXPECT_EQ(ProgramVersion(), QStringLiteral("1.0.0"));
}

TEST(Store, CompactAndRepairLeaveAValidFile)
{
    QTemporaryDir dir;
    // 3000 rows with 2000 deleted from outside leave free pages, so the compacted copy should be
    // smaller than the source.
    const QString path = makeCheatDb(dir.path() + QStringLiteral("/a.mdb"), sampleRows(3000));
    runSql(path, QStringLiteral("DELETE FROM codeitems WHERE id > 1000"));
    const qint64 before = QFileInfo(path).size();
    const QString backup = dir.path() + QStringLiteral("/dbbackup.mdb");
    Database::CompactDatabase(path, backup);
    EXPECT_LT(QFileInfo(backup).size(), before);
    EXPECT_EQ(queryText(backup, QStringLiteral("select count(*) from codeitems")), QStringLiteral("1000"));
    EXPECT_EQ(queryText(backup, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // CompactDatabase refuses a target that already exists; the backup from the first call is
    // still there.
    EXPECT_THROW(Database::CompactDatabase(path, backup), KovaError); // never over an existing file

    // A valid file is left as it is.
    Database::RepairDatabase(path);
    // Repair leaves no ".damaged" copy when the file is valid.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));

    // A damaged page: the rows that can be read come back, the file is valid.
    QFile::remove(path);
    // A fresh 3000-row file replaces the one used above, so the damage below hits a file that has
    // not been compacted or repaired.
    makeCheatDb(path, sampleRows(3000));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Treats the file as 4096-byte pages and overwrites the third page from the end with one
        // repeated byte.
        const qint64 pages = f.size() / 4096;
        f.seek((pages - 3) * 4096);
        f.write(QByteArray(4096, '\xA5'));
    }
    EXPECT_NE(queryText(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // After repair the file passes integrity_check, the damaged original is kept beside it as
    // ".damaged", and some but not all rows may have been recovered.
    Database::RepairDatabase(path);
    EXPECT_EQ(queryText(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
    const int rows = queryText(path, QStringLiteral("select count(*) from codeitems")).toInt();
    EXPECT_GT(rows, 100);
    EXPECT_LE(rows, 3000);
    // The repaired file opens normally and still has its bookmarks table.
    auto db = Database::Open(path);
    EXPECT_TRUE(db->TableExists(QStringLiteral("bookmarks")));
}

// Each failure the user can meet says what happened and what to do, in
// words, with the engine's own text after it; the number stays.
// The engine's own check, as kovadb check and the repair ask for it: none
// for a sound file, the engine's findings for a damaged one.
TEST(Store, IntegrityProblemsOfASoundAndADamagedFile)
{
    QTemporaryDir dir;
    const QString path = makeCheatDb(dir.path() + QStringLiteral("/a.mdb"), sampleRows(3000));
    // A sound file reports an empty list, not an "ok" entry.
    EXPECT_EQ(Database::Open(path)->IntegrityProblems(), QStringList());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Same damage as in the repair test: the third page from the end is overwritten.
        const qint64 pages = f.size() / 4096;
        f.seek((pages - 3) * 4096);
        f.write(QByteArray(4096, '\xA5'));
    }
    ASSERT_NE(queryText(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    const QStringList problems = Database::Open(path)->IntegrityProblems();
    EXPECT_FALSE(problems.isEmpty());
    // The list holds only the engine's findings for the damaged file.
    EXPECT_FALSE(problems.contains(QStringLiteral("ok"))) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(Engine, FailuresSayWhatHappenedAndWhatToDo)
{
    // Declared outside the cases so the lock-holding connection from the last case can be captured
    // and released after each run.
    std::shared_ptr<Database> writer; // the other connection, in the middle of a write
    // Each case names a cause, the expected error number, the phrase the description must contain,
    // and the engine text it must end with.
    struct Case {
        const char *name;
        std::function<void(const QString &path, Database &db)> cause;
        long number;
        QString says;
        QString engine;
    } cases[] = {
        {"the file replaced by another program",
         [](const QString &path, Database &) {
             // Renaming a fresh database over the open path swaps the file on disk while this
             // connection still has the old one open.
             const QString other = makeCheatDb(path + QStringLiteral(".new"));
             ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
                       0);
         },
         DbErr::ReadFailure,
         QStringLiteral(" was replaced or removed by another program while it was open here"),
         QStringLiteral("(engine: attempt to write a readonly database)")},
        {"the file removed", [](const QString &path, Database &) { ASSERT_TRUE(QFile::remove(path)); },
         DbErr::ReadFailure,
         QStringLiteral(" was replaced or removed by another program while it was open here"),
         QStringLiteral("(engine: attempt to write a readonly database)")},
        {"read-only",
         [](const QString &, Database &db) { db.Execute(QStringLiteral("PRAGMA query_only = 1")); },
         DbErr::ReadFailure,
         QStringLiteral(" cannot be written: the file or its folder is read-only. Nothing was saved."),
         QStringLiteral("(engine: attempt to write a readonly database)")},
        {"the disk full",
         [](const QString &, Database &db) {
             // Capping max_page_count at the current page count leaves no room to grow, which the
             // 200000-byte insert below then needs.
             const qint64 pages = db.QueryRow(QStringLiteral("PRAGMA page_count")).value(0).toLongLong();
             db.QueryRow(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
         },
         DbErr::ReadFailure,
         QStringLiteral(" is full. Nothing was saved. Free some space on it and try again."),
         QStringLiteral("(engine: database or disk is full)")},
        {"another program writing",
         [&writer](const QString &path, Database &) {
             // The second connection holds an open write transaction with an uncommitted insert,
             // so the write below finds the database locked.
             writer = Database::Open(path);
             writer->BeginTrans();
             writer->Execute(
                 QStringLiteral("INSERT INTO codeitems (ParentID, Description) VALUES (0, 'other')"));
         },
         DbErr::InUse,
         QStringLiteral(
             " is in use by another program. Nothing was changed; try again when it has finished."),
         QStringLiteral("(engine: database is locked)")},
    };
    // Each case gets its own directory and freshly opened file, so one cause cannot leak into the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = makeCheatDb(dir.path() + QStringLiteral("/sys.mdb"), sampleRows(3));
        auto db = Database::Open(path);
        EXPECT_FALSE(db->FileReplaced());
        c.cause(path, *db);
        // The insert carries a 200000-byte blob so that it must write new pages and meet the
        // cause, whichever it is.
        const KovaError e = raised([&] {
            db->Execute(QStringLiteral("INSERT INTO codeitems (ParentID, Description, Notes) VALUES (0, 'x', "
                                       "randomblob(200000))"));
        });
        // Every description names the file, gives the case's advice and ends with the engine's own
        // text in parentheses.
        EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(c.says)) << e.description().toStdString();
        EXPECT_TRUE(e.description().endsWith(c.engine)) << e.description().toStdString();
        // FileReplaced turns true only in the two cases whose phrase mentions "replaced", those
        // where the file on disk went away.
        EXPECT_EQ(db->FileReplaced(), c.says.contains(QLatin1String("replaced")));
        // Ends the writer's transaction so the next case starts without a lock.
        writer.reset();
    }

    // A damaged page, met while reading: repair is offered.
    QTemporaryDir dir;
    // 3000 rows make the table span many pages, so its root page is not its only page.
    const QString path = makeCheatDb(dir.path() + QStringLiteral("/damaged.mdb"), sampleRows(3000));
    {
        // The table's root page: every read of the table meets it.
        const qint64 root =
            queryText(path, QStringLiteral("select rootpage from sqlite_schema where name = 'codeitems'"))
                .toLongLong();
        // Page numbers start at 1 with the file header on page 1; requiring a root above 1 keeps
        // the header intact so Open still succeeds, and page N begins at byte (N - 1) * 4096.
        ASSERT_GT(root, 1);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((root - 1) * 4096);
        f.write(QByteArray(4096, '\xA5'));
    }
    auto db = Database::Open(path);
    // The damage is met only when rows are read, so the whole table is walked to EOF inside
    // raised.
    const KovaError e = raised([&] {
        auto rs = db->OpenRecordset(QStringLiteral("select * from codeitems"), {}, RecordsetType::Snapshot);
        while (!rs->IsEOF())
            rs->MoveNext();
    });
    EXPECT_EQ(e.number(), DbErr::NotADatabase);
    // Compares everything before " (engine: ", which must be the damaged-file message naming the
    // path and each way to reach repair.
    EXPECT_EQ(e.description().left(e.description().indexOf(QStringLiteral(" (engine: "))),
              QStringLiteral("The cheat database ") + path +
                  QStringLiteral(" is damaged. Repair it (Repair Database in the tray icon's menu, or in the "
                                 "View menu where there is no tray; or kovadb check --repair), then try "
                                 "again."))
        << e.description().toStdString();
}

} // namespace
