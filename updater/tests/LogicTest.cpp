/*
 * Checks the updater's file-free or small-file logic by feeding fixed inputs and comparing exact
 * outputs. It covers how served text is stored on disk, how catalogues are parsed and bounded,
 * which catalogue entries count as installed, the byte, duration and rate texts, URL joining and
 * name checks, install destinations, and the trust, key and transfer settings. Tests on the
 * LogicTest fixture get a temporary folder. The ByteFormatTest and UpdaterConfigTest cases need
 * none.
 */
#include "common/SettingsStore.h"
#include "common/testsupport/TestUtil.h"
#include "updater/ByteFormat.h"
#include "updater/Catalogue.h"
#include "updater/DownloadEngine.h"
#include "updater/Installer.h"
#include "updater/StoredText.h"
#include "updater/UpdateChecks.h"
#include "updater/UpdaterConfig.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::updater;

namespace
{

class LogicTest : public ::testing::Test
{
protected:
    // Every test file sits in a subfolder whose name has a non-ASCII character, so the file
    // functions are exercised with such paths. Tests that store through StoreDownloaded create the
    // subfolder first with mkpath.
    QString path(const QString &name)
    {
        return dir.path() + QStringLiteral("/Aktualisierung-\u00e9/") + name;
    }
    QTemporaryDir dir;
};

TEST_F(LogicTest, StoredFormOfServedText)
{
    // Each case pairs the bytes a server sends with the exact bytes expected on disk. In every
    // expected result the last line ends in "\r\r\n" followed by a final "\r\n", and an empty body
    // becomes exactly that tail.
    struct Case {
        QByteArray served;
        QByteArray stored;
    } cases[] = {
        {"a=1\nb=2\n", "a=1\r\nb=2\r\r\n\r\n"},
        // A last line without a line end keeps every byte.
        {"a=1\nb=2", "a=1\r\nb=2\r\r\n\r\n"},
        {"IRCChatRoom=#kova", "IRCChatRoom=#kova\r\r\n\r\n"},
        // CR LF lines: every line then reads as itself followed by an empty one.
        {"a=1\r\nb=2\r\n", "a=1\r\r\nb=2\r\r\r\n\r\n"},
        {"", "\r\r\n\r\n"},
        // Bytes outside the code page survive unchanged.
        {"x=\x81\x9d\xff\n", "x=\x81\x9d\xff\r\r\n\r\n"},
    };
    // The same file is reused for every case, so a store that did not fully replace a longer
    // earlier result would show in the byte comparison.
    for (const Case &c : cases) {
        const QString f = path(QStringLiteral("KOVASettings.ini"));
        QDir().mkpath(QFileInfo(f).absolutePath());
        ASSERT_TRUE(StoreDownloaded(c.served, f));
        EXPECT_EQ(test::readAll(f), c.stored) << c.served.toStdString();
    }
}

TEST_F(LogicTest, ConvertTextInsertsCrBeforeEveryLf)
{
    const QString f = path(QStringLiteral("t.txt"));
    // Traced: "a\n" becomes "a\r\n". The existing "\r\n" gets a second CR rather than being left
    // alone. The unterminated "c" gains "\r\n".
    ASSERT_TRUE(test::writeAll(f, "a\nb\r\nc"));
    ASSERT_TRUE(ConvertText(f));
    EXPECT_EQ(test::readAll(f), QByteArray("a\r\nb\r\r\nc\r\n"));
    // A file that does not exist makes ConvertText return false.
    EXPECT_FALSE(ConvertText(path(QStringLiteral("missing.txt"))));
}

TEST_F(LogicTest, StoredCatalogueReadsAsServedLines)
{
    const QString f = path(QStringLiteral("cheats.txt"));
    QDir().mkpath(QFileInfo(f).absolutePath());
    ASSERT_TRUE(StoreDownloaded("Psx Pack|psx.rar|1.2 MB|2003-01-02\n\nN64|n64.rar|3 KB|\nshort|line\n"
                                "Hashed|h.zip|1 KB|d|"
                                "0123456789abcdefABCDEF0123456789abcdef0123456789abcdef0123456789\n",
                                f));
    // Of the five stored lines, the empty one and "short|line" (only two fields) are dropped,
    // which leaves three entries.
    const QList<CatalogueEntry> e = FileOpen(f);
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0], (CatalogueEntry{"Psx Pack", "psx.rar", "1.2 MB", "2003-01-02", ""}));
    EXPECT_EQ(e[1], (CatalogueEntry{"N64", "n64.rar", "3 KB", "", ""}));
    // The hash is expected in lower case although it was served with upper-case letters.
    EXPECT_EQ(e[2].sha256, "0123456789abcdefabcdef0123456789abcdef0123456789abcdef0123456789");
    // A fifth field that is no SHA-256 is ignored.
    EXPECT_TRUE(parseCatalogue("a|b|c|d|not-a-hash\r").at(0).sha256.isEmpty());
    // Lone CR ends a line too; an empty path or a missing file gives nothing.
    EXPECT_EQ(parseCatalogue("a|b|c|d\rx|y|z|w").size(), 2);
    EXPECT_TRUE(FileOpen(QString()).isEmpty());
    EXPECT_TRUE(FileOpen(path(QStringLiteral("none.txt"))).isEmpty());
}

