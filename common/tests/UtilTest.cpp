#include "AppPaths.h"
#include "CodePage.h"
#include "FindListItem.h"
#include "KovaError.h"
#include "ListSearch.h"
#include "ScriptedPrompter.h"
#include "SettingsStore.h"
#include "SortedList.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <set>

using namespace kova;

namespace {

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
    list.Add(50, 5);
    list.Add(10, 1);
    list.Add(30, 3);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.KeyByIndex(1), 1);
    EXPECT_EQ(list.KeyByIndex(2), 3);
    EXPECT_EQ(list.KeyByIndex(3), 5);
    EXPECT_EQ(list.ItemByKey(3), 30);
    EXPECT_EQ(list.ItemByIndex(3), 50);

    EXPECT_EQ(raised([&] { list.Add(99, 3); }).number(), 457);
    const KovaError absent = raised([&] { list.Remove(4); });
    EXPECT_EQ(absent.number(), 5);
    EXPECT_EQ(absent.description(), "There is no item with the key 4.");
    EXPECT_EQ(raised([&] { list.ItemByKey(4); }).number(), 5);
    EXPECT_EQ(raised([&] { list.ItemByIndex(4); }).number(), 9);
    EXPECT_EQ(raised([&] { list.KeyByIndex(4); }).number(), 9);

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
    EXPECT_FALSE(list.FindItem(7, index));
    EXPECT_EQ(index, 1);
    for (int k : {10, 20, 30, 40})
        list.Add(k * 2, k);
    struct Case {
        int key;
        bool found;
        long index;
    } cases[] = {{5, false, 1}, {10, true, 1}, {15, false, 2}, {25, false, 3},
                 {30, true, 3}, {35, false, 4}, {40, true, 4}, {45, false, 5}};
    for (const Case &c : cases) {
        EXPECT_EQ(list.FindItem(c.key, index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
}

TEST(SortedListTest, ManyRandomKeysStaySorted)
{
    SortedList list;
    std::srand(7);
    std::set<int> keys;
    while (keys.size() < 500) {
        const int k = std::rand() % 100000 - 50000;
        if (keys.insert(k).second)
            list.Add(-k, k);
    }
    long i = 1;
    for (int k : keys) {
        EXPECT_EQ(list.KeyByIndex(i), k);
        EXPECT_EQ(list.ItemByIndex(i), -k);
        ++i;
    }
}

TEST(FindListItemTest, PrefixAndExactWithoutCase)
{
    const QStringList items{"Alpha", "beta", "Betamax", "gamma"};
    EXPECT_EQ(FindListItem(items, "BET"), 1);
    EXPECT_EQ(FindListItem(items, "betamax", -1, true), 2);
    EXPECT_EQ(FindListItem(items, "bet", -1, true), -1);
    EXPECT_EQ(FindListItem(items, "delta"), -1);
    EXPECT_EQ(FindListItem(items, "bet", 1), 2);
    EXPECT_EQ(FindListItem(items, "al", 2), 0); // wraps round
    EXPECT_EQ(FindListItem(QStringList{}, "a"), -1);

    QListWidget list;
    list.addItems(items);
    QComboBox combo;
    combo.addItems(items);
    QLabel label;
    EXPECT_EQ(FindListItem(&list, "gam"), 3);
    EXPECT_EQ(FindListItem(&combo, "ALPHA", -1, true), 0);
    EXPECT_EQ(FindListItem(&label, "a"), 0);
}

TEST(SettingsStoreTest, RoundTripSharedBetweenInstances)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Kovador!/Kovador!.ini";
    const QString html = "<html>\r\n<body bgcolor=\"#000000\">a, b; c = d</body>\r\n</html>";
    {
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
    EXPECT_EQ(other.value("Chat", "Port", "6669"), "6669");
    EXPECT_FALSE(other.contains("Chat", "Port"));
    other.setValue("Settings", "Times", "abc");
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
    if (!config.isEmpty())
        EXPECT_TRUE(path.startsWith(QString::fromLocal8Bit(config)));
}

TEST(AppPathsTest, JoinsWindowsStylePaths)
{
    EXPECT_EQ(AppPaths::join("/opt/k", "\\CheatUpdater\\KOVAUpdate.exe"), "/opt/k/CheatUpdater/KOVAUpdate.exe");
    EXPECT_EQ(AppPaths::join("/opt/k/", "Strategy\\Psx\\"), "/opt/k/Strategy/Psx/");
    EXPECT_EQ(AppPaths::join("/opt/k", "data"), "/opt/k/data");
    EXPECT_EQ(AppPaths::join("", "x"), "x");
    AppPaths::setProgramFolder("/opt/kova");
    EXPECT_EQ(AppPaths::updaterProgram(), "/opt/kova/CheatUpdater/KOVAUpdate");
    EXPECT_EQ(AppPaths::musicPlayerProgram(), "/opt/kova/KOVAMusicPlayer");
    EXPECT_EQ(AppPaths::sharedSettingsFile(), "/opt/kova/CheatUpdater/KOVASettings.ini");
    AppPaths::setProgramFolder(QString());
}

TEST(CodePageTest, Windows1252)
{
    EXPECT_EQ(CodePage::encode(QStringLiteral("\u20ac\u2014\u00e9A\u65e5")), QByteArray("\x80\x97\xe9" "A?"));
    EXPECT_EQ(CodePage::decode(QByteArray("\x80\x93\xff")), QStringLiteral("\u20ac\u201c\u00ff"));
}

TEST(StandardErrorTest, MessageText)
{
    ScriptedPrompter prompter;
    KovaError e(3021, "No current record.", "CCodeItem::UpdateObject");
    EXPECT_EQ(standardErrorText(e, kovaContext("AddCode")), "3021 No current record. CCodeItem::UpdateObject KOVA::AddCode");
    showStandardError(prompter, e, kovaContext("AddCode"));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().caption, "KOVA");
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
}

} // namespace
