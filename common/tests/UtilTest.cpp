/*
 * Tests shared helpers: SortedList, a key-ordered list with 1-based indexes that raises KovaError
 * numbers for bad keys or indexes; FindListItem over string lists and list widgets; SettingsStore,
 * an INI file read and written by section and key; AppPaths, which joins backslash paths and
 * decides where programs and data live; code page conversion; and the standard error text. The
 * AppPaths tests set process-wide folders and reset them at the end so later tests start from
 * none.
 */
#include "common/AppPaths.h"
#include "common/CodePage.h"
#include "common/FindListItem.h"
#include "common/KovaError.h"
#include "common/SettingsStore.h"
#include "common/SortedList.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/ui/ListSearch.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

using namespace kova;

namespace
{

// Returns an empty array when the file cannot be opened, so a missing file never equals expected
// content.
QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs f and returns the KovaError it throws; if nothing is thrown it returns number 0, so a check
// for a real error number fails. Other exception types are not caught here.
template <class F> KovaError raised(F f)
{
    try {
        f();
    } catch (const KovaError &e) {
        return e;
    }
    return KovaError(0, "nothing raised");
}

TEST(SortedListTest, KeepsKeysSortedAndRaisesErrors)
{
    SortedList list;
    // Add takes the item first and the key second; keys 5, 1, 3 are kept ascending whatever the
    // order of insertion.
    list.Add(50, 5);
    list.Add(10, 1);
    list.Add(30, 3);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.KeyByIndex(1), 1);
    EXPECT_EQ(list.KeyByIndex(2), 3);
    EXPECT_EQ(list.KeyByIndex(3), 5);
    EXPECT_EQ(list.ItemByKey(3), 30);
    EXPECT_EQ(list.ItemByIndex(3), 50);

    // A duplicate key, an absent key and an index past Count each raise their own number, read
    // through raised.
    EXPECT_EQ(raised([&] { list.Add(99, 3); }).number(), 457);
    const KovaError absent = raised([&] { list.Remove(4); });
    EXPECT_EQ(absent.number(), 5);
    EXPECT_EQ(absent.description(), "There is no item with the key 4.");
    EXPECT_EQ(raised([&] { list.ItemByKey(4); }).number(), 5);
    EXPECT_EQ(raised([&] { list.ItemByIndex(4); }).number(), 9);
    EXPECT_EQ(raised([&] { list.KeyByIndex(4); }).number(), 9);

