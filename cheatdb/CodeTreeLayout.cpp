#include "CodeTreeLayout.h"
#include "Database.h"

#include <QHash>
#include <algorithm>
#include <sqlite3.h>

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

CodeTreeLayout BuildCodeTree(Database &db, ChildOrder order)
{
    // Read straight from the statement: a large table is a million rows.
    QVector<CodeRow> rows;
    sqlite3_stmt *st = nullptr;
    try {
        if (!db.IsOpen())
            throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
        const int rc = sqlite3_prepare_v2(db.handle(), FillTreeQuery, -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            db.fail(rc, QStringLiteral("prepare"));
        }
    } catch (const KovaError &e) {
        CodeTreeLayout layout;
        layout.failed = true;
        layout.opened = false;
        layout.failure = e.description();
        return layout;
    }
    struct Finalize {
        sqlite3_stmt *st;
        ~Finalize() { sqlite3_finalize(st); }
    } finalize{st};
    // A column as the engine's recordsets give it.
    auto value = [st](int column) -> QVariant {
        switch (sqlite3_column_type(st, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(st, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st, column));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                              sqlite3_column_bytes(st, column)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, column)),
                                       sqlite3_column_bytes(st, column)));
        default:
            return QVariant();
        }
    };
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            rows.append({sqlite3_column_int64(st, 0), value(1), value(2)});
            continue;
        }
        if (rc == SQLITE_DONE)
            break;
        sqlite3_reset(st);
        try {
            db.fail(rc, QStringLiteral("read"));
        } catch (const KovaError &e) {
            return BuildCodeTree(rows, true, e.description(), order);
        }
    }
    return BuildCodeTree(rows, false, QString(), order);
}

} // namespace kova::cheatdb
