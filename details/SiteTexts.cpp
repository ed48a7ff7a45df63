#include "SiteTexts.h"

#include "Database.h"

#include <sqlite3.h>

namespace kova::details
{

void StreamSiteTexts(cheatdb::Database &db, SitePhase phase, const WebsiteGenerator::TextSink &sink)
{
    // Fixed texts: the column is chosen here, never from outside.
    const char *sql = phase == SitePhase::Cheats     ? "select ID, Code from codeitems"
                      : phase == SitePhase::Strategy ? "select ID, Notes from codeitems"
                                                     : "select ID, Example from codeitems";
    if (!db.IsOpen())
        return;
    // Read through a memory map: no copy of every page of a large table.
    sqlite3_exec(db.handle(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("StreamSiteTexts"));
    struct Finalize {
        sqlite3_stmt *st;
        ~Finalize() { sqlite3_finalize(st); }
    } finalize{st};
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        const int size = sqlite3_column_bytes(st, 1);
        sink(sqlite3_column_int64(st, 0), QByteArrayView(text, text ? size : 0));
    }
    if (rc != SQLITE_DONE)
        db.fail(rc, QStringLiteral("StreamSiteTexts"));
}

} // namespace kova::details
