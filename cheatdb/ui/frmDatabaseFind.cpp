// The database window's side of the full-text search: opening the system of
// a result and showing its node.
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/SettingsStore.h"
#include "details/ui/ctlCodeDetails.h"

#include <QComboBox>

namespace kova::cheatdb
{

void frmDatabase::ShowSystem(int index)
{
    if (index < 0 || index >= List->count())
        return;
    List->setCurrentIndex(index);
    List_Click();
}

bool frmDatabase::RevealCodeItem(const QString &sNodeKey)
{
    QTreeWidgetItem *node = tvCodeItems->Node(sNodeKey);
    if (!node)
        return false;
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    m_treeQuiet = true;
    tvCodeItems->setCurrentItem(node);
    m_treeQuiet = false;
    tvCodeItems->scrollToItem(node);
    NodeClick(node);
    return true;
}

} // namespace kova::cheatdb
