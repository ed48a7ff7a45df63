// The player as the desktop's media controls see it: calls from another process (gdbus,
// dbus-send) over a private session bus that dbus-run-session starts for this test.
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "player/Playlist.h"
#include "player/tests/SoundFiles.h"
#include "player/ui/MprisService.h"
#include "player/ui/MusicPlay.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::player;

namespace
{

// Each test gets a started window with a.wav, b.wav and c.wav in its playlist and its MPRIS object
// registered on the session bus, then drives it from child processes. The seeks the controller
// asks for are collected in log, in milliseconds.
class MprisTest : public ::testing::Test, public kova::test::ProgramFolder
{
protected:
    void SetUp() override
    {
        // dbus-run-session sets this address; failing here with a hint is clearer than a
        // registration with no bus.
        ASSERT_FALSE(qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()) << "run it under dbus-run-session";
        layOut({}, dir.path()); // the sounds and the playlist lie in the program folder
        // With autoplay, auto load and auto save off, the playlist holds only the three files
        // added below, and the status starts at Stopped.
        settings->setValue("MusicPlayer", "StartPlayingMusicAtStart", "0");
        settings->setValue("MusicPlayer", "AutoLoadPlaylist", "0");
        settings->setValue("MusicPlayer", "AutoSavePlaylist", "0");
        window = std::make_unique<MusicPlay>(prompter, *settings, false);
        for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
            ASSERT_TRUE(sounds::writeWav(dir.path() + "/" + name, 300));
            window->playlist()->addEntry(dir.path() + "/" + name);
        }
        QObject::connect(window->controller(), &PlayerController::seekRequested,
                         [this](qint64 ms) { log << "seek " + QString::number(ms); });
        // Start runs after the entries are added, and the two asserts below show that it is what
        // creates and registers the MPRIS object.
        window->Start();
        ASSERT_TRUE(window->mpris());
        ASSERT_TRUE(window->mpris()->isRegistered());
    }
    void TearDown() override { window.reset(); }

    // Runs a command while this process keeps answering the bus.
    QString run(const QString &program, const QStringList &args)
    {
        // A blocking waitForFinished would stop this process's event loop, so the player could not
        // answer the call and the child would wait on it. qWait keeps events flowing in 10 ms
        // steps for up to 20 s.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function.
        EXPECT_TRUE(p.waitForStarted(5000)) << program.toStdString();
        QDeadlineTimer deadline(20000);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(10);
        // gtest builds the streamed message only when the check fails, so after a passing call the
        // output is still unread for the return below.
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        // Trimming drops gdbus's trailing newline, so a reply compares as a bare tuple such as
        // (<'Stopped'>,).
        return QString::fromUtf8(p.readAll()).trimmed();
    }
    QString gdbus(const QStringList &rest)
    {
        return run("gdbus", QStringList{"call", "--session", "--dest", MprisService::ServiceName,
                                        "--object-path", MprisService::ObjectPath} +
                                rest);
    }
    QString call(const QString &method)
    {
        return gdbus({"--method", "org.mpris.MediaPlayer2.Player." + method});
    }
    QString get(const QString &property, const QString &interface = "org.mpris.MediaPlayer2.Player")
    {
        return gdbus({"--method", "org.freedesktop.DBus.Properties.Get", interface, property});
    }

    ScriptedPrompter prompter;
    std::unique_ptr<MusicPlay> window;
    QStringList log;
};

TEST_F(MprisTest, TransportFromTheDesktop)
{
    EXPECT_EQ(get("Identity", "org.mpris.MediaPlayer2"), "(<'KOVA Music Player'>,)");
    EXPECT_EQ(get("DesktopEntry", "org.mpris.MediaPlayer2"), "(<'net.kovador.KOVAMusicPlayer'>,)");
    EXPECT_EQ(get("PlaybackStatus"), "(<'Stopped'>,)");
    EXPECT_EQ(get("CanGoNext"), "(<true>,)");

    // From no current row, Next lands on row 0 rather than 1, and it opens and plays that file.
    window->playlist()->setCurrentRow(-1); // nothing chosen yet
    call("Next");
    EXPECT_EQ(window->playlist()->currentRow(), 0);
    EXPECT_EQ(window->controller()->openFile(), window->playlist()->path(0));
    EXPECT_EQ(get("PlaybackStatus"), "(<'Playing'>,)");
    call("Next");
    EXPECT_EQ(window->playlist()->currentRow(), 1);
    call("Previous");
    EXPECT_EQ(window->playlist()->currentRow(), 0);
    call("Pause");
    EXPECT_EQ(get("PlaybackStatus"), "(<'Paused'>,)");
    call("PlayPause");
    EXPECT_EQ(get("PlaybackStatus"), "(<'Playing'>,)");
    // The media key as dbus-send sends it.
    run("dbus-send", {"--session", "--type=method_call", "--print-reply",
                      QStringLiteral("--dest=") + MprisService::ServiceName, MprisService::ObjectPath,
                      "org.mpris.MediaPlayer2.Player.Stop"});
    EXPECT_EQ(get("PlaybackStatus"), "(<'Stopped'>,)");
    // Play after Stop starts the same row again, because Stop leaves the current row at 0.
    call("Play");
    EXPECT_EQ(get("PlaybackStatus"), "(<'Playing'>,)");
    EXPECT_EQ(window->playlist()->currentRow(), 0);
}

TEST_F(MprisTest, TitleLengthPositionAndVolume)
{
    // Before anything is opened, the metadata carries the NoTrack id.
    EXPECT_TRUE(get("Metadata").contains("NoTrack"));
    window->playlist()->setCurrentRow(-1); // nothing chosen yet
    call("Next");
    // The backend learns the length and moves on.
    window->controller()->setDuration(2500);
    // The controller counts in milliseconds and MPRIS in microseconds, so 2500 ms is reported as
    // 2500000 and 1200 ms as 1200000.
    window->controller()->setPosition(1200);
    const QString meta = get("Metadata");
    EXPECT_TRUE(meta.contains("'xesam:title': <'a.wav'>")) << meta.toStdString();
    EXPECT_TRUE(meta.contains("'mpris:length': <int64 2500000>")) << meta.toStdString();
    EXPECT_EQ(get("Position"), "(<int64 1200000>,)");

    // Seeking forward, and to a place of the open track.
    gdbus({"--method", "org.mpris.MediaPlayer2.Player.Seek", "500000"});
    // Seek is relative: 500000 µs is 500 ms, and added to the position of 1200 ms it asks for 1700
    // ms.
    EXPECT_EQ(log.value(0), "seek 1700");
    // SetPosition must name the open track, so its id is cut out of the metadata text, from just
    // after the objectpath quote up to the next quote.
    const QString track = meta.section("'mpris:trackid': <objectpath '", 1).section("'", 0, 0);
    ASSERT_FALSE(track.isEmpty()) << meta.toStdString();
    gdbus({"--method", "org.mpris.MediaPlayer2.Player.SetPosition", track, "300000"});
    // SetPosition is absolute: 300000 µs becomes a seek to 300 ms.
    EXPECT_EQ(log.value(1), "seek 300");

    gdbus({"--method", "org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player", "Volume",
           "<0.5>"});
    // Setting Volume to 0.5 puts the volume slider at 50, and reading the property back gives 0.5
    // again.
    EXPECT_EQ(window->findChild<QSlider *>("sldVolume")->value(), 50);
    EXPECT_EQ(get("Volume"), "(<0.5>,)");
}

} // namespace
