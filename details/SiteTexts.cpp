#include "details/SiteTexts.h"

#include "cheatdb/Database.h"

#include <sqlite3.h>

namespace kova::details
{

namespace
{

// A prepared statement that is finalized whatever way the reading ends.
struct Statement {
    sqlite3_stmt *st = nullptr;
    Statement(cheatdb::Database &db, const char *sql)
    {
        const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr);
        if (rc != SQLITE_OK)
            db.fail(rc, QStringLiteral("StreamSiteTexts"));
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
};

// A text's UTF-8 bytes. In a UTF-8 file they are read as a blob, which needs
// no terminating zero, so the engine hands out its own bytes instead of
// copying every text to add one (a number comes as its text either way).
QByteArrayView column(sqlite3_stmt *st, int i, bool utf8)
{
    const auto *bytes = utf8 ? static_cast<const char *>(sqlite3_column_blob(st, i))
                             : reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(st, i) : 0);
}

} // namespace

void MapForSiteReading(cheatdb::Database &db)
{
    // Pages read through the map are the file's cached pages, shared with
    // the system; beyond 64 MB the file is read into the engine's own small
    // cache, so a large database never maps whole into the process.
    if (db.IsOpen())
        sqlite3_exec(db.handle(), "PRAGMA mmap_size = 67108864", nullptr, nullptr, nullptr);
}

void StreamSiteTexts(cheatdb::Database &db, SitePhase phase, const WebsiteGenerator::TextSink &sink)
{
    // Fixed texts: the column is chosen here, never from outside.
    const char *sql = phase == SitePhase::Cheats     ? "select ID, Code from codeitems"
                      : phase == SitePhase::Strategy ? "select ID, Notes from codeitems"
                                                     : "select ID, Example from codeitems";
    if (!db.IsOpen())
        return;
    MapForSiteReading(db);
    const bool utf8 = cheatdb::KeepsUtf8(db.handle());
    Statement s(db, sql);
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
        sink(sqlite3_column_int64(s.st, 0), column(s.st, 1, utf8));
    if (rc != SQLITE_DONE)
        db.fail(rc, QStringLiteral("StreamSiteTexts"));
}

void StreamSiteRows(cheatdb::Database &db, const WebsiteGenerator::RowSink &sink)
{
    if (!db.IsOpen())
        return;
    MapForSiteReading(db);
    const bool utf8 = cheatdb::KeepsUtf8(db.handle());
    Statement s(db, "select ID, Code, Notes, Example from codeitems");
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        // Each text's bytes stay valid until the row is left.
        const QByteArrayView code = column(s.st, 1, utf8);
        const QByteArrayView notes = column(s.st, 2, utf8);
        const QByteArrayView example = column(s.st, 3, utf8);
        sink(sqlite3_column_int64(s.st, 0), code, notes, example);
    }
    if (rc != SQLITE_DONE)
        db.fail(rc, QStringLiteral("StreamSiteTexts"));
}

void StreamSiteTextsOf(cheatdb::Database &db, SitePhase phase, const std::vector<qint64> &ids,
                       const WebsiteGenerator::TextSink &sink)
{
    const char *sql = phase == SitePhase::Cheats     ? "select ID, Code from codeitems where ID = ?"
                      : phase == SitePhase::Strategy ? "select ID, Notes from codeitems where ID = ?"
                                                     : "select ID, Example from codeitems where ID = ?";
    if (!db.IsOpen())
        return;
    const bool utf8 = cheatdb::KeepsUtf8(db.handle());
    Statement s(db, sql);
    for (const qint64 id : ids) {
        sqlite3_reset(s.st);
        sqlite3_bind_int64(s.st, 1, id);
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
            sink(sqlite3_column_int64(s.st, 0), column(s.st, 1, utf8));
        if (rc != SQLITE_DONE)
            db.fail(rc, QStringLiteral("StreamSiteTexts"));
    }
}

cheatdb::CodeNodeList ReadSiteTree(cheatdb::Database &db, std::vector<WebsiteGenerator::RowHashes> &hashes)
{
    hashes.clear();
    cheatdb::ExtraColumns extra;
    extra.columns = "Code, Notes, Example";
    const bool utf8 = db.IsOpen() && cheatdb::KeepsUtf8(db.handle());
    const auto hashInto = [utf8](std::vector<WebsiteGenerator::RowHashes> &into) {
        return [&into, utf8](qint64 id, sqlite3_stmt *st, int first) {
            into.push_back({id,
                            {WebsiteGenerator::TextHash(column(st, first, utf8)),
                             WebsiteGenerator::TextHash(column(st, first + 1, utf8)),
                             WebsiteGenerator::TextHash(column(st, first + 2, utf8))}});
        };
    };
    extra.row = hashInto(hashes);
    // A large table is read in two halves at once (the hashing is most of
    // the reading's work); the upper half's hashes are collected apart.
    std::vector<WebsiteGenerator::RowHashes> upper;
    extra.partRow = hashInto(upper);
    // This one pass over the whole table is read through the engine's own
    // reads into a few cache pages used again and again, not through the
    // map: taking each page of a mapped file into the process the first time
    // costs more than copying it where page tables are dear (on the
    // benchmark's virtual machine, 16.5 ms against 11 ms for a 13 MB file).
    // The map serves the reads after it.
    qint64 cacheSize = -2000;
    if (db.IsOpen()) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db.handle(), "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            cacheSize = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_exec(db.handle(), "PRAGMA mmap_size = 0; PRAGMA cache_size = 32", nullptr, nullptr, nullptr);
    }
    cheatdb::CodeNodeList nodes = cheatdb::ReadCodeNodes(db, extra);
    hashes.insert(hashes.end(), upper.begin(), upper.end());
    if (db.IsOpen()) {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(cacheSize);
        sqlite3_exec(db.handle(), restore.constData(), nullptr, nullptr, nullptr);
    }
    MapForSiteReading(db);
    return nodes;
}

WebsiteGenerator::Texts SiteTexts(cheatdb::Database &db)
{
    WebsiteGenerator::Texts texts;
    texts.phase = [&db](SitePhase phase, const WebsiteGenerator::TextSink &sink) {
        StreamSiteTexts(db, phase, sink);
    };
    texts.rows = [&db](const WebsiteGenerator::RowSink &sink) { StreamSiteRows(db, sink); };
    texts.some = [&db](SitePhase phase, const std::vector<qint64> &ids,
                       const WebsiteGenerator::TextSink &sink) { StreamSiteTextsOf(db, phase, ids, sink); };
    return texts;
}

} // namespace kova::details
