/*
 * Reads every item's text from a QListWidget or QComboBox into a string list and hands it, with
 * the same arguments, to the list-based FindListItem; any other widget gets 0 without a search.
 */
#include "common/ui/ListSearch.h"
#include "common/FindListItem.h"

#include <QComboBox>
#include <QListWidget>

namespace kova
{

int FindListItem(QWidget *list, const QString &text, int start, bool exact)
{
    QStringList items;
    if (auto *box = qobject_cast<QListWidget *>(list)) {
        items.reserve(box->count());
        for (int i = 0; i < box->count(); ++i)
            items << box->item(i)->text();
    } else if (auto *combo = qobject_cast<QComboBox *>(list)) {
        items.reserve(combo->count());
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
    } else {
        return 0;
    }
    return FindListItem(items, text, start, exact);
}

} // namespace kova
