// The database window's side of the full-text search: opening the system of
// a result and showing its node.
#include "AppContext.h"
#include "CodeTreeWidget.h"
#include "SettingsStore.h"
#include "ctlCodeDetails.h"
#include "frmDatabase.h"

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
