// The look for other programs' commits: it sees theirs and not the
// connection's own, and never waits while another program holds the file.
#include "cheatdb/ChangeWatch.h"
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::runSql;

namespace
{

TEST(ChangeWatch, SeesOtherConnectionsCommitsOnlyAndNeverWaitsForAWriter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.mdb"));
    makeCheatDb(path, QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Doom', '', '', '');"));
    auto db = Database::Open(path);
    ChangeWatch watch;
    watch.reset(*db);
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Nothing);
    EXPECT_FALSE(watch.ownChanges(*db));

    // The connection's own change: not another program's, but told apart.
    db->Execute(QStringLiteral("UPDATE codeitems SET Code = 'x' WHERE ID = 1"));
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Nothing);
    EXPECT_TRUE(watch.ownChanges(*db));
    EXPECT_FALSE(watch.ownChanges(*db));

    // Another connection's commit is seen once.
    runSql(path, QStringLiteral("DELETE FROM codeitems WHERE ID = 1"));
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Changed);
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Nothing);
    EXPECT_FALSE(watch.ownChanges(*db));

    // Another program in the middle of writing: Busy at once, the
    // connection's own wait for locks as it was, and the change seen after.
    const qint64 waitBefore = db->QueryRow(QStringLiteral("PRAGMA busy_timeout")).value(0).toLongLong();
    ASSERT_GT(waitBefore, 0);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN EXCLUSIVE; INSERT INTO codeitems (ParentID, Description) VALUES (0, 'Gex')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Busy);
    EXPECT_LT(timer.elapsed(), waitBefore);
    EXPECT_EQ(db->QueryRow(QStringLiteral("PRAGMA busy_timeout")).value(0).toLongLong(), waitBefore);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Changed);

    // Inside its own transaction the connection does not look; afterwards
    // what happened meanwhile is seen.
    db->BeginTrans();
    runSql(path, QStringLiteral("INSERT INTO codeitems (ParentID, Description) VALUES (0, 'Rayman')"));
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Nothing);
    db->Rollback();
    EXPECT_EQ(watch.look(*db), ChangeWatch::Seen::Changed);
}

} // namespace
