/*
 * Drives DownloadForm end to end against a local test HTTP server, with a scripted prompter in
 * place of message boxes and a recording shell in place of the trash, and checks the texts,
 * captions and icons a user would see. Each fixture gets a fresh temporary folder, server, network
 * manager, prompter, shell and form, and SetUp points the prompter at the form so that the Yes/No
 * question can be photographed. Tests that must act mid-transfer queue a timer before calling
 * DownloadFile, and that timer fires while DownloadFile waits for the engine. The splash test
 * checks frmSplash's fixed labels and window flags.
 */
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TabWalk.h"
#include "common/testsupport/TestUtil.h"
#include "updater/tests/TestHttpServer.h"
#include "updater/ui/DownloadForm.h"
#include "updater/ui/frmSplash.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::updater;

namespace
{

// With KOVA_SHOT_DIR set, the tests save pictures of the windows there.
void shot(QWidget &w, const QString &name)
{
    // An unset or empty variable means no picture is written, so ordinary runs leave nothing on
    // disk.
    const QString folder = qEnvironmentVariable("KOVA_SHOT_DIR");
    if (!folder.isEmpty())
        w.grab().save(folder + "/" + name + ".png");
}

// Takes a picture of the download window when the question is asked, while
// the installing frame is still showing.
struct ShootingPrompter : ScriptedPrompter {
    // Stays null until the fixture's SetUp, and while null no picture is taken.
    QWidget *window = nullptr;
    Answer message(const QString &text, const QString &caption, Buttons buttons, Icon icon, int def) override
    {
        // In DownloadForm the only Yes/No question is the offer to delete the archive after a
        // completed install, asked while the installing frame is current, so the picture shows
        // that frame.
        if (window && buttons == Buttons::YesNo)
            shot(*window, "download-installing");
        // Always hands on to the scripted base, so queued answers and recorded messages behave as
        // if no picture were taken.
        return ScriptedPrompter::message(text, caption, buttons, icon, def);
    }
};

// Members are built in declaration order: form comes last because it holds references to manager,
// prompter and shell, and it is destroyed first.
class DownloadFormTest : public ::testing::Test
{
protected:
    bool run(const QString &path, const QString &sha = QString())
    {
        // Passes "Yes" so the window is shown, with empty user and password.
        return form.DownloadFile("Yes", server.url(path), local(), QString(), QString(), sha);
    }
    // The archive path sits two folders below the temporary directory; the cancel tests require
    // the Cheats folder to be empty afterwards.
    QString local() const { return dir.path() + "/CheatUpdater/Cheats/pack.rar"; }
    // Looks a label up by the object name the DownloadForm constructor gives it.
    QString text(const char *name) const { return form.findChild<QLabel *>(name)->text(); }

    QTemporaryDir dir;
    test::TestHttpServer server;
    QNetworkAccessManager manager;
    ShootingPrompter prompter;
    RecordingShell shell;
    DownloadForm form{manager, prompter, shell};
    void SetUp() override { prompter.window = &form; }
};

TEST_F(DownloadFormTest, WindowAndAnimation)
{
    EXPECT_EQ(form.windowTitle(), "Download & Install");
    EXPECT_EQ(form.findChild<QPushButton *>("cmdCancel")->text(), "Cancel");
    auto *timer = form.findChild<QTimer *>("tmrAnimation");
    ASSERT_NE(timer, nullptr);
    // The form's timer is stepped by emitting timeout directly, so the test does not wait 200 ms
    // per frame.
    EXPECT_EQ(timer->interval(), 200);
    // Twenty-four frames, then the first again.
    for (int i = 0; i < 24; ++i)
        QMetaObject::invokeMethod(timer, "timeout");
    // Frames advance by (frame + 1) % 24: the 24th step takes 23 back to 0, and one more gives 1.
    EXPECT_EQ(form.animationFrame(), 0);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(form.animationFrame(), 1);
}

TEST_F(DownloadFormTest, ResponseMessages)
{
    // The 404 message repeats the full address, so its expected text is built from the server's
    // base URL.
    const QString base = server.url("");
    struct Case {
        QString path;
        QString text;
        QString caption;
        Icon icon;
    } cases[] = {
        {"/status/401", "Authorization failed!", "Unauthorized", Icon::Critical},
        {"/status/404", "The file " + base + "/status/404 was not found!", "File Not Found", Icon::Critical},
        {"/status/403", "The server returned the following response:\r\rHTTP/1.1 403 Forbidden\r",
         "Download Error", Icon::Critical},
        {"/garbage", "Cannot establish connection.\r\rCheck your Internet connection and try again.",
         "Cannot Establish Connection", Icon::Exclamation},
        {"/truncated/5000", "Download failed!", "Error Downloading File", Icon::Critical},
        {"/hang", "The download stalled: the server sent nothing for 0.4 seconds.", "Error Downloading File",
         Icon::Critical},
    };
    // Makes /hang fail after 400 ms, which the stall message reports as 0.4 seconds.
    form.setStallTimeout(400);
    // One form serves every case; DownloadFile resets its per-run state each time.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Clearing first lets the size check count only this case's prompt.
        prompter.clear();
        EXPECT_FALSE(run(c.path));
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.last().text, c.text);
        EXPECT_EQ(prompter.last().caption, c.caption);
        EXPECT_EQ(prompter.last().icon, c.icon);
        // DownloadFile hides the window at its end whatever the result.
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(QFileInfo::exists(local()));
    }
    // The last case, /hang, ends as a stall, which sets this label; cases that only hide and
    // prompt may leave it unchanged.
    EXPECT_EQ(text("lblStatusUpper"), "Download failed!");

    // Nobody listening: the transport error with its reason.
    const test::RefusingPort refusing;
    // A zero port would mean nothing was reserved, and the URL below would be meaningless.
    ASSERT_NE(refusing.port(), 0);
    const quint16 port = refusing.port();
    prompter.clear();
    // Nobody accepts on the port, so the engine ends with a transport error and the form wraps its
    // error text as "Error: ... occurred.".
    EXPECT_FALSE(form.DownloadFile("Yes", QStringLiteral("http://127.0.0.1:%1/x.rar").arg(port), local(),
                                   QString(), QString()));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "Error: Connection refused occurred.");
    EXPECT_EQ(prompter.last().caption, "Error Downloading File");
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
}

