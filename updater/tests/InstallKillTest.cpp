// An install of 3,000 files killed (SIGKILL) at many moments, and killed
// while it puts the files back after a failed record: afterwards, once the
// next start has run, the destination is exactly as it was before or as the
// complete install leaves it, current.ini agrees, and nothing is left over.
// The program runs as a user runs it, against a signed server on 127.0.0.1.
#include "common/testsupport/TestUtil.h"
#include "updater/UpdateChecks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <unistd.h>

using namespace kova;

namespace
{

constexpr int Files = 3000;
constexpr int Replaced = 1000; // of them already in the destination

QByteArray content(int i, bool fresh)
{
    return (fresh ? QByteArray("new ") : QByteArray("old ")) + QByteArray::number(i) + '\n' +
           QByteArray(100 + i % 200, fresh ? 'n' : 'o');
}

QString entryName(int i)
{
    return QStringLiteral("Set%1/code%2.kvx")
        .arg(i % 30, 2, 10, QLatin1Char('0'))
        .arg(i, 4, 10, QLatin1Char('0'));
}

bool writeArchive(const QString &path)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (int i = 0; i < Files; ++i) {
        const QByteArray body = content(i, true);
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, entryName(i).toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, body.size());
        archive_write_header(a, e);
        archive_write_data(a, body.constData(), size_t(body.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

// What a folder holds: every path below it with its kind and content.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo &info = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(p);
        if (info.isSymLink())
            out.insert(rel, "link " + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            out.insert(rel, "folder");
        else
            out.insert(rel, QCryptographicHash::hash(test::readAll(p), QCryptographicHash::Sha1));
    }
    return out;
}

// The files are linked, not copied: an install only ever renames and
// unlinks what it replaces, never writes into it, so the template stays as
// it is (a test that it does is the snapshot of each trial).
void linkTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(p);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            ::link(QFile::encodeName(p).constData(), QFile::encodeName(target).constData());
    }
}

class InstallKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = test::outDir() + "/CheatUpdater/KOVAUpdate";
        const QString signer = QDir::cleanPath(test::outDir() + "/../tools/kova-sign");
        ASSERT_TRUE(QFileInfo(program).isExecutable());
        const QString server = dir.path() + "/server";
        QDir().mkpath(server + "/settings");
        QDir().mkpath(server + "/files/Cheats");
        ASSERT_TRUE(writeArchive(server + "/files/Cheats/big.tar"));
        ASSERT_TRUE(http.start(server).isEmpty());
        test::writeAll(
            server + "/settings/KOVASettings.ini",
            QStringLiteral("[Categories]\nCheat Files=cheatfiles.txt\n[CategoriesDL]\nCheat Files=Cheats\n"
                           "[MainSettings]\nNewsPage=http://127.0.0.1:%1/\n[DownloadServers]\n"
                           "Local=http://127.0.0.1:%1/files/\n")
                .arg(http.port())
                .toLatin1());
        test::writeAll(server + "/settings/cheatfiles.txt", "Big Pack|big.tar|2 MB|2026-01-01\n");
        ASSERT_EQ(QProcess::execute(signer, {"keygen", dir.path() + "/k.secret", dir.path() + "/k.pub"}), 0);
        ASSERT_EQ(QProcess::execute(
                      signer, {"sign", dir.path() + "/k.secret", server + "/settings", server + "/files"}),
                  0);

        home = dir.path() + "/home";
        mainFolder = dir.path() + "/KOVA";
        folder = dir.path() + "/updater";
        destination = mainFolder + "/Cheats";
        QSettings user(home + "/config/Kovador!/Kovador!.ini", QSettings::IniFormat);
        user.setValue("Settings/Path", mainFolder);
        user.setValue("Updater/SettingsURL",
                      QStringLiteral("http://127.0.0.1:%1/settings/").arg(http.port()));
        user.setValue("Updater/PublicKey",
                      QString::fromLatin1(test::readAll(dir.path() + "/k.pub").trimmed()));
        user.sync();

        // Before: a third of the files, in their old form, and some of the
        // user's own beside them.
        before = dir.path() + "/before";
        for (int i = 0; i < Replaced; ++i) {
            QDir().mkpath(QFileInfo(before + "/" + entryName(i * 3)).absolutePath());
            test::writeAll(before + "/" + entryName(i * 3), content(i * 3, false));
        }
        test::writeAll(before + "/mine.txt", "the user's own\n");
        QDir().mkpath(before + "/Empty");
        beforeState = snapshot(before);
    }
    void TearDown() override { http.stop(); }

    void reset()
    {
        QDir(mainFolder).removeRecursively();
        linkTree(before, destination);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        QDir().mkpath(home + "/runtime");
        QFile::setPermissions(home + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return env;
    }
    QString workFolder() const
    {
        const QStringList w =
            QDir(mainFolder).entryList({".Cheats.kova-install-*"}, QDir::Dirs | QDir::Hidden);
        return w.isEmpty() ? QString() : mainFolder + "/" + w.first();
    }
    QStringList leftovers() const
    {
        return QDir(mainFolder).entryList({".*kova-install*"}, QDir::AllEntries | QDir::Hidden);
    }
    bool recorded() const { return test::readAll(folder + "/current.ini").contains("Big Pack=2026-01-01"); }
    // Starts the install; once `moment` is true (looked at every half a
    // millisecond or so) waits `delayUs` and kills it. False when the
    // install had ended first.
    bool installAndKill(const std::function<bool()> &moment, int delayUs)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, {"--folder", folder, "--install", "Big Pack"});
        EXPECT_TRUE(p.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        while (!(ended = p.waitForFinished(0)) && !moment() && clock.elapsed() < 120000)
            QThread::usleep(300);
        if (delayUs > 0 && !ended)
            QThread::usleep(delayUs);
        const bool running = !ended && !p.waitForFinished(0) && ::kill(pid_t(p.processId()), SIGKILL) == 0;
        if (p.state() != QProcess::NotRunning)
            p.waitForFinished(120000);
        EXPECT_EQ(p.state(), QProcess::NotRunning);
        return running;
    }
    QString nextStart()
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, {"--folder", folder, "--list"});
        EXPECT_TRUE(p.waitForFinished(120000));
        return QString::fromLocal8Bit(p.readAllStandardError());
    }

    QTemporaryDir dir;
    QString program, home, mainFolder, folder, destination, before;
    QMap<QString, QByteArray> beforeState, afterState;
    test::FolderHttpServer http;
};

