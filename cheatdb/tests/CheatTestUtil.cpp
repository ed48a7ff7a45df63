#include "CheatTestUtil.h"
#include "TestUtil.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kova::cheatdb::test
{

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
    QFile::remove(path);
    const QByteArray schema =
        kova::test::readAll(kova::test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"));
    EXPECT_FALSE(schema.isEmpty());
    runSql(path, QString::fromUtf8(schema));
    if (!extraSql.isEmpty())
        runSql(path, extraSql);
    return path;
}

} // namespace kova::cheatdb::test
