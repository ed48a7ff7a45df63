#pragma once
#include "cheatdb/CodeTreeLayout.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace kova::kovadb
{

// The label of the code tree's root, as the database window shows it.
inline const QString RootText = QStringLiteral("Cheat Library");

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

// The first value of a one-row query, or `fallback`.
QVariant scalar(cheatdb::Database &db, const QString &sql, const QVariantList &params = {},
                const QVariant &fallback = QVariant());
bool itemExists(cheatdb::Database &db, qint64 id);

// A node's path from the root, its labels joined by "/".
QString nodePath(const cheatdb::CodeTreeLayout &layout, int index);

// An item ID given on the command line (0 for the root); anything else is
// a usage error of `command`.
qint64 parseId(const QString &text, const QString &command);

} // namespace kova::kovadb
