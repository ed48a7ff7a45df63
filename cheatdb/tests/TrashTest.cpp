// The trash of a cheat database: what goes in comes back exactly, wherever
// the database has moved on in the meantime.
#include "cheatdb/Trash.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/TextSearch.h"
#include "cheatdb/TreeHistory.h"
#include "cheatdb/tests/CheatTestUtil.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;
using kova::cheatdb::test::runSql;

namespace
{

// The three tables the program has always had, every value with its
// storage class, blobs in hex.
QString dumpLive(const QString &path)
{
    // Read-only, so the dump never changes the file it describes.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString out;
    // A table that does not exist fails to prepare and leaves only its header line in the dump.
    for (const char *table : {"codeitems", "codefiles", "bookmarks"}) {
        out += QStringLiteral("== %1\n").arg(QLatin1String(table));
        sqlite3_stmt *stmt = nullptr;
        // Ordered by rowid, so two dumps of the same rows come out in the same order.
        const QByteArray sql = QByteArray("SELECT * FROM ") + table + " ORDER BY rowid";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Each cell is written as "storage class:value". An integer 7 and the text '7'
                // therefore differ, and NULL (empty value, NULL class) differs from empty text.
                const int type = sqlite3_column_type(stmt, c);
                QString v;
                // Blobs go out as hex, so zero bytes and non-text bytes survive in the QString.
                if (type == SQLITE_BLOB)
                    v = QString::fromLatin1(
                        QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c))
                            .toHex());
                else if (type != SQLITE_NULL)
                    v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
                cells << QString::number(type) + QLatin1Char(':') + v;
            }
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// Zelda (1) > Codes (2) > Hearts (3), Rupees (4); Mario (5) > World 1 (6).
// Texts of every kind, an extra column another program added, files with
// no bytes, no value and more bytes than one chunk, and bookmarks.
class TrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The file name holds a non-ASCII letter, so opening it needs a UTF-8 path.
        path = dir.filePath(QStringLiteral("Trash ü.mdb"));
        // Extra holds an integer, a blob, a real, text and NULL across the rows, so a restore must
        // keep each value's storage class.
        makeCheatDb(
            path,
            QStringLiteral(
                "ALTER TABLE codeitems ADD COLUMN Extra;"
                "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example, Extra) VALUES "
                "(1, 0, 'Zelda', 'zelda code', 'notes', NULL, 7),"
                "(2, 1, 'Codes', '', 'Pokémon ✓', 'tips', x'00ff'),"
                "(3, 2, 'Hearts', 'infinite hearts', NULL, 'e', 1.5),"
                "(4, 2, 'Rupees', 'infinite rupees', 'n', 'e', NULL),"
                "(5, 0, 'Mario', 'mario', 'n', 'e', 'x'),"
                "(6, 5, 'World 1', 'warp', 'n', 'e', NULL);"
                "INSERT INTO bookmarks (ID, CodeID, Description) VALUES (1, 3, 'b3'), (2, 6, 'b6'), (3, 1, "
                "'b1');"));
        // The codefiles table is set up on the open database before any row is written to it.
        db = Database::Open(path);
        SetupCodeFilesTable(*db);
        // File 1 has a zero-length blob and file 2 a NULL; the dump tells these apart, so a
        // restore must keep both as they were.
        db->Execute(
            QStringLiteral("insert into codefiles (ID, CodeID, Description, OrigDateTime, DateAdded, File) "
                           "values (1, 3, 'a.txt', '2020-01-02 03:04:05', '2021-01-01', x''), "
                           "(2, 3, 'none', NULL, NULL, NULL), (3, 6, 'w.bin', NULL, '2022-02-02', x'0102')"));
        // More than one chunk, with bytes that differ along the way.
        QByteArray big(3 * 1024 * 1024 + 17, '\0');
        // Each byte is (i * 7 + i / 1000) & 0xff, so the bytes keep changing across chunk borders;
        // for example i = 1000 gives 7001 & 0xff = 89. The size is 3 MiB + 17 = 3145745 bytes.
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 7 + i / 1000) & 0xff);
        db->Execute(
            QStringLiteral("insert into codefiles (ID, CodeID, Description, File) values (4, 4, 'big', ?)"),
            {big});
    }

    // Reads one scalar; text that is not a number gives 0.
    qint64 count(const QString &sql) { return queryText(path, sql).toLongLong(); }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Database> db;
};

