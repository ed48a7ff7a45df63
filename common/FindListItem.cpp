/*
 * Finds a list entry by case-insensitive exact or prefix match, searching forward with wraparound.
 */
#include "common/FindListItem.h"

namespace kova
{

int FindListItem(const QStringList &items, const QString &text, int start, bool exact)
{
    const int n = int(items.size());
    if (n == 0)
        return -1;
    // An out-of-range start, -1 included, searches from 0; with three items and start 2, the order
    // is 0, 1, 2.
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int step = 0; step < n; ++step) {
        const int i = (first + step) % n;
        const QString &item = items.at(i);
        const bool hit =
            exact ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive);
        if (hit)
            return i;
    }
    return -1;
}

} // namespace kova