TEST_F(LogicTest, CatalogueInputIsBounded)
{
    // A line three times the line limit is cut, so it loses its last two fields and yields no
    // entry.
    QByteArray huge(CatalogueLimits::MaxLineLength * 3, 'x');
    huge = "desc|" + huge + "|1|d\r\n";
    const QList<CatalogueEntry> e = parseCatalogue(huge);
    // The line is cut, so its fields are incomplete and it is skipped.
    EXPECT_TRUE(e.isEmpty());
    QByteArray many;
    // MaxEntries + 10 valid lines yield exactly MaxEntries entries; the rest are dropped.
    for (int i = 0; i < CatalogueLimits::MaxEntries + 10; ++i)
        many += "a|b|c|d\r\n";
    EXPECT_EQ(parseCatalogue(many).size(), CatalogueLimits::MaxEntries);
}

TEST_F(LogicTest, CatalogueFileIsReadUpToTheLimit)
{
    // Entries at the start, in the middle and just before the limit are
    // found; the one that crosses the limit is cut and skipped.
    const QString f = path(QStringLiteral("big.txt"));
    // Lines end with a lone CR here, and the runs of CR filler read as empty lines, which are
    // skipped.
    QByteArray bytes = "first|f.rar|1|d\r";
    bytes += QByteArray(100 * 1024, '\r');
    bytes += "middle|m.rar|1|d\r";
    // The filler brings the size to MaxFileBytes - 20. The 15-byte "last" line then ends 5 bytes
    // before the limit, and the 14-byte "cut" line crosses it.
    bytes += QByteArray(CatalogueLimits::MaxFileBytes - bytes.size() - 20, '\r');
    bytes += "last|l.rar|1|d\r"; // ends 5 bytes before the limit
    bytes += "cut|c.rar|1|d\r";
    ASSERT_TRUE(test::writeAll(f, bytes));
    const QList<CatalogueEntry> e = FileOpen(f);
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].description, "first");
    EXPECT_EQ(e[1].description, "middle");
    EXPECT_EQ(e[2].description, "last");
}

