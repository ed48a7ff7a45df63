#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/Statement.h"
#include "cheatdb/tests/CheatTestUtil.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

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

// The rows exactly as the fill query gives them, read with the engine's
// own statement (not through the tree code).
QVector<CodeRow> fillQueryRows(Database &db)
{
    QVector<CodeRow> rows;
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.handle(), FillTreeQuery, -1, &st, nullptr), SQLITE_OK);
    auto value = [st](int i) -> QVariant {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, i);
        case SQLITE_NULL:
            return QVariant();
        default:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        }
    };
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.append({sqlite3_column_int64(st, 0), value(1), value(2)});
    sqlite3_finalize(st);
    return rows;
}

QStringList nodeOrder(const CodeTreeLayout &l)
{
    QStringList out;
    for (const CodeTreeNode &n : l.nodes)
        out << n.key() + QLatin1Char('/') + QString::number(n.parent) + QLatin1Char('/') + n.text;
    return out;
}

// `count` rows inserted with their IDs out of order: the first `roots` IDs
// under the root, every other under one of the `span` IDs below it (never
// itself), and titles shared `titles` ways round; each Code is "c" + ID.
QString scrambledRows(int count, int roots, int span, int titles)
{
    QString rows = QStringLiteral("BEGIN;");
    for (int k = 0; k < count; ++k) {
        const int id = 1 + (k * 7919) % count;
        const int parent = id <= roots ? 0 : 1 + (id * 31) % std::min(id - 1, span);
        rows += QStringLiteral("INSERT INTO codeitems VALUES (%1, %2, 'n%3', 'c%1', '', '');")
                    .arg(id)
                    .arg(parent)
                    .arg(k % titles);
    }
    return rows + QStringLiteral("COMMIT;");
}

// The node list gives the same nodes, in the same order, with the same
// failure as the tree.
void expectSameNodes(const CodeNodeList &list, const CodeTreeLayout &expected)
{
    EXPECT_EQ(list.failed, expected.failed);
    EXPECT_EQ(list.failure, expected.failure);
    QStringList listed, expectedListed;
    for (size_t i = 0; i < list.ids.size(); ++i)
        listed << QStringLiteral("C%1/").arg(list.ids[i]) + list.texts.value(qsizetype(i));
    for (const CodeTreeNode &n : expected.nodes)
        expectedListed << n.key() + QLatin1Char('/') + n.text;
    EXPECT_EQ(listed, expectedListed);
}

