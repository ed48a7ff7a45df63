#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/Statement.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <future>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace kova::cheatdb
{

// Only the three columns the tree shows are read, in the same order as
// "select * from codeitems order by parentid" gives them: the long texts
// stay on disk.
const char *const FillTreeQuery = "select ID, ParentID, Description from codeitems order by parentid";

CodeTreeLayout BuildCodeTree(const QVector<CodeRow> &rows, bool readFailed, const QString &readFailure,
                             ChildOrder order)
{
    CodeTreeLayout layout;
    layout.nodes.reserve(rows.size());
    // First pass: every row becomes a node under the root.
    for (const CodeRow &row : rows) {
        if (row.description.isNull()) {
            layout.failed = true;
            layout.failure = QStringLiteral("Item %1 has no description").arg(row.id);
            break;
        }
        CodeTreeNode node;
        node.id = row.id;
        node.text = row.description.toString();
        bool numeric = !row.parentId.isNull();
        node.parentId = numeric ? row.parentId.toLongLong(&numeric) : 0;
        node.hasParentId = numeric;
        node.icon = QStringLiteral("FOLDER");
        layout.nodes.append(std::move(node));
    }
    if (readFailed && !layout.failed) {
        layout.failed = true;
        layout.failure = readFailure;
    }
    QVector<CodeTreeNode> &nodes = layout.nodes;
    const int count = int(nodes.size());
    QVector<bool> moved(count, false);

    // Second pass: each node goes under the node its tag names, in the order
    // the nodes were added. All nodes exist before the first move.
    if (!layout.failed) {
        QHash<qint64, int> byId;
        byId.reserve(count);
        for (int i = 0; i < count; ++i)
            byId.insert(nodes.at(i).id, i);
        for (int i = 0; i < count; ++i) {
            const CodeTreeNode &node = nodes.at(i);
            int target = -1;
            if (!node.hasParentId || node.parentId != 0) {
                const auto it = node.hasParentId ? byId.constFind(node.parentId) : byId.constEnd();
                if (it == byId.constEnd()) {
                    layout.failed = true;
                    layout.failure = QStringLiteral("%1 names a missing parent").arg(node.key());
                    break;
                }
                target = it.value();
                // A node cannot go below itself.
                bool loops = false;
                for (int up = target; up >= 0; up = nodes.at(up).parent) {
                    if (up == i) {
                        loops = true;
                        break;
                    }
                }
                if (loops) {
                    layout.failed = true;
                    layout.failure = QStringLiteral("%1 lies in a loop of parents").arg(node.key());
                    break;
                }
            }
            nodes[i].parent = target;
            moved[i] = true;
        }
    }

    // Children in the order they arrived: nodes never moved stay first under
    // the root; a moved node becomes the last child of its new parent.
    for (int i = 0; i < count; ++i)
        if (!moved.at(i))
            layout.rootChildren.append(i);
    for (int i = 0; i < count; ++i) {
        if (!moved.at(i))
            continue;
        if (nodes.at(i).parent < 0)
            layout.rootChildren.append(i);
        else
            nodes[nodes.at(i).parent].children.append(i);
    }
    if (layout.failed)
        return layout;

    // Third pass: sorted children, leaves get the leaf icon.
    if (order == ChildOrder::AsAdded) {
        for (CodeTreeNode &node : nodes)
            if (node.children.isEmpty())
                node.icon = QStringLiteral("CHILD");
        return layout;
    }
    QVector<QString> folded(count);
    for (int i = 0; i < count; ++i)
        folded[i] = nodes.at(i).text.toCaseFolded();
    const auto byText = [&](int a, int b) {
        const int c = folded.at(a).compare(folded.at(b));
        return c != 0 ? c < 0 : nodes.at(a).text < nodes.at(b).text;
    };
    for (int i = 0; i < count; ++i) {
        CodeTreeNode &node = nodes[i];
        if (node.children.isEmpty())
            node.icon = QStringLiteral("CHILD");
        else
            std::stable_sort(node.children.begin(), node.children.end(), byText);
    }
    std::stable_sort(layout.rootChildren.begin(), layout.rootChildren.end(), byText);
    return layout;
}

namespace
{

enum class Read { Done, NotStarted, Stopped };

// Every row the query gives, in its order; on an error the engine's code is
// left in `rc`.
Read readRows(sqlite3 *db, const char *sql, QVector<CodeRow> &rows, int *rc,
              const ExtraColumns *extra = nullptr)
{
    const bool utf8 = KeepsUtf8(db);
    Statement s = Statement::PrepareRc(db, sql, rc);
    if (*rc != SQLITE_OK)
        return Read::NotStarted;
    for (;;) {
        *rc = s.stepRc();
        if (*rc == SQLITE_ROW) {
            rows.append({s.int64(0), s.value(1, utf8), s.value(2, utf8)});
            if (extra)
                extra->row(rows.constLast().id, s, 3);
            continue;
        }
        if (*rc == SQLITE_DONE)
            return Read::Done;
        s.reset();
        return Read::Stopped;
    }
}

// Whether the fill query walks a plain index on ParentID alone, over a table
// whose ID is its row number: then its order is ParentID, then ID, and the
// same rows can be read in the table's own order (one page after another,
// where the index makes the engine look every row up apart) and put in that
// order here.
bool fillWalksParentIndex(sqlite3 *db)
{
    QString index;
    {
        int rc = SQLITE_OK;
        Statement s = Statement::PrepareRc(db, QByteArray("explain query plan ") + FillTreeQuery, &rc);
        if (rc != SQLITE_OK)
            return false;
        int steps = 0;
        while (s.stepRc() == SQLITE_ROW) {
            if (++steps > 1)
                return false;
            const QString detail = s.text(3);
            for (const QLatin1String head : {QLatin1String("SCAN codeitems USING INDEX "),
                                             QLatin1String("SCAN TABLE codeitems USING INDEX ")})
                if (detail.startsWith(head))
                    index = detail.mid(head.size());
        }
        if (steps != 1 || index.isEmpty() || index.contains(QLatin1Char(' ')))
            return false;
    }
    {
        // index_xinfo: seqno, cid, name, desc, coll, key.
        int rc = SQLITE_OK;
        Statement s =
            Statement::PrepareRc(db, "select name, desc, coll from pragma_index_xinfo(?) where key = 1", &rc);
        if (rc != SQLITE_OK)
            return false;
        s.bindText(1, index.toUtf8());
        int columns = 0;
        while (s.stepRc() == SQLITE_ROW) {
            ++columns;
            if (s.text(0).compare(QLatin1String("ParentID"), Qt::CaseInsensitive) != 0 || s.int32(1) != 0 ||
                s.text(2).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
                return false;
        }
        if (columns != 1)
            return false;
    }
    {
        // ID must be the row number (INTEGER PRIMARY KEY), the index's last key.
        int rc = SQLITE_OK;
        Statement s = Statement::PrepareRc(
            db, "select name, type from pragma_table_info('codeitems') where pk > 0", &rc);
        if (rc != SQLITE_OK)
            return false;
        int keys = 0;
        bool idIsRow = false;
        while (s.stepRc() == SQLITE_ROW) {
            ++keys;
            idIsRow = s.text(0).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 &&
                      s.text(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
        if (keys != 1 || !idIsRow)
            return false;
    }
    return true;
}

// The rows of one part of the table as the node list reads them.
struct NodePart {
    struct Row {
        qint64 parent;
        qint64 id;
        int text;       // index in `texts`
        bool described; // false: the description is null
    };
    std::vector<Row> rows;
    QVector<QString> texts;
    bool exact = true;    // false: a ParentID that is not a whole number was met
    bool started = false; // a row was read
    int rc = SQLITE_OK;   // SQLITE_DONE when every row was read
};

using RowSink = std::function<void(qint64 id, const Statement &st, int first)>;

// The rows of `sql` (its IDs at or above `from` when `bounded`), each row's
// extra columns handed to `sink` as they come.
void readNodePart(sqlite3 *db, const QByteArray &sql, bool bounded, qint64 from, bool utf8,
                  const RowSink &sink, NodePart &part)
{
    Statement s = Statement::PrepareRc(db, sql, &part.rc);
    if (part.rc != SQLITE_OK)
        return;
    if (bounded)
        s.bind(1, from);
    while ((part.rc = s.stepRc()) == SQLITE_ROW) {
        part.started = true;
        const qint64 id = s.int64(0);
        if (part.exact && !s.isInteger(1)) {
            part.exact = false;
            part.rows = std::vector<NodePart::Row>();
            part.texts = QVector<QString>();
        }
        if (part.exact) {
            part.rows.push_back({s.int64(1), id, int(part.texts.size()), !s.isNull(2)});
            part.texts.append(s.value(2, utf8).toString());
        }
        if (sink)
            sink(id, s, 3);
    }
}

// The query that reads the table in its own order: the tree's three columns
// and the extra ones.
QByteArray tableOrderQuery(const ExtraColumns &extra)
{
    QByteArray sql = "select ID, ParentID, Description";
    if (extra.columns)
        sql += QByteArray(", ") + extra.columns;
    return sql + " from codeitems";
}

// The rows of `more` put after those of `part`, and all of them in the fill
// query's order: ParentID, then ID.
void putInFillOrder(NodePart &part, NodePart &&more = NodePart())
{
    if (!more.rows.empty()) {
        const int offset = int(part.texts.size());
        part.rows.reserve(part.rows.size() + more.rows.size());
        for (NodePart::Row row : more.rows) {
            row.text += offset;
            part.rows.push_back(row);
        }
        part.texts.append(std::move(more.texts));
    }
    const auto less = [](const NodePart::Row &a, const NodePart::Row &b) {
        return a.parent != b.parent ? a.parent < b.parent : a.id < b.id;
    };
    if (!std::is_sorted(part.rows.begin(), part.rows.end(), less))
        std::sort(part.rows.begin(), part.rows.end(), less);
}

// The table read in its own order and put in the fill query's order; false
// when that cannot be done exactly (a ParentID that is not a whole number, a
// read error), and the caller reads with the fill query itself. `*seen`
// says whether every row was handed out with its extra columns.
bool readInTableOrder(sqlite3 *db, QVector<CodeRow> &rows, const ExtraColumns &extra, bool *seen)
{
    *seen = false;
    if (!fillWalksParentIndex(db))
        return false;
    NodePart part;
    readNodePart(db, tableOrderQuery(extra), false, 0, KeepsUtf8(db), extra.columns ? extra.row : RowSink(),
                 part);
    if (part.rc != SQLITE_DONE)
        return false; // (rows read before the error may be handed out again)
    *seen = extra.columns != nullptr;
    if (!part.exact)
        return false;
    putInFillOrder(part);
    rows.reserve(qsizetype(part.rows.size()));
    for (const NodePart::Row &row : part.rows)
        rows.append(
            {row.id, row.parent, row.described ? QVariant(std::move(part.texts[row.text])) : QVariant()});
    return true;
}

CodeTreeLayout buildWithFillQuery(Database &db, QVector<CodeRow> &rows, ChildOrder order,
                                  const ExtraColumns *extra);

} // namespace

CodeTreeLayout BuildCodeTree(Database &db, ChildOrder order)
{
    return BuildCodeTree(db, order, ExtraColumns());
}

CodeTreeLayout BuildCodeTree(Database &db, ChildOrder order, const ExtraColumns &extra)
{
    // Read straight from the statement: a large table is a million rows.
    if (!db.IsOpen()) {
        CodeTreeLayout layout;
        layout.failed = true;
        layout.opened = false;
        layout.failure = QStringLiteral("Object invalid or no longer set.");
        return layout;
    }
    QVector<CodeRow> rows;
    bool extraSeen = false;
    if (readInTableOrder(db.handle(), rows, extra, &extraSeen))
        return BuildCodeTree(rows, false, QString(), order);
    rows = QVector<CodeRow>();
    // Room for every row at once: growing a large list step by step copies
    // it again and again.
    {
        int rc = SQLITE_OK;
        Statement s = Statement::PrepareRc(db.handle(), "select count(*) from codeitems", &rc);
        if (rc == SQLITE_OK && s.stepRc() == SQLITE_ROW)
            rows.reserve(qsizetype(std::clamp<qint64>(s.int64(0), 0, 1 << 26)));
    }
    return buildWithFillQuery(db, rows, order, extra.columns && !extraSeen ? &extra : nullptr);
}

namespace
{

// The tree as the fill query gives it; `extra` columns (when not null) in a
// pass of their own after it.
CodeTreeLayout buildWithFillQuery(Database &db, QVector<CodeRow> &rows, ChildOrder order,
                                  const ExtraColumns *extra)
{
    int rc = SQLITE_OK;
    Read read = readRows(db.handle(), FillTreeQuery, rows, &rc);
    if (read == Read::Done && extra) {
        // Their own pass: the fill query's order must stay the tree's own.
        QVector<CodeRow> ignored;
        const Read more = readRows(db.handle(), tableOrderQuery(*extra).constData(), ignored, &rc, extra);
        if (more != Read::Done)
            read = Read::Stopped;
    }
    if (read == Read::Done)
        return BuildCodeTree(rows, false, QString(), order);
    try {
        db.fail(rc, read == Read::NotStarted ? QStringLiteral("prepare") : QStringLiteral("read"));
    } catch (const KovaError &e) {
        // A query that could not even start: the table is not there to read.
        if (read == Read::NotStarted) {
            CodeTreeLayout layout;
            layout.failed = true;
            layout.opened = false;
            layout.failure = e.description();
            return layout;
        }
        return BuildCodeTree(rows, true, e.description(), order);
    }
    return BuildCodeTree(rows, true, QStringLiteral("read"), order);
}

// The checks the tree makes on its nodes in the order they are added: each
// node's parent is there (0: the root) and does not lie below the node.
// `ids` are unique. The failure as the tree words it, or nothing.
QString parentFailure(const std::vector<qint64> &ids, const std::vector<qint64> &parents)
{
    const size_t count = ids.size();
    std::vector<std::pair<qint64, int>> byId(count);
    for (size_t i = 0; i < count; ++i)
        byId[i] = {ids[i], int(i)};
    std::sort(byId.begin(), byId.end());
    std::vector<int> parent(count, -1);
    for (size_t i = 0; i < count; ++i) {
        if (parents[i] == 0)
            continue;
        const auto it = std::lower_bound(byId.begin(), byId.end(), std::make_pair(parents[i], INT_MIN));
        if (it == byId.end() || it->first != parents[i])
            return QStringLiteral("C%1 names a missing parent").arg(ids[i]);
        for (int up = it->second; up >= 0; up = parent[size_t(up)])
            if (up == int(i))
                return QStringLiteral("C%1 lies in a loop of parents").arg(ids[i]);
        parent[i] = it->second;
    }
    return QString();
}

enum class Nodes { Read, NeedFillQuery, Failed };

// Below this many IDs a table is read in one part: a second connection
// costs more than the reading it would share.
constexpr qint64 TwoPartsFrom = 8192;

// Where the table can be read in two parts at once, the first ID of the
// second; a read transaction is then open on `db` (its shared lock keeps any
// writer out until both parts are read, so both see the same state). Only in
// a rollback-journal file with no transaction of the caller's open: a second
// connection would not see uncommitted changes, and in WAL it could see a
// later state.
std::optional<qint64> twoPartsFrom(sqlite3 *db, const ExtraColumns &extra)
{
    if (!extra.partRow || !sqlite3_get_autocommit(db))
        return std::nullopt;
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return std::nullopt;
    {
        int rc = SQLITE_OK;
        Statement s = Statement::PrepareRc(db, "PRAGMA journal_mode", &rc);
        if (rc != SQLITE_OK || s.stepRc() != SQLITE_ROW)
            return std::nullopt;
        const QByteArray mode = s.bytes(0).toByteArray().toLower();
        if (mode != "delete" && mode != "truncate" && mode != "persist")
            return std::nullopt;
    }
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    int rc = SQLITE_OK;
    Statement s = Statement::PrepareRc(db, "select min(ID), max(ID) from codeitems", &rc);
    if (rc == SQLITE_OK && s.stepRc() == SQLITE_ROW && s.isInteger(0)) {
        const qint64 low = s.int64(0);
        const qint64 high = s.int64(1);
        if (low >= 0 && high >= low && high - low >= TwoPartsFrom - 1)
            return low + (high - low) / 2 + 1;
    }
    s.reset();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return std::nullopt;
}

// The nodes read in the table's own order and put in the fill query's, where
// the fill query walks the ParentID index (see fillWalksParentIndex). The
// extra columns are handed out in the same pass even where a ParentID that
// is not a whole number means the fill query must give the order.
Nodes readNodesInTableOrder(sqlite3 *db, const ExtraColumns &extra, CodeNodeList &list)
{
    const bool utf8 = KeepsUtf8(db);
    const QByteArray sql = tableOrderQuery(extra);
    const RowSink none;
    const RowSink &sink = extra.columns ? extra.row : none;
    NodePart first, second;
    if (const std::optional<qint64> from = twoPartsFrom(db, extra)) {
        // The upper IDs on another thread through a connection of its own,
        // the lower ones here; one that cannot start is read here after.
        const QByteArray upper = sql + " where ID >= ?";
        const RowSink &partSink = extra.columns ? extra.partRow : none;
        const std::string file = sqlite3_db_filename(db, "main");
        auto other = std::async(std::launch::async, [&] {
            NodePart part;
            sqlite3 *own = nullptr;
            part.rc =
                sqlite3_open_v2(file.c_str(), &own, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
            if (part.rc == SQLITE_OK)
                part.rc = sqlite3_exec(own, "PRAGMA cache_size = 32; BEGIN", nullptr, nullptr, nullptr);
            if (part.rc == SQLITE_OK)
                readNodePart(own, upper, true, *from, utf8, partSink, part);
            sqlite3_close_v2(own);
            return part;
        });
        readNodePart(db, sql + " where ID < ?", true, *from, utf8, sink, first);
        second = other.get();
        if (!second.started && first.rc == SQLITE_DONE) {
            second = NodePart();
            readNodePart(db, upper, true, *from, utf8, partSink, second);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (second.rc != SQLITE_DONE)
            return Nodes::Failed;
    } else {
        readNodePart(db, sql, false, 0, utf8, sink, first);
    }
    if (first.rc != SQLITE_DONE)
        return Nodes::Failed;
    if (!first.exact || !second.exact)
        return Nodes::NeedFillQuery;
    putInFillOrder(first, std::move(second));
    const std::vector<NodePart::Row> &rows = first.rows;
    QVector<QString> &texts = first.texts;
    list.ids.reserve(rows.size());
    list.texts.reserve(qsizetype(rows.size()));
    std::vector<qint64> parents;
    parents.reserve(rows.size());
    for (const NodePart::Row &row : rows) {
        // As the tree does: the nodes before the first without a description.
        if (!row.described) {
            list.failed = true;
            list.failure = QStringLiteral("Item %1 has no description").arg(row.id);
            return Nodes::Read;
        }
        list.ids.push_back(row.id);
        list.texts.append(std::move(texts[row.text]));
        parents.push_back(row.parent);
    }
    list.failure = parentFailure(list.ids, parents);
    list.failed = !list.failure.isEmpty();
    return Nodes::Read;
}

} // namespace

CodeNodeList ReadCodeNodes(Database &db, const ExtraColumns &extra)
{
    CodeNodeList list;
    CodeTreeLayout layout;
    if (db.IsOpen() && fillWalksParentIndex(db.handle())) {
        switch (readNodesInTableOrder(db.handle(), extra, list)) {
        case Nodes::Read:
            return list;
        case Nodes::NeedFillQuery: {
            // The extra columns were all handed out.
            QVector<CodeRow> rows;
            layout = buildWithFillQuery(db, rows, ChildOrder::AsAdded, nullptr);
            break;
        }
        case Nodes::Failed:
            // (rows read before the error may be handed out again)
            list = CodeNodeList();
            layout = BuildCodeTree(db, ChildOrder::AsAdded, extra);
            break;
        }
    } else {
        layout = BuildCodeTree(db, ChildOrder::AsAdded, extra);
    }
    list.ids.reserve(size_t(layout.nodes.size()));
    list.texts.reserve(layout.nodes.size());
    for (const CodeTreeNode &node : layout.nodes) {
        list.ids.push_back(node.id);
        list.texts.append(node.text);
    }
    list.failed = layout.failed;
    list.opened = layout.opened;
    list.failure = layout.failure;
    return list;
}

} // namespace kova::cheatdb
