#pragma once
#include "kovadb/Kovadb.h"

#include <QStringList>

namespace kova::kovadb
{

// kovadb find DB|--all WORDS... [--catalogue FILE] [--limit N] [--tsv]
int cmdFind(const QStringList &args, Console &console);

} // namespace kova::kovadb