    // Remove returns the removed item and shifts later indexes down: key 5 moves from index 3 to
    // 2.
    EXPECT_EQ(list.Remove(3), 30);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.KeyByIndex(2), 5);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(SortedListTest, FindItemGivesInsertionIndex)
{
    SortedList list;
    long index = -1;
    // On an empty list the insertion index is 1.
    EXPECT_FALSE(list.FindItem(7, index));
    EXPECT_EQ(index, 1);
    for (int k : {10, 20, 30, 40})
        list.Add(k * 2, k);
    struct Case {
        int key;
        bool found;
        long index;
    } cases[] = {{5, false, 1}, {10, true, 1},  {15, false, 2}, {25, false, 3},
                 {30, true, 3}, {35, false, 4}, {40, true, 4},  {45, false, 5}};
    for (const Case &c : cases) {
        EXPECT_EQ(list.FindItem(c.key, index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
}

TEST(SortedListTest, ManyRandomKeysStaySorted)
{
    SortedList list;
    // A fixed seed makes the 500 keys the same on every run.
    std::srand(7);
    std::set<int> keys;
    // The set drops repeated keys so Add never sees a duplicate; keys fall in -50000 to 49999.
    while (keys.size() < 500) {
        const int k = std::rand() % 100000 - 50000;
        if (keys.insert(k).second)
            list.Add(-k, k);
    }
    long i = 1;
    // std::set iterates in ascending order, matching index 1 upward; the item -k shows that each
    // item stays with its key.
    for (int k : keys) {
        EXPECT_EQ(list.KeyByIndex(i), k);
        EXPECT_EQ(list.ItemByIndex(i), -k);
        ++i;
    }
}

TEST(FindListItemTest, PrefixAndExactWithoutCase)
{
    const QStringList items{"Alpha", "beta", "Betamax", "gamma"};
    // Indexes are 0-based, and by default matching is a case-insensitive prefix: "BET" first hits
    // "beta".
    EXPECT_EQ(FindListItem(items, "BET"), 1);
    // With the fourth argument true the whole text must match, still ignoring case.
    EXPECT_EQ(FindListItem(items, "betamax", -1, true), 2);
    EXPECT_EQ(FindListItem(items, "bet", -1, true), -1);
    EXPECT_EQ(FindListItem(items, "delta"), -1);
    // The third argument is the index to search after: from 1 the next prefix match is "Betamax"
    // at 2.
    EXPECT_EQ(FindListItem(items, "bet", 1), 2);
    EXPECT_EQ(FindListItem(items, "al", 2), 0); // wraps round
    EXPECT_EQ(FindListItem(QStringList{}, "a"), -1);

    QListWidget list;
    list.addItems(items);
    QComboBox combo;
    combo.addItems(items);
    QLabel label;
    // The widget overloads search their items the same way.
    EXPECT_EQ(FindListItem(&list, "gam"), 3);
    EXPECT_EQ(FindListItem(&combo, "ALPHA", -1, true), 0);
    EXPECT_EQ(FindListItem(&label, "a"), 0);
}

TEST(SettingsStoreTest, RoundTripSharedBetweenInstances)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Kovador!/Kovador!.ini";
    // The value holds CR LF, quotes, a comma, a semicolon and "=", all of which must read back
    // unchanged.
    const QString html = "<html>\r\n<body bgcolor=\"#000000\">a, b; c = d</body>\r\n</html>";
    {
        // This store goes out of scope before the second opens the file, so its writes are saved
        // by then.
        SettingsStore store(path);
        store.setValue("Settings", "LastCheatSystem", 5);
        store.setValue("Settings", "HTMLFormat", html);
        store.setValue("Folders", "CheatFiles", "/tmp/x y/Cheats");
        store.setValue("Chat", "NickName", "@odd");
    }
    SettingsStore other(path);
    EXPECT_EQ(other.intValue("Settings", "LastCheatSystem", 0), 5);
    EXPECT_EQ(other.value("Settings", "HTMLFormat"), html);
    EXPECT_EQ(other.value("Folders", "CheatFiles"), "/tmp/x y/Cheats");
    EXPECT_EQ(other.value("Chat", "NickName"), "@odd");
    // A default given to value is returned without adding the key.
    EXPECT_EQ(other.value("Chat", "Port", "6669"), "6669");
    EXPECT_FALSE(other.contains("Chat", "Port"));
    other.setValue("Settings", "Times", "abc");
    // Text that is not a number makes intValue return the default.
    EXPECT_EQ(other.intValue("Settings", "Times", 7), 7);
    other.remove("Settings", "Times");
    EXPECT_FALSE(other.contains("Settings", "Times"));
}

TEST(SettingsStoreTest, DefaultLocationFollowsConfigFolder)
{
    // Tests run with XDG_CONFIG_HOME pointing at a private folder.
    const QString path = SettingsStore::defaultPath();
    EXPECT_TRUE(path.endsWith("/Kovador!/Kovador!.ini"));
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // Without the variable only the ending of the path is checked.
    if (!config.isEmpty())
        EXPECT_TRUE(path.startsWith(QString::fromLocal8Bit(config)));
}

TEST(AppPathsTest, JoinsWindowsStylePaths)
{
    // Backslashes become slashes and a separator is neither doubled nor lost; a trailing separator
    // is kept, and an empty base yields the relative part alone.
    EXPECT_EQ(AppPaths::join("/opt/k", "\\CheatUpdater\\KOVAUpdate.exe"),
              "/opt/k/CheatUpdater/KOVAUpdate.exe");
    EXPECT_EQ(AppPaths::join("/opt/k/", "Strategy\\Psx\\"), "/opt/k/Strategy/Psx/");
    EXPECT_EQ(AppPaths::join("/opt/k", "data"), "/opt/k/data");
    EXPECT_EQ(AppPaths::join("", "x"), "x");
    AppPaths::setProgramFolder("/opt/kova");
    // Program paths come out without an .exe ending, under the program folder.
    EXPECT_EQ(AppPaths::updaterProgram(), "/opt/kova/CheatUpdater/KOVAUpdate");
    EXPECT_EQ(AppPaths::musicPlayerProgram(), "/opt/kova/KOVAMusicPlayer");
    EXPECT_EQ(AppPaths::sharedSettingsFile(), "/opt/kova/CheatUpdater/KOVASettings.ini");
    // Resetting the process-wide folder keeps later tests from seeing this one.
    AppPaths::setProgramFolder(QString());
}

// An installed copy: the programs stay where they are, the data the programs
// write comes to the user's folder once, and the user's own files win.
TEST(AppPathsTest, InstalledCopyKeepsDataInTheUsersFolder)
{
    QTemporaryDir root;
    const QString installed = root.path() + "/opt/kovador";
    // Creates the file and its folders under the installed tree, then makes it read-only, plus any
    // extra bits such as execute.
    auto put = [&](const QString &rel, const QByteArray &text, QFile::Permissions extra = {}) {
        const QString path = installed + "/" + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // Shipped files are read-only, as a package leaves them.
        f.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | extra);
    };
    const QFile::Permissions exe = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    put("KOVA2k", "program", exe);
    put("CheatUpdater/KOVAUpdate", "program", exe);
    put("CheatUpdater/KOVASettings.ini", "[Settings]\r\n");
    put("CheatDB.ini", "[CheatDatabases]\r\n");
    put("CheatLibs/psx.mdb", "psx");
    put("Cheats/Gggs/Psx/a.txt", "code");
    put("playlist.tsl", "shipped list");
    put("help/HelpCheat.html", "help");
    put("share/applications/k.desktop", "entry");
    put(AppPaths::packageMarker(), "package");

    const QString user = AppPaths::userDataFolder();
    // Starts from a fresh user folder so copies left by an earlier run cannot satisfy the checks.
    QDir(user).removeRecursively();
    // The user already has a playlist of their own.
    QDir().mkpath(user);
    {
        QFile own(user + "/playlist.tsl");
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("mine");
    }

    QString why;
    // On failure why holds the reason, printed with the assertion.
    ASSERT_TRUE(AppPaths::useFolders(installed, &why)) << why.toStdString();
    // With the package marker present, the program folder moves to the user's data folder while
    // the programs themselves stay in the install folder.
    EXPECT_EQ(AppPaths::programFolder(), user);
    EXPECT_EQ(AppPaths::installFolder(), installed);
    EXPECT_EQ(AppPaths::updaterProgram(), installed + "/CheatUpdater/KOVAUpdate");
    EXPECT_EQ(AppPaths::musicPlayerProgram(), installed + "/KOVAMusicPlayer");
    EXPECT_EQ(AppPaths::catalogueFile(), user + "/CheatDB.ini");
    EXPECT_EQ(AppPaths::sharedSettingsFile(), user + "/CheatUpdater/KOVASettings.ini");

    struct Case {
        const char *rel;
        bool copied;
    };
    // Data files and the shared settings are copied; executables, help, desktop entries and the
    // marker are not.
    for (const Case &c : {Case{"CheatDB.ini", true}, Case{"CheatLibs/psx.mdb", true},
                          Case{"Cheats/Gggs/Psx/a.txt", true}, Case{"CheatUpdater/KOVASettings.ini", true},
                          Case{"KOVA2k", false}, Case{"CheatUpdater/KOVAUpdate", false}, Case{"help", false},
                          Case{"share", false}, Case{"kovador-package", false}}) {
        const QFileInfo info(user + "/" + c.rel);
        EXPECT_EQ(info.exists(), c.copied) << c.rel;
        // Copies must be writable by their owner although the shipped files were read-only.
        if (c.copied)
            EXPECT_TRUE(info.permissions() & QFile::WriteOwner) << c.rel << " is not the user's to change";
    }
    // The user's own playlist is not overwritten by the shipped one.
    EXPECT_EQ(readAllOf(user + "/playlist.tsl"), QByteArray("mine"));
    EXPECT_EQ(readAllOf(user + "/CheatLibs/psx.mdb"), QByteArray("psx"));

    // Copied once: a file the user deleted stays deleted at the next start.
    ASSERT_TRUE(QFile::remove(user + "/CheatLibs/psx.mdb"));
    // A second run with the same folders does not copy psx.mdb again.
    ASSERT_TRUE(AppPaths::useFolders(installed, &why)) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(user + "/CheatLibs/psx.mdb"));

    // A writable copy without the package's mark keeps its data beside the programs.
    QFile::remove(installed + "/" + AppPaths::packageMarker());
    // Without the marker and with a writable install folder, data stays beside the programs.
    QFile::setPermissions(installed, QFile::permissions(installed) | QFile::WriteOwner);
    ASSERT_TRUE(AppPaths::useFolders(installed, &why)) << why.toStdString();
    EXPECT_EQ(AppPaths::programFolder(), installed);
    EXPECT_EQ(AppPaths::catalogueFile(), installed + "/CheatDB.ini");

    // Clears both process-wide folders and the copied data.
    AppPaths::setInstallFolder(QString());
    AppPaths::setProgramFolder(QString());
    QDir(user).removeRecursively();
}

TEST(CodePageTest, Windows1252)
{
    // The literal is split because "\xe9A" would be read as one hex escape; the unheld U+65E5
    // becomes "?".
    EXPECT_EQ(CodePage::encode(QStringLiteral("\u20ac\u2014\u00e9A\u65e5")), QByteArray("\x80\x97\xe9"
                                                                                        "A?"));
    // Bytes 0x80, 0x93 and 0xFF decode to the euro sign, a left double quotation mark and y with
    // diaeresis.
    EXPECT_EQ(CodePage::decode(QByteArray("\x80\x93\xff")), QStringLiteral("\u20ac\u201c\u00ff"));
}

TEST(StandardErrorTest, MessageText)
{
    ScriptedPrompter prompter;
    KovaError e(3021, "No current record.", "CCodeItem::UpdateObject");
    // The text joins number, description, source and the context as kovaContext formats it, with
    // single spaces between.
    EXPECT_EQ(standardErrorText(e, kovaContext("AddCode")),
              "3021 No current record. CCodeItem::UpdateObject KOVA::AddCode");
    // The same error is shown as exactly one critical prompt.
    showStandardError(prompter, e, kovaContext("AddCode"));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().caption, "KOVA");
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
}

} // namespace
