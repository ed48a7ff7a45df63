#include "EditMenu.h"
#include "CodeTreeWidget.h"
#include "TreeSearch.h"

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

} // namespace kova::cheatdb
