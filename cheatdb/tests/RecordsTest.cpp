/*
 * Exercises the record objects CCodeItem and CFileObject against a cheat database that each test
 * builds fresh in a temporary folder. The Records fixture seeds one code item with key 5 and two
 * bookmarks, one for item 5 and one for the absent item 6, opens the file and prepares the
 * codefiles table. Each test drives an object through Initialise, setters, Commit and Delete, then
 * checks the rows with queries on the file. FileChunks repeats the attachment round trip at
 * several sizes around 16384 bytes. The last test reads the process's peak memory from /proc while
 * a large file is stored and saved back.
 */
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CFileObject.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// Runs f and returns the KovaError it throws. When f returns normally, the result has number 0 and
// the text "nothing raised", so a check on the number or source fails visibly instead of the test
// stopping. Exceptions of other types pass through.
template <class F> KovaError raised(F f)
{
    try {
        f();
    } catch (const KovaError &e) {
        return e;
    }
    return KovaError(0, QStringLiteral("nothing raised"));
}

// Members are destroyed in reverse order of declaration, so db is released before dir removes the
// folder that holds the file.
class Records : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bookmark for item 6 has no matching item. The delete test relies on it to show that
        // deleting item 5 removes only item 5's bookmark, leaving one row.
        path = makeCheatDb(
            dir.path() + QStringLiteral("/cheats.mdb"),
            QStringLiteral("INSERT INTO codeitems VALUES (5, 0, 'Zelda', 'code5', 'notes5', 'ex5');"
                           "INSERT INTO bookmarks (CodeID, Description) VALUES (5, 'b');"
                           "INSERT INTO bookmarks (CodeID, Description) VALUES (6, 'other');"));
        db = Database::Open(path);
        // Runs on the open connection before any test; the attachment and delete tests write into
        // codefiles and count its rows.
        SetupCodeFilesTable(*db);
    }
    // Runs sql against the file by its path rather than through db and gives the single result as
    // text. Despite its name, it serves any single-value query, such as a text column or a
    // concatenation.
    QString count(const QString &sql) { return queryText(path, sql); }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Database> db;
};

TEST_F(Records, NewItemGetsItsIdAndASecondCommitUpdatesIt)
{
    CCodeItem item;
    // An empty key makes a New record with no row yet; its parent key reads as "0", the root.
    item.Initialise(db, QString());
    EXPECT_EQ(item.State(), RecordState::New);
    EXPECT_EQ(item.ParentKey(), QStringLiteral("0"));
    item.setDescription(QStringLiteral("Mario"));
    // Both quote kinds plus SQL text: the row read back must equal it character for character, so
    // the value has to reach the database as data, not as part of the statement.
    item.setCode(QStringLiteral("it's \"quoted\"'); drop table codeitems; --"));
    item.setParentKey(QStringLiteral("5"));
    // Setters on a New record leave it New; only Commit moves it to Unchanged.
    EXPECT_EQ(item.State(), RecordState::New);
    item.Commit();
    EXPECT_EQ(item.State(), RecordState::Unchanged);
    const QString key = item.Key();
    // With only item 5 present, the inserted row gets key 6.
    EXPECT_EQ(key, QStringLiteral("6"));
    EXPECT_EQ(count(QStringLiteral("select Code from codeitems where id = 6")),
              QStringLiteral("it's \"quoted\"'); drop table codeitems; --"));

    item.setNotes(QStringLiteral("more"));
    // After the first commit, a setter turns the record Dirty, so the next Commit updates the row.
    EXPECT_EQ(item.State(), RecordState::Dirty);
    item.Commit();
    EXPECT_EQ(item.Key(), key);
    // Still two rows, 5 and 6: the second Commit updated row 6 and inserted nothing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from codeitems")), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("select Notes || '/' || ParentID from codeitems where id = 6")),
              QStringLiteral("more/5"));

    // Empty parent text means the root.
    item.setParentKey(QString());
    // setParentKey with empty text stores the root key "0", the same value a new record starts
    // with.
    EXPECT_EQ(item.ParentKey(), QStringLiteral("0"));
}

