// The updater window against a server that misbehaves: a body that stalls,
// a wrong "Content-Length" either way, 10 GB announced, a redirect loop, an
// HTML error page where a file belongs, and headers that are no HTTP. Each
// time the download is started as a user starts it (a click on the window's
// download button, after the real start-up fetched the settings and the
// catalogue), and each time the updater must say that it failed, install
// nothing, keep no broken file under the archive's name, stay responsive
// and keep its memory bounded.
//
// KOVA_MISBEHAVE_LONG=1 makes the endless bodies ten times longer (a manual
// run; the bounds stay the same).
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/axButton.h"
#include "updater/MasterSettings.h"
#include "updater/tests/TestHttpServer.h"
#include "updater/ui/DownloadForm.h"
#include "updater/ui/frmTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <iostream>

using namespace kova;
using namespace kova::updater;
using Responder = test::TestHttpServer::Responder;

namespace
{
// These servers are not signed: the user chose to take unsigned updates.
kova::updater::UpdateTrust unsignedTrust()
{
    kova::updater::UpdateTrust t;
    t.allowUnsigned = true;
    return t;
}
} // namespace

namespace
{

#ifdef __SANITIZE_ADDRESS__
// The sanitizers keep freed memory aside for a while and every call is
// slower: the same bounds with room for that.
constexpr qint64 Slack = 4;
#else
constexpr qint64 Slack = 1;
#endif

qint64 endlessBytes()
{
    return qEnvironmentVariableIntValue("KOVA_MISBEHAVE_LONG") ? 640LL << 20 : 64LL << 20;
}

// A field of /proc/self/status in KB.
qint64 statusKb(const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak resident size back to the present one.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QByteArray makeZip(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray out(1 << 20, '\0');
    size_t used = 0;
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const auto &[name, data] : entries) {
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

QByteArray text(int lines, const QByteArray &word)
{
    QByteArray t;
    for (int i = 0; i < lines; ++i)
        t += word + ' ' + QByteArray::number(i * 7919 % 10007) + "\r\n";
    return t;
}

void reply(QTcpSocket *s, const QByteArray &headAndBody, bool close = true)
{
    s->write(headAndBody);
    if (close)
        s->disconnectFromHost();
}

struct DownloadCase;

// What one misbehaviour did to the window.
struct Measure {
    qint64 seconds10 = 0; // time to fail, in tenths of a second
    qint64 peakGrowthKb = 0;
    qint64 longestGapMs = 0;
    int ticks = 0;
};

class MisbehavingServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        archive = makeZip({{"Psx/Crash.txt", text(3000, "crash")},
                           {"Psx/Spyro.txt", text(3000, "spyro")},
                           {"Psx/Tekken.txt", text(3000, "tekken")}});
        ASSERT_GT(archive.size(), 10000);
        good["KOVASettings.ini"] =
            "[Categories]\r\nCheat Files=cats.txt\r\n[CategoriesDL]\r\nCheat Files=Cheats\r\n"
            "[DownloadServers]\r\nScripted=" +
            server.url("/srv/files/").toUtf8() + "\r\n";
        good["cats.txt"] = "Pack|pack.zip|20 KB|2024-05-01\r\n";
        good["pack.zip"] = archive;
        server.route("srv", [this](QTcpSocket *s, const QString &path) {
            const QString name = path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
            if (misbehave.contains(name)) {
                misbehave.value(name)(s, path);
                return;
            }
            if (!good.contains(name)) {
                reply(s, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                return;
            }
            test::TestHttpServer::head(s, 200, "OK", good.value(name).size());
            reply(s, good.value(name));
        });

        mainFolder = dir.path() + "/KOVA";
        updaterFolder = mainFolder + "/CheatUpdater";
        QDir().mkpath(updaterFolder);
        settings = std::make_unique<SettingsStore>(dir.path() + "/config/Kovador!.ini");
        settings->setValue("Settings", "Path", mainFolder);
        settings->setValue("Updater", "SettingsURL", server.url("/srv/settings/"));
        settings->setValue("Updater", "StallTimeout", "1");
        startUp();
        ASSERT_TRUE(prompter.messages().isEmpty()) << prompter.last().text.toStdString();
        window = std::make_unique<frmTest>(UpdaterEnvironment{&manager, &prompter, &shell, settings.get(),
                                                              &ini, updaterFolder, unsignedTrust()});
        window->show();
        window->OpenINI2(updaterFolder + "/KOVASettings.ini");
        ASSERT_EQ(listed(), QStringList({"Pack"}));
    }

    // Starts the download from the window against the case's server and
    // checks that it failed cleanly.
    void runCase(const DownloadCase &c);

    void startUp()
    {
        UpdaterStartup startup(manager, prompter, ini, updaterFolder,
                               settings->value("Updater", "SettingsURL"));
        startup.trust.allowUnsigned = true;
        startup.stallMs = 1000;
        startup.run();
    }

    QStringList listed() const
    {
        QStringList out;
        for (const CatalogueEntry &e : window->entries())
            out << e.description;
        return out;
    }

    // Runs `action` with a timer standing for the user's input beside it,
    // and the peak memory reset before.
    Measure measured(const std::function<void()> &action)
    {
        Measure m;
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            m.longestGapMs = std::max(m.longestGapMs, now - last);
            last = now;
            ++m.ticks;
        });
        QApplication::processEvents();
        resetPeak();
        const qint64 before = statusKb("VmRSS");
        clock.start();
        tick.start(10);
        action();
        const qint64 now = clock.elapsed();
        m.longestGapMs = std::max(m.longestGapMs, now - last);
        tick.stop();
        m.seconds10 = now / 100;
        m.peakGrowthKb = statusKb("VmHWM") - before;
        return m;
    }

