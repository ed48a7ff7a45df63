#pragma once
#include <QStringList>

namespace kova
{

// Position of the first entry after `start` (-1: from the first entry) that
// equals the text (exact) or begins with it, without regard to case; the
// search wraps round to the top as a list box's own search does. -1 when none.
int FindListItem(const QStringList &items, const QString &text, int start = -1, bool exact = false);

} // namespace kova
