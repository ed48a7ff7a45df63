/*
 * Tests Playlist as a list model: the shown name taken from a path, entries kept as parallel lists
 * of paths and names, saving and loading a file with one path per line through the single-byte
 * code page, one-level folder scans with a wildcard, removal and selection, and dropped URLs. Each
 * fixture test starts from a fresh temporary folder and an empty Playlist, and LoadList replaces
 * whatever the list held before. The last two tests cover MusicPlayerOptions, read from a
 * SettingsStore, and the named lock that keeps a second SingleInstance from acquiring while the
 * first holds it.
 */
#include "player/Playlist.h"
#include "common/CodePage.h"
#include "common/SettingsStore.h"
#include "common/SingleInstance.h"
#include "common/testsupport/TestUtil.h"
#include "player/PlayerController.h"
#include "player/tests/SoundFiles.h"

#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::player;

namespace
{

// Each TEST_F gets its own temporary folder, removed when the test ends, and its own empty list;
// path() turns a bare name into a full path inside that folder.
class PlaylistTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
    Playlist list;
};

TEST_F(PlaylistTest, ShownNameIsTheLastPartOfThePath)
{
    // A path ending in a separator has an empty name, a name without a folder is returned as it
    // is, and spaces inside names are kept.
    const struct {
        QString path, name;
    } cases[] = {{"/music/a.mp3", "a.mp3"},
                 {"a.mp3", "a.mp3"},
                 {"/music/sub/", ""},
                 {"", ""},
                 {"/x y/Song 1.wav", "Song 1.wav"}};
    for (const auto &c : cases)
        EXPECT_EQ(Playlist::GetFileName(c.path), c.name) << c.path.toStdString();
}

TEST_F(PlaylistTest, AddedFileShowsItsNameAndKeepsItsPath)
{
    ASSERT_TRUE(sounds::writeMp3(path("a.mp3"), 300));
    list.addEntry(path("a.mp3"));
    // Duplicates are not rejected, so names() and paths() grow together by one entry per call.
    list.addEntry(path("a.mp3")); // the same path may be there twice
    EXPECT_EQ(list.names(), (QStringList{"a.mp3", "a.mp3"}));
    EXPECT_EQ(list.paths(), (QStringList{path("a.mp3"), path("a.mp3")}));
    EXPECT_EQ(list.data(list.index(0), Qt::DisplayRole).toString(), "a.mp3");
    // The view shows the name through DisplayRole, while PathRole gives back the full path that
    // was added.
    EXPECT_EQ(list.data(list.index(0), Playlist::PathRole).toString(), path("a.mp3"));
}

TEST_F(PlaylistTest, SaveAndLoadRoundTrip)
{
    // Longer old content must leave no bytes behind; a non-ASCII name goes
    // through the single-byte code page.
    const QString file = path("list.tsl");
    // The 500 bytes are longer than what the save writes, so a save that left the old tail in
    // place would fail the exact byte comparison below.
    test::writeAll(file, QByteArray(500, 'x'));
    const QStringList entries{path("b.wav"), path("Caf\u00e9 mix.mp3"), path("a.mp3")};
    list.addEntries(entries);
    ASSERT_TRUE(list.Save_List(file));
    // Every path is followed by CR LF, the last one as well, and the whole text goes through
    // CodePage::encode, so the non-ASCII letter is written as one byte.
    EXPECT_EQ(test::readAll(file), CodePage::encode(entries.join("\r\n") + "\r\n"));

    Playlist again;
    // This entry must be gone after loading: LoadList replaces the contents rather than appending
    // to them.
    again.addEntry("stale");
    again.LoadList(file);
    EXPECT_EQ(again.paths(), entries);
    EXPECT_EQ(again.names(), (QStringList{"b.wav", "Caf\u00e9 mix.mp3", "a.mp3"}));
}

