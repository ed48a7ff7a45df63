#pragma once
#include "kovadb/Kovadb.h"

#include <QStringList>

namespace kova::kovadb
{

// kovadb export DB ID OUT.kvd
int cmdExport(const QStringList &args, Console &console);
// kovadb import DB ID IN.kvd
int cmdImport(const QStringList &args, Console &console);

} // namespace kova::kovadb