TEST_F(InstallKillTest, KilledAtAnyMomentTheNextStartLeavesBeforeOrAfter)
{
    // The complete install, once: the state after, and how long the moves
    // take (from the journal to the end).
    reset();
    QProcess full;
    full.setProcessEnvironment(environment());
    QElapsedTimer moves, whole;
    whole.start();
    full.start(program, {"--folder", folder, "--install", "Big Pack"});
    while (!full.waitForFinished(0) && !QFileInfo::exists(workFolder() + "/journal"))
        QThread::usleep(300);
    moves.start();
    ASSERT_TRUE(full.waitForFinished(120000));
    const qint64 moveUs = qMax<qint64>(moves.nsecsElapsed() / 1000, 1000);
    std::printf("the whole install took %lld ms, moving its %d entries about %lld ms\n",
                static_cast<long long>(whole.elapsed()), Files, static_cast<long long>(moveUs / 1000));
    std::fflush(stdout);
    ASSERT_EQ(full.exitCode(), 0) << full.readAllStandardError().toStdString();
    ASSERT_TRUE(recorded());
    afterState = snapshot(destination);
    for (int i = 0; i < Files; ++i)
        ASSERT_TRUE(afterState.contains(entryName(i))) << i;
    ASSERT_TRUE(afterState.contains("mine.txt") && afterState.contains("Empty"));
    ASSERT_NE(afterState, beforeState);

    struct Trial {
        const char *phase;
        bool undo; // the record fails, so the install puts everything back
        int delayUs;
    };
    QList<Trial> trials;
    // Spread over the moves (and a little past them), then a few while
    // the archive is still being unpacked, then over the undo.
    for (int k = 0; k < 7; ++k)
        trials.append({"moving", false, int(moveUs * k / 6)});
    trials.append({"unpacking", false, 0});
    for (int k = 0; k < 4; ++k)
        trials.append({"undoing", true, int(moveUs * k / 4)});

    int rolledBack = 0, completed = 0, interrupted = 0;
    QElapsedTimer trialClock;
    for (const Trial &t : trials) {
        SCOPED_TRACE(std::string(t.phase) + " +" + std::to_string(t.delayUs) + " us");
        if (std::getenv("KOVA_TEST_VERBOSE"))
            std::printf("trial %s +%d us: %lld ms since the last\n", t.phase, t.delayUs,
                        static_cast<long long>(trialClock.isValid() ? trialClock.restart()
                                                                    : (trialClock.start(), 0)));
        std::fflush(stdout);
        reset();
        if (t.undo)
            QDir().mkpath(folder + "/current.ini"); // no record can be written
        std::function<bool()> moment;
        if (QByteArray(t.phase) == "moving")
            moment = [&] {
                const QString w = workFolder();
                return !w.isEmpty() && QFileInfo::exists(w + "/journal");
            };
        else if (QByteArray(t.phase) == "unpacking")
            moment = [&] { return !workFolder().isEmpty(); };
        else {
            // The undo begins once every entry was moved and the record
            // failed: the last entry, moved in last, is the first to go back.
            auto seen = std::make_shared<bool>(false);
            const QString last = destination + "/" + entryName(Files - 1);
            moment = [seen, last] {
                const bool there = QFileInfo::exists(last);
                *seen = *seen || there;
                return *seen && !there;
            };
        }
        QElapsedTimer phase;
        phase.start();
        if (installAndKill(moment, t.delayUs))
            ++interrupted;
        const qint64 killedAt = phase.restart();
        const QString said = nextStart();
        const qint64 started = phase.restart();
        const QMap<QString, QByteArray> now = snapshot(destination);
        if (std::getenv("KOVA_TEST_VERBOSE"))
            std::printf("  killed after %lld ms, next start %lld ms, snapshot %lld ms\n",
                        static_cast<long long>(killedAt), static_cast<long long>(started),
                        static_cast<long long>(phase.elapsed()));
        rolledBack += said.contains("was rolled back");
        completed += said.contains("it was completed");
        const bool isBefore = now == beforeState, isAfter = now == afterState;
        EXPECT_TRUE(isBefore || isAfter)
            << "neither before nor after; the next start said: " << said.toStdString();
        // current.ini agrees with the folder.
        EXPECT_EQ(recorded(), isAfter) << said.toStdString();
        if (t.undo) {
            EXPECT_TRUE(isBefore);
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        EXPECT_FALSE(said.contains("Error")) << said.toStdString();
        if (t.undo)
            QDir(folder + "/current.ini").removeRecursively();
    }
    std::printf("%d of %lld runs killed while running: %d rolled back, %d completed at the next start\n",
                interrupted, static_cast<long long>(trials.size()), rolledBack, completed);
    // The kills at the start of the moves and of the undo surely landed.
    EXPECT_GE(rolledBack, 2);
}

} // namespace
