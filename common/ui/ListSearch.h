#pragma once
#include <QString>

class QWidget;

namespace kova
{

// FindListItem on a list box (QListWidget) or drop-down list (QComboBox):
// the position found, -1 when none, 0 when the control is neither.
int FindListItem(QWidget *list, const QString &text, int start = -1, bool exact = false);

} // namespace kova
