#include "SiteTexts.h"

#include "Database.h"

namespace kova::details
{

WebsiteGenerator::TextTable ReadSiteTexts(cheatdb::Database &db, SitePhase phase)
{
    // Fixed texts: the column is chosen here, never from outside.
    const char *sql = phase == SitePhase::Cheats     ? "select ID, Code from codeitems"
                      : phase == SitePhase::Strategy ? "select ID, Notes from codeitems"
                                                     : "select ID, Example from codeitems";
    WebsiteGenerator::TextTable texts;
    auto rs = db.OpenRecordset(QString::fromLatin1(sql), {}, cheatdb::RecordsetType::Snapshot);
    while (!rs->IsEOF()) {
        texts.insert(rs->Field(0).toLongLong(), rs->Field(1).toString());
        rs->MoveNext();
    }
    rs->Close();
    return texts;
}

} // namespace kova::details