TEST_F(Records, LoadsLazilyOnceAndKeepsLongTextsWhole)
{
    // 40000 x's followed by THE END, 40007 characters; the tail shows whether the end survives
    // both the read and the write back.
    const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral("THE END");
    db->Execute(QStringLiteral("update codeitems set Notes = ? where id = 5"), {longText});
    CCodeItem item;
    item.Initialise(db, QStringLiteral("5"));
    // Initialise reads nothing; the first getter loads all fields at once.
    EXPECT_FALSE(item.Loaded());
    EXPECT_EQ(item.Description(), QStringLiteral("Zelda"));
    EXPECT_TRUE(item.Loaded());
    // A change made behind the object's back after its first read; the object keeps the values it
    // loaded.
    db->Execute(QStringLiteral("update codeitems set Description = 'changed elsewhere' where id = 5"));
    EXPECT_EQ(item.Description(), QStringLiteral("Zelda")); // read once
    EXPECT_EQ(item.Notes(), longText);
    item.setExample(QStringLiteral("new tips"));
    item.Commit();
    // length(Notes) must still be 40007. The commit after changing only Example writes back the
    // notes it read, whole.
    EXPECT_EQ(count(QStringLiteral("select length(Notes) from codeitems where id = 5")),
              QString::number(longText.size()));
}

// Initialise on an existing key, then Commit with no read and no setter. The row must keep code5,
// notes5 and ex5, so a commit of never-loaded fields writes no empty values over the stored ones.
TEST_F(Records, CommitOfAnUnreadObjectDoesNotBlankTheRow)
{
    CCodeItem item;
    item.Initialise(db, QStringLiteral("5"));
    item.Commit();
    EXPECT_EQ(count(QStringLiteral("select Code || Notes || Example from codeitems where id = 5")),
              QStringLiteral("code5notes5ex5"));
}

TEST_F(Records, StateMachineErrors)
{
    // One row of the table: whether the deletion is committed before the refused setter, and the
    // error number and text expected from it.
    struct Case {
        bool commitDelete;
        long number;
        const char *text;
    };
    for (const Case &c : {Case{false, -2147220991, "This Record is About to be deleted"},
                          Case{true, -2147220990, "This record has been deleted"}}) {
        // Each round rebuilds the file at the same path and reopens it, because the second case
        // removes item 5 for good.
        makeCheatDb(path, QStringLiteral("INSERT INTO codeitems VALUES (5, 0, 'Zelda', 'c', 'n', 'e');"));
        db = Database::Open(path);
        SetupCodeFilesTable(*db);
        CCodeItem item;
        item.Initialise(db, QStringLiteral("5"));
        // Loads the fields before Delete, so the reads after the refused setter have values to
        // show.
        EXPECT_EQ(item.Description(), QStringLiteral("Zelda"));
        item.Delete();
        EXPECT_EQ(item.State(), RecordState::DeletePending);
        // Without this Commit the record stays DeletePending; with it, the row is gone and the
        // state is Deleted.
        if (c.commitDelete) {
            item.Commit();
            EXPECT_EQ(item.State(), RecordState::Deleted);
        }
        const RecordState before = item.State();
        const KovaError e = raised([&] { item.setDescription(QStringLiteral("x")); });
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.description(), QString::fromLatin1(c.text));
        EXPECT_EQ(e.source(), QStringLiteral("CCodeItem::SetStateForLet"));
        // The refused setter leaves the state as it was; DeletePending does not turn into Dirty.
        EXPECT_EQ(item.State(), before);
        // Reads still work on a deleted record; only setters check the state.
        EXPECT_EQ(item.Description(), QStringLiteral("Zelda")); // reads give the fields as they are
    }
    // The free function is called directly with a state value cast from 9 and a different source
    // name; only the number and the text are checked.
    const KovaError other = raised([] { SetStateForLet(RecordState(9), QStringLiteral("CFileObject")); });
    EXPECT_EQ(other.number(), -2147220989);
    EXPECT_EQ(other.description(), QStringLiteral("This record has not been created yet"));
}

