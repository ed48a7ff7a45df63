#pragma once
#include "cheatdb/CodeTreeLayout.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kova::kovadb
{

// Opens a cheat database for a command: a missing file, a Jet file (which
// the command line never converts on the side) or a file without the item
// table stop the command with a clear reason.
std::shared_ptr<cheatdb::Database> openCheatDatabase(const QString &path);

// The code tree as the window fills it; a tree that cannot be built stops
// the command.
cheatdb::CodeTreeLayout requireTree(cheatdb::Database &db,
                                    cheatdb::ChildOrder order = cheatdb::ChildOrder::Sorted);

// Systems of the catalogue whose database file is this one.
QStringList catalogueSystems(const QString &dbPath, const QString &catalogue);

} // namespace kova::kovadb
