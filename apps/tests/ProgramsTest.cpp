// The three programs start from the output tree and find their shipped files.
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QString out(const QString &rel)
{
    return kova::test::outDir() + QLatin1Char('/') + rel;
}

TEST(ProgramsTest, OutputTreeHoldsProgramsAndShippedData)
{
    for (const char *rel : {"KOVA2k", "KOVAMusicPlayer", "CheatUpdater/KOVAUpdate"}) {
        const QFileInfo info(out(QString::fromLatin1(rel)));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << rel;
    }
    for (const char *rel :
         {"CheatDB.ini", "Empty.mdb", "Companys.ini", "mini/welcome.htm", "data/cracks.kova",
          "data/trainers.kova", "data/patches.kova", "data/uhsfiles.kova"})
        EXPECT_TRUE(QFileInfo(out(QString::fromLatin1(rel))).isFile()) << rel;
    for (const char *rel : {"CheatLibs", "Cheats", "Reviews", "html"})
        EXPECT_TRUE(QFileInfo(out(QString::fromLatin1(rel))).isDir()) << rel;
    const QStringList databases = QDir(out("CheatLibs")).entryList({"*.mdb"}, QDir::Files);
    EXPECT_GE(databases.size(), 3);
    // The template and the samples are real SQLite files.
    for (const QString &db : databases + QStringList{"../Empty.mdb"}) {
        const QByteArray head = kova::test::readAll(out("CheatLibs/" + db)).left(16);
        EXPECT_EQ(head, QByteArray("SQLite format 3\0", 16)) << db.toStdString();
    }
}

TEST(ProgramsTest, EachProgramStartsAndKeepsRunning)
{
    for (const char *rel : {"KOVA2k", "KOVAMusicPlayer", "CheatUpdater/KOVAUpdate"}) {
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        QDir().mkpath(home.path() + "/runtime");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(out(QString::fromLatin1(rel)), {});
        ASSERT_TRUE(process.waitForStarted(10000)) << rel;
        // Still running after a while: it did not crash or quit on start.
        EXPECT_FALSE(process.waitForFinished(2500)) << rel << ": " << process.readAll().toStdString();
        process.kill();
        process.waitForFinished(5000);
    }
}

// One copy per user: the main program and the player each hold their own
// lock file in the runtime folder while they run; a second player ends at
// once, and a lock left by a copy that is gone is taken over.
TEST(ProgramsTest, EachProgramHoldsItsOwnSingleInstanceLock)
{
    const struct {
        const char *program;
        const char *lock;
    } cases[] = {{"KOVA2k", "Kovador!-KOVA2k.lock"}, {"KOVAMusicPlayer", "KOVAMusicPlayer.lock"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        QTemporaryDir home;
        const QString runtime = home.path() + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString lock = runtime + "/" + QString::fromLatin1(c.lock);
        // A lock left behind by a crashed copy: a process ID that cannot run.
        ASSERT_TRUE(kova::test::writeAll(lock, "2147483000\nKOVA\nnohost\n"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", runtime);
        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(out(QString::fromLatin1(c.program)), {});
        ASSERT_TRUE(first.waitForStarted(10000));
        // Taken over: the lock names the running copy.
        const QByteArray pid = QByteArray::number(first.processId());
        bool held = false;
        for (int i = 0; i < 300 && !held && first.state() == QProcess::Running; ++i) {
            held = kova::test::readAll(lock).startsWith(pid + "\n");
            if (!held)
                first.waitForFinished(100);
        }
        EXPECT_TRUE(held) << first.readAll().toStdString();
        if (QLatin1String(c.program) == QLatin1String("KOVAMusicPlayer")) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(out(QString::fromLatin1(c.program)), {});
            ASSERT_TRUE(second.waitForStarted(10000));
            EXPECT_TRUE(second.waitForFinished(60000));
            EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second.exitCode(), 0);
            EXPECT_TRUE(first.state() == QProcess::Running);
        }
        first.kill();
        first.waitForFinished(5000);
    }
}

} // namespace