    void clickDownload()
    {
        auto *button = window->findChild<kova::axButton *>("cmdDownload");
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Nothing installed, nothing recorded, the entry still offered, and no
    // file under the archive's name (a broken part only beside it, hidden).
    void expectNothingInstalled()
    {
        EXPECT_FALSE(QFileInfo::exists(mainFolder + "/Cheats/Psx/Crash.txt"));
        EXPECT_TRUE(QDir(mainFolder + "/Cheats").isEmpty()) << "the destination holds something";
        EXPECT_EQ(ini.ReadValue(updaterFolder + "/current.ini", "Cheat Files", "Pack"), "");
        EXPECT_EQ(listed(), QStringList({"Pack"}));
        EXPECT_FALSE(QFileInfo::exists(updaterFolder + "/Cheats/pack.zip"));
        for (const Call &c : prompter.messages())
            EXPECT_NE(c.caption, "Download & Install Successfull!!");
    }
    using Call = ScriptedPrompter::Call;

    static void print(const char *name, const Measure &m)
    {
        std::cout << "misbehaving http | " << name << " | failed after " << m.seconds10 / 10 << '.'
                  << m.seconds10 % 10 << " s | peak RSS growth " << m.peakGrowthKb / 1024 << " MB | longest "
                  << "event-loop gap " << m.longestGapMs << " ms | " << m.ticks << " timer ticks"
                  << std::endl;
    }

    QTemporaryDir dir;
    test::TestHttpServer server;
    QHash<QString, QByteArray> good;
    QHash<QString, Responder> misbehave;
    QByteArray archive;
    QString mainFolder, updaterFolder;
    std::unique_ptr<SettingsStore> settings;
    QNetworkAccessManager manager;
    ScriptedPrompter prompter;
    RecordingShell shell;
    INIFunctions ini{prompter};
    std::unique_ptr<frmTest> window;
};

// Responders that break the archive's download, each with the message the
// user must see.
struct DownloadCase {
    const char *name;
    std::function<Responder(const QByteArray &archive)> make;
    QString message;
    // The download "succeeds" (the server's word cannot be checked) and
    // the installer refuses the file.
    bool installRefused = false;
    qint64 maxSeconds = 10;
};

const QString failed = QStringLiteral("Download failed!");
const QString serverDown = QStringLiteral(
    "You encountered an error. The download server may be down. Try a different server and try again or "
    "wait until later.");

Responder fixed(const QByteArray &bytes, bool close = true)
{
    return [bytes, close](QTcpSocket *s, const QString &) { reply(s, bytes, close); };
}

QByteArray okHead(qint64 length, const QByteArray &type = "application/zip")
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) + "\r\nContent-Type: " + type +
           "\r\nConnection: close\r\n\r\n";
}