// The tree is read in the table's own order and put in the fill query's
// order in memory; whatever the table holds, the nodes come out as the fill
// query would give them (ties in ParentID by ID), or the fill query itself
// is used.
TEST(TreeLayout, TableOrderReadGivesTheFillQueryOrder)
{
    // Parents inserted after their children, ids out of order, many
    // siblings sharing a parent.
    const QString rows = scrambledRows(300, 20, 20, 17);
    const struct {
        const char *name;
        const char *sql;
        bool whole = true; // every row becomes a node
    } cases[] = {
        {"the shipped schema", ""},
        {"no index on ParentID", "DROP INDEX codeitems_parent;"},
        {"a wider index the planner may prefer",
         "DROP INDEX codeitems_parent; CREATE INDEX wide ON codeitems (ParentID, Description);"},
        {"a descending index",
         "DROP INDEX codeitems_parent; CREATE INDEX down ON codeitems (ParentID DESC);"},
        {"a ParentID held as text", "UPDATE codeitems SET ParentID = 'x' WHERE ID = 250;"},
        {"a missing parent", "UPDATE codeitems SET ParentID = 999 WHERE ID = 40;"},
        {"a loop of parents", "UPDATE codeitems SET ParentID = 25 WHERE ID = 16;"},
        {"a description held as bytes", "UPDATE codeitems SET Description = X'C3A9' WHERE ID = 9;"},
        {"an item without a description", "UPDATE codeitems SET Description = NULL WHERE ID = 77;", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path =
            test::makeCheatDb(dir.path() + QStringLiteral("/a.mdb"), rows + QString::fromLatin1(c.sql));
        auto db = Database::Open(path);
        const CodeTreeLayout read = BuildCodeTree(*db, ChildOrder::AsAdded);
        const CodeTreeLayout expected =
            BuildCodeTree(fillQueryRows(*db), false, QString(), ChildOrder::AsAdded);
        EXPECT_EQ(read.failed, expected.failed);
        EXPECT_EQ(read.failure, expected.failure);
        EXPECT_EQ(nodeOrder(read), nodeOrder(expected));
        if (c.whole)
            EXPECT_EQ(read.nodes.size(), 300);
        else
            EXPECT_LT(read.nodes.size(), 300);

        // The nodes alone, as the web site reads them: the same nodes in the
        // same order and the same failure, with more columns of every row
        // seen once on the way.
        QMap<qint64, int> handed;
        ExtraColumns code;
        code.columns = "Code";
        code.row = [&handed](qint64 id, const Statement &, int) { ++handed[id]; };
        const CodeNodeList list = ReadCodeNodes(*db, code);
        expectSameNodes(list, expected);
        EXPECT_EQ(handed.size(), 300);
        EXPECT_TRUE(std::all_of(handed.cbegin(), handed.cend(), [](int n) { return n == 1; }));
        // More columns read on the way (in the same pass, or in one of
        // their own when the fill query must be used): the same tree, and
        // every row seen once with its own values.
        QMap<qint64, int> seen;
        bool valuesRight = true;
        ExtraColumns extra;
        extra.columns = "Code, ParentID";
        extra.row = [&](qint64 id, const Statement &st, int first) {
            ++seen[id];
            valuesRight = valuesRight && !st.isNull(first) && st.text(first) == QStringLiteral("c%1").arg(id);
        };
        const CodeTreeLayout withExtra = BuildCodeTree(*db, ChildOrder::AsAdded, extra);
        EXPECT_EQ(nodeOrder(withExtra), nodeOrder(expected));
        EXPECT_EQ(seen.size(), 300);
        EXPECT_TRUE(std::all_of(seen.cbegin(), seen.cend(), [](int n) { return n == 1; }));
        EXPECT_TRUE(valuesRight);
        const CodeTreeLayout sorted = BuildCodeTree(*db);
        EXPECT_EQ(texts(sorted, sorted.rootChildren),
                  texts(BuildCodeTree(fillQueryRows(*db)), BuildCodeTree(fillQueryRows(*db)).rootChildren));
    }
}

// A large table is read in two parts at once where the caller allows it:
// the same nodes in the same order as the fill query, every row handed out
// once, the upper IDs on another thread; and in one part wherever a second
// connection could see another state of the file.
TEST(TreeLayout, TwoPartReadGivesTheFillQueryOrder)
{
    const int count = 20000;
    const QString rows = scrambledRows(count, 50, count, 97);
    const struct {
        const char *name;
        const char *sql;        // on the file before it is opened
        const char *connection; // on the reading connection, left open while it reads
        bool twoParts;
    } cases[] = {
        {"a large table", "", "", true},
        {"gaps in the IDs", "DELETE FROM codeitems WHERE ID % 3 = 0 AND ID > 60;", "", true},
        {"a ParentID held as text in the upper half", "UPDATE codeitems SET ParentID = 'x' WHERE ID = 15000;",
         "", true},
        {"a missing parent in the upper half", "UPDATE codeitems SET ParentID = 99999 WHERE ID = 17000;", "",
         true},
        {"an item without a description in the upper half",
         "UPDATE codeitems SET Description = NULL WHERE ID = 18000;", "", true},
        {"a small table", "DELETE FROM codeitems WHERE ID > 5000;", "", false},
        {"a change of the caller's own not yet committed", "",
         "BEGIN; UPDATE codeitems SET Description = 'changed' WHERE ID = 19999;", false},
        {"a WAL file", "", "PRAGMA journal_mode = WAL;", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path =
            test::makeCheatDb(dir.path() + QStringLiteral("/a.mdb"), rows + QString::fromLatin1(c.sql));
        auto db = Database::Open(path);
        ASSERT_EQ(sqlite3_exec(db->handle(), c.connection, nullptr, nullptr, nullptr), SQLITE_OK);
        const CodeTreeLayout expected =
            BuildCodeTree(fillQueryRows(*db), false, QString(), ChildOrder::AsAdded);

        // Each part's own record: the two sinks may run at the same time.
        std::vector<qint64> lower, upper;
        bool lowerRight = true, upperRight = true, upperElsewhere = true;
        const std::thread::id here = std::this_thread::get_id();
        const auto valueRight = [](qint64 id, const Statement &st, int first) {
            return !st.isNull(first) && st.text(first) == QStringLiteral("c%1").arg(id);
        };
        ExtraColumns extra;
        extra.columns = "Code";
        extra.row = [&](qint64 id, const Statement &st, int first) {
            lower.push_back(id);
            lowerRight = lowerRight && valueRight(id, st, first);
        };
        extra.partRow = [&](qint64 id, const Statement &st, int first) {
            upper.push_back(id);
            upperRight = upperRight && valueRight(id, st, first);
            upperElsewhere = upperElsewhere && std::this_thread::get_id() != here;
        };
        const CodeNodeList list = ReadCodeNodes(*db, extra);
        QMap<qint64, int> handed;
        for (const std::vector<qint64> *part : {&lower, &upper})
            for (const qint64 id : *part)
                ++handed[id];
        expectSameNodes(list, expected);

        qint64 rowCount = 0;
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "select count(*) from codeitems", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        rowCount = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        EXPECT_EQ(handed.size(), rowCount);
        EXPECT_TRUE(std::all_of(handed.cbegin(), handed.cend(), [](int n) { return n == 1; }));
        EXPECT_TRUE(lowerRight);
        EXPECT_TRUE(upperRight);
        if (c.twoParts) {
            ASSERT_FALSE(lower.empty());
            ASSERT_FALSE(upper.empty());
            EXPECT_LT(*std::max_element(lower.begin(), lower.end()),
                      *std::min_element(upper.begin(), upper.end()));
            EXPECT_TRUE(upperElsewhere);
        } else {
            EXPECT_TRUE(upper.empty());
        }
        // The reading leaves the connection as it found it.
        EXPECT_EQ(sqlite3_get_autocommit(db->handle()) != 0, QByteArray(c.connection).indexOf("BEGIN") < 0);
        sqlite3_exec(db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// Texts are read as the engine holds them: in a file that keeps UTF-16 they
// still come out whole.
TEST(TreeLayout, ReadsAUtf16File)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/utf16.mdb");
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(
            raw,
            "PRAGMA encoding = 'UTF-16le';"
            "CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID INTEGER NOT NULL "
            "DEFAULT 0, Description TEXT, Code TEXT, Notes TEXT, Example TEXT);"
            "CREATE INDEX codeitems_parent ON codeitems (ParentID);"
            "INSERT INTO codeitems VALUES (2, 0, 'Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac', 'a', 'b', 'c');"
            "INSERT INTO codeitems VALUES (1, 2, 'Zo\xc3\xab', 'x', 'y', 'z');",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    auto db = Database::Open(path);
    const CodeTreeLayout l = BuildCodeTree(*db, ChildOrder::AsAdded);
    ASSERT_FALSE(l.failed) << l.failure.toStdString();
    EXPECT_EQ(nodeOrder(l),
              QStringList({QStringLiteral("C2/-1/Caf\u00e9 \u65e5\u672c"), QStringLiteral("C1/0/Zo\u00eb")}));
}

} // namespace