TEST_F(PlaylistTest, LinesOfAnyBreakAndBlankLinesBecomeEntries)
{
    // A lone "\r\n" gives one empty entry, a break at the end of the file adds no extra entry, and
    // text after the last break still becomes an entry.
    const struct {
        QByteArray bytes;
        QStringList paths;
    } cases[] = {
        {"/m/a.mp3\r\n\r\n/m/b.wav\r\n", {"/m/a.mp3", "", "/m/b.wav"}},
        {"/m/a.mp3\n/m/b.wav", {"/m/a.mp3", "/m/b.wav"}},
        {"/m/a.mp3\r/m/b.wav\r", {"/m/a.mp3", "/m/b.wav"}},
        {"\r\n", {""}},
        // A bare LF among CR LF breaks ends a line as well.
        {"/a.wav\r\n\r\nb\n\r\nc\r\n", {"/a.wav", "", "b", "", "c"}},
        {"/m/a.mp3\n/m/b.wav\r/m/c.wav", {"/m/a.mp3", "/m/b.wav", "/m/c.wav"}},
    };
    for (const auto &c : cases) {
        test::writeAll(path("l.tsl"), c.bytes);
        list.LoadList(path("l.tsl"));
        EXPECT_EQ(list.paths(), c.paths) << c.bytes.toStdString();
        ASSERT_EQ(list.names().size(), c.paths.size());
        // Saved and loaded again, the list is the same.
        ASSERT_TRUE(list.Save_List(path("saved.tsl")));
        Playlist again;
        again.LoadList(path("saved.tsl"));
        EXPECT_EQ(again.paths(), c.paths) << c.bytes.toStdString();
    }
    // The blank line is an entry with an empty path and an empty name.
    test::writeAll(path("l.tsl"), "/m/a.mp3\r\n\r\n/m/b.wav\r\n");
    list.LoadList(path("l.tsl"));
    EXPECT_EQ(list.path(1), "");
    EXPECT_EQ(list.name(1), "");
}

TEST_F(PlaylistTest, MissingOrEmptyFileGivesAnEmptyPlaylist)
{
    for (const QString &file : {path("missing.tsl"), path("empty.tsl")}) {
        if (file.endsWith("empty.tsl"))
            test::writeAll(file, "");
        // The list is refilled and a row selected on each pass, so both the missing and the empty
        // file start from a list with a selection.
        list.addEntries({"/m/a.mp3", "/m/b.mp3"});
        list.setCurrentRow(1);
        // Loading a missing or empty file leaves no entries and resets the selection to -1.
        list.LoadList(file);
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.currentRow(), -1);
    }
    EXPECT_FALSE(QFile::exists(path("missing.tsl"))); // reading never creates it
}