TEST_F(Records, DeleteRemovesBookmarksAndFilesAndAGoneRowFailsToCommit)
{
    // The attachment on item 5 is committed first, so the deletion has a codefiles row to take
    // with it.
    const QString file = dir.path() + QStringLiteral("/a.txt");
    kova::test::writeAll(file, "abc");
    CFileObject attachment;
    attachment.Initialise(db, QString());
    attachment.setCodeID(QStringLiteral("5"));
    attachment.setStoredFile(file);
    attachment.Commit();

    CCodeItem item;
    item.Initialise(db, QStringLiteral("5"));
    item.Delete();
    item.Commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from codeitems")), QStringLiteral("0"));
    // One bookmark left: the one for item 6. Item 5's bookmark went with the item.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bookmarks")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from codefiles")), QStringLiteral("0"));

    // A fresh object on the key that no longer exists. setDescription does not fail on it; Commit
    // throws NoCurrentRecord from UpdateObject, and the object stays Dirty, so the edit is kept in
    // the object.
    CCodeItem gone;
    gone.Initialise(db, QStringLiteral("5"));
    gone.setDescription(QStringLiteral("edited"));
    const KovaError e = raised([&] { gone.Commit(); });
    EXPECT_EQ(e.number(), DbErr::NoCurrentRecord);
    EXPECT_EQ(e.source(), QStringLiteral("CCodeItem::UpdateObject"));
    EXPECT_EQ(gone.State(), RecordState::Dirty);

    // No database open: the object fails, the caller decides what to show.
    db->Close();
    CCodeItem closed;
    closed.Initialise(db, QStringLiteral("5"));
    // After Close, Initialise still succeeds and the first getter throws from the lazy read. The
    // expected source text is matched exactly as the code produces it.
    EXPECT_EQ(raised([&] { closed.Description(); }).source(), QStringLiteral("CCodeItem:GetAttributes"));
}

// The Records fixture, with the byte size of the attached file as the test parameter.
class FileChunks : public Records, public ::testing::WithParamInterface<int>
{
};

TEST_P(FileChunks, AttachedFilesComeBackByteForByte)
{
    const int size = GetParam();
    // Random values over the whole byte range, zero included, so any text conversion or cut at a
    // zero byte would change the bytes read back.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    // A dot in the folder name checks that the description is the last path part, game.zip, and is
    // not cut at the first dot.
    const QString source = dir.path() + QStringLiteral("/My.Folder/game.zip");
    QDir().mkpath(dir.path() + QStringLiteral("/My.Folder"));
    kova::test::writeAll(source, bytes);

    CFileObject f;
    f.Initialise(db, QString());
    f.setCodeID(QStringLiteral("5"));
    f.setStoredFile(source);
    // setStoredFile already sets the description before any commit.
    EXPECT_EQ(f.Description(), QStringLiteral("game.zip"));
    f.Commit();
    ASSERT_FALSE(f.Key().isEmpty());

    CFileObject back;
    back.Initialise(db, f.Key());
    EXPECT_EQ(back.FileSize(), size);
    EXPECT_EQ(back.CodeID(), QStringLiteral("5"));
    EXPECT_TRUE(back.DateAdded().isValid());
    // Over an existing longer file: the result is exactly as long as the stored one.
    const QString target = dir.path() + QStringLiteral("/out.bin");
    // The target is first filled with size + 50000 bytes of z, longer than any stored file.
    // SaveToFile must shorten it, so any leftover tail would make readAll differ from bytes.
    kova::test::writeAll(target, QByteArray(size + 50000, 'z'));
    back.SaveToFile(target);
    EXPECT_EQ(kova::test::readAll(target), bytes);
    const auto listing = CFileObject::ListForCode(*db, QStringLiteral("5"));
    ASSERT_EQ(listing.size(), 1);
    // ListForCode gives the same size for item 5's single attachment as FileSize does.
    EXPECT_EQ(listing.first().size, size);
}

// Zero, one, 16383, 16384 and 16385 test the sizes at and on both sides of 16384; 40000 spans more
// than two blocks of that size.
INSTANTIATE_TEST_SUITE_P(Boundaries, FileChunks, ::testing::Values(0, 1, 16383, 16384, 16385, 40000));

