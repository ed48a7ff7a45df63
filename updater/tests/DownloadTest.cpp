#include "DownloadEngine.h"
#include "HttpFetch.h"
#include "MasterSettings.h"
#include "ScriptedPrompter.h"
#include "TestHttpServer.h"
#include "TestUtil.h"
#include "INIFunctions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::updater;
using Result = DownloadEngine::Result;

namespace {

class DownloadTest : public ::testing::Test {
protected:
    Result download(const QString &path, const QString &sha = QString())
    {
        DownloadEngine engine(manager);
        QObject::connect(&engine, &DownloadEngine::progress, [&](qint64 r, qint64) { progressCalls << r; });
        engine.start(QUrl(server.url(path)), target(), QString(), QString(), sha);
        const Result r = engine.wait();
        statusLine = engine.statusLine();
        received = engine.received();
        return r;
    }
    QString target() const { return dir.path() + QStringLiteral("/Cheat Files/pack.rar"); }
    // Whatever is in the download folder: no temporary file may be left.
    QStringList folder() const
    {
        return QDir(dir.path() + QStringLiteral("/Cheat Files")).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    test::TestHttpServer server;
    QNetworkAccessManager manager;
    QString statusLine;
    qint64 received = 0;
    QList<qint64> progressCalls;
};

TEST_F(DownloadTest, ResponseCases)
{
    struct Case {
        QString path;
        Result result;
        QString statusLine;
    } cases[] = {
        {"/status/401", Result::Unauthorized, "HTTP/1.1 401 Unauthorized"},
        {"/status/404", Result::NotFound, "HTTP/1.1 404 Not Found"},
        {"/status/403", Result::OtherResponse, "HTTP/1.1 403 Forbidden"},
        {"/status/500", Result::OtherResponse, "HTTP/1.1 500 Internal Server Error"},
        {"/garbage", Result::NoConnection, ""},
        {"/truncated/10000", Result::Incomplete, ""},
        {"/big/0", Result::Empty, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // An old file under the name is not taken for the download.
        test::writeAll(target(), "old");
        EXPECT_EQ(download(c.path), c.result);
        EXPECT_EQ(statusLine, c.statusLine);
        // No temporary file is left; a body that came but was not whole
        // leaves no file under the name either.
        const bool bodyCame = c.result == Result::Incomplete || c.result == Result::Empty;
        EXPECT_EQ(folder(), bodyCame ? QStringList() : QStringList({"pack.rar"}));
    }
}

TEST_F(DownloadTest, NobodyListening)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    DownloadEngine engine(manager);
    engine.start(QUrl(QStringLiteral("http://127.0.0.1:%1/x.rar").arg(port)), target());
    EXPECT_EQ(engine.wait(), Result::NoConnection);
    EXPECT_FALSE(engine.errorText().isEmpty());
}

TEST_F(DownloadTest, WholeBodiesOfEverySize)
{
    // Small files (512 bytes or less) and files beyond 32 MB download too;
    // a body without "Content-Length" is complete when the server ends it.
    for (const QString &path : {QStringLiteral("/big/1"), QStringLiteral("/big/512"), QStringLiteral("/big/2560"),
                                QStringLiteral("/nolength/70000"), QStringLiteral("/big/40000000")}) {
        SCOPED_TRACE(path.toStdString());
        const qint64 size = path.section('/', 2).toLongLong();
        EXPECT_EQ(download(path), Result::Success);
        EXPECT_EQ(QFileInfo(target()).size(), size);
        EXPECT_EQ(folder(), QStringList({"pack.rar"}));
        QFile f(target());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(size - 1);
        EXPECT_EQ(f.read(1).at(0), test::TestHttpServer::patternByte(size - 1));
    }
    // A large body reports progress a few times a second, not per chunk.
    EXPECT_LT(progressCalls.size(), 200);
}

TEST_F(DownloadTest, Checksum)
{
    const QByteArray body = "an archive body";
    server.addFile("a.rar", body);
    const QString good = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(download("/file/a.rar", good.toUpper()), Result::Success);
    EXPECT_EQ(test::readAll(target()), body);
    QString bad = good;
    bad[0] = bad[0] == '0' ? '1' : '0';
    EXPECT_EQ(download("/file/a.rar", bad), Result::ChecksumMismatch);
    EXPECT_TRUE(folder().isEmpty());
}

TEST_F(DownloadTest, CancelLeavesNoFile)
{
    for (const QString &path : {QStringLiteral("/hang"), QStringLiteral("/slow")}) {
        SCOPED_TRACE(path.toStdString());
        DownloadEngine engine(manager);
        bool started = false;
        QObject::connect(&engine, &DownloadEngine::progress, [&](qint64 r, qint64) {
            if (r > 0) {
                started = true;
                engine.cancel();
            }
        });
        engine.start(QUrl(server.url(path)), target());
        if (path == QLatin1String("/hang")) {
            QTimer::singleShot(100, &engine, [&] { engine.cancel(); });
        }
        EXPECT_EQ(engine.wait(), Result::Cancelled);
        EXPECT_EQ(started, path == QLatin1String("/slow"));
        EXPECT_TRUE(folder().isEmpty());
    }
}

TEST_F(DownloadTest, DownloadUpKeepsTheEarlierCopyOnFailure)
{
    ScriptedPrompter prompter;
    server.addFile("KOVASettings.ini", "[Categories]\nCheat Files=cheats.txt\n");
    const QString folder = dir.path() + "/CheatUpdater";
    EXPECT_TRUE(DownloadUP(manager, prompter, folder, server.url("/file/KOVASettings.ini"), "KOVASettings.ini"));
    EXPECT_EQ(test::readAll(folder + "/KOVASettings.ini"), "[Categories]\r\nCheat Files=cheats.txt\r\r\n\r\n");
    EXPECT_TRUE(prompter.messages().isEmpty());
    // An error page is no settings file: the copy of the earlier run stays.
    EXPECT_FALSE(DownloadUP(manager, prompter, folder, server.url("/status/404"), "KOVASettings.ini"));
    EXPECT_EQ(test::readAll(folder + "/KOVASettings.ini"), "[Categories]\r\nCheat Files=cheats.txt\r\r\n\r\n");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "The document you requested could not be found.");
    EXPECT_EQ(prompter.last().caption, "KOVAUpdate");
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
    // A name from the server that would leave the folder is refused.
    EXPECT_FALSE(DownloadUP(manager, prompter, folder, server.url("/file/KOVASettings.ini"), "../evil.ini"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/evil.ini"));
    // A document above the limit is refused without holding it all.
    const FetchResult big = fetchBytes(manager, QUrl(server.url("/big/3000000")), 1000000);
    EXPECT_FALSE(big.ok);
    EXPECT_TRUE(big.bytes.isEmpty());
}

TEST_F(DownloadTest, StartupFetchesSettingsAndEveryCatalogue)
{
    ScriptedPrompter prompter;
    INIFunctions ini(prompter);
    server.addFile("KOVASettings.ini", "[Categories]\nCheat Files=cheats.txt\nCheat Databases=dbs.txt\n"
                                       "Missing=gone.txt\n[CategoriesDL]\nCheat Files=Cheats\n");
    server.addFile("cheats.txt", "A|a.rar|1 KB|2004\n");
    server.addFile("dbs.txt", "B|b.rar|1 KB|2004\n");
    const QString folder = dir.path() + "/CheatUpdater";
    UpdaterStartup startup(manager, prompter, ini, folder, server.url("/file/"));
    QStringList labels;
    startup.onLabel = [&](const QString &l) { labels << l; };
    startup.run();
    EXPECT_EQ(labels, QStringList({"Downloading Master Settings", "cheats.txt", "dbs.txt", "gone.txt"}));
    EXPECT_EQ(startup.categories(), QStringList({"Cheat Files", "Cheat Databases", "Missing"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "/cheats.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/dbs.txt"));
    // The one that the server lacks is reported once.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "The document you requested could not be found.");
}

} // namespace
