#pragma once
#include "kovadb/Kovadb.h"

#include <QStringList>

namespace kova::kovadb
{

// kovadb site DB OUTDIR [--template FILE] [--system NAME] [--full]
int cmdSite(const QStringList &args, Console &console);

} // namespace kova::kovadb