const DownloadCase downloadCases[] = {
    {"stalls mid-body",
     [](const QByteArray &a) { return fixed(okHead(a.size()) + a.left(a.size() / 3), false); },
     "The download stalled: the server sent nothing for 1 seconds."},
    {"Content-Length longer than the body",
     [](const QByteArray &a) { return fixed(okHead(a.size() + 50000) + a); }, failed},
    {"Content-Length shorter than the body, cut inside an entry",
     [](const QByteArray &a) { return fixed(okHead(a.size() / 2) + a); }, QString(), true},
    {"Content-Length shorter than the body, cut before the central directory",
     [](const QByteArray &a) { return fixed(okHead(a.indexOf("PK\x01\x02")) + a); }, QString(), true},
    {"10 GB announced, the connection closed after a part",
     [](const QByteArray &) {
         return [](QTcpSocket *s, const QString &) {
             s->write(okHead(10LL << 30));
             test::TestHttpServer::stream(s, 10LL << 30, endlessBytes());
         };
     },
     // The catalogue says 20 KB: far more is refused before a byte is kept.
     "Download failed: the server announced 10737418240 bytes, more than the catalogue allows.", false, 60},
    {"redirect loop",
     [](const QByteArray &) {
         return [](QTcpSocket *s, const QString &path) {
             const QByteArray to =
                 path.contains('?') ? path.section('?', 0, 0).toUtf8() : path.toUtf8() + "?again";
             reply(s, "HTTP/1.1 302 Found\r\nLocation: " + to +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
         };
     },
     "The server returned the following response:\r\rHTTP/1.1 302 Found\r"},
    {"a 200 with an HTML error page",
     [](const QByteArray &) {
         const QByteArray page = "<!DOCTYPE html><html><body><h1>Error</h1>Try again later</body></html>";
         return fixed(okHead(page.size(), "text/html") + page);
     },
     QString(), true},
    {"no status line, a header without a colon and binary bytes",
     [](const QByteArray &) { return fixed("\x01\x02\xff\xfe garbage\r\nno colon here\r\n\r\nbody"); },
     "Cannot establish connection.\r\rCheck your Internet connection and try again."},
    {"status 2000",
     [](const QByteArray &a) { return fixed("HTTP/1.1 2000 OK\r\nContent-Length: 10\r\n\r\n" + a.left(10)); },
     QString()},
    {"Content-Length that is no number",
     [](const QByteArray &a) {
         return fixed("HTTP/1.1 200 OK\r\nContent-Length: banana\r\nConnection: close\r\n\r\n" +
                      a.left(5000));
     },
     QString(), true},
    {"two different Content-Length headers",
     [](const QByteArray &a) {
         return fixed("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nContent-Length: " +
                      QByteArray::number(a.size()) + "\r\nConnection: close\r\n\r\n" + a);
     },
     QString(), true},
    {"Content-Length past 64 bits",
     [](const QByteArray &a) {
         return fixed(
             "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\nConnection: close\r\n\r\n" +
             a.left(5000));
     },
     QString(), true},
    {"negative Content-Length",
     [](const QByteArray &a) {
         return fixed("HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\n" + a.left(5000));
     },
     QString(), true},
    {"a broken chunk size",
     [](const QByteArray &a) {
         return fixed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n400\r\n" +
                      a.left(1024) + "\r\nzz\r\n" + a.mid(1024, 100));
     },
     QString(), true},
};

