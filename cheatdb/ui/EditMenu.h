#pragma once
#include <QString>

class QTreeWidgetItem;

namespace kova::cheatdb
{

class CodeTreeWidget;

// The first node, in the order the tree added its nodes, whose label equals
// the search text (exact) or contains it, wildcards allowed; none when no
// label does. Case does not matter.
QTreeWidgetItem *FindTextTreeView(CodeTreeWidget *tree, const QString &text, bool exact);

} // namespace kova::cheatdb