TEST_F(PlaylistTest, SavingAnEmptyPlaylistEmptiesTheFile)
{
    const QString file = path("list.tsl");
    test::writeAll(file, "/m/old.mp3\r\n");
    // Saving an empty list succeeds and cuts the old file down to zero bytes.
    EXPECT_TRUE(list.Save_List(file));
    EXPECT_EQ(QFile(file).size(), 0);
    list.LoadList(file);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(PlaylistTest, SaveIntoAnUnwritablePlaceFailsQuietly)
{
    list.addEntry("/m/a.mp3");
    // The folder does not exist, so Save_List reports false.
    EXPECT_FALSE(list.Save_List(path("no/such/folder/list.tsl")));
}

TEST_F(PlaylistTest, FolderScanAddsOnlyMatchingFilesOfOneLevel)
{
    ASSERT_TRUE(sounds::writeMp3(path("a.mp3"), 300));
    ASSERT_TRUE(sounds::writeWav(path("b.wav"), 300));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(sounds::writeMp3(path("sub/c.mp3"), 300));

    // The return value is the number of entries added: b.wav does not match the pattern and
    // sub/c.mp3 lies one level down, so only a.mp3 counts.
    EXPECT_EQ(list.findfilesapi(dir.path(), "*.mp3"), 1);
    EXPECT_EQ(list.paths(), QStringList{path("a.mp3")});
    EXPECT_EQ(list.names(), QStringList{"a.mp3"});

    // Blanks around the folder and a trailing separator change nothing.
    list.clear();
    list.findfilesapi("  " + dir.path() + "/  ", "*.mp3");
    EXPECT_EQ(list.paths(), QStringList{path("a.mp3")});

    // An empty folder adds nothing.
    list.clear();
    // The path runs through ".." to a folder that is not there; the scan returns 0 and adds
    // nothing.
    EXPECT_EQ(list.findfilesapi(path("sub/../sub/none"), "*.mp3"), 0);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(PlaylistTest, FolderScanMatchesWithoutCaseAndListsMatchingFolders)
{
    test::writeAll(path("A.MP3"), "x");
    test::writeAll(path("b.mp3"), "x");
    // A folder whose name matches the pattern is listed, while the one starting with "." below is
    // passed over.
    ASSERT_TRUE(QDir(dir.path()).mkdir("c.mp3"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(".d.mp3"));
    list.findfilesapi(dir.path(), "*.mp3");
    // In name order; a matching folder gets a trailing separator unless it
    // is the first entry found; folders beginning with "." are skipped.
    EXPECT_EQ(list.paths(), (QStringList{path("A.MP3"), path("b.mp3"), path("c.mp3") + "/"}));
}

TEST_F(PlaylistTest, RemoveSelectedKeepsBothListsInStep)
{
    list.addEntries({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    // Nothing selected: nothing removed.
    list.RemoveSelected();
    EXPECT_EQ(list.count(), 3);

    // Two changes are expected: one when row 1 is selected and one when removing that row clears
    // the selection to -1.
    QSignalSpy rowSpy(&list, &Playlist::currentRowChanged);
    list.setCurrentRow(1);
    list.RemoveSelected();
    EXPECT_EQ(list.paths(), (QStringList{"/m/1.mp3", "/m/3.mp3"}));
    EXPECT_EQ(list.names(), (QStringList{"1.mp3", "3.mp3"}));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(rowSpy.size(), 2);

    // A selection below a removed row stays on its entry.
    list.setCurrentRow(1);
    // Removing a row above the selection moves the selection up by one, so it stays on "/m/3.mp3".
    list.removeAt(0);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.path(list.currentRow()), "/m/3.mp3");

    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.names().size(), 0);
    EXPECT_EQ(list.currentRow(), -1);
}

TEST_F(PlaylistTest, DroppedFilesAreAppendedInTheOrderGiven)
{
    list.addEntry("/m/first.mp3");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("z.wav")), QUrl::fromLocalFile(path("notes.txt")),
                  QUrl("http://127.0.0.1/remote.mp3"), QUrl::fromLocalFile(path("a.mp3"))});
    // Local files are appended after the existing entry in the order given, whatever their
    // extension (notes.txt is kept); the http URL is not added.
    EXPECT_TRUE(list.canDropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(list.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(list.paths(), (QStringList{"/m/first.mp3", path("z.wav"), path("notes.txt"), path("a.mp3")}));
}

// With no keys stored every option is on; each pass then writes "0" for exactly one key and checks
// that only that option reads as off.
TEST(PlayerOptions, EachOptionIsOnUnlessStoredAsZero)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.path() + "/s.ini");
    MusicPlayerOptions o = MusicPlayerOptions::read(settings);
    EXPECT_TRUE(o.AutoLoadPlaylist && o.StartPlayingMusicAtStart && o.AutoSavePlaylist &&
                o.LoadMusicPlayerAtStart);

    const char *keys[] = {"AutoLoadPlaylist", "StartPlayingMusicAtStart", "AutoSavePlaylist",
                          "LoadMusicPlayerAtStart"};
    for (int i = 0; i < 4; ++i) {
        for (const char *key : keys)
            settings.setValue("MusicPlayer", key, QString(key == keys[i] ? "0" : "1"));
        o = MusicPlayerOptions::read(settings);
        const bool values[] = {o.AutoLoadPlaylist, o.StartPlayingMusicAtStart, o.AutoSavePlaylist,
                               o.LoadMusicPlayerAtStart};
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(values[j], j != i) << keys[i] << " / " << keys[j];
    }
}

TEST(PlayerSingleInstance, ASecondPlayerDoesNotStart)
{
    QTemporaryDir dir;
    // The temporary folder's name makes the lock name differ from one run to the next.
    const QString name = "KOVAMusicPlayer-test-" + QFileInfo(dir.path()).fileName();
    SingleInstance first(name), second(name);
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
    second.release();
}

} // namespace
