// Shell logic without windows: menu modes, stored options, texts, link
// ranges, the credits counter and the single-instance lock.
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"
#include "common/SingleInstance.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "shell/LinkMarks.h"
#include "shell/MenuModes.h"
#include "shell/OptionsStore.h"
#include "shell/ShellTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::shell;

namespace
{

// Collects the names whose visibility flag from menuVisibility(mode) equals visible. It keeps the
// order the pairs come back in, so one mode's shown and hidden sets can be checked separately and
// compared in order.
QStringList shown(const QString &mode, bool visible)
{
    QStringList out;
    for (const auto &[name, v] : menuVisibility(mode))
        if (v == visible)
            out << name;
    return out;
}

// Checks the three known modes. The database mode only shows entries, the cheat-files mode shows
// exactly two and hides the rest, and any other mode hides 17 entries and shows none.
TEST(MenuModes, EachModeSwitchesItsEntries)
{
    // The database mode hides nothing, so an empty hidden list is expected rather than a failure.
    EXPECT_TRUE(shown(QStringLiteral("CheatDatabase"), false).isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("CheatDatabase"), true).contains(QStringLiteral("mnuData")));
    // fsep3 is left as it is for the database.
    EXPECT_FALSE(shown(QStringLiteral("CheatDatabase"), true).contains(QStringLiteral("fsep3")));

    // The comparison is order-sensitive: print must come before edit.
    EXPECT_EQ(shown(QStringLiteral("CheatFiles"), true), (QStringList{"mnuFilePrint", "mnuEdit"}));
    // Each of these 15 names must be in the hidden set; the streamed name tells which one failed.
    for (const char *n :
         {"mnuOpen", "mnuNew", "mnuSave", "mnuSaveAs", "mnuData", "fsep2", "fsep4", "fsep1", "mnuEditUndo",
          "mnuEditRedo", "esep0", "mnuEditCut", "mnuEditPaste", "mnuEditDelete", "fsep3"})
        EXPECT_TRUE(shown(QStringLiteral("CheatFiles"), false).contains(QString::fromLatin1(n))) << n;

    // "Other" stands for any mode name that is not one of the two known ones.
    EXPECT_TRUE(shown(QStringLiteral("Other"), true).isEmpty());
    EXPECT_EQ(shown(QStringLiteral("Other"), false).size(), 17);
    // Only exact mode names match: the lower-case spelling and the empty string give an empty
    // list, unlike "Other", which lists 17 hidden entries.
    EXPECT_TRUE(menuVisibility(QStringLiteral("cheatdatabase")).isEmpty());
    EXPECT_TRUE(menuVisibility(QString()).isEmpty());
}

// Loading from a store with no keys fills in the defaults. Fields such as HTMLFormat are changed
// only when the store holds a value for them.
TEST(OptionsStore, EmptyStoreGivesTheDefaults)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    LiveOptions o;
    o.LastSystem = false; // prove that loading sets it
    o.HTMLFormat = QStringLiteral("kept");
    loadOptions(store, o);
    EXPECT_TRUE(o.LastSystem);
    EXPECT_TRUE(o.DetectUrl);
    EXPECT_FALSE(o.CompactData || o.RepairData || o.Sort || o.LoadMusic || o.PlayMusic);
    EXPECT_TRUE(o.AutoLoadPls && o.AutoSavePls);
    EXPECT_TRUE(o.DataFiles.isEmpty() && o.CheatFiles.isEmpty() && o.Reviews.isEmpty() &&
                o.CheatDatabases.isEmpty() && o.Companys.isEmpty());
    EXPECT_EQ(o.Port, "6669");
    EXPECT_EQ(o.NickName, "KOVA2kBeta5a");
    EXPECT_EQ(o.Email, defaultEmailAddress());
    EXPECT_EQ(o.HTMLFormat, "kept"); // only a stored template replaces the box's text
}