// Answers whose header never ends. They fail after the stall time like a
// stalled body. Qt's network thread, though, goes on reading such an answer
// after the transfer was given up, and later requests through the same
// network access manager wait behind it for as long as the server sends;
// each case therefore gets a manager of its own.
const DownloadCase headerCases[] = {
    {"a header line of 10 MB",
     [](const QByteArray &) {
         return [](QTcpSocket *s, const QString &) {
             s->write("HTTP/1.1 200 OK\r\nX-Junk: ");
             auto *left = new qint64(10LL << 20);
             auto pump = [s, left] {
                 while (*left > 0 && s->bytesToWrite() < 256 * 1024) {
                     s->write(QByteArray(64 * 1024, 'j'));
                     *left -= 64 * 1024;
                 }
             };
             QObject::connect(s, &QTcpSocket::bytesWritten, s, pump);
             QObject::connect(s, &QObject::destroyed, [left] { delete left; });
             pump();
         };
     },
     QString()},
    {"100,000 header lines",
     [](const QByteArray &a) {
         QByteArray h = "HTTP/1.1 200 OK\r\n";
         for (int i = 0; i < 100000; ++i)
             h += "X-Junk-" + QByteArray::number(i) + ": j\r\n";
         return fixed(h + "Content-Length: " + QByteArray::number(a.size()) +
                      "\r\nConnection: close\r\n\r\n" + a);
     },
     QString()},
};

void MisbehavingServerTest::runCase(const DownloadCase &c)
{
    SCOPED_TRACE(c.name);
    misbehave.clear();
    misbehave["pack.zip"] = c.make(archive);
    prompter.clear();
    const Measure m = measured([&] { clickDownload(); });
    print(c.name, m);
    const QList<Call> shown = prompter.messages();
    for (const Call &call : shown)
        std::cout << "    shown: " << QString(call.text).replace('\r', ' ').toStdString() << std::endl;
    ASSERT_FALSE(shown.isEmpty()) << "no message at all";
    if (c.installRefused) {
        // The bytes came as announced (or the length could not be read): the
        // archive is refused as a whole, and the unreadable file goes.
        EXPECT_EQ(shown.last().caption, "Install Error");
        EXPECT_EQ(shown.last().text,
                  "The update \"Pack\" was downloaded but not installed: the archive could "
                  "not be read (pack.zip); the download was deleted.\r\nIt stays in the "
                  "list; nothing of it was installed.");
    } else {
        if (!c.message.isEmpty())
            EXPECT_EQ(shown.first().text, c.message);
        EXPECT_EQ(shown.last().text, shown.size() > 1 ? serverDown : shown.first().text);
    }
    expectNothingInstalled();
    EXPECT_LT(m.seconds10, c.maxSeconds * 10 * Slack);
    EXPECT_LT(m.peakGrowthKb, 48 * 1024 * Slack);
    EXPECT_LT(m.longestGapMs, 500 * Slack);
}