TEST_F(DownloadFormTest, CancelDuringTheBodyEndsQuietly)
{
    // Queued before run, this fires once DownloadFile is waiting on the engine, which is when
    // events are processed.
    QTimer::singleShot(0, &form, [&] {
        // Press Cancel once the body is flowing.
        auto *bar = form.findChild<QProgressBar *>("prgDownload");
        // Parented to the form so it is deleted with the fixture.
        auto *poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&, bar, poll] {
            // The maximum is set above zero only when bodyStarted reports a known length, and the
            // value is in KB, so value > 0 means at least 1024 bytes have arrived.
            if (bar->maximum() > 0 && bar->value() > 0) {
                poll->stop();
                shot(form, "download-progress");
                // Not installing, so cancelClicked marks the run cancelled, cancels the engine and
                // hides the window.
                form.findChild<QPushButton *>("cmdCancel")->click();
            }
        });
        poll->start(10);
    });
    EXPECT_FALSE(run("/slow"));
    EXPECT_TRUE(form.wasCancelled());
    // A cancelled result returns from finishDownload without any prompt.
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The test requires that the partial download is not left behind.
    EXPECT_TRUE(QDir(dir.path() + "/CheatUpdater/Cheats").isEmpty());
}

// The dialog from the keyboard: Tab keeps to its one control, and Escape to
// the focused control cancels the download and closes the window.
TEST_F(DownloadFormTest, TabStaysOnCancelAndEscapeCancels)
{
    // Starts non-empty so the final check fails if the poll never reached the walk.
    QStringList problems{"never walked"};
    QTimer::singleShot(0, &form, [&] {
        auto *bar = form.findChild<QProgressBar *>("prgDownload");
        auto *poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&, bar, poll] {
            if (!(bar->maximum() > 0 && bar->value() > 0))
                return;
            poll->stop();
            // The dialog must be the active window for focus and key events to land on it.
            QApplication::setActiveWindow(&form);
            // If focus is outside the dialog, it is moved to the first widget of the form's focus
            // chain so the walk starts inside.
            if (!form.isAncestorOf(QApplication::focusWidget()))
                form.nextInFocusChain()->setFocus(Qt::TabFocusReason);
            QList<QWidget *> order;
            // The walk's findings replace the placeholder, and order receives the widgets visited
            // in one round.
            problems = test::walkTabOrder(&form, &order);
            // Labels and the progress bar take no focus, so Cancel alone should make up the round.
            if (order != QList<QWidget *>{form.findChild<QPushButton *>("cmdCancel")})
                problems << "the round: " + test::roundText(order);
            // Escape goes to the dialog, whose reject is routed to cancelClicked.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        poll->start(10);
    });
    EXPECT_FALSE(run("/slow"));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_TRUE(form.wasCancelled());
    // cancelClicked hides the window as well as cancelling.
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(QDir(dir.path() + "/CheatUpdater/Cheats").isEmpty());
}

TEST_F(DownloadFormTest, ChecksumMismatchInstallsNothing)
{
    server.addFile("a.rar", test::readAll(test::fixture("rar/rar4_single_cc0.rar")));
    form.setInstallTarget(dir.path() + "/main/Cheats/", local(), "Cheat Files");
    // A well-formed but wrong SHA-256 of 64 characters.
    EXPECT_FALSE(run("/file/a.rar", QString(64, 'a')));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(
        prompter.last().text,
        "The downloaded file pack.rar does not match its checksum in the catalogue. It was not installed.");
    // A checksum mismatch never reaches Start, so nothing is unpacked.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/main/Cheats/testfile.txt"));
}