// Booleans are stored as "1" or "0", each in its own section: Settings, MusicPlayer, Chat or
// Folders.
TEST(OptionsStore, SaveWritesEveryKeyAndLoadReadsItBack)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    LiveOptions o;
    o.LastSystem = false;
    o.CompactData = true;
    o.DetectUrl = false;
    o.LoadMusic = true;
    o.AutoSavePls = false;
    o.Server = QStringLiteral("irc.example.org");
    o.Port = QStringLiteral("7000");
    o.NickName = QString();
    o.Email = QStringLiteral("me@example.org");
    o.HTMLFormat = QStringLiteral("<html>\r\n<:gamecheat:>\r\n");
    o.CheatFiles = QStringLiteral("/data/Cheats");
    saveOptions(store, o);

    EXPECT_EQ(store.value("Settings", "CompactDatabase"), "1");
    EXPECT_EQ(store.value("Settings", "LastSystemSave"), "0");
    EXPECT_EQ(store.value("Settings", "DetectURL"), "0");
    EXPECT_EQ(store.value("MusicPlayer", "LoadMusicPlayerAtStart"), "1");
    EXPECT_EQ(store.value("MusicPlayer", "AutoSavePlaylist"), "0");
    EXPECT_EQ(store.value("Chat", "Server2"), "irc.example.org");
    // An empty nickname is still written as a key; it does not leave the key absent.
    EXPECT_TRUE(store.contains("Chat", "NickName"));
    // The fallback "x" would come back if the key were missing, so getting "" proves that an empty
    // value was stored.
    EXPECT_EQ(store.value("Chat", "NickName", "x"), "");
    EXPECT_EQ(store.value("Folders", "CheatFiles"), "/data/Cheats");

    LiveOptions back;
    loadOptions(store, back);
    EXPECT_FALSE(back.LastSystem);
    EXPECT_TRUE(back.CompactData);
    EXPECT_FALSE(back.DetectUrl);
    EXPECT_EQ(back.Port, "7000");
    EXPECT_EQ(back.NickName, "");
    EXPECT_EQ(back.HTMLFormat, o.HTMLFormat);
    EXPECT_EQ(back.CheatFiles, "/data/Cheats");
    EXPECT_TRUE(back.Server.isEmpty()); // the stored server is never read back
}

// Values that do not parse as numbers are skipped, so DetectUrl stays true and CompactData stays
// false, as LiveOptions starts them.
TEST(OptionsStore, UnreadableNumbersKeepTheDesignState)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    store.setValue("Settings", "DetectURL", "yes");
    store.setValue("Settings", "CompactDatabase", "x");
    LiveOptions o;
    loadOptions(store, o);
    EXPECT_TRUE(o.DetectUrl);
    EXPECT_FALSE(o.CompactData);
}

// defaultFolders adds a fixed subfolder to the program folder for each kind of file. Companys is
// the program folder itself.
TEST(OptionsStore, FolderDefaultsAndChatServer)
{
    const FolderDefaults d = defaultFolders("/opt/Kovador");
    EXPECT_EQ(d.DataFiles, "/opt/Kovador/data");
    EXPECT_EQ(d.CheatFiles, "/opt/Kovador/Cheats");
    EXPECT_EQ(d.Reviews, "/opt/Kovador/Reviews");
    EXPECT_EQ(d.CheatDatabases, "/opt/Kovador/CheatLibs");
    EXPECT_EQ(d.Companys, "/opt/Kovador");

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    INIFunctions ini(prompter);
    const QString file = dir.filePath("KOVASettings.ini");
    // The key line has blanks around "=", so the expected value shows that readChatServer trims
    // them.
    ASSERT_TRUE(
        test::writeAll(file, "[MainSettings]\r\nIRCChatServer = irc.kovador.net\r\nIRCChatRoom=#kova\r\n"));
    EXPECT_EQ(readChatServer(ini, file), "irc.kovador.net");
    // A readable file raises no prompt at all.
    EXPECT_TRUE(prompter.calls().isEmpty());

    // A missing file gives an empty server and exactly one message captioned "File Not Found".
    EXPECT_EQ(readChatServer(ini, dir.filePath("missing.ini")), "");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first().caption, "File Not Found");
}

