/*
 * Google Test cases drive PlayerController with a real Playlist of three small files in a
 * temporary folder, logging each backend request signal as a text line; take() returns and clears
 * that log, so each check sees only what came since the last one. Backend reports are made by
 * calling the slots directly, and tick is called by hand instead of waiting on the timer; only the
 * skip tests spin the event loop.
 */
#include "common/testsupport/TestUtil.h"
#include "player/PlayerController.h"
#include "player/Playlist.h"
#include "player/tests/SoundFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::player;

namespace
{

// The controller with a recording stand-in for the sound backend.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"one.wav", "two.wav", "three.mp3"}) {
            const QString p = dir.path() + "/" + name;
            // Any content does: the controller only checks that the path is an existing file.
            test::writeAll(p, "sound");
            files << p;
        }
        // A missing or blank entry is opened as an empty path, logged as "open " with a trailing
        // space.
        QObject::connect(&c, &PlayerController::openRequested,
                         [this](const QString &p) { log << "open " + p; });
        QObject::connect(&c, &PlayerController::playRequested, [this] { log << "play"; });
        QObject::connect(&c, &PlayerController::pauseRequested, [this] { log << "pause"; });
        QObject::connect(&c, &PlayerController::stopRequested, [this] { log << "stop"; });
        QObject::connect(&c, &PlayerController::seekRequested,
                         [this](qint64 ms) { log << "seek " + QString::number(ms); });
    }
    void fill() { list.addEntries(files); }
    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }

    QTemporaryDir dir;
    QStringList files;
    Playlist list;
    PlayerController c{&list};
    QStringList log;
};

TEST_F(ControllerTest, NextWithNothingSelectedPlaysTheFirstEntry)
{
    fill();
    c.Next();
    EXPECT_EQ(list.currentRow(), 0);
    // With no row selected Next picks row 0, asking stop before open and play last.
    EXPECT_EQ(take(), (QStringList{"stop", "open " + files[0], "play"}));
    EXPECT_EQ(c.openFile(), files[0]);
    EXPECT_EQ(c.songLabel(), "one.wav");
}

TEST_F(ControllerTest, NextOnTheLastRowPlaysTheCurrentFileAgainWithoutWrapping)
{
    fill();
    c.PlayRow(2);
    take();
    // Row 2 is the last, so Next skips its move and only asks Play on the open file.
    c.Next();
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(take(), QStringList{"play"});
    EXPECT_EQ(c.openFile(), files[2]);
}

TEST_F(ControllerTest, NextAndBackOnAnEmptyPlaylistDoNothing)
{
    c.Next();
    c.Back();
    // No rows and no open file: Next and Back skip their moves and Play returns early.
    c.Play();
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(c.songLabel(), "KOVA Music Player");
}

TEST_F(ControllerTest, BackSelectsThePreviousRowAndSetsTheNumberLabel)
{
    fill();
    c.PlayRow(2);
    take();
    c.Back();
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(c.numberLabel(), "0"); // the new row minus one
    EXPECT_EQ(take(), (QStringList{"stop", "open " + files[1], "play"}));
    EXPECT_EQ(c.songLabel(), "two.wav");
}

TEST_F(ControllerTest, BackFromTheFirstRowLeavesNothingSelectedOrPlaying)
{
    fill();
    c.PlayRow(0);
    take();
    // From row 0 previous is -1: nothing is selected, the number label is -1 minus 1, and open
    // gets the empty path(-1), so no skip follows and Play asks nothing.
    c.Back();
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(c.numberLabel(), "-2");
    EXPECT_EQ(take(), (QStringList{"stop", "open "}));
    EXPECT_EQ(c.openFile(), "");
    EXPECT_EQ(c.songLabel(), "");
}

TEST_F(ControllerTest, BackWithNothingSelectedPlaysTheOpenFile)
{
    fill();
    c.PlayRow(1);
    // Nothing selected: Back skips its branch and only replays files[1], leaving the number label
    // unset.
    list.setCurrentRow(-1);
    take();
    c.Back();
    EXPECT_EQ(take(), QStringList{"play"});
    EXPECT_EQ(c.numberLabel(), "");
}

