// The full-text query parser; every query it accepts must be one the
// search engine accepts too.
#include "cheatdb/TextSearch.h"
#include "fuzz/FuzzSupport.h"

#include <sqlite3.h>

using namespace kova;
using namespace kova::cheatdb;

namespace
{
// One in-memory database serves the whole run, built on the first call; a failure to build it
// stops the run.
sqlite3 *engine()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        // One row is inserted so the table has content to match against; the match count is never
        // checked.
        if (sqlite3_open(":memory:", &d) != SQLITE_OK ||
            sqlite3_exec(d,
                         "CREATE VIRTUAL TABLE t USING fts5(Description, Code, Notes, Example, "
                         "tokenize='unicode61 remove_diacritics 2');"
                         "INSERT INTO t VALUES('Doom all weapons', 'IDKFA', 'notes', 'tips');",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            fuzz::fail("cannot make the search table");
        return d;
    }();
    return db;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const TextQuery query = ParseTextQuery(QString::fromUtf8(fuzz::bytesOf(data, size)));
    // Queries the parser rejects are not checked further.
    if (!query.isValid())
        return 0;
    if (query.terms.size() > MaxQueryTerms)
        fuzz::fail("more terms than allowed");
    const QByteArray match = query.engineQuery().toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(engine(), "SELECT count(*) FROM t WHERE t MATCH ?1", -1, &stmt, nullptr) !=
        SQLITE_OK)
        fuzz::fail("cannot prepare the search");
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the lifetime
    // of match.
    sqlite3_bind_text(stmt, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
    // A count query returns one row whenever the match expression is accepted, so anything other
    // than SQLITE_ROW means the engine refused the query.
    const int rc = sqlite3_step(stmt);
    // The message is read before the statement is finalized, while it still describes this step.
    const QString error = QString::fromUtf8(sqlite3_errmsg(engine()));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        fuzz::fail("the engine refuses an accepted query",
                   QString::fromUtf8(match) + QStringLiteral(" : ") + error);
    return 0;
}
