/*
 * Text search over the code tree's labels, in the order the nodes were added; the matching itself
 * is done by FindTextIndex, which gets each label through a lambda that returns a view instead of
 * a copy.
 */
#include "cheatdb/ui/EditMenu.h"
#include "cheatdb/TreeSearch.h"
#include "cheatdb/ui/CodeTreeWidget.h"

namespace kova::cheatdb
{

QTreeWidgetItem *FindTextTreeView(CodeTreeWidget *tree, const QString &text, bool exact)
{
    if (!tree)
        return nullptr;
    const QList<QTreeWidgetItem *> &nodes = tree->NodesInAddedOrder();
    const qsizetype found = FindTextIndex(
        nodes.size(), [&](qsizetype i) { return QStringView(CodeTreeWidget::Label(nodes.at(i))); }, text,
        exact);
    return found < 0 ? nullptr : nodes.at(found);
}

QTreeWidgetItem *FindNextTextTreeView(CodeTreeWidget *tree, const QString &text, QTreeWidgetItem *after)
{
    if (!tree)
        return nullptr;
    const QList<QTreeWidgetItem *> &nodes = tree->NodesInAddedOrder();
    const qsizetype count = nodes.size();
    // Example: with `after` at index 5 of 8 nodes, first is 6 and the labels are read at 6, 7, 0,
    // …, 5, so `after` itself comes last.
    const qsizetype first = nodes.indexOf(after) + 1; // 0 when it is gone
    const qsizetype found = FindTextIndex(
        count, [&](qsizetype i) { return QStringView(CodeTreeWidget::Label(nodes.at((first + i) % count))); },
        text, false);
    // found is an offset from first; the same modulo turns it back into an index of the list.
    return found < 0 ? nullptr : nodes.at((first + found) % count);
}

} // namespace kova::cheatdb
