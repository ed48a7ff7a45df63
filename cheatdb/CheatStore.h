#pragma once
#include <QString>

namespace kova::cheatdb
{

class Database;

// The program's version as it stamps a database: major.minor.revision.
QString ProgramVersion();

// Makes sure the version table exists and holds one row; missing tables are
// created, other failures are ignored and the database stays usable.
void SetupVersionTable(Database &db, const QString &version = ProgramVersion());
// Makes sure the attached-files table exists, with its six fields in order.
void SetupCodeFilesTable(Database &db);
// Lets the tree be read without touching the long texts; failures are ignored
// (a read-only file just fills more slowly).
void SetupTreeIndex(Database &db);

} // namespace kova::cheatdb