TEST_F(TrashTest, DeleteThenRestoreGivesEveryRowBackByteForByte)
{
    const QString before = dumpLive(path);
    // Trashing Zelda takes items 1 to 4, files 1, 2 and 4 with the bookmarks of those items. What
    // stays is Mario's two items, file 3 and bookmark b6.
    const qint64 trashId = TrashSubtree(*db, 1);
    // Gone from the tables the program has always had.
    EXPECT_EQ(count(QStringLiteral("select count(*) from codeitems")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from codefiles")), 1);
    EXPECT_EQ(count(QStringLiteral("select group_concat(CodeID) from bookmarks")), 6);
    const QList<TrashEntry> entries = ListTrash(*db);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].trashId, trashId);
    EXPECT_EQ(entries[0].topId, 1);
    EXPECT_EQ(entries[0].description, QStringLiteral("Zelda"));
    // Four items, three files, and bytes of 0 + NULL + 3145745: the big file is the only one with
    // content.
    EXPECT_EQ(entries[0].items, 4);
    EXPECT_EQ(entries[0].files, 3);
    EXPECT_EQ(entries[0].bytes, 3 * 1024 * 1024 + 17);
    EXPECT_LE(qAbs(entries[0].deletedAt.secsTo(QDateTime::currentDateTimeUtc())), 5);
    EXPECT_EQ(TrashItemIds(*db, trashId).first(), 1);
    EXPECT_TRUE(CheckTrash(*db).problems.isEmpty()) << CheckTrash(*db).problems.join('\n').toStdString();

    // Nothing got in the way meanwhile, so there is no new ID, no move to the top level and no
    // notice.
    const RestoreResult r = RestoreTrash(*db, trashId);
    EXPECT_FALSE(r.underRoot);
    EXPECT_TRUE(r.newItemIds.isEmpty());
    EXPECT_TRUE(r.notice().isEmpty());
    EXPECT_EQ(r.items, 4);
    EXPECT_EQ(r.files, 3);
    // The dump matches byte for byte, with every ID, the Extra column and every storage class.
    EXPECT_EQ(dumpLive(path), before);
    EXPECT_TRUE(ListTrash(*db).isEmpty());
    // A restore removes its rows from the trash tables, not just the entry from the list.
    EXPECT_EQ(count(QStringLiteral("select count(*) from trash_codeitems")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from trash_codefiles")), 0);
}

TEST_F(TrashTest, ALeafAndAMiddleSubtreeComeBackUnderTheirParents)
{
    const QString before = dumpLive(path);
    // Rupees is trashed first, so the later "Codes" entry holds only items 2 and 3.
    const qint64 leaf = TrashSubtree(*db, 4);
    const qint64 middle = TrashSubtree(*db, 2);
    EXPECT_EQ(ListTrash(*db).first().trashId, middle); // newest first
    // Restoring the middle entry first puts item 2 back, so the leaf's parent exists again when
    // the leaf comes back.
    RestoreTrash(*db, middle);
    RestoreTrash(*db, leaf);
    EXPECT_EQ(dumpLive(path), before);
}

TEST_F(TrashTest, RestoreUnderTheRootWhenTheParentIsGone)
{
    // Codes goes first, then its parent Zelda, so Codes' parent is still in the trash when Codes
    // comes back.
    const qint64 codes = TrashSubtree(*db, 2);
    TrashSubtree(*db, 1);
    // The parent is missing, so Codes comes back with ParentID 0, reports its old parent 1, and
    // its children keep 2 as their parent.
    const RestoreResult r = RestoreTrash(*db, codes);
    EXPECT_TRUE(r.underRoot);
    EXPECT_EQ(r.oldParentId, 1);
    EXPECT_TRUE(r.notice().contains(QStringLiteral("top level"))) << r.notice().toStdString();
    EXPECT_EQ(queryText(path, QStringLiteral("select ParentID from codeitems where ID = 2")),
              QStringLiteral("0"));
    EXPECT_EQ(
        queryText(path, QStringLiteral("select group_concat(ParentID) from codeitems where ID in (3, 4)")),
        QStringLiteral("2,2"));
}

TEST_F(TrashTest, AnIdReusedMeanwhileGetsANewIdAndTheRestFollowsIt)
{
    const qint64 codes = TrashSubtree(*db, 2);
    // Another program writes items with two of the old IDs: the category's
    // and one of its cheats'.
    runSql(path,
           QStringLiteral("insert into codeitems (ID, ParentID, Description) values (2, 5, 'Intruder'), "
                          "(3, 5, 'Other')"));
    // IDs 2 and 3 are taken, item 4's is not, so only two items are renumbered. Each pair is (old,
    // new) and the new IDs lie above 6.
    const RestoreResult r = RestoreTrash(*db, codes);
    ASSERT_EQ(r.newItemIds.size(), 2);
    EXPECT_EQ(r.newItemIds[0].first, 2);
    EXPECT_EQ(r.newItemIds[1].first, 3);
    const qint64 category = r.newItemIds[0].second;
    const qint64 hearts = r.newItemIds[1].second;
    EXPECT_GT(category, 6);
    EXPECT_GT(hearts, 6);
    EXPECT_EQ(r.topId, category);
    // The notice lists each renumbering as "old → new".
    EXPECT_TRUE(r.notice().contains(QStringLiteral("2 → %1, 3 → %2").arg(category).arg(hearts)))
        << r.notice().toStdString();
    EXPECT_EQ(
        queryText(path, QStringLiteral("select group_concat(Description) from codeitems where ID in (2, 3)")),
        QStringLiteral("Intruder,Other"));
    EXPECT_EQ(
        queryText(path, QStringLiteral("select ParentID || '/' || Description || '/' || Notes from codeitems "
                                       "where ID = %1")
                            .arg(category)),
        QStringLiteral("1/Codes/Pokémon ✓"));
    // The children follow their renumbered parent, wherever their own ID
    // came from.
    EXPECT_EQ(
        queryText(path, QStringLiteral("select ParentID || '/' || Description || '/' || Code from codeitems "
                                       "where ID = %1")
                            .arg(hearts)),
        QStringLiteral("%1/Hearts/infinite hearts").arg(category));
    // Rupees keeps ID 4 but now points at the renumbered category.
    EXPECT_EQ(queryText(path, QStringLiteral("select ParentID from codeitems where ID = 4")),
              QString::number(category));
    // Files and bookmarks went with their item.
    EXPECT_EQ(
        queryText(path,
                  QStringLiteral("select group_concat(ID) from codefiles where CodeID = %1").arg(hearts)),
        QStringLiteral("1,2"));
    EXPECT_EQ(
        queryText(path, QStringLiteral("select Description from bookmarks where CodeID = %1").arg(hearts)),
        QStringLiteral("b3"));
    // No file was left pointing at the ID 3 that another program now uses.
    EXPECT_EQ(count(QStringLiteral("select count(*) from codefiles where CodeID = 3")), 0);
    EXPECT_TRUE(CheckTrash(*db).problems.isEmpty());
}

TEST_F(TrashTest, AFileIdReusedMeanwhileGetsANewId)
{
    // File 3 belongs to item 6 with bytes 0102; after another row takes ID 3, the restored file
    // gets a new ID. CodeID 6 joined to hex 0102 reads "60102".
    const qint64 entry = TrashFile(*db, 3);
    runSql(path, QStringLiteral("insert into codefiles (ID, CodeID, Description) values (3, 1, 'other')"));
    const RestoreResult r = RestoreTrash(*db, entry);
    ASSERT_EQ(r.newFileIds.size(), 1);
    EXPECT_EQ(queryText(path, QStringLiteral("select CodeID || hex(File) from codefiles where ID = %1")
                                  .arg(r.newFileIds[0].second)),
              QStringLiteral("60102"));
}

TEST_F(TrashTest, AFileComesBackOnlyToItsItem)
{
    const QString before = dumpLive(path);
    // The file entry holds no items and one file, and the file leaves codefiles.
    const qint64 entry = TrashFile(*db, 4);
    const TrashEntry e = ListTrash(*db).first();
    EXPECT_TRUE(e.isFile());
    EXPECT_EQ(e.topId, 4);
    EXPECT_EQ(e.items, 0);
    EXPECT_EQ(e.files, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from codefiles where ID = 4")), 0);
    // Item 4 is now trashed as well. Restoring the file alone fails with ItemGone and keeps the
    // entry, so both can still come back in the right order.
    const qint64 item = TrashSubtree(*db, 4);
    try {
        RestoreTrash(*db, entry);
        FAIL() << "a file without its item came back";
    } catch (const KovaError &err) {
        EXPECT_EQ(err.number(), TrashErr::ItemGone);
    }
    EXPECT_TRUE(TrashEntryExists(*db, entry));
    RestoreTrash(*db, item);
    RestoreTrash(*db, entry);
    EXPECT_EQ(dumpLive(path), before);
}

TEST_F(TrashTest, TrashedItemsLeaveTheSearchIndexAndRestoredOnesReturn)
{
    EnsureTextIndex(*db);
    // Returns the IDs of up to 50 hits, sorted and joined with commas, so the checks do not depend
    // on ranking order.
    const auto found = [&](const QString &words) {
        QStringList ids;
        for (const TextHit &h : SearchTexts(*db, ParseTextQuery(words), 50))
            ids << QString::number(h.id);
        std::sort(ids.begin(), ids.end());
        return ids.join(QLatin1Char(','));
    };
    // "infinite" is in the code of Hearts (3) and Rupees (4).
    EXPECT_EQ(found(QStringLiteral("infinite")), QStringLiteral("3,4"));
    const qint64 entry = TrashSubtree(*db, 2);
    EXPECT_EQ(found(QStringLiteral("infinite")), QString());
    // "pokemon" matches item 2's "Pokémon" notes once restored; while the subtree is trashed,
    // neither word finds anything.
    EXPECT_EQ(found(QStringLiteral("pokemon")), QString());
    RestoreTrash(*db, entry);
    EXPECT_EQ(found(QStringLiteral("infinite")), QStringLiteral("3,4"));
    EXPECT_EQ(found(QStringLiteral("pokemon")), QStringLiteral("2"));
    // Both ways without a search in between, and the index in step after.
    RestoreTrash(*db, TrashSubtree(*db, 2));
    EXPECT_EQ(found(QStringLiteral("infinite")), QStringLiteral("3,4"));
    EXPECT_TRUE(CheckTextIndex(*db));
}

TEST_F(TrashTest, EmptyingAllOrTheOlderEntriesAndCompactionGivesTheSpaceBack)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Rupees with the 3 MiB file is dated ten days back and World 1 one day back. A 30-day cutoff
    // empties nothing and a 5-day cutoff empties only the older entry.
    const qint64 old = TrashSubtree(*db, 4, now.addDays(-10)); // the big file
    const qint64 recent = TrashSubtree(*db, 6, now.addDays(-1));
    EXPECT_EQ(EmptyTrashBefore(*db, now.addDays(-30)), 0);
    EXPECT_EQ(EmptyTrashBefore(*db, now.addDays(-5)), 1);
    EXPECT_FALSE(TrashEntryExists(*db, old));
    EXPECT_TRUE(TrashEntryExists(*db, recent));
    EXPECT_EQ(count(QStringLiteral("select count(*) from trash_codefiles where TrashID = %1").arg(old)), 0);
    EXPECT_TRUE(CheckTrash(*db).problems.isEmpty());
    // Compaction works on the file at its path, so the database is closed first and opened again
    // afterwards.
    db->Close();
    const qint64 size = QFileInfo(path).size();
    Database::CompactInPlace(path);
    // The freed blob pages go back to the file system: the file shrinks by more than the big
    // file's 3 MiB.
    EXPECT_LT(QFileInfo(path).size(), size - 3 * 1024 * 1024);
    db = Database::Open(path);
    EXPECT_EQ(EmptyTrash(*db), 1);
    EXPECT_TRUE(ListTrash(*db).isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from trash_codeitems")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from trash_bookmarks")), 0);
}

