/*
 * Tests the updater's download side against a scripted local HTTP server. They cover
 * DownloadEngine for single archives (status replies, resuming a broken transfer from its ".part"
 * and ".part.info" files, stalls, cancelling, checksums), DownloadUP and fetchBytes for settings
 * files, and UpdaterStartup. UpdaterStartup fetches the settings file and then each catalogue it
 * names, checking every signature envelope against the update key and a remembered serial. The
 * fixture's download() runs one engine to the end and copies its status line, byte counts and
 * error text into fields that the cases check. In each refusal case the earlier stored copy is
 * expected to stay in place.
 */
#include "common/INIFunctions.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "updater/Catalogue.h"
#include "updater/DownloadEngine.h"
#include "updater/HttpFetch.h"
#include "updater/MasterSettings.h"
#include "updater/UpdateChecks.h"
#include "updater/tests/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::updater;
using Result = DownloadEngine::Result;

namespace
{

class DownloadTest : public ::testing::Test
{
protected:
    // Runs one DownloadEngine to the end and keeps its status line, byte counts and error text for
    // checks. stallMs is how long, in milliseconds, the server may send nothing before the engine
    // gives up, and sha is passed on as the expected checksum.
    Result download(const QString &path, const QString &sha = QString(), int stallMs = 30000)
    {
        DownloadEngine engine(manager);
        engine.setStallTimeout(stallMs);
        // Records the received count of each progress signal; the list grows across every download
        // of a test.
        QObject::connect(&engine, &DownloadEngine::progress, [&](qint64 r, qint64) { progressCalls << r; });
        engine.start(QUrl(server.url(path)), target(), QString(), QString(), sha);
        // wait() returns only once the engine has finished.
        const Result r = engine.wait();
        statusLine = engine.statusLine();
        received = engine.received();
        resumedFrom = engine.resumedFrom();
        errorText = engine.errorText();
        return r;
    }
    QString target() const { return dir.path() + QStringLiteral("/Cheat Files/pack.rar"); }
    // Whatever is in the download folder: no temporary file may be left.
    QStringList folder() const
    {
        // QDir::Hidden is needed because the partial files start with a dot, for example
        // ".pack.rar.part".
        return QDir(dir.path() + QStringLiteral("/Cheat Files")).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    test::TestHttpServer server;
    QNetworkAccessManager manager;
    QString statusLine;
    QString errorText;
    qint64 received = 0;
    qint64 resumedFrom = 0;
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
        // Each case starts with an old file already under the final name.
        EXPECT_EQ(download(c.path), c.result);
        EXPECT_EQ(statusLine, c.statusLine);

        // No temporary file is left; a body that came but was not whole
        // leaves no file under the name either.
        const bool bodyCame = c.result == Result::Incomplete || c.result == Result::Empty;
        EXPECT_EQ(folder(), bodyCame ? QStringList() : QStringList({"pack.rar"}));
    }
}

// Deterministic bytes that depend on the index and the seed. Seed 1 gives 7 at i = 0 and 138 at i
// = 1, and the i >> 9 term shifts the pattern every 512 bytes, so seeds 1 and 2 differ at every
// byte.
QByteArray sampleBody(qint64 size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return b;
}

// Lower-case hex SHA-256, the form the engine is given as the expected checksum.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// In each case the first try is cut after 120000 of 300000 bytes and ends Incomplete, keeping a
// .part file. The second try asks for the rest with Range and If-Range. Only a server with ranges
// and an unchanged file sends just the rest (kept 120000 gives 180000 bytes); otherwise all 300000
// bytes come again and resumedFrom is 0.
TEST_F(DownloadTest, BrokenDownloadResumesWhereItStopped)
{
    const qint64 size = 300000;
    struct Case {
        const char *what;
        bool ranges;
        bool changed; // the file on the server changed between the tries
    } cases[] = {
        {"server with ranges", true, false},
        {"server without ranges", false, false},
        {"file changed on the server", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's files so each case starts from an empty folder.
        QDir(dir.path() + "/Cheat Files").removeRecursively();
        const QByteArray first = sampleBody(size, 1);
        const QByteArray second = c.changed ? sampleBody(size, 2) : first;
        server.addFile("pack.rar", first);
        server.setRanges(c.ranges);
        server.cutNextAfter(120000);
        EXPECT_EQ(download("/file/pack.rar", sha256(first)), Result::Incomplete);
        // The part that came is kept for the next try, under no final name.
        EXPECT_EQ(folder(), QStringList({".pack.rar.part", ".pack.rar.part.info"}));
        const qint64 kept = QFileInfo(DownloadEngine::partPath(target())).size();
        EXPECT_GT(kept, 0);
        // What is kept never exceeds what the server sent before the cut.
        EXPECT_LE(kept, 120000);

        server.addFile("pack.rar", second);
        EXPECT_EQ(download("/file/pack.rar", sha256(second)), Result::Success);
        const qint64 fetchedAgain = server.lastBodyBytes();
        // The second request asked for the rest, if the file is still the same.
        EXPECT_EQ(server.lastHeaders().value("range"), "bytes=" + QByteArray::number(kept) + "-");
        // If-Range carries the first version's etag, which is what lets a changed file come back
        // whole.
        EXPECT_EQ(server.lastHeaders().value("if-range"), test::TestHttpServer::etagOf(first));
        if (c.ranges && !c.changed) {
            EXPECT_EQ(fetchedAgain, size - kept);
            EXPECT_LT(fetchedAgain, size);
            EXPECT_EQ(resumedFrom, kept);
        } else {
            // Started over: the whole file came again.
            EXPECT_EQ(fetchedAgain, size);
            EXPECT_EQ(resumedFrom, 0);
        }
        EXPECT_EQ(sha256(test::readAll(target())), sha256(second));
        EXPECT_EQ(folder(), QStringList({"pack.rar"}));
    }
}

// The 9000-byte part file is longer than the 5000-byte body, although its info names the right URL
// and etag; the download must still end with exactly the body.
TEST_F(DownloadTest, PartialFileLongerThanTheServersStartsOver)
{
    const QByteArray body = sampleBody(5000, 3);
    server.addFile("pack.rar", body);
    server.setRanges(true);
    QDir().mkpath(dir.path() + "/Cheat Files");
    test::writeAll(DownloadEngine::partPath(target()), sampleBody(9000, 3));
    test::writeAll(DownloadEngine::partInfoPath(target()),
                   server.url("/file/pack.rar").toUtf8() + "\n" + test::TestHttpServer::etagOf(body) + "\n");
    EXPECT_EQ(download("/file/pack.rar", sha256(body)), Result::Success);
    EXPECT_EQ(test::readAll(target()), body);
}

TEST_F(DownloadTest, StalledTransferFails)
{
    server.addFile("pack.rar", sampleBody(100000, 4));
    for (const QString &path : {QStringLiteral("/hang"), QStringLiteral("/stall/pack.rar")}) {
        SCOPED_TRACE(path.toStdString());
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(download(path, QString(), 400), Result::Stalled);
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_EQ(errorText, "the server sent nothing for 0.4 seconds.");
        // The final name is never created by a stalled transfer.
        EXPECT_FALSE(QFileInfo::exists(target()));
    }
    // What came before the stall is kept for the next try.
    EXPECT_GT(QFileInfo(DownloadEngine::partPath(target())).size(), 0);
}

TEST_F(DownloadTest, NobodyListening)
{
    // RefusingPort supplies a port with nothing listening on it; a port of 0 means none could be
    // found.
    const test::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const quint16 port = refusing.port();
    DownloadEngine engine(manager);
    engine.start(QUrl(QStringLiteral("http://127.0.0.1:%1/x.rar").arg(port)), target());
    // The engine reports a TransportError and passes on the socket's own error text.
    EXPECT_EQ(engine.wait(), Result::TransportError);
    EXPECT_EQ(engine.errorText(), "Connection refused");
}

TEST_F(DownloadTest, WholeBodiesOfEverySize)
{
    // Small files (512 bytes or less) and files beyond 32 MB download too;
    // a body without "Content-Length" is complete when the server ends it.
    for (const QString &path :
         {QStringLiteral("/big/1"), QStringLiteral("/big/512"), QStringLiteral("/big/2560"),
          QStringLiteral("/nolength/70000"), QStringLiteral("/big/40000000")}) {
        SCOPED_TRACE(path.toStdString());
        // The third '/' section of the path is the size: "/big/40000000" gives 40000000.
        const qint64 size = path.section('/', 2).toLongLong();
        EXPECT_EQ(download(path), Result::Success);
        EXPECT_EQ(QFileInfo(target()).size(), size);
        EXPECT_EQ(folder(), QStringList({"pack.rar"}));
        QFile f(target());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Checking the last byte against the server's pattern catches a short or shifted file.
        f.seek(size - 1);
        EXPECT_EQ(f.read(1).at(0), test::TestHttpServer::patternByte(size - 1));
    }
    // A large body reports progress a few times a second, not per chunk.
    EXPECT_LT(progressCalls.size(), 200);
}

// An upper-case hex checksum is still accepted, while one changed digit gives ChecksumMismatch and
// leaves neither the final file nor any temporary behind.
TEST_F(DownloadTest, Checksum)
{
    const QByteArray body = "an archive body";
    server.addFile("a.rar", body);
    const QString good =
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(download("/file/a.rar", good.toUpper()), Result::Success);
    EXPECT_EQ(test::readAll(target()), body);
    QString bad = good;
    // Swaps the first digit for a different one.
    bad[0] = bad[0] == '0' ? '1' : '0';
    EXPECT_EQ(download("/file/a.rar", bad), Result::ChecksumMismatch);
    EXPECT_TRUE(folder().isEmpty());
}

// /hang is cancelled by a timer before any data arrives, and /slow from the progress handler once
// bytes have come. Both end as Cancelled and leave the folder empty, with no .part file kept as
// there is after a stall.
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
        // /hang never reports received bytes, so the handler above would never cancel it.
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
    UpdateTrust unsignedAllowed;
    unsignedAllowed.allowUnsigned = true;
    // allowUnsigned lets the settings file be taken without a .sig file.
    EXPECT_TRUE(DownloadUP(manager, prompter, folder, server.url("/file/KOVASettings.ini"),
                           "KOVASettings.ini", 30000, unsignedAllowed));
    EXPECT_EQ(test::readAll(folder + "/KOVASettings.ini"),
              "[Categories]\r\nCheat Files=cheats.txt\r\r\n\r\n");
    EXPECT_TRUE(prompter.messages().isEmpty());
    // An error page is no settings file: the copy of the earlier run stays.
    EXPECT_FALSE(DownloadUP(manager, prompter, folder, server.url("/status/404"), "KOVASettings.ini", 30000,
                            unsignedAllowed));
    // The copy from the first call is unchanged after the 404.
    EXPECT_EQ(test::readAll(folder + "/KOVASettings.ini"),
              "[Categories]\r\nCheat Files=cheats.txt\r\r\n\r\n");
    // The failure is shown once through the prompter, with the KOVAUpdate caption and the critical
    // icon.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "The document you requested could not be found.");
    EXPECT_EQ(prompter.last().caption, "KOVAUpdate");
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
    // A name from the server that would leave the folder is refused.
    EXPECT_FALSE(DownloadUP(manager, prompter, folder, server.url("/file/KOVASettings.ini"), "../evil.ini",
                            30000, unsignedAllowed));
    // Nothing is written beside the updater folder.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/evil.ini"));
    // A document above the limit is refused without holding it all.
    const FetchResult big = fetchBytes(manager, QUrl(server.url("/big/3000000")), 1000000);
    EXPECT_FALSE(big.ok);
    EXPECT_TRUE(big.bytes.isEmpty());
}

TEST_F(DownloadTest, SignedSettingsAndCatalogues)
{
    // key is the trusted pair; other signs the cases that must be refused.
    const signing::KeyPair key = signing::makeKeyPair();
    const signing::KeyPair other = signing::makeKeyPair();
    ASSERT_EQ(key.publicKey.size(), signing::PublicKeyBytes);
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(30);
    const QDateTime past = QDateTime::fromString("2026-01-02T03:04:00Z", Qt::ISODate);
    const QByteArray settings = "[Categories]\nCheat Files=cheats.txt\n";
    // The fifth field of 64 'a' characters is read back as the entry's sha256 when the catalogue
    // is accepted.
    const QByteArray catalogue = "A|a.rar|1 KB|2004|" + QByteArray(64, 'a') + "\n";
    // Builds an envelope that binds the file name, serial and expiry to the bytes. By default it
    // uses the name cheats.txt, serial 5 and an expiry 30 days ahead.
    auto sig = [&](const QByteArray &bytes, const signing::KeyPair &k, const QString &name = "cheats.txt",
                   qint64 serial = 5, const QDateTime &expires = QDateTime()) {
        return signing::signEnvelope(bytes, name, serial, expires.isValid() ? expires : later, k.secretKey);
    };
    const QString earlierUsed = " The new copy was refused; the copy from an earlier run is used.";
    const QString howTo =
        " The server must be signed with \"kova-sign sign SECRET-FILE SETTINGS-FOLDER ARCHIVE-FOLDER\".";
    const QString badSignature = "The signature of cheats.txt does not match the update key: the file was "
                                 "changed or not signed by the update server.";
    enum Key { Keyed, NoKey, NoKeyUnsignedAllowed };
    struct Case {
        const char *what;
        Key key;
        QByteArray served;    // the catalogue as served
        QByteArray signature; // its ".sig", or nothing
        qint64 remembered;    // the serial accepted before
        QString message;      // empty: stored
    } cases[] = {
        {"signed", Keyed, catalogue, sig(catalogue, key), 0, ""},
        {"signed again, same serial", Keyed, catalogue, sig(catalogue, key), 5, ""},
        {"a newer release", Keyed, catalogue, sig(catalogue, key, "cheats.txt", 6), 5, ""},
        {"tampered after signing", Keyed, catalogue + "B|evil.rar|1 KB|2030\n", sig(catalogue, key), 0,
         badSignature + earlierUsed},
        {"unsigned", Keyed, catalogue, "", 0,
         "The file cheats.txt from the update server is not signed." + howTo + earlierUsed},
        {"signed with another key", Keyed, catalogue, sig(catalogue, other), 0, badSignature + earlierUsed},
        {"old one-line signature", Keyed, catalogue,
         signing::encode(signing::sign(catalogue, key.secretKey)) + "\n", 0,
         "The file cheats.txt is signed in the old form, which does not cover its name, serial and expiry." +
             howTo + earlierUsed},
        {"garbage for a signature", Keyed, catalogue, "not base64!\n", 0,
         "The signature of cheats.txt cannot be read." + howTo + earlierUsed},
        {"signed for another name", Keyed, catalogue, sig(catalogue, key, "dbs.txt"), 0,
         "The file cheats.txt was signed as dbs.txt: a file served under another name is refused." +
             earlierUsed},
        {"expired", Keyed, catalogue, sig(catalogue, key, "cheats.txt", 5, past), 0,
         "cheats.txt expired on 2026-01-02 03:04 UTC; the server has not been signed again." + earlierUsed},
        {"an older release replayed", Keyed, catalogue, sig(catalogue, key, "cheats.txt", 3), 5,
         "an older release of cheats.txt was offered (serial 3, already have 5) and refused." + earlierUsed},
        {"unsigned, unsigned allowed and no key", NoKeyUnsignedAllowed, catalogue, "", 0, ""},
    };
    const QString folder = dir.path() + "/CheatUpdater";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter prompter;
        INIFunctions ini(prompter);
        test::TestHttpServer srv;
        // The settings file is always served correctly signed, so only the catalogue's checks
        // differ from case to case.
        srv.addFile("KOVASettings.ini", settings);
        srv.addFile("KOVASettings.ini.sig", sig(settings, key, "KOVASettings.ini"));
        srv.addFile("cheats.txt", c.served);
        if (!c.signature.isEmpty())
            srv.addFile("cheats.txt.sig", c.signature);
        // The copy of an earlier run, and the serials accepted then.
        test::writeAll(folder + "/cheats.txt", "Old|old.rar|1 KB|2001\r\n");
        // Starts each case without remembered serials, so only the seeded value counts.
        QFile::remove(folder + "/update-serials.ini");
        UpdaterStartup startup(manager, prompter, ini, folder, srv.url("/file/"));
        startup.trust.serialsFile = folder + "/update-serials.ini";
        if (c.remembered) {
            ASSERT_TRUE(SerialRecord(startup.trust.serialsFile).remember("cheats.txt", c.remembered));
        }
        if (c.key == Keyed)
            startup.trust.publicKey = key.publicKey;
        // Only the last case allows unsigned files, and it sets no key.
        startup.trust.allowUnsigned = c.key == NoKeyUnsignedAllowed;
        startup.run();
        // The category list comes from the settings file, whether or not the catalogue is refused.
        EXPECT_EQ(startup.categories(), QStringList({"Cheat Files"}));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages().isEmpty());
            EXPECT_EQ(FileOpen(folder + "/cheats.txt").value(0).sha256, QString(64, 'a'));
        } else {
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_EQ(prompter.last().text, c.message);
            EXPECT_EQ(prompter.last().caption, "KOVAUpdate");
            EXPECT_EQ(prompter.last().icon, Icon::Critical);
            // The refused file changed nothing: the earlier copy is still there.
            EXPECT_EQ(test::readAll(folder + "/cheats.txt"), "Old|old.rar|1 KB|2001\r\n");
        }
        // The highest serial accepted is remembered, never lowered.
        signing::Envelope offered;
        // A serial counts as taken only with a key, no message and a readable envelope. For
        // example, "a newer release" raises 5 to 6, "signed again" keeps 5, and "an older release
        // replayed" stays at 5.
        const bool taken =
            c.key == Keyed && c.message.isEmpty() && signing::readEnvelope(c.signature, offered);
        const qint64 expected = taken ? qMax(offered.serial, c.remembered) : c.remembered;
        EXPECT_EQ(SerialRecord(startup.trust.serialsFile).highest("cheats.txt"), expected);
    }

    // Without a key nothing is taken: one message, the catalogues are not
    // even asked for, and the earlier copies stay in use.
    {
        ScriptedPrompter prompter;
        INIFunctions ini(prompter);
        test::TestHttpServer srv;
        srv.addFile("KOVASettings.ini", "[Categories]\nCheat Files=cheats.txt\nNew=new.txt\n");
        srv.addFile("cheats.txt", catalogue);
        test::writeAll(folder + "/KOVASettings.ini", settings);
        test::writeAll(folder + "/cheats.txt", "Old|old.rar|1 KB|2001\r\n");
        UpdaterStartup startup(manager, prompter, ini, folder, srv.url("/file/"));
        startup.run();
        // With no key even the settings file is not requested, so the earlier copy's single
        // category is used and the served "New" is never seen.
        EXPECT_EQ(srv.requests(), 0);
        EXPECT_EQ(startup.categories(), QStringList({"Cheat Files"}));
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.last().text, noKeyRefusal("KOVASettings.ini") + earlierUsed);
        EXPECT_EQ(test::readAll(folder + "/cheats.txt"), "Old|old.rar|1 KB|2001\r\n");
    }

    // A refused settings file with a good earlier copy: the earlier one is
    // read, and its catalogues are fetched (and checked) as ever.
    {
        // The served settings differ from the bytes that were signed, so they are refused and the
        // stored settings are read instead.
        ScriptedPrompter prompter;
        INIFunctions ini(prompter);
        test::TestHttpServer srv;
        srv.addFile("KOVASettings.ini", "[Categories]\nPlanted=planted.txt\n");
        srv.addFile("KOVASettings.ini.sig", sig(settings, key, "KOVASettings.ini"));
        srv.addFile("cheats.txt", catalogue);
        srv.addFile("cheats.txt.sig", sig(catalogue, key));
        test::writeAll(folder + "/KOVASettings.ini", settings);
        QFile::remove(folder + "/update-serials.ini");
        UpdaterStartup startup(manager, prompter, ini, folder, srv.url("/file/"));
        startup.trust.publicKey = key.publicKey;
        startup.trust.serialsFile = folder + "/update-serials.ini";
        startup.run();
        EXPECT_EQ(startup.categories(), QStringList({"Cheat Files"}));
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.last().text,
                  "The signature of KOVASettings.ini does not match the update key: the "
                  "file was changed or not signed by the update server." +
                      earlierUsed);
        EXPECT_EQ(test::readAll(folder + "/KOVASettings.ini"), settings);
        // The catalogue named by the earlier settings is still fetched, verified and stored.
        EXPECT_EQ(FileOpen(folder + "/cheats.txt").value(0).sha256, QString(64, 'a'));
    }

    // A catalogue named like the key, or like the updater's records, is
    // never asked for and never lands over them.
    for (const char *name : {"update-key.pub", "Update-Key.PUB", "current.ini", "update-serials.ini"}) {
        // "Update-Key.PUB" is refused as well, so the comparison with the reserved names ignores
        // case.
        SCOPED_TRACE(name);
        ScriptedPrompter prompter;
        INIFunctions ini(prompter);
        test::TestHttpServer srv;
        const QByteArray named = "[Categories]\nKeys=" + QByteArray(name) + "\n";
        srv.addFile("KOVASettings.ini", named);
        srv.addFile("KOVASettings.ini.sig", sig(named, key, "KOVASettings.ini", 50));
        // The reserved-name file is correctly signed by the trusted key, so only its name stops
        // it.
        srv.addFile(name, signing::encode(other.publicKey) + "\n");
        srv.addFile(QString(name) + ".sig", sig(signing::encode(other.publicKey) + "\n", key, name));
        // Each name starts from an empty folder, so the existence check below proves nothing was
        // written.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        UpdaterStartup startup(manager, prompter, ini, folder, srv.url("/file/"));
        startup.trust.publicKey = key.publicKey;
        startup.run();
        EXPECT_EQ(startup.categories(), QStringList({"Keys"}));
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.last().text, "The update server names a file " + QString(name) +
                                            ", the name of a file the updater keeps for itself. It was "
                                            "refused and nothing from it is used.");
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name));
        EXPECT_EQ(srv.requests(), 2); // the settings file and its signature only
    }
}

// The settings file is fetched first and then each catalogue in [Categories] order, each reported
// by its file name. A catalogue the server lacks still keeps its category and gives one not-found
// message, and [CategoriesDL] adds no categories.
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
    startup.trust.allowUnsigned = true;
    QStringList labels;
    startup.onLabel = [&](const QString &l) { labels << l; };
    startup.run();
    // The first label is fixed text; after it comes each catalogue's file name, the missing one
    // included.
    EXPECT_EQ(labels, QStringList({"Downloading Master Settings", "cheats.txt", "dbs.txt", "gone.txt"}));
    EXPECT_EQ(startup.categories(), QStringList({"Cheat Files", "Cheat Databases", "Missing"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "/cheats.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/dbs.txt"));
    // The one that the server lacks is reported once.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "The document you requested could not be found.");
}

} // namespace
