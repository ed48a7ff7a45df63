#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"

namespace kova::cheatdb
{

QString ProgramVersion()
{
#if defined(KOVA_VERSION_MAJOR)
    return QStringLiteral("%1.%2.%3").arg(KOVA_VERSION_MAJOR).arg(KOVA_VERSION_MINOR).arg(KOVA_VERSION_PATCH);
#else
    return QStringLiteral("1.0.0");
#endif
}

namespace
{

void stampVersion(Database &db, const QString &version)
{
    auto rs = db.OpenRecordset(QStringLiteral("select version from CodeDBVersion"));
    if (rs->IsEOF()) {
        rs->AddNew();
        rs->SetField(QStringLiteral("version"), version);
        rs->Update();
        rs->MoveToLastModified();
    }
    rs->Text(QStringLiteral("version"));
    rs->Close();
}

} // namespace

void SetupVersionTable(Database &db, const QString &version)
{
    try {
        stampVersion(db, version);
    } catch (const KovaError &e) {
        if (e.number() != DbErr::NoSuchTable)
            return;
        try {
            db.CreateTable({QStringLiteral("CodeDBVersion"), {{QStringLiteral("Version"), FieldType::Text}}});
            auto rs = db.OpenTable(QStringLiteral("CodeDBVersion"));
            rs->AddNew();
            rs->SetField(QStringLiteral("Version"), version);
            rs->Update();
            rs->Close();
            stampVersion(db, version);
        } catch (const KovaError &) {
        }
    }
}

void SetupTreeIndex(Database &db)
{
    // The tree reads its three columns from this index alone, not from the
    // rows with their long texts.
    try {
        db.Execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS codeitems_tree ON codeitems (ParentID, Description)"));
    } catch (const KovaError &) {
    }
}

void SetupCodeFilesTable(Database &db)
{
    try {
        db.OpenTable(QStringLiteral("codefiles"))->Close();
    } catch (const KovaError &e) {
        if (e.number() != DbErr::NoSuchTable)
            return;
        try {
            // The table and its index together: a crash between the two
            // would leave a table whose index no later open adds.
            Transaction t(db);
            db.CreateTable({QStringLiteral("CodeFiles"),
                            {{QStringLiteral("ID"), FieldType::Long, 0, true},
                             {QStringLiteral("CodeID"), FieldType::Long},
                             {QStringLiteral("Description"), FieldType::Text, 50},
                             {QStringLiteral("OrigDateTime"), FieldType::Date},
                             {QStringLiteral("DateAdded"), FieldType::Date},
                             // Last, so a large file is streamed into place
                             // and never built whole in memory.
                             {QStringLiteral("File"), FieldType::LongBinary}}});
            db.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS codefiles_code ON CodeFiles (CodeID)"));
            t.commit();
            db.OpenTable(QStringLiteral("codefiles"))->Close();
        } catch (const KovaError &) {
        }
    }
}

} // namespace kova::cheatdb
