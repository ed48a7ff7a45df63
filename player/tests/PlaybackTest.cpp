// Against the real sound backend: Qt Multimedia plays short files to their
// end without a sound server.
#include "AppPaths.h"
#include "MediaAdapter.h"
#include "MusicPlay.h"
#include "Playlist.h"
#include "ScriptedPrompter.h"
#include "SettingsStore.h"
#include "SoundFiles.h"
#include "TestUtil.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::player;

namespace
{

// Waits for a condition while events run; the limit is generous because
// it only guards against a hang, not a measure of speed.
template <class F> bool waitFor(F condition, int seconds = 60)
{
    QDeadlineTimer deadline(seconds * 1000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

TEST(PlaybackTest, TheFirstEntryPlaysToItsEndAndTheNextStarts)
{
    QTemporaryDir dir;
    AppPaths::setProgramFolder(dir.path());
    const QString a = dir.path() + "/a.wav", b = dir.path() + "/b.mp3";
    ASSERT_TRUE(sounds::writeWav(a, 400, 440));
    ASSERT_TRUE(sounds::writeMp3(b, 400, 660));
    test::writeAll(dir.path() + "/playlist.tsl", (a + "\r\n" + b + "\r\n").toUtf8());

    ScriptedPrompter prompter;
    SettingsStore settings(dir.path() + "/settings.ini"); // no keys: every option on
    MusicPlay window(prompter, settings);
    ASSERT_NE(window.media(), nullptr);
    QMediaPlayer *media = window.media()->mediaPlayer();
    PlayerController *c = window.controller();

    // Record what the backend really did. The player hears of an end before
    // this recorder does and has already started the next file by then, so
    // the end of a.wav is written after "playing b.mp3".
    QStringList seen;
    QObject::connect(media, &QMediaPlayer::mediaStatusChanged, [&](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            seen << "end";
    });
    QObject::connect(media, &QMediaPlayer::playbackStateChanged, [&](QMediaPlayer::PlaybackState s) {
        if (s == QMediaPlayer::PlayingState)
            seen << "playing " + Playlist::GetFileName(media->source().toLocalFile());
    });
    QObject::connect(media, &QMediaPlayer::errorOccurred, [&](QMediaPlayer::Error, const QString &text) {
        ADD_FAILURE() << "media error: " << text.toStdString();
    });

    window.Start();
    EXPECT_EQ(window.playlist()->count(), 2);
    EXPECT_EQ(window.playlist()->currentRow(), 0);
    EXPECT_EQ(c->openFile(), a);

    // The first file plays to its end, then the second one starts.
    ASSERT_TRUE(waitFor([&] { return seen.contains("playing b.mp3"); })) << seen.join(", ").toStdString();
    EXPECT_EQ(window.playlist()->currentRow(), 1);
    EXPECT_EQ(window.findChild<QLabel *>("lblSong")->text(), "b.mp3");
    EXPECT_EQ(seen, (QStringList{"playing a.wav", "playing b.mp3", "end"}));
    EXPECT_EQ(c->sliderMaximum(), 0); // 400 ms is zero whole seconds

    // The last one ends and the player stops there: no wrap, no repeat.
    ASSERT_TRUE(waitFor([&] { return seen.count("end") == 2; })) << seen.join(", ").toStdString();
    QTest::qWait(300);
    EXPECT_EQ(media->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(window.playlist()->currentRow(), 1);
    EXPECT_EQ(seen, (QStringList{"playing a.wav", "playing b.mp3", "end", "end"}));
    EXPECT_EQ(c->openFile(), b);
    window.close();
}

TEST(PlaybackTest, TheLengthArrivesAfterOpeningAndSetsTheSlider)
{
    QTemporaryDir dir;
    AppPaths::setProgramFolder(dir.path());
    const QString a = dir.path() + "/long.wav";
    ASSERT_TRUE(sounds::writeWav(a, 2600, 440));
    ScriptedPrompter prompter;
    SettingsStore settings(dir.path() + "/settings.ini");
    MusicPlay window(prompter, settings);
    window.playlist()->addEntry(a);
    window.controller()->PlayRow(0);
    ASSERT_TRUE(waitFor([&] { return window.controller()->duration() > 0; }));
    EXPECT_EQ(window.controller()->sliderMaximum(), 3);
    window.controller()->Pause();
    ASSERT_TRUE(
        waitFor([&] { return window.media()->mediaPlayer()->playbackState() == QMediaPlayer::PausedState; }));
    window.controller()->Stop();
    ASSERT_TRUE(waitFor(
        [&] { return window.media()->mediaPlayer()->playbackState() == QMediaPlayer::StoppedState; }));
}

TEST(PlaybackTest, AnUnplayableEntryIsSkippedAndMidiPlays)
{
    QTemporaryDir dir;
    AppPaths::setProgramFolder(dir.path());
    const QString bad = dir.path() + "/bad.mp3", tune = dir.path() + "/tune.mid", c = dir.path() + "/c.wav";
    ASSERT_TRUE(test::writeAll(bad, QByteArray(4096, '\x5a')));
    ASSERT_TRUE(sounds::writeMidi(tune, 600));
    ASSERT_TRUE(sounds::writeWav(c, 300, 440));
    test::writeAll(dir.path() + "/playlist.tsl", (bad + "\r\n" + tune + "\r\n" + c + "\r\n").toUtf8());

    ScriptedPrompter prompter;
    SettingsStore settings(dir.path() + "/settings.ini");
    MusicPlay window(prompter, settings);
    QMediaPlayer *media = window.media()->mediaPlayer();
    QStringList seen;
    QObject::connect(media, &QMediaPlayer::mediaStatusChanged, [&](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            seen << "end " + Playlist::GetFileName(media->source().toLocalFile());
    });
    QObject::connect(media, &QMediaPlayer::playbackStateChanged, [&](QMediaPlayer::PlaybackState s) {
        if (s == QMediaPlayer::PlayingState)
            seen << "playing " + Playlist::GetFileName(media->source().toLocalFile());
    });
    QObject::connect(media, &QMediaPlayer::durationChanged, [&](qint64 ms) {
        if (ms > 0 && !seen.contains("length " + Playlist::GetFileName(media->source().toLocalFile())))
            seen << "length " + Playlist::GetFileName(media->source().toLocalFile());
    });
    window.Start();
    // The broken file is passed over with a line in the status; the MIDI file plays to its end
    // (through GStreamer's FluidSynth and the installed General MIDI sound font), then the next.
    ASSERT_TRUE(waitFor([&] { return seen.contains("playing c.wav"); })) << seen.join(", ").toStdString();
    EXPECT_TRUE(window.findChild<QLabel *>("lblStatus")->text().startsWith("Skipped bad.mp3"))
        << window.findChild<QLabel *>("lblStatus")->text().toStdString();
    EXPECT_TRUE(seen.contains("playing tune.mid")) << seen.join(", ").toStdString();
    EXPECT_LT(seen.indexOf("playing tune.mid"), seen.indexOf("playing c.wav"));
    EXPECT_TRUE(seen.contains("length tune.mid")) << seen.join(", ").toStdString();
    EXPECT_EQ(window.playlist()->currentRow(), 2);
    window.close();
}

} // namespace