TEST_F(LogicTest, InstalledRule)
{
    const QString current = path(QStringLiteral("current.ini"));
    ASSERT_TRUE(test::writeAll(current, "[Cheat Files]\r\npsx pack=2003-01-02\r\nOld=2001\r\nBlank=\r\n"
                                        "[Other]\r\nN64=2004\r\n"));
    // The record answers from the "Cheat Files" section only, which is why N64, listed under
    // [Other], is not installed.
    const InstalledRecord record(current, QStringLiteral("Cheat Files"));
    struct Case {
        CatalogueEntry entry;
        bool installed;
    } cases[] = {
        {{"Psx Pack", "p.rar", "1", "2003-01-02", ""}, true},  // description without regard to case
        {{"Psx Pack", "p.rar", "1", "2003-01-03", ""}, false}, // a newer date is listed again
        {{"Old", "o.rar", "1", "2001", ""}, true},
        {{"Old", "o.rar", "1", "2001a", ""}, false},
        {{"Blank", "b.rar", "1", "x", ""}, false},
        {{"N64", "n.rar", "1", "2004", ""}, false}, // recorded in another category only
        {{"Never", "n.rar", "1", "", ""}, true},    // an empty date counts as installed
        {{"Never", "n.rar", "1", "2000", ""}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(record.isInstalled(c.entry), c.installed)
            << c.entry.description.toStdString() << " " << c.entry.date.toStdString();
    EXPECT_EQ(record.oldDate(QStringLiteral("PSX PACK")), "2003-01-02");
    EXPECT_EQ(record.oldDate(QStringLiteral("nothing")), "");
    // Dates are compared with regard to case.
    ASSERT_TRUE(test::writeAll(current, "[Cheat Files]\r\nA=Jan\r\n"));
    EXPECT_FALSE(record.isInstalled({"A", "a", "1", "JAN", ""}));

    QList<CatalogueEntry> all;
    for (const Case &c : cases)
        all << c.entry;
    ASSERT_TRUE(test::writeAll(current, "[Cheat Files]\r\npsx pack=2003-01-02\r\nOld=2001\r\n"));
    // RemoveUpdated keeps, in order, the entries that are not installed. Psx Pack/2003-01-02,
    // Old/2001 and Never with no date are dropped, which leaves five of the eight.
    const QList<CatalogueEntry> left = RemoveUpdated(all, record);
    QStringList dates;
    for (const CatalogueEntry &e : left)
        dates << e.description + QLatin1Char('/') + e.date;
    EXPECT_EQ(dates.join(QLatin1Char(',')), "Psx Pack/2003-01-03,Old/2001a,Blank/x,N64/2004,Never/2000");

    // No record yet (first run): only entries without a date count as installed.
    const InstalledRecord none(path(QStringLiteral("absent.ini")), QStringLiteral("Cheat Files"));
    // With no record file, only "Never" with its empty date counts as installed, so 7 of the 8
    // entries remain.
    EXPECT_EQ(RemoveUpdated(all, none).size(), 7);
}

TEST(ByteFormatTest, FormatByteCount)
{
    struct Case {
        double bytes;
        const char *text;
    } cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {999.5, ""},
        {1000, "1.0 KB"},
        {1536, "1.5 KB"},
        {1023999, "1000.0 KB"},
        {1024000, "0.98 MB"},
        {1536000, "1.46 MB"},
        {1048576, "1.0 MB"},
        {1024e6 - 1, "976.56 MB"},
        {1024e6, ""},
        {1024e6 + 1, "0.95 GB"},
        {5.0 * 1024 * 1024 * 1024, "5.0 GB"},
        {-1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatByteCount(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(ByteFormatTest, FormatDuration)
{
    struct Case {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0 sec"},         {2.5, "2 sec"},       {3.5, "4 sec"}, // halves to even
        {59, "59 sec"},       {60, "1 min 0 sec"},  {125, "2 min 5 sec"}, {3599, "59 min 59 sec"},
        {3600, "1 hr 0 min"}, {3725, "1 hr 2 min"}, {59.5, "0 hr 1 min"}, {90000, "25 hr 0 min"},
    };
    // Rounding is half to even, so 2.5 gives "2 sec" and 3.5 gives "4 sec". From 3600 seconds on,
    // the text drops the seconds and shows hours and minutes.
    for (const Case &c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(ByteFormatTest, RateAndPercent)
{
    EXPECT_EQ(formatRate(0), "0.0");
    EXPECT_EQ(formatRate(12.34), "12.3");
    // Rates keep one decimal and group thousands with commas; percentages are whole numbers.
    EXPECT_EQ(formatRate(1234567.89), "1,234,567.9");
    EXPECT_EQ(formatPercent(0.5), "50%");
    EXPECT_EQ(formatPercent(1.0), "100%");
}

TEST(UpdaterConfigTest, UrlsAndNames)
{
    // Exactly one slash joins base and name, whether the base ends in one, the name begins with
    // one, or both.
    EXPECT_EQ(joinUrl("http://h/files/", "Cheats"), "http://h/files/Cheats");
    EXPECT_EQ(joinUrl("http://h/files", "Cheats"), "http://h/files/Cheats");
    EXPECT_EQ(joinUrl("http://h/files/", "/Cheats"), "http://h/files/Cheats");
    EXPECT_EQ(joinUrl(joinUrl("http://h/", "Cheats"), "a b.rar"), "http://h/Cheats/a b.rar");
    // Rejected are empty names, any ".." or "." component, absolute paths, backslashes, drive
    // prefixes, double slashes and reserved device names. Device names are rejected whatever their
    // case or extension, even with a space before the dot.
    for (const char *bad : {"", "..", "../x", "a/../b", "/etc/passwd", "a\\b", "C:x", "a//b", "./a", "CON",
                            "sub/nul.txt", "Aux", "com1.dat", "LPT9", "prn .txt"})
        EXPECT_FALSE(isSafeRelativeName(QString::fromLatin1(bad), true)) << bad;
    EXPECT_TRUE(isSafeRelativeName("sub/dir/file.txt", true));
    // With false as the second argument, a name holding a subfolder is rejected.
    EXPECT_FALSE(isSafeRelativeName("sub/file.txt", false));
    EXPECT_TRUE(isSafeRelativeName("..hidden", false));
    // Names that merely start with a device name, or add a digit beyond its range, pass.
    for (const char *good : {"console.txt", "con1", "com10", "nul_", "lpt0.txt", "icon.txt"})
        EXPECT_TRUE(isSafeRelativeName(QString::fromLatin1(good), true)) << good;
    // A relative name that would leave the base folder yields an empty path.
    EXPECT_EQ(safeLocalPath("/tmp/u", "../x"), "");
}

TEST_F(LogicTest, SettingsUrlAndDestinations)
{
    SettingsStore settings(path(QStringLiteral("Kovador!.ini")));
    // An unset SettingsURL falls back to the built-in default.
    EXPECT_EQ(UpdaterConfig::settingsUrl(settings), UpdaterConfig::defaultSettingsUrl());
    settings.setValue("Updater", "SettingsURL", "http://127.0.0.1:9/x/");
    EXPECT_EQ(UpdaterConfig::settingsUrl(settings), "http://127.0.0.1:9/x/");

    // The main program's folder is unknown: nowhere to install.
    EXPECT_EQ(InstallDestination("Cheat Files", settings), "");
    settings.setValue("Settings", "Path", "/opt/kova");
    // Destinations always end with a slash, even when the configured folder (/data/cheats) has
    // none.
    EXPECT_EQ(InstallDestination("Cheat Files", settings), "/opt/kova/Cheats/");
    EXPECT_EQ(InstallDestination("Cheat Databases", settings), "/opt/kova/CheatLibs/");
    settings.setValue("Folders", "CheatFiles", "/data/cheats");
    settings.setValue("Folders", "CheatDatabases", "/data/libs/");
    EXPECT_EQ(InstallDestination("Cheat Files", settings), "/data/cheats/");
    EXPECT_EQ(InstallDestination("Cheat Databases", settings), "/data/libs/");
    EXPECT_EQ(InstallDestination("File Library", settings), "/opt/kova/");
    EXPECT_EQ(InstallDestination("Updates", settings), "/opt/kova/");
    EXPECT_EQ(InstallDestination("Skins", settings), "/opt/kova/Skins/");
    // A category with no known destination yields an empty string.
    EXPECT_EQ(InstallDestination("Music", settings), "");
}

} // namespace

namespace
{

TEST_F(LogicTest, UpdateKeyAndStallTimeOutSettings)
{
    SettingsStore settings(dir.path() + "/config/Kovador!.ini");
    const QString folder = dir.path() + "/CheatUpdater";
    QDir().mkpath(folder);
    // No key anywhere: nothing is taken, unless the user allows unsigned updates.
    EXPECT_TRUE(UpdaterConfig::publicKey(settings, folder).isEmpty());
    // Unsigned updates are allowed only for the exact value "1"; "yes please" does not count.
    EXPECT_FALSE(UpdaterConfig::trust(settings, folder, dir.path() + "/data").allowUnsigned);
    EXPECT_EQ(UpdaterConfig::trust(settings, folder, dir.path() + "/data").serialsFile,
              dir.path() + "/data/update-serials.ini");
    settings.setValue("Updater", "AllowUnsigned", "1");
    EXPECT_TRUE(UpdaterConfig::trust(settings, folder, dir.path() + "/data").allowUnsigned);
    settings.setValue("Updater", "AllowUnsigned", "yes please");
    EXPECT_FALSE(UpdaterConfig::trust(settings, folder, dir.path() + "/data").allowUnsigned);
    // The key that ships beside the program, unless the user set another.
    const signing::KeyPair shipped = signing::makeKeyPair();
    const signing::KeyPair own = signing::makeKeyPair();
    ASSERT_TRUE(test::writeAll(folder + "/update-key.pub", signing::encode(shipped.publicKey) + "\n"));
    EXPECT_EQ(UpdaterConfig::publicKey(settings, folder), shipped.publicKey);
    settings.setValue("Updater", "PublicKey", QString::fromLatin1(signing::encode(own.publicKey)));
    EXPECT_EQ(UpdaterConfig::publicKey(settings, folder), own.publicKey);
    // A key that cannot be read does not turn the checks off: nothing matches it.
    settings.setValue("Updater", "PublicKey", "not a key");
    const QByteArray broken = UpdaterConfig::publicKey(settings, folder);
    ASSERT_FALSE(broken.isEmpty());
    EXPECT_FALSE(signing::verify("text", signing::sign("text", own.secretKey), broken));
    EXPECT_TRUE(signing::verify("text", signing::sign("text", own.secretKey), own.publicKey));

    // The key is read from the program's folder only: a copy in the folder
    // the updater downloads into is never used.
    settings.setValue("Updater", "PublicKey", "");
    QDir().mkpath(dir.path() + "/data");
    ASSERT_TRUE(test::writeAll(dir.path() + "/data/update-key.pub", signing::encode(own.publicKey) + "\n"));
    // The copy in the data folder is ignored; only the program folder's key is read.
    EXPECT_EQ(UpdaterConfig::trust(settings, folder, dir.path() + "/data").publicKey, shipped.publicKey);
    QFile::remove(folder + "/update-key.pub");
    EXPECT_TRUE(UpdaterConfig::trust(settings, folder, dir.path() + "/data").publicKey.isEmpty());

    // Transfers: a minimum rate over a window and a deadline, by default.
    const TransferLimits limits = UpdaterConfig::transferLimits(settings);
    EXPECT_EQ(limits.minRate, 1024);
    EXPECT_EQ(limits.rateWindowMs, 60000);
    EXPECT_EQ(limits.deadlineMs, 3600000);
    // The size cap of an archive from its catalogue's size text.
    EXPECT_EQ(DownloadEngine::capFromSizeText("2 KB"), 2 * 2048 + 65536);
    EXPECT_EQ(DownloadEngine::capFromSizeText("1.5 MB"), 2 * 1572864 + 65536);
    EXPECT_EQ(DownloadEngine::capFromSizeText("999 bytes"), 1998 + 65536);
    EXPECT_EQ(DownloadEngine::capFromSizeText("big"), 0);

    EXPECT_EQ(UpdaterConfig::stallTimeoutMs(settings), 30000);
    settings.setValue("Updater", "StallTimeout", "5");
    // StallTimeout is read in seconds, so "5" gives 5000 ms. Zero, negative or non-numeric values
    // fall back to 30000.
    EXPECT_EQ(UpdaterConfig::stallTimeoutMs(settings), 5000);
    for (const char *bad : {"0", "-3", "soon"}) {
        settings.setValue("Updater", "StallTimeout", bad);
        EXPECT_EQ(UpdaterConfig::stallTimeoutMs(settings), 30000) << bad;
    }
}

} // namespace