TEST_F(TrashTest, UnknownItemsAndEntriesAreRefusedAndChangeNothing)
{
    // A dump of the whole file, taken before the refused calls so the test can show they changed
    // nothing.
    const QString before = test::dumpAll(path);
    EXPECT_THROW(TrashSubtree(*db, 99), KovaError);
    // The second of two subtrees fails: the first stays where it was too.
    EXPECT_THROW(TrashSubtrees(*db, {5, 99}), KovaError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from codeitems where ID = 5")), 1);
    // No entry 42 exists.
    EXPECT_THROW(RestoreTrash(*db, 42), KovaError);
    EXPECT_THROW(TrashFile(*db, 99), KovaError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from codeitems")), 6);
    EXPECT_EQ(test::dumpAll(path), before);
}

TEST_F(TrashTest, CheckFindsATrashThatLostRows)
{
    const qint64 entry = TrashSubtree(*db, 1);
    EXPECT_TRUE(CheckTrash(*db).problems.isEmpty());
    // The top item's trash row is removed and bookmarks are added under TrashID 77, which no entry
    // has. The check must report the count mismatch (4 items expected), the missing top and the
    // orphan bookmarks.
    runSql(path, QStringLiteral("delete from trash_codeitems where ID = 1"));
    runSql(path, QStringLiteral("insert into trash_bookmarks (TrashID, ID, CodeID) values (77, 9, 9)"));
    const TrashCheck check = CheckTrash(*db);
    const QString all = check.problems.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("entry %1 should hold 4 items").arg(entry))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("lacks its top item"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("bookmarks in the trash belong to no trash entry")))
        << all.toStdString();
}

