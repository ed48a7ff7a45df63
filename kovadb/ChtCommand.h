#pragma once
#include "kovadb/Kovadb.h"

#include <QStringList>

namespace kova::kovadb
{

// kovadb import-cht DB FILE|FOLDER [--under ID] [--match]
int cmdImportCht(const QStringList &args, Console &console);
// kovadb export-cht DB ID OUT
int cmdExportCht(const QStringList &args, Console &console);

} // namespace kova::kovadb
