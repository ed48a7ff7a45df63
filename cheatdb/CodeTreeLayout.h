#pragma once
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <vector>

namespace kova::cheatdb
{

class Database;
class Statement;

// One row of "codeitems" as the tree needs it.
struct CodeRow {
    qint64 id = 0;
    QVariant parentId;    // null when the row has none
    QVariant description; // null when the row has none
};

struct CodeTreeNode {
    qint64 id = 0;
    QString text; // the description
    // The tag while filling is "C" + ParentID; "C0" is the root.
    bool hasParentId = true;
    qint64 parentId = 0;
    int parent = -1; // index of the parent node; -1 is the root
    QVector<int> children;
    QString icon; // "FOLDER" or "CHILD"

    QString key() const { return QLatin1Char('C') + QString::number(id); }
};

// The shape of the code tree, worked out without any widget: nodes in the
// order they are added (the query's order), each under its final parent,
// children sorted by text when the fill succeeded. A fill that fails keeps
// what was built so far: the nodes moved before the failing one stay where
// they went, the others stay under the root, nothing is sorted.
struct CodeTreeLayout {
    QVector<CodeTreeNode> nodes;
    QVector<int> rootChildren;
    bool failed = false;
    bool opened = true; // false when the table could not be read at all
    QString failure;    // why, for tests and the curious
};

// Whether children are sorted by text; a caller that only walks the nodes in
// the order they were added (the web site) leaves that out.
enum class ChildOrder { Sorted, AsAdded };

CodeTreeLayout BuildCodeTree(const QVector<CodeRow> &rows, bool readFailed = false,
                             const QString &readFailure = QString(), ChildOrder order = ChildOrder::Sorted);
// Reads the table with one query and builds the layout; a read failure gives
// a failed layout with the rows read so far.
CodeTreeLayout BuildCodeTree(Database &db, ChildOrder order = ChildOrder::Sorted);

// More columns of every row, read in the same pass over the table as the
// tree's own where that can be done (else in a pass of their own after it).
// `columns` is a fixed list of column names, never text from outside; `row`
// sees each row once, on the statement, its first extra column at `first`.
struct ExtraColumns {
    const char *columns = nullptr;
    std::function<void(qint64 id, const Statement &st, int first)> row;
    // Where set, ReadCodeNodes may read a large table in two parts at once:
    // the rows of the upper half of the IDs through a read-only connection
    // of its own on another thread, handed to `partRow` there (one call at a
    // time) instead of to `row`. Both parts see the same state of the file.
    std::function<void(qint64 id, const Statement &st, int first)> partRow;
};
CodeTreeLayout BuildCodeTree(Database &db, ChildOrder order, const ExtraColumns &extra);

// The nodes alone, as BuildCodeTree with ChildOrder::AsAdded gives them
// (the same order, the same checks and failures), without the tree's own
// structure: for a caller that only walks the nodes, such as the web site,
// no value per row, no table of IDs and no list of children per node.
struct CodeNodeList {
    std::vector<qint64> ids;
    QVector<QString> texts; // each node's description
    bool failed = false;
    bool opened = true;
    QString failure;
};
CodeNodeList ReadCodeNodes(Database &db, const ExtraColumns &extra = {});

// The fill query: every row of the table, parents' IDs ascending.
extern const char *const FillTreeQuery;

} // namespace kova::cheatdb
