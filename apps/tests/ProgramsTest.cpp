// The three programs start from the output tree and find their shipped files.
#include "common/testsupport/TestUtil.h"

#include <QDir>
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

} // namespace
