#pragma once
#include "kovadb/Kovadb.h"

#include <QStringList>

namespace kova::kovadb
{

// kovadb info DB [--catalogue FILE]
int cmdInfo(const QStringList &args, Console &console);
// kovadb new DB
int cmdNew(const QStringList &args, Console &console);
// kovadb convert JET.mdb [OUT]
int cmdConvert(const QStringList &args, Console &console);
// kovadb compact DB
int cmdCompact(const QStringList &args, Console &console);
// kovadb check DB [--repair]
int cmdCheck(const QStringList &args, Console &console);

} // namespace kova::kovadb