TEST_F(ControllerTest, DoubleClickOpensAndPlaysTheRow)
{
    fill();
    c.PlayRow(1);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(take(), (QStringList{"open " + files[1], "play"}));
    EXPECT_EQ(c.songLabel(), "two.wav");
}

TEST_F(ControllerTest, AMissingFileIsNotOpenAndDoesNotPlay)
{
    list.addEntries({dir.path() + "/gone.mp3", ""});
    // The label is set from the entry's name before open finds the file missing; Play then asks
    // nothing.
    c.Next();
    EXPECT_EQ(take(), (QStringList{"stop", "open "}));
    EXPECT_EQ(c.songLabel(), "gone.mp3");
    c.Next(); // the blank entry
    EXPECT_EQ(take(), (QStringList{"stop", "open "}));
}

TEST_F(ControllerTest, PlayShowsTheFileAndTheLengthInWholeSeconds)
{
    fill();
    QStringList maxima;
    QObject::connect(&c, &PlayerController::sliderMaximumChanged,
                     [&](int s) { maxima << QString::number(s); });
    c.PlayRow(0);
    // The backend learns the length after the file has loaded.
    c.setDuration(2600);
    // 2600 ms rounds to (2600 + 500) / 1000 = 3 seconds; 1400 ms to 1900 / 1000 = 1.
    EXPECT_EQ(c.sliderMaximum(), 3);
    c.setPosition(1400);
    c.tick();
    EXPECT_EQ(c.sliderValue(), 1);
    c.Play();
    EXPECT_EQ(c.sliderMaximum(), 3);
    // Only one change: the zero set before the length was known matched the start value, and
    // Play's 3 is unchanged.
    EXPECT_EQ(maxima, QStringList{"3"});
    EXPECT_EQ(PlayerController::wholeSeconds(1499), 1);
    EXPECT_EQ(PlayerController::wholeSeconds(1500), 2);
}

TEST_F(ControllerTest, TheEndOfASongStartsTheNextOnceAndTheLastOneStops)
{
    fill();
    c.Next();
    c.setDuration(300);
    take();
    c.setPosition(300);
    // endOfSong moves to row 1, and opening files[1] resets the duration to 0, so the tick below
    // finds no end.
    c.mediaEnded();
    c.tick(); // the same end seen again by the timer
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(take(), (QStringList{"stop", "open " + files[1], "play"}));

    c.PlayRow(2);
    c.setDuration(300);
    take();
    c.setPosition(300);
    c.tick();
    // The first tick ends the last song and zeroes the position; the second finds the end already
    // handled.
    c.tick();
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(take(), QStringList{"stop"});
    EXPECT_EQ(c.sliderValue(), 0);
    EXPECT_EQ(c.openFile(), files[2]);
}

TEST_F(ControllerTest, NoFileOpenMeansNoEndOfSong)
{
    fill();
    c.setDuration(0);
    c.setPosition(0);
    c.tick();
    c.mediaEnded();
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(list.currentRow(), -1);
}

