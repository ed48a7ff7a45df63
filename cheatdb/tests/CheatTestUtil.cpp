/*
 * Builds and reads SQLite cheat databases for the tests through the raw sqlite3 API, so the engine
 * under test takes no part. Each helper opens its own connection and closes it before returning.
 * makeCheatDb rebuilds a file from the source tree's schema script and passes any extra rows to
 * runSql, and dumpAll renders a whole file as text so two states can be compared.
 */
#include "cheatdb/tests/CheatTestUtil.h"
#include "common/testsupport/TestUtil.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kova::cheatdb::test
{

// Opened read-write with create, so a new path becomes an empty database. sqlite3_exec runs each
// statement of a script in turn and stops at the first error, which is reported with the first 200
// characters of the SQL.
void runSql(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << "SQL failed: " << (error ? error : "?") << " in " << sql.left(200).toStdString();
    sqlite3_free(error);
    sqlite3_close(db);
}

QString queryText(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Read-only. Only the first column of the first row is returned; a failed prepare or an empty
    // result gives an empty string.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

QString makeCheatDb(const QString &path, const QString &extraSql)
{
    // Removed first so the schema goes into a fresh file rather than over an earlier test's
    // tables.
    QFile::remove(path);
    const QByteArray schema =
        kova::test::readAll(kova::test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"));
    EXPECT_FALSE(schema.isEmpty());
    runSql(path, QString::fromUtf8(schema));
    if (!extraSql.isEmpty())
        runSql(path, extraSql);
    return path;
}

void fillProgramFolder(const QString &program, const QByteArray &catalogue)
{
    makeCheatDb(program + QStringLiteral("/Empty.mdb"));
    EXPECT_TRUE(kova::test::writeAll(program + QStringLiteral("/CheatDB.ini"), catalogue));
}

QString numberedGamesSql(int count)
{
    // SQLite's printf repeats the character of '%.900c' 900 times. With count 3 this gives IDs 1
    // to 3, 'Game 1' to 'Game 3', and codes of 900 x's followed by the number.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) "
                          "SELECT i, 0, 'Game ' || i, printf('%.900c', 'x') || i, 'notes ' || i, "
                          "'tips ' || i FROM n;")
        .arg(count);
}

} // namespace kova::cheatdb::test

namespace kova::cheatdb::test
{

QString dumpAll(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList tables;
    sqlite3_stmt *stmt = nullptr;
    // Tables in name order and rows in rowid order fix the sequence; cells joined by '|' and blobs
    // written as hex make dumps plain comparable strings.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &stmt,
                       nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    QString out;
    for (const QString &table : tables) {
        out += QStringLiteral("== ") + table + QLatin1Char('\n');
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY rowid";
        // A table that cannot be read ordered by rowid, such as one without a rowid, keeps only
        // its heading line in the dump.
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_BLOB)
                    cells << QString::fromLatin1(
                        QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c))
                            .toHex());
                else
                    cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            }
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

} // namespace kova::cheatdb::test
