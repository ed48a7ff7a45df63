#include "cheatdb/ItemTexts.h"
#include "cheatdb/Database.h"
#include "cheatdb/Statement.h"

#include <sqlite3.h>

namespace kova::cheatdb
{

namespace
{

const QString Context = QStringLiteral("StreamSiteTexts");

// Fixed texts: the column is chosen here, never from outside.
const char *textQuery(ItemText which)
{
    return which == ItemText::Code    ? "select ID, Code from codeitems"
           : which == ItemText::Notes ? "select ID, Notes from codeitems"
                                      : "select ID, Example from codeitems";
}

const char *textOfQuery(ItemText which)
{
    return which == ItemText::Code    ? "select ID, Code from codeitems where ID = ?"
           : which == ItemText::Notes ? "select ID, Notes from codeitems where ID = ?"
                                      : "select ID, Example from codeitems where ID = ?";
}

void pragma(Database &db, QByteArrayView sql)
{
    int rc = SQLITE_OK;
    Statement s = Statement::PrepareRc(db.handle(), sql, &rc);
    if (rc == SQLITE_OK)
        s.stepRc();
}

} // namespace

void MapForReading(Database &db)
{
    // Pages read through the map are the file's cached pages, shared with
    // the system; beyond 64 MB the file is read into the engine's own small
    // cache, so a large database never maps whole into the process.
    if (db.IsOpen())
        pragma(db, "PRAGMA mmap_size = 67108864");
}

void StreamItemTexts(Database &db, ItemText which, const ItemTextSink &sink)
{
    const char *sql = textQuery(which);
    if (!db.IsOpen())
        return;
    MapForReading(db);
    const bool utf8 = KeepsUtf8(db.handle());
    Statement s(db, sql, Context);
    while (s.step())
        sink(s.int64(0), s.bytes(1, utf8));
}

void StreamItemRows(Database &db, const ItemTextsSink &sink)
{
    if (!db.IsOpen())
        return;
    MapForReading(db);
    const bool utf8 = KeepsUtf8(db.handle());
    Statement s(db, "select ID, Code, Notes, Example from codeitems", Context);
    while (s.step()) {
        // Each text's bytes stay valid until the row is left.
        const QByteArrayView code = s.bytes(1, utf8);
        const QByteArrayView notes = s.bytes(2, utf8);
        const QByteArrayView example = s.bytes(3, utf8);
        sink(s.int64(0), code, notes, example);
    }
}

void StreamItemTextsOf(Database &db, ItemText which, const std::vector<qint64> &ids, const ItemTextSink &sink)
{
    const char *sql = textOfQuery(which);
    if (!db.IsOpen())
        return;
    const bool utf8 = KeepsUtf8(db.handle());
    Statement s(db, sql, Context);
    for (const qint64 id : ids) {
        s.reset();
        s.bind(1, id);
        while (s.step())
            sink(s.int64(0), s.bytes(1, utf8));
    }
}

CodeNodeList ReadCodeNodesWithTexts(Database &db, const ItemTextsSink &row, const ItemTextsSink &partRow)
{
    ExtraColumns extra;
    extra.columns = "Code, Notes, Example";
    const bool utf8 = db.IsOpen() && KeepsUtf8(db.handle());
    const auto texts = [utf8](const ItemTextsSink &sink) {
        return [&sink, utf8](qint64 id, const Statement &st, int first) {
            sink(id, st.bytes(first, utf8), st.bytes(first + 1, utf8), st.bytes(first + 2, utf8));
        };
    };
    extra.row = texts(row);
    extra.partRow = texts(partRow);
    // This one pass over the whole table is read through the engine's own
    // reads into a few cache pages used again and again, not through the
    // map: taking each page of a mapped file into the process the first time
    // costs more than copying it where page tables are dear (on the
    // benchmark's virtual machine, 16.5 ms against 11 ms for a 13 MB file).
    // The map serves the reads after it.
    qint64 cacheSize = -2000;
    if (db.IsOpen()) {
        int rc = SQLITE_OK;
        Statement s = Statement::PrepareRc(db.handle(), "PRAGMA cache_size", &rc);
        if (rc == SQLITE_OK && s.stepRc() == SQLITE_ROW)
            cacheSize = s.int64(0);
        s.finalize();
        pragma(db, "PRAGMA mmap_size = 0");
        pragma(db, "PRAGMA cache_size = 32");
    }
    CodeNodeList nodes = ReadCodeNodes(db, extra);
    if (db.IsOpen())
        pragma(db, "PRAGMA cache_size = " + QByteArray::number(cacheSize));
    MapForReading(db);
    return nodes;
}

} // namespace kova::cheatdb