TEST_F(TrashTest, HistoryStepsRefuseADatabaseChangedOutsideAndAreDropped)
{
    TreeHistory history;
    // Each change is made in the database and then pushed, so the history holds steps already
    // done.
    db->Execute(QStringLiteral("update codeitems set Description = 'Mario Bros' where ID = 5"));
    history.push(RenameOperation(5, QStringLiteral("Mario"), QStringLiteral("Mario Bros")));
    history.push(MoveOperation(6, QStringLiteral("World 1"), 5, 0));
    db->Execute(QStringLiteral("update codeitems set ParentID = 0 where ID = 6"));
    // Undo names the newest step.
    EXPECT_EQ(history.undoText(), QStringLiteral("Undo Move 'World 1'"));
    // The move is undone, and item 6 is back under 5.
    ASSERT_NE(history.undo(*db), nullptr);
    EXPECT_EQ(queryText(path, QStringLiteral("select ParentID from codeitems where ID = 6")),
              QStringLiteral("5"));
    // Another program renames the item; the rename can no longer be undone.
    runSql(path, QStringLiteral("update codeitems set Description = 'Luigi' where ID = 5"));
    const QString before = test::dumpAll(path);
    // The rename step expects "Mario Bros" but finds "Luigi", so it throws Stale and writes
    // nothing.
    try {
        history.undo(*db);
        FAIL() << "a stale undo ran";
    } catch (const KovaError &e) {
        EXPECT_EQ(e.number(), TrashErr::Stale);
    }
    EXPECT_EQ(test::dumpAll(path), before);
    EXPECT_EQ(history.count(), 0); // the step and the move made after it
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

} // namespace