TEST_F(ControllerTest, AFailedFileIsNoLongerOpen)
{
    fill();
    c.PlayRow(0);
    // The open file is cleared, so Play asks nothing; the skip this queues never runs without an
    // event loop.
    c.mediaFailed();
    take();
    c.Play();
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(ControllerTest, AnUnplayableEntryIsSkippedWithAStatusLine)
{
    const QString gone = dir.path() + "/gone.mp3";
    list.addEntries({files[0], gone, files[2]});
    QStringList status;
    QObject::connect(&c, &PlayerController::statusLineChanged, [&](const QString &s) { status << s; });

    // The backend cannot play the first one: the second is missing, so the third plays.
    c.Next();
    // Row 0 fails and queues a skip; after SkipDelay the missing row 1 is opened and queues
    // another, then row 2 plays.
    c.mediaFailed("Could not decode");
    // Up to 200 times 10 ms for both delayed skips.
    for (int i = 0; i < 200 && list.currentRow() != 2; ++i)
        QTest::qWait(10);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(c.openFile(), files[2]);
    EXPECT_EQ(take().mid(3), (QStringList{"stop", "open ", "stop", "open " + files[2], "play"}));
    EXPECT_EQ(status, (QStringList{"Skipped one.wav: Could not decode", "Skipped gone.mp3: file not found"}));
    EXPECT_EQ(c.statusLine(), "Skipped gone.mp3: file not found");

    // The last one fails too: it is said, and the player stops there.
    c.mediaFailed("Unsupported format");
    // Row 2 is the last, so the status is set but no skip is queued.
    QTest::qWait(50);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(c.statusLine(), "Skipped three.mp3: Unsupported format");

    // Back from the first row selects nothing, as before: no skip, no status.
    c.PlayRow(0);
    take();
    // An empty path never reaches skipUnplayable, so the status keeps the last failure.
    c.Back();
    QTest::qWait(50);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(c.statusLine(), "Skipped three.mp3: Unsupported format");
}

TEST_F(ControllerTest, HoldingTheSliderStopsTheTimerAndMovingItSeeks)
{
    fill();
    c.PlayRow(0);
    c.setDuration(10000);
    c.startTimer();
    take();
    c.sliderPressed();
    EXPECT_FALSE(c.isTimerActive());
    c.sliderMoved(7);
    EXPECT_EQ(take(), QStringList{"seek 7000"});
    c.sliderReleased();
    EXPECT_TRUE(c.isTimerActive());
    // With nothing open, moving the slider asks nothing of the backend.
    c.mediaFailed();
    // The slider value is stored, but with nothing open no seek is asked.
    c.sliderMoved(3);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(ControllerTest, PauseAndStopGoToTheBackend)
{
    c.Pause();
    c.Stop();
    EXPECT_EQ(take(), (QStringList{"pause", "stop"}));
}

class StartUpTest : public ControllerTest
{
protected:
    QString playlistFile() const { return dir.path() + "/playlist.tsl"; }
    // One CRLF after each path; three rows are expected back.
    void writePlaylist() { test::writeAll(playlistFile(), (files.join("\r\n") + "\r\n").toUtf8()); }
};

TEST_F(StartUpTest, LoadsTheDefaultPlaylistAddsTheTrayAndPlaysTheFirstEntry)
{
    writePlaylist();
    // Runs after the fixture's slot, so "rows 3" after the open shows loading came before playing.
    QObject::connect(&c, &PlayerController::openRequested,
                     [this] { log << "rows " + QString::number(list.count()); });
    // Defaults are all on; the tray callback runs after loading, so it already sees three rows.
    c.StartUp(MusicPlayerOptions{}, playlistFile(),
              [this] { log << "tray rows " + QString::number(list.count()); });
    EXPECT_EQ(take(), (QStringList{"tray rows 3", "stop", "open " + files[0], "rows 3", "play"}));
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_TRUE(c.isTimerActive());
}

TEST_F(StartUpTest, OptionsOffLeaveThePlaylistAndThePlayerAlone)
{
    writePlaylist();
    MusicPlayerOptions off;
    off.AutoLoadPlaylist = false;
    off.StartPlayingMusicAtStart = false;
    off.AutoSavePlaylist = false;
    // Nothing is loaded or asked of the backend; the timer still starts, unlogged.
    c.StartUp(off, playlistFile());
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(take().isEmpty());

    // Only loading: nothing plays.
    MusicPlayerOptions loadOnly = off;
    loadOnly.AutoLoadPlaylist = true;
    c.StartUp(loadOnly, playlistFile());
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(take().isEmpty());

    // Exit without auto-save keeps the file as it was.
    list.RemoveSelected();
    // Nothing was selected, so the removal above did nothing; removing row 0 now makes the list
    // differ from the file.
    list.setCurrentRow(0);
    list.RemoveSelected();
    // Without auto-save the file keeps its bytes; ShutDown still stops the timer.
    c.ShutDown(off, playlistFile());
    EXPECT_EQ(test::readAll(playlistFile()), (files.join("\r\n") + "\r\n").toUtf8());
    EXPECT_FALSE(c.isTimerActive());
}

TEST_F(StartUpTest, ExitSavesThePlaylistWhenAsked)
{
    list.addEntries({files[2], files[0]});
    // Saved in list order, each path followed by CRLF.
    c.ShutDown(MusicPlayerOptions{}, playlistFile());
    EXPECT_EQ(test::readAll(playlistFile()), (files[2] + "\r\n" + files[0] + "\r\n").toUtf8());
}

} // namespace
