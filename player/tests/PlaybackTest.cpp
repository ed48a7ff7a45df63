// Against the real sound backend: Qt Multimedia plays short files to their
// end without a sound server.
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "player/Playlist.h"
#include "player/tests/SoundFiles.h"
#include "player/ui/MediaAdapter.h"
#include "player/ui/MusicPlay.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QSet>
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

    // Record what the backend really did. A file has played to its end when the backend says so
    // or when the position it reports has reached the length: on a slow machine the player's own
    // clock can see the last position first and move on (or stop) before the backend's end
    // message, which then never comes. Each end is written once per file.
    QStringList seen;
    QSet<QString> ended;
    auto current = [&] { return Playlist::GetFileName(media->source().toLocalFile()); };
    auto noteEnd = [&](const QString &name) {
        if (!name.isEmpty() && !ended.contains(name)) {
            ended.insert(name);
            seen << "end " + name;
        }
    };
    // The player answers an end message by opening the next file before this recorder hears of
    // it; the file that ended is then the one before the latest change of source.
    QString previousSource, latestSource;
    QObject::connect(media, &QMediaPlayer::sourceChanged, [&](const QUrl &url) {
        previousSource = latestSource;
        latestSource = Playlist::GetFileName(url.toLocalFile());
    });
    QObject::connect(media, &QMediaPlayer::mediaStatusChanged, [&](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            noteEnd(media->mediaStatus() == QMediaPlayer::EndOfMedia ? current() : previousSource);
    });
    QObject::connect(media, &QMediaPlayer::positionChanged, [&](qint64 ms) {
        if (media->duration() > 0 && ms >= media->duration())
            noteEnd(current());
    });
    QObject::connect(media, &QMediaPlayer::playbackStateChanged, [&](QMediaPlayer::PlaybackState s) {
        if (s == QMediaPlayer::PlayingState)
            seen << "playing " + current();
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
    EXPECT_EQ(c->sliderMaximum(), 0); // 400 ms is zero whole seconds

    // The last one ends and the player stops there: no wrap, no repeat.
    ASSERT_TRUE(waitFor([&] {
        return ended.contains("b.mp3") && media->playbackState() == QMediaPlayer::StoppedState;
    })) << seen.join(", ").toStdString();
    QTest::qWait(300);
    EXPECT_EQ(media->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(window.playlist()->currentRow(), 1);
    // The end of a.wav may be noted just before or just after b.mp3 starts, depending on which
    // of the two messages the player acted on; everything else keeps its order.
    QStringList order = seen;
    order.removeAll("end a.wav");
    EXPECT_EQ(order, (QStringList{"playing a.wav", "playing b.mp3", "end b.mp3"}))
        << seen.join(", ").toStdString();
    EXPECT_EQ(seen.count("end a.wav"), 1) << seen.join(", ").toStdString();
    EXPECT_LT(seen.indexOf("end a.wav"), seen.indexOf("end b.mp3"));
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
