#include "CheatTestUtil.h"
#include "CodeTreeLayout.h"
#include "Database.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kova::cheatdb;

namespace
{

CodeRow row(qint64 id, QVariant parent, QVariant text)
{
    return {id, std::move(parent), std::move(text)};
}

QString textOf(const CodeTreeLayout &l, int index)
{
    return l.nodes.at(index).text;
}

QStringList texts(const CodeTreeLayout &l, const QVector<int> &indexes)
{
    QStringList out;
    for (int i : indexes)
        out << textOf(l, i);
    return out;
}

TEST(TreeLayout, ParentsAfterChildrenInAnyOrder)
{
    QVector<CodeRow> rows{row(3, 2, QStringLiteral("Z")), row(2, 1, QStringLiteral("Y")),
                          row(1, 0, QStringLiteral("X"))};
    std::sort(rows.begin(), rows.end(), [](const CodeRow &a, const CodeRow &b) { return a.id < b.id; });
    do {
        const CodeTreeLayout l = BuildCodeTree(rows);
        ASSERT_FALSE(l.failed);
        ASSERT_EQ(l.rootChildren.size(), 1);
        const CodeTreeNode &x = l.nodes.at(l.rootChildren.first());
        EXPECT_EQ(x.text, QStringLiteral("X"));
        EXPECT_EQ(x.icon, QStringLiteral("FOLDER"));
        ASSERT_EQ(x.children.size(), 1);
        const CodeTreeNode &y = l.nodes.at(x.children.first());
        EXPECT_EQ(y.key(), QStringLiteral("C2"));
        EXPECT_EQ(y.icon, QStringLiteral("FOLDER"));
        const CodeTreeNode &z = l.nodes.at(y.children.first());
        EXPECT_EQ(z.text, QStringLiteral("Z"));
        EXPECT_EQ(z.icon, QStringLiteral("CHILD"));
    } while (std::next_permutation(rows.begin(), rows.end(),
                                   [](const CodeRow &a, const CodeRow &b) { return a.id < b.id; }));
}

TEST(TreeLayout, SiblingsSortedAlphabeticallyWhateverTheirIds)
{
    const CodeTreeLayout l =
        BuildCodeTree({row(1, 0, QStringLiteral("zelda")), row(2, 0, QStringLiteral("Mario")),
                       row(3, 0, QStringLiteral("metroid")), row(4, 1, QStringLiteral("b")),
                       row(5, 1, QStringLiteral("A"))});
    EXPECT_EQ(texts(l, l.rootChildren), (QStringList{"Mario", "metroid", "zelda"}));
    EXPECT_EQ(texts(l, l.nodes.at(0).children), (QStringList{"A", "b"}));
}

TEST(TreeLayout, FailuresKeepWhatWasBuilt)
{
    // Query order: by parent. Item 9 names the deleted item 7.
    const CodeTreeLayout missing =
        BuildCodeTree({row(1, 0, QStringLiteral("b game")), row(2, 0, QStringLiteral("a game")),
                       row(3, 1, QStringLiteral("cheat")), row(9, 7, QStringLiteral("orphan")),
                       row(10, 9, QStringLiteral("late"))});
    EXPECT_TRUE(missing.failed);
    // Moved so far: 1, 2 (to the root again), 3 under 1; 9 and 10 stay under the root, unsorted.
    EXPECT_EQ(texts(missing, missing.rootChildren), (QStringList{"orphan", "late", "b game", "a game"}));
    EXPECT_EQ(texts(missing, missing.nodes.at(0).children), (QStringList{"cheat"}));
    EXPECT_EQ(missing.nodes.at(2).icon, QStringLiteral("FOLDER")); // third pass never ran

    const CodeTreeLayout loop =
        BuildCodeTree({row(1, 2, QStringLiteral("a")), row(2, 1, QStringLiteral("b"))});
    EXPECT_TRUE(loop.failed);
    const CodeTreeLayout self = BuildCodeTree({row(1, 1, QStringLiteral("a"))});
    EXPECT_TRUE(self.failed);
    const CodeTreeLayout noText = BuildCodeTree({row(1, 0, QStringLiteral("a")), row(2, 0, QVariant())});
    EXPECT_TRUE(noText.failed);
    EXPECT_EQ(noText.nodes.size(), 1);
    const CodeTreeLayout noParent =
        BuildCodeTree({row(1, 0, QStringLiteral("a")), row(2, QVariant(), QStringLiteral("b"))});
    EXPECT_TRUE(noParent.failed);
    EXPECT_TRUE(BuildCodeTree({}).rootChildren.isEmpty());
}

TEST(TreeLayout, ReadsTheTableWithOneQuery)
{
    QTemporaryDir dir;
    const QString path =
        test::makeCheatDb(dir.path() + QStringLiteral("/a.mdb"),
                          QStringLiteral("INSERT INTO codeitems VALUES (1, 2, 'child', '', '', '');"
                                         "INSERT INTO codeitems VALUES (2, 0, 'parent', '', '', '');"));
    auto db = Database::Open(path);
    const CodeTreeLayout l = BuildCodeTree(*db);
    ASSERT_FALSE(l.failed);
    EXPECT_EQ(texts(l, l.rootChildren), QStringList{QStringLiteral("parent")});
    db->Execute(QStringLiteral("drop table codeitems"));
    const CodeTreeLayout none = BuildCodeTree(*db);
    EXPECT_TRUE(none.failed);
    EXPECT_FALSE(none.opened);
}

} // namespace
