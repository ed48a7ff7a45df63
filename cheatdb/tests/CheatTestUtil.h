#pragma once
#include <QByteArray>
#include <QString>

namespace kova::cheatdb::test
{

// A cheat database like the shipped template, plus optional SQL run on it.
QString makeCheatDb(const QString &path, const QString &extraSql = QString());
// Runs SQL on a database file directly, bypassing the engine.
void runSql(const QString &path, const QString &sql);
QString queryText(const QString &path, const QString &sql);
// What a cheat program folder starts with: the template database
// "Empty.mdb" (as makeCheatDb makes it) and the catalogue "CheatDB.ini".
void fillProgramFolder(const QString &program, const QByteArray &catalogue);
// SQL that fills a cheat database's "codeitems" with `count` items under
// the root, "Game 1" onwards, each with a cheat text of about 900 bytes and
// short notes and tips: a web site of three pages of about 1 KB per item.
QString numberedGamesSql(int count);

} // namespace kova::cheatdb::test

namespace kova::cheatdb::test
{
// Every row of every table of a database file, as text, in a fixed order:
// equal dumps mean the database was left exactly as it was.
QString dumpAll(const QString &path);
} // namespace kova::cheatdb::test
