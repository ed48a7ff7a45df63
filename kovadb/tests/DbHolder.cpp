// A second program that holds a cheat database open through the engine, as
// the database window does, driven line by line on its standard input; the
// tests run kovadb's compaction and repair beside it.
//   add TEXT   adds a top-level item as the record objects do; prints its ID
//   count      prints the number of items
//   names      prints the items' descriptions in ID order, joined by "|"
//   hold       begins a transaction and adds an item in it, keeping the
//              write lock until "release"; prints "held"
//   release    commits that transaction; prints "released"
//   quit
// Every answer is one line; a failure is "error NUMBER DESCRIPTION".
#include "cheatdb/Database.h"
#include "common/KovaError.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace kova;
using namespace kova::cheatdb;

namespace
{

void answer(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

qint64 addItem(Database &db, const QString &text)
{
    auto rs = db.OpenRecordset(QStringLiteral("select * from codeitems where id = 0"));
    rs->AddNew();
    rs->SetField(QStringLiteral("ParentID"), 0);
    rs->SetField(QStringLiteral("Description"), text);
    rs->Update();
    return rs->LastModified();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kova_db_holder DB\n");
        return 2;
    }
    std::shared_ptr<Database> db;
    try {
        db = Database::Open(QString::fromLocal8Bit(argv[1]));
    } catch (const KovaError &e) {
        answer(QStringLiteral("error %1 %2").arg(e.number()).arg(e.description()));
        return 1;
    }
    answer(QStringLiteral("open"));
    std::string input;
    while (std::getline(std::cin, input)) {
        const QString line = QString::fromStdString(input);
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        try {
            if (command == QLatin1String("add")) {
                answer(QString::number(addItem(*db, rest)));
            } else if (command == QLatin1String("count")) {
                auto rs = db->OpenRecordset(QStringLiteral("select count(*) from codeitems"), {},
                                            RecordsetType::Snapshot);
                answer(rs->Field(0).toString());
            } else if (command == QLatin1String("names")) {
                QStringList names;
                auto rs = db->OpenRecordset(QStringLiteral("select Description from codeitems order by ID"),
                                            {}, RecordsetType::Snapshot);
                for (; !rs->IsEOF(); rs->MoveNext())
                    names << rs->Text(QStringLiteral("Description"));
                answer(names.join(QLatin1Char('|')));
            } else if (command == QLatin1String("hold")) {
                db->BeginTrans();
                addItem(*db, QStringLiteral("Held"));
                answer(QStringLiteral("held"));
            } else if (command == QLatin1String("release")) {
                db->CommitTrans();
                answer(QStringLiteral("released"));
            } else if (command == QLatin1String("quit")) {
                break;
            } else {
                answer(QStringLiteral("error 0 unknown command"));
            }
        } catch (const KovaError &e) {
            answer(QStringLiteral("error %1 %2").arg(e.number()).arg(e.description()));
        }
    }
    db->Close();
    return 0;
}
