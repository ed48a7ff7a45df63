#pragma once
#include "kovadb/Kovadb.h"

#include <QStringList>

namespace kova::kovadb
{

// kovadb search DB PATTERN [--exact] [--first]
int cmdSearch(const QStringList &args, Console &console);

} // namespace kova::kovadb
