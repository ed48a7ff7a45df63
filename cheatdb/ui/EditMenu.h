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
// The first node after `after` in that order whose label contains the text,
// wildcards allowed, going on from the first node after the last; `after`
// itself when it is the only match; none when no label does.
QTreeWidgetItem *FindNextTextTreeView(CodeTreeWidget *tree, const QString &text, QTreeWidgetItem *after);

} // namespace kova::cheatdb
