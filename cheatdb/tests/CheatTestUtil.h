#pragma once
#include <QString>

namespace kova::cheatdb::test
{

// A cheat database like the shipped template, plus optional SQL run on it.
QString makeCheatDb(const QString &path, const QString &extraSql = QString());
// Runs SQL on a database file directly, bypassing the engine.
void runSql(const QString &path, const QString &sql);
QString queryText(const QString &path, const QString &sql);

} // namespace kova::cheatdb::test

namespace kova::cheatdb::test
{
// Every row of every table of a database file, as text, in a fixed order:
// equal dumps mean the database was left exactly as it was.
QString dumpAll(const QString &path);
} // namespace kova::cheatdb::test