// Text typed for an item another program trashed goes into the item's row of
// the newest entry holding it, and comes back with a restore; an item no
// entry holds is left alone, and only the three texts can be written.
TEST_F(TrashTest, TextOfATrashedItemIsStoredIntoItsNewestEntry)
{
    // Item 3 is trashed and restored first; the restore removes that entry, so the only entry
    // holding item 3 afterwards is the Zelda one.
    const qint64 older = TrashSubtree(*db, 3);
    RestoreTrash(*db, older);
    const qint64 first = TrashSubtree(*db, 1); // Zelda with Codes, Hearts, Rupees
    // The column as passed, which may differ in case, and the column name used to read it back.
    struct Case {
        const char *column;
        const char *read;
    } cases[] = {{"Code", "Code"}, {"notes", "Notes"}, {"Example", "Example"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QString text = QStringLiteral("typed ✓ ") + QLatin1String(c.column);
        // Returns the ID of the entry written to.
        EXPECT_EQ(StoreIntoTrashedItem(*db, 3, QLatin1String(c.column), text), first);
        EXPECT_EQ(queryText(path, QStringLiteral("select %1 from trash_codeitems where ID = 3").arg(c.read)),
                  text);
    }
    // The other rows of the entry are as they were.
    EXPECT_EQ(queryText(path, QStringLiteral("select Code from trash_codeitems where ID = 4")),
              QStringLiteral("infinite rupees"));
    EXPECT_TRUE(CheckTrash(*db).problems.isEmpty());
    // The restore brings all three typed texts back into the live row of item 3.
    RestoreTrash(*db, first);
    EXPECT_EQ(queryText(path, QStringLiteral("select Code || '|' || Notes || '|' || Example from codeitems "
                                             "where ID = 3")),
              QStringLiteral("typed ✓ Code|typed ✓ notes|typed ✓ Example"));

    // No entry holds item 5 (nor a deleted-for-good one): nothing written.
    const QString before = test::dumpAll(path);
    // Item 5 is live and 99 does not exist; both give 0 and write nothing.
    EXPECT_EQ(StoreIntoTrashedItem(*db, 5, QStringLiteral("Code"), QStringLiteral("x")), 0);
    EXPECT_EQ(StoreIntoTrashedItem(*db, 99, QStringLiteral("Notes"), QStringLiteral("x")), 0);
    // Mario and World 1 are trashed and then deleted for good, so no entry holds item 6 any more.
    const qint64 mario = TrashSubtree(*db, 5);
    DeleteTrashEntry(*db, mario);
    const QString emptied = test::dumpAll(path);
    EXPECT_EQ(StoreIntoTrashedItem(*db, 6, QStringLiteral("Code"), QStringLiteral("x")), 0);
    EXPECT_EQ(test::dumpAll(path), emptied);
    // The deletion did change the file, so the equal dumps above show that the call on item 6 made
    // no write of its own.
    EXPECT_NE(before, emptied);
    // Any other column is refused.
    for (const char *column : {"Description", "ParentID", "ID", "Code = 1, Notes", ""})
        EXPECT_THROW(StoreIntoTrashedItem(*db, 3, QLatin1String(column), QStringLiteral("x")), KovaError)
            << column;
}