TEST_F(MisbehavingServerTest, EveryBrokenDownloadFailsCleanly)
{
    for (const DownloadCase &c : downloadCases)
        runCase(c);
    // After all that, a server that behaves is served as before.
    misbehave.clear();
    prompter.clear();
    prompter.queueAnswer(Answer::No);
    clickDownload();
    EXPECT_EQ(test::readAll(mainFolder + "/Cheats/Psx/Crash.txt"), text(3000, "crash"));
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(MisbehavingServerTest, AnswersWithoutAnEndOfHeaderFailAfterTheStallTime)
{
    for (const DownloadCase &c : headerCases) {
        QNetworkAccessManager own;
        window = std::make_unique<frmTest>(UpdaterEnvironment{&own, &prompter, &shell, settings.get(), &ini,
                                                              updaterFolder, unsignedTrust()});
        window->show();
        window->OpenINI2(updaterFolder + "/KOVASettings.ini");
        runCase(c);
        window.reset();
    }
}

// A stalled body can also be given up by the user: Cancel is heard during
// the stall and leaves nothing behind.
TEST_F(MisbehavingServerTest, AStalledBodyCanBeCancelled)
{
    settings->setValue("Updater", "StallTimeout", "30");
    misbehave["pack.zip"] = fixed(okHead(archive.size()) + archive.left(archive.size() / 3), false);
    DownloadForm *form = nullptr;
    QObject::connect(window.get(), &frmTest::downloadWindowOpened, window.get(),
                     [&](DownloadForm *f) { form = f; });
    bool pressed = false;
    const Measure m = measured([&] {
        QTimer::singleShot(1500, window.get(), [&] {
            ASSERT_NE(form, nullptr);
            auto *cancel = form->findChild<QPushButton *>("cmdCancel");
            ASSERT_TRUE(cancel->isVisible());
            QTest::mouseClick(cancel, Qt::LeftButton);
            pressed = true;
        });
        clickDownload();
    });
    print("stalled body, Cancel pressed after 1.5 s", m);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_GE(m.seconds10, 15);
    EXPECT_LT(m.seconds10, 50 * Slack);
    EXPECT_LT(m.longestGapMs, 500 * Slack);
    expectNothingInstalled();
    EXPECT_TRUE(QDir(updaterFolder + "/Cheats").isEmpty());
}

// The start-up fetches of the settings and the catalogue: a broken answer
// keeps the copy of the last good run and says so.
struct FetchCase {
    const char *name;
    std::function<Responder()> make;
};

const FetchCase fetchCases[] = {
    {"a 200 with an HTML error page",
     [] {
         const QByteArray page = "<!DOCTYPE html>\n<html><head><title>503</title></head><body>Down for "
                                 "maintenance|back|soon|today</body></html>\n";
         return fixed(okHead(page.size(), "text/html") + page);
     }},
    {"a 200 with a bare HTML page",
     [] {
         const QByteArray page = "  <HTML><BODY>Service|Unavailable|now|here</BODY></HTML>";
         return fixed(okHead(page.size(), "text/plain") + page);
     }},
    {"redirect loop",
     [] {
         return [](QTcpSocket *s, const QString &path) {
             const QByteArray to =
                 path.contains('?') ? path.section('?', 0, 0).toUtf8() : path.toUtf8() + "?again";
             reply(s, "HTTP/1.1 301 Moved\r\nLocation: " + to +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
         };
     }},
    {"10 GB announced",
     [] {
         return [](QTcpSocket *s, const QString &) {
             s->write(okHead(10LL << 30, "text/plain"));
             test::TestHttpServer::stream(s, 10LL << 30, endlessBytes());
         };
     }},
    {"stalls mid-body", [] { return fixed(okHead(1000) + "Pack|pack", false); }},
    {"Content-Length longer than the body",
     [] { return fixed(okHead(1000) + "Pack|pack.zip|1 KB|2024\r\n"); }},
};

TEST_F(MisbehavingServerTest, BrokenSettingsAndCataloguesKeepTheLastGoodCopy)
{
    const QByteArray settingsBefore = test::readAll(updaterFolder + "/KOVASettings.ini");
    const QByteArray catalogueBefore = test::readAll(updaterFolder + "/cats.txt");
    for (const FetchCase &c : fetchCases) {
        for (const QString file : {"KOVASettings.ini", "cats.txt"}) {
            SCOPED_TRACE(std::string(c.name) + " for " + file.toStdString());
            misbehave.clear();
            misbehave[file] = c.make();
            prompter.clear();
            const Measure m = measured([&] { startUp(); });
            print((std::string(c.name) + " for " + file.toStdString()).c_str(), m);
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_EQ(prompter.last().text, "The document you requested could not be found.");
            EXPECT_EQ(test::readAll(updaterFolder + "/KOVASettings.ini"), settingsBefore);
            EXPECT_EQ(test::readAll(updaterFolder + "/cats.txt"), catalogueBefore);
            window->OpenINI2(updaterFolder + "/KOVASettings.ini");
            EXPECT_EQ(listed(), QStringList({"Pack"}));
            EXPECT_LT(m.seconds10, 100 * Slack);
            // A settings file or catalogue is small: nothing near the 16 MB
            // limit of a fetch is taken in.
            EXPECT_LT(m.peakGrowthKb, 8 * 1024 * Slack);
            EXPECT_LT(m.longestGapMs, 500 * Slack);
        }
    }
}

} // namespace