TEST_F(Records, FileObjectReplaceDeleteAndMissingRows)
{
    // The name notes has no extension, and its description must come out as notes.
    const QString a = dir.path() + QStringLiteral("/a.txt");
    const QString b = dir.path() + QStringLiteral("/notes");
    kova::test::writeAll(a, QByteArray(20000, 'a'));
    kova::test::writeAll(b, "bb");
    CFileObject f;
    f.Initialise(db, QString());
    f.setCodeID(QStringLiteral("5"));
    f.setStoredFile(a);
    f.Commit();

    CFileObject edit;
    edit.Initialise(db, f.Key());
    edit.setStoredFile(b); // replaces the bytes of a row that has a description
    EXPECT_EQ(edit.Description(), QStringLiteral("notes"));
    edit.Commit();
    const QString out = dir.path() + QStringLiteral("/out");
    edit.SaveToFile(out);
    // After replacing, the stored bytes are those of b, not the 20000 a's first committed.
    EXPECT_EQ(kova::test::readAll(out), QByteArray("bb"));

    edit.Delete();
    edit.Commit();
    // The committed delete removes the row; the missing object below opens the same key.
    EXPECT_EQ(edit.State(), RecordState::Deleted);
    QFile::remove(out);
    CFileObject missing;
    missing.Initialise(db, f.Key());
    // SaveToFile on a key without a row creates no file and throws nothing, so out stays absent.
    missing.SaveToFile(out); // nothing written, no failure
    EXPECT_FALSE(QFile::exists(out));

    CFileObject bad;
    bad.Initialise(db, QString());
    bad.setCodeID(QStringLiteral("5"));
    bad.setStoredFile(dir.path() + QStringLiteral("/nope.bin"));
    // The source file does not exist. Commit throws FileNotFound from InsertObject, and the object
    // stays New.
    const KovaError e = raised([&] { bad.Commit(); });
    EXPECT_EQ(e.number(), kova::Err::FileNotFound);
    EXPECT_EQ(e.source(), QStringLiteral("CFileObject::InsertObject"));
    EXPECT_EQ(bad.State(), RecordState::New);
    // Zero rows: the failed insert left nothing, and f's row was deleted through edit above.
    EXPECT_EQ(count(QStringLiteral("select count(*) from codefiles")), QStringLiteral("0"));
}

// Backslash and slash paths are both split; the last part is kept whole, extension included, and
// dots in folder names do not count.
TEST(DescriptionFromPath, KeepsTheExtension)
{
    EXPECT_EQ(CFileObject::DescriptionFromPath(QStringLiteral("C:\\My.Folder\\game.zip")),
              QStringLiteral("game.zip"));
    EXPECT_EQ(CFileObject::DescriptionFromPath(QStringLiteral("C:\\notes")), QStringLiteral("notes"));
    EXPECT_EQ(CFileObject::DescriptionFromPath(QStringLiteral("/home/u/My.Folder/guide.txt")),
              QStringLiteral("guide.txt"));
    EXPECT_EQ(CFileObject::DescriptionFromPath(QStringLiteral("/home/u/My.Folder/README")),
              QStringLiteral("README"));
}

} // namespace

namespace
{

// Finds the line that starts with field, which includes its colon, in the Linux per-process status
// file, and returns the first word after it as a number, in kB as that file gives it. For example,
// "VmRSS:\t  12345 kB" skips the name and one character, trims to "12345 kB" and gives 12345. The
// result is -1 when the file cannot be opened or the field is absent.
qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing 5 to clear_refs resets the kernel's peak resident size, VmHWM, to the current value. It
// returns false where that file cannot be written, and the caller then skips the test.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

TEST_F(Records, LargeFilesStreamWithoutBeingHeldInMemory)
{
    // 48 MiB in all. The peak may rise by less than a quarter of that, 48 * 1024 / 4 = 12288 kB.
    const qint64 megabytes = 48;
    const QString big = dir.path() + QStringLiteral("/big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < megabytes; ++i) {
            // Each 1 MiB block holds its own index as the byte value, 0 through 47.
            block.fill(char(i));
            f.write(block);
        }
    }
    // The reset comes after the file is written, so writing the source file does not count toward
    // the peak.
    if (!resetPeak())
        GTEST_SKIP() << "the peak memory of the process cannot be measured here";
    // The resident size just after the reset; VmHWM minus this is how far the peak rose during the
    // commit and the save.
    const qint64 start = statusKb("VmRSS:");
    CFileObject f;
    f.Initialise(db, QString());
    f.setCodeID(QStringLiteral("5"));
    f.setStoredFile(big);
    f.Commit();
    CFileObject back;
    back.Initialise(db, f.Key());
    back.SaveToFile(dir.path() + QStringLiteral("/big.out"));
    [[maybe_unused]] const qint64 growthKb = statusKb("VmHWM:") - start;
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed blocks aside to catch late uses, so under
    // it the peak measures that store rather than what the code holds.
    EXPECT_LT(growthKb, megabytes * 1024 / 4) << "peak memory grew by " << growthKb << " kB";
#endif
    // 48 << 20 = 50331648 bytes: the saved file is exactly as long as the source.
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/big.out")).size(), megabytes << 20);
}

} // namespace