TEST_F(DownloadFormTest, DownloadThenInstall)
{
    const QByteArray archive = test::readAll(test::fixture("rar/rar5_multi_compressed.rar"));
    server.addFile("a.rar", archive);
    // The digest is taken from the very bytes served, so the check passes.
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    const QString dest = dir.path() + "/main/Cheats/";
    form.setInstallTarget(dest, local(), "Cheat Files");
    // Answers the delete question with Yes, which should move the archive to the trash.
    prompter.queueAnswer(Answer::Yes);
    EXPECT_TRUE(run("/file/a.rar", sha));
    EXPECT_EQ(form.installOutcome(), Installer::Outcome::Completed);
    EXPECT_EQ(QFileInfo(dest + "test4.bin").size(), 4096);
    // The delete question is the only prompt on a fully successful run.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "Would you like to delete the update file?\r\nYou no longer need it!!");
    EXPECT_EQ(prompter.last().caption, "Download & Install Successfull!!");
    EXPECT_EQ(prompter.last().buttons, Buttons::YesNo);
    EXPECT_EQ(shell.trashed, QStringList({local()}));
    // After Start the installing frame keeps its last values, and the upper status line is set
    // once the install returns.
    EXPECT_EQ(text("lblStatusUpper"), "Download completed!");
    EXPECT_EQ(text("lblPercent"), "100%");
    EXPECT_EQ(text("lblArchiveName"), "pack.rar");
    EXPECT_EQ(text("lblFileName"), "test4.bin");

    // Without a known destination nothing is unpacked and the archive is kept.
    prompter.clear();
    shell.trashed.clear();
    // An empty destination makes Start report the unknown folder instead of unpacking.
    form.setInstallTarget(QString(), local(), "Music");
    // Still true: the result reports the download, which succeeded, not the install.
    EXPECT_TRUE(run("/file/a.rar"));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(
        prompter.last().text.startsWith("The folder for updates of the category \"Music\" is not known."));
    // With no completed install there is no delete question, so nothing is trashed and the archive
    // stays.
    EXPECT_TRUE(shell.trashed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(local()));
}

TEST_F(DownloadFormTest, BrokenDownloadResumesAndInstalls)
{
    const QByteArray archive = test::readAll(test::fixture("rar/rar4_compressed_normal.rar"));
    server.addFile("a.rar", archive);
    // Range support lets the second try request only the missing part.
    server.setRanges(true);
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    const QString dest = dir.path() + "/main/Cheats/";
    form.setInstallTarget(dest, local(), "Cheat Files");
    // Cuts the first response after 60% of the bytes; for a 10000-byte archive that is 6000.
    server.cutNextAfter(archive.size() * 6 / 10);
    EXPECT_FALSE(run("/file/a.rar", sha));
    EXPECT_EQ(prompter.last().text, "Download failed!");
    // The failed download never reached Start, so the destination folder was never created.
    EXPECT_FALSE(QFileInfo::exists(dest));

    // The second try asks for the rest; the window says where it took up.
    prompter.clear();
    // Slowing the body gives the poll time to see a progress line.
    server.setPace(128);
    QString resumedText;
    auto *poll = new QTimer(&form);
    // showProgress adds "resumed at" to the lower line only when the engine continued from an
    // earlier part.
    QObject::connect(poll, &QTimer::timeout, &form, [&] {
        const QString lower = text("lblStatusLower");
        if (resumedText.isEmpty() && lower.contains("resumed at")) {
            resumedText = lower;
            shot(form, "download-resumed");
        }
    });
    poll->start(10);
    // No keeps the archive and keeps the shell from being called.
    prompter.queueAnswer(Answer::No);
    EXPECT_TRUE(run("/file/a.rar", sha));
    poll->stop();
    // Fewer body bytes than the whole archive show that the second request carried only the rest.
    EXPECT_LT(server.lastBodyBytes(), archive.size());
    // The captured line must come from showProgress, which includes the rate; the bodyStarted line
    // says "Resuming:" and has no rate.
    EXPECT_TRUE(resumedText.contains("Transfer Rate:")) << resumedText.toStdString();
    EXPECT_EQ(form.installOutcome(), Installer::Outcome::Completed);
    EXPECT_EQ(QFileInfo(dest + "LibarchiveAddingTest.html").size(), 20111);
}

TEST(SplashTest, Texts)
{
    frmSplash splash;
    splash.setLabel("Downloading Master Settings");
    // The label setter and getter round-trip the caption.
    EXPECT_EQ(splash.label(), "Downloading Master Settings");
    EXPECT_EQ(splash.findChild<QLabel *>("lblWait")->text(),
              "Downloading Updater Files....          Please wait.......");
    EXPECT_EQ(splash.findChild<QLabel *>("lblCaption")->text(), "Downloading File:");
    // The splash is built as a splash-screen window.
    EXPECT_TRUE(splash.windowFlags() & Qt::SplashScreen);
    shot(splash, "splash");
}

} // namespace