// The progress is shown in raw bytes, while the maximum is divided by 1000 without trailing zeros.
// For example, 2500 becomes "2.5", 1000 becomes "1" and 123456 becomes "123.456". There are two
// blanks on each side of "of".
TEST(ShellTexts, ProgressLine)
{
    struct Case {
        qint64 progress, maximum;
        const char *text;
    } cases[] = {
        {0, 0, "Reading 0 Bytes  of  0 KBytes"},
        {500, 2500, "Reading 500 Bytes  of  2.5 KBytes"},
        {1000, 1000, "Reading 1000 Bytes  of  1 KBytes"},
        {7, 123456, "Reading 7 Bytes  of  123.456 KBytes"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressStatusText(c.progress, c.maximum), QString::fromLatin1(c.text));
}

TEST(ShellTexts, TemplatesHaveTheirExactShape)
{
    // Splitting on CR LF leaves an empty last part because the final line also ends with CR LF.
    const QStringList page = defaultPageTemplate().split("\r\n");
    ASSERT_EQ(page.size(), 17); // 16 lines, each ending with CR LF
    EXPECT_TRUE(page.last().isEmpty());
    // The trailing blanks after "| " and "</a> " and the two leading blanks on the next line are
    // part of the exact shape.
    EXPECT_TRUE(page[13].endsWith("| "));
    EXPECT_TRUE(page[14].endsWith("</a> "));
    EXPECT_TRUE(page[15].startsWith("  | <a href"));
    EXPECT_EQ(defaultCreditBlock().count("\r\n"), 10);
    EXPECT_EQ(defaultClosingBlock(), "</center>\r\n</body>\r\n</html>\r\n");
    // Both help paths are built under the given program folder; only the HTML one goes into a help
    // subfolder.
    EXPECT_EQ(htmlHelpFile("/p"), "/p/help/HelpCheat.html");
    EXPECT_EQ(compiledHelpFile("/p"), "/p/HelpCheat.Chm");
}

// Turns each range into the substring it covers, so expectations can be written as text instead of
// offsets.
QStringList marked(const QString &text, const QList<TextRange> &ranges)
{
    QStringList out;
    for (const TextRange &r : ranges)
        out << text.mid(r.start, r.length);
    return out;
}

TEST(LinkMarks, PrefixedLinksEndAtBlankOrLineBreak)
{
    const QString t = QStringLiteral("http://a.b/c first\nsee www.kovador.net and more\nWWW.X.ORG");
    EXPECT_EQ(marked(t, prefixedLinkRanges(t, "http:")), QStringList{"http://a.b/c"});
    EXPECT_EQ(marked(t, prefixedLinkRanges(t, "www.")), (QStringList{"www.kovador.net", "WWW.X.ORG"}));
    EXPECT_TRUE(prefixedLinkRanges(t, "mailto:").isEmpty());
}

// Each case traces one rule. A trailing period is left out, and only two parts after "@" are kept
// ("one.two" of "one.two.three"). A lone "@" between blanks is still marked, angle and square
// brackets are excluded, and text without "@" gives nothing.
TEST(LinkMarks, MailAddresses)
{
    struct Case {
        const char *text;
        QStringList marks;
    } cases[] = {
        {"Write to john@host.com.", {"john@host.com"}},
        {"a.b@one.two.three end", {"a.b@one.two"}},
        {"x @ y", {"@"}},
        {"<me@site.org> and [you@there.net]", {"me@site.org", "you@there.net"}},
        {"no mail here", {}},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(marked(t, mailAddressRanges(t)), c.marks) << c.text;
    }
}

// In this text, index 10 falls inside "www…", index 4 is the final "t" of "visit", index 27 is the
// line break and index 30 is inside "mailto:…". Surrounding brackets are stripped from the word,
// and a position on a separator or past the end gives "".
TEST(LinkMarks, WordUnderThePointer)
{
    const QString t = QStringLiteral("visit [www.kovador.net] now\nmailto:me@x.org");
    EXPECT_EQ(wordAt(t, 10), "www.kovador.net");
    EXPECT_EQ(wordAt(t, 4), "visit");
    EXPECT_EQ(wordAt(t, 5), "");  // the blank
    EXPECT_EQ(wordAt(t, 27), ""); // the line break
    EXPECT_EQ(wordAt(t, 30), "mailto:me@x.org");
    EXPECT_EQ(wordAt(t, 999), "");
}

// The counter starts at 2085 and each tick subtracts 20: 2085 becomes 2065, and Min+30 becomes
// Min+10. From Min+10 the next step would fall below Min, so the counter restarts at 2085.
TEST(CreditCounter, FirstTickAndLoop)
{
    CreditCounter c;
    EXPECT_EQ(c.Value, 2085);
    c.tick();
    EXPECT_EQ(c.Value, 2065);
    c.Value = c.Min + 30; // not below yet
    c.tick();
    EXPECT_EQ(c.Value, c.Min + 10);
    c.tick();
    EXPECT_EQ(c.Value, 2085);
}

TEST(ShellSingleInstance, SecondGuardIsRefusedUntilTheFirstLetsGo)
{
    // XDG_RUNTIME_DIR is pointed at an owner-only temporary folder, and the lock file is then
    // expected to be created there. XDG runtime folders are expected to be accessible to their
    // owner only.
    QTemporaryDir runtime;
    ASSERT_TRUE(
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Two guards with the same name share one lock file. The second is refused while the first
    // holds it and succeeds once the first releases it.
    SingleInstance first(QStringLiteral("Kovador!-GuardTest"));
    SingleInstance second(QStringLiteral("Kovador!-GuardTest"));
    EXPECT_TRUE(first.lockFilePath().startsWith(runtime.path()));
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST(ShellSingleInstance, LockOfAProcessThatIsGoneIsTakenOver)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The guard is built first so that lockFilePath gives the path where the stale lock is
    // planted.
    SingleInstance guard(QStringLiteral("Kovador!-StaleTest"));
    // A lock file naming a process id that cannot be running.
    ASSERT_TRUE(test::writeAll(guard.lockFilePath(), "2147483000\nKOVA2k\nnohost\n"));
    EXPECT_TRUE(guard.tryAcquire());
}

} // namespace
