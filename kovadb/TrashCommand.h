#pragma once
#include "kovadb/Kovadb.h"

#include <QStringList>

namespace kova::kovadb
{

// kovadb delete DB ID
int cmdDelete(const QStringList &args, Console &console);
// kovadb trash DB [--tsv]
int cmdTrash(const QStringList &args, Console &console);
// kovadb restore DB TRASHID
int cmdRestore(const QStringList &args, Console &console);
// kovadb empty-trash DB [--older-than DAYS]
int cmdEmptyTrash(const QStringList &args, Console &console);

} // namespace kova::kovadb
