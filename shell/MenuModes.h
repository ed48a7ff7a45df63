#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace kova::shell
{

// The menu entries that FixMenu switches for a mode ("CheatDatabase",
// "CheatFiles", "Other"), as (object name, visible) pairs. Any other mode
// switches nothing.
QList<QPair<QString, bool>> menuVisibility(const QString &mode);

} // namespace kova::shell
