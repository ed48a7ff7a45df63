#include "cheatdb/TextSearch.h"
#include "cheatdb/Database.h"
#include "cheatdb/Statement.h"
#include "common/KovaError.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <exception>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace kova::cheatdb
{

namespace
{

const char *const IndexName = "codeitems_search";

// The definition as it is created; an index made by another definition is
// built again.
const char *const CreateIndexSql =
    "CREATE VIRTUAL TABLE codeitems_search USING fts5(Description, Code, Notes, Example, "
    "content='codeitems', content_rowid='ID', tokenize='unicode61 remove_diacritics 2')";
// A hit in the description counts most, one in the tips least.
const char *const RankSql =
    "INSERT INTO codeitems_search(codeitems_search, rank) VALUES('rank', 'bm25(10.0, 4.0, 2.0, 1.0)')";

// Changes wait in a queue until the next search brings the index up to
// date in one go. Writing into the index row by row would make every
// statement of an import or a subtree delete flush the index's buffer; a row
// in a plain table costs little. The queue keeps each item once, with the
// texts the index holds for it (Indexed 1), so they can be taken out again;
// Indexed 0 is an item the index does not hold yet; Indexed 2 an item the
// index holds but whose indexed texts are gone (a row replaced by another
// program): only a rebuild can help then. The queue's rows are only added
// where the item is not queued yet, never by a conflict clause, which an
// outer INSERT OR REPLACE would override.
const char *const CreateQueueSql =
    "CREATE TABLE codeitems_search_queue (ID INTEGER PRIMARY KEY, Indexed INTEGER NOT NULL, "
    "Description TEXT, Code TEXT, Notes TEXT, Example TEXT)";

struct TriggerDef {
    const char *name;
    const char *sql;
};
// Only the four texts and the key matter: moving an item (its ParentID)
// leaves the index alone.
const TriggerDef Triggers[] = {
    {"codeitems_search_insert",
     "CREATE TRIGGER codeitems_search_insert AFTER INSERT ON codeitems BEGIN "
     "INSERT INTO codeitems_search_queue (ID, Indexed) "
     "SELECT new.ID, CASE WHEN EXISTS (SELECT 1 FROM codeitems_search_docsize WHERE id = new.ID) THEN 2 ELSE "
     "0 END "
     "WHERE NOT EXISTS (SELECT 1 FROM codeitems_search_queue WHERE ID = new.ID); END"},
    {"codeitems_search_delete",
     "CREATE TRIGGER codeitems_search_delete AFTER DELETE ON codeitems BEGIN "
     "INSERT INTO codeitems_search_queue (ID, Indexed, Description, Code, Notes, Example) "
     "SELECT old.ID, 1, old.Description, old.Code, old.Notes, old.Example "
     "WHERE NOT EXISTS (SELECT 1 FROM codeitems_search_queue WHERE ID = old.ID); END"},
    {"codeitems_search_update",
     "CREATE TRIGGER codeitems_search_update AFTER UPDATE OF ID, Description, Code, Notes, Example "
     "ON codeitems BEGIN "
     "INSERT INTO codeitems_search_queue (ID, Indexed, Description, Code, Notes, Example) "
     "SELECT old.ID, 1, old.Description, old.Code, old.Notes, old.Example "
     "WHERE NOT EXISTS (SELECT 1 FROM codeitems_search_queue WHERE ID = old.ID); "
     "INSERT INTO codeitems_search_queue (ID, Indexed) "
     "SELECT new.ID, 0 WHERE NOT EXISTS (SELECT 1 FROM codeitems_search_queue WHERE ID = new.ID); END"},
};

constexpr int MaxInstancesPerField = 32;

const QString Context = QStringLiteral("search index");

void exec(Database &db, QByteArrayView sql)
{
    Statement(db, sql, Context).run();
}

qint64 scalarInt(Database &db, const char *sql)
{
    Statement stmt(db, sql, Context);
    return stmt.step() ? stmt.int64(0) : 0;
}

// The stored definition of a table or trigger, or empty.
QByteArray storedSql(Database &db, const char *name)
{
    Statement stmt(db, "SELECT sql FROM sqlite_schema WHERE name = ?1", Context);
    stmt.bindStaticText(1, name);
    if (stmt.stepRc() != SQLITE_ROW)
        return QByteArray();
    return stmt.bytes(0).toByteArray();
}

void dropIndex(Database &db)
{
    for (const TriggerDef &t : Triggers)
        exec(db, QByteArray("DROP TRIGGER IF EXISTS ") + t.name);
    exec(db, "DROP TABLE IF EXISTS codeitems_search_queue");
    exec(db, "DROP TABLE IF EXISTS codeitems_search");
}

// Counts the rows going into the index while it is built, so a long build
// can tell how far it is. A failure of the listener is handed back after
// the statement, never thrown through the engine.
struct BuildTicks {
    qint64 done = 0;
    qint64 total = 0;
    const IndexProgress *progress = nullptr;
    std::exception_ptr failure;
};

void buildTick(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto *ticks = static_cast<BuildTicks *>(sqlite3_user_data(context));
    if (++ticks->done % 2000 == 0 && ticks->progress && *ticks->progress) {
        try {
            (*ticks->progress)(ticks->done, ticks->total);
        } catch (...) {
            ticks->failure = std::current_exception();
            sqlite3_result_error(context, "stopped", -1);
            return;
        }
    }
    sqlite3_result_value(context, argv[0]);
}

// Creates the index and fills it from every item in one statement. One
// transaction: a failed build leaves the file as it was.
void buildIndex(Database &db, const IndexProgress &progress)
{
    BuildTicks ticks;
    ticks.progress = &progress;
    Transaction transaction(db);
    dropIndex(db);
    exec(db, CreateIndexSql);
    exec(db, RankSql);
    exec(db, CreateQueueSql);
    for (const TriggerDef &t : Triggers)
        exec(db, t.sql);
    ticks.total = scalarInt(db, "SELECT count(*) FROM codeitems");
    if (progress)
        progress(0, ticks.total);
    sqlite3_create_function(db.handle(), "kova_build_tick", 1, SQLITE_UTF8, &ticks, buildTick, nullptr,
                            nullptr);
    // A larger page cache while the index is written; this connection's
    // own setting, put back afterwards.
    const qint64 cache = scalarInt(db, "PRAGMA cache_size");
    exec(db, "PRAGMA cache_size = -65536");
    int rc = SQLITE_OK;
    {
        Statement fill = Statement::PrepareRc(
            db,
            "INSERT INTO codeitems_search(rowid, Description, Code, Notes, Example) "
            "SELECT kova_build_tick(ID), Description, Code, Notes, Example FROM codeitems",
            &rc, Context);
        if (rc == SQLITE_OK && (rc = fill.stepRc()) == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    int restored = SQLITE_OK;
    Statement::PrepareRc(db.handle(), "PRAGMA cache_size = " + QByteArray::number(cache), &restored).stepRc();
    sqlite3_create_function(db.handle(), "kova_build_tick", 1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                            nullptr);
    if (ticks.failure)
        std::rethrow_exception(ticks.failure);
    if (rc != SQLITE_OK)
        db.fail(rc, Context);
    if (progress)
        progress(ticks.total, ticks.total);
    transaction.commit();
}

// Brings the queued changes into the index; false when only a rebuild can.
bool applyQueue(Database &db)
{
    // -1 when nothing waits, 2 when an item needs a rebuild.
    const qint64 worst = scalarInt(db, "SELECT coalesce(max(Indexed), -1) FROM codeitems_search_queue");
    if (worst < 0)
        return true;
    if (worst >= 2)
        return false;
    Transaction transaction(db);
    exec(db, "INSERT INTO codeitems_search(codeitems_search, rowid, Description, Code, Notes, Example) "
             "SELECT 'delete', ID, Description, Code, Notes, Example FROM codeitems_search_queue "
             "WHERE Indexed = 1");
    exec(db, "INSERT INTO codeitems_search(rowid, Description, Code, Notes, Example) "
             "SELECT c.ID, c.Description, c.Code, c.Notes, c.Example "
             "FROM codeitems_search_queue q JOIN codeitems c ON c.ID = q.ID");
    exec(db, "DELETE FROM codeitems_search_queue");
    transaction.commit();
    return true;
}

// How the index stands in the schema: 0 missing, 1 defined by someone else
// (or in part), 2 as this program defines it (read in one look).
int indexDefinition(Database &db)
{
    Statement stmt(
        db,
        "SELECT name, sql FROM sqlite_schema WHERE name IN ('codeitems_search', 'codeitems_search_queue', "
        "'codeitems_search_insert', 'codeitems_search_delete', 'codeitems_search_update')",
        Context);
    int same = 0;
    while (stmt.stepRc() == SQLITE_ROW) {
        if (stmt.isNull(0) || stmt.isNull(1))
            return 1;
        const QByteArrayView name = stmt.bytes(0);
        const QByteArrayView sql = stmt.bytes(1);
        const char *wanted = nullptr;
        if (name == IndexName)
            wanted = CreateIndexSql;
        else if (name == "codeitems_search_queue")
            wanted = CreateQueueSql;
        for (const TriggerDef &t : Triggers)
            if (name == t.name)
                wanted = t.sql;
        if (!wanted || sql != wanted)
            return 1;
        ++same;
    }
    return same == 0 ? 0 : same == 5 ? 2 : 1;
}

bool definedHere(Database &db)
{
    return indexDefinition(db) == 2;
}

// The index holds as many items as there are.
bool countsAgree(Database &db)
{
    return scalarInt(db, "SELECT (SELECT count(*) FROM codeitems) = "
                         "(SELECT count(*) FROM codeitems_search_docsize)") == 1;
}

// ---- where the words matched ---------------------------------------------------

// The auxiliary function kova_hits(index): for every match of the row, up to
// a few per text, "column phrase firstByte endByte;" in the text as stored.
struct TokenWalk {
    std::vector<std::pair<int, int>> wanted; // (token, slot) sorted by token
    std::vector<std::pair<int, int>> *ranges;
    size_t next = 0;
    int token = 0;
};

int walkToken(void *context, int flags, const char *, int, int start, int end)
{
    auto *walk = static_cast<TokenWalk *>(context);
    if (flags & FTS5_TOKEN_COLOCATED)
        return SQLITE_OK;
    while (walk->next < walk->wanted.size() && walk->wanted[walk->next].first == walk->token) {
        auto &range = (*walk->ranges)[size_t(walk->wanted[walk->next].second)];
        if (range.first < 0)
            range.first = start;
        range.second = end;
        ++walk->next;
    }
    ++walk->token;
    // Nothing more wanted: stop reading the text.
    return walk->next < walk->wanted.size() ? SQLITE_OK : SQLITE_DONE;
}

void kovaHits(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *result, int, sqlite3_value **)
{
    int count = 0;
    if (api->xInstCount(fts, &count) != SQLITE_OK) {
        sqlite3_result_error(result, "kova_hits", -1);
        return;
    }
    struct Inst {
        int column, phrase, offset, size;
    };
    std::vector<Inst> instances;
    int perColumn[TextFieldCount] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        Inst inst{};
        if (api->xInst(fts, i, &inst.phrase, &inst.column, &inst.offset) != SQLITE_OK)
            continue;
        if (inst.column < 0 || inst.column >= TextFieldCount ||
            perColumn[inst.column] >= MaxInstancesPerField)
            continue;
        inst.size = std::max(1, api->xPhraseSize(fts, inst.phrase));
        ++perColumn[inst.column];
        instances.push_back(inst);
    }
    std::sort(instances.begin(), instances.end(), [](const Inst &a, const Inst &b) {
        return a.column != b.column ? a.column < b.column : a.offset < b.offset;
    });
    std::string out;
    for (int column = 0; column < TextFieldCount; ++column) {
        TokenWalk walk;
        std::vector<std::pair<int, int>> ranges;
        std::vector<const Inst *> mine;
        for (const Inst &inst : instances) {
            if (inst.column != column)
                continue;
            const int slot = int(mine.size());
            mine.push_back(&inst);
            ranges.emplace_back(-1, -1);
            for (int t = 0; t < inst.size; ++t)
                walk.wanted.emplace_back(inst.offset + t, slot);
        }
        if (mine.empty())
            continue;
        std::sort(walk.wanted.begin(), walk.wanted.end());
        walk.ranges = &ranges;
        const char *text = nullptr;
        int length = 0;
        if (api->xColumnText(fts, column, &text, &length) != SQLITE_OK || !text)
            continue;
        const int rc = api->xTokenize(fts, text, length, &walk, walkToken);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            continue;
        for (size_t i = 0; i < mine.size(); ++i) {
            if (ranges[i].first < 0)
                continue;
            out += std::to_string(column) + ' ' + std::to_string(mine[i]->phrase) + ' ' +
                   std::to_string(ranges[i].first) + ' ' + std::to_string(ranges[i].second) + ';';
        }
    }
    sqlite3_result_text(result, out.c_str(), int(out.size()), SQLITE_TRANSIENT);
}

// The rank kova_rank(index, weight...): like bm25, but the same for every
// database, so hits of several databases can be merged by it. Each text
// counts its matches, less so in a long text, times its weight; no word
// counts more for being rare in one database. Lower is better.
void kovaRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *result, int argc,
              sqlite3_value **argv)
{
    constexpr double K1 = 1.2, B = 0.75, AverageTokens = 40.0;
    int count = 0;
    if (api->xInstCount(fts, &count) != SQLITE_OK) {
        sqlite3_result_error(result, "kova_rank", -1);
        return;
    }
    int perColumn[TextFieldCount] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        int phrase = 0, column = 0, offset = 0;
        if (api->xInst(fts, i, &phrase, &column, &offset) == SQLITE_OK && column >= 0 &&
            column < TextFieldCount)
            ++perColumn[column];
    }
    double score = 0;
    for (int column = 0; column < TextFieldCount; ++column) {
        if (perColumn[column] == 0)
            continue;
        const double weight = column < argc ? sqlite3_value_double(argv[column]) : 1.0;
        int tokens = 0;
        api->xColumnSize(fts, column, &tokens);
        const double tf = perColumn[column];
        score += weight * tf * (K1 + 1) / (tf + K1 * (1 - B + B * tokens / AverageTokens));
    }
    sqlite3_result_double(result, -score);
}

void registerHits(Database &db)
{
    fts5_api *api = nullptr;
    Statement stmt(db, "SELECT fts5(?1)", Context);
    stmt.bindPointer(1, static_cast<void *>(&api), "fts5_api_ptr");
    stmt.stepRc();
    if (!api)
        throw KovaError(DbErr::EngineFailure, QStringLiteral("The database engine has no full-text search."));
    if (api->xCreateFunction(api, "kova_hits", nullptr, kovaHits, nullptr) != SQLITE_OK ||
        api->xCreateFunction(api, "kova_rank", nullptr, kovaRank, nullptr) != SQLITE_OK)
        db.fail(sqlite3_errcode(db.handle()), Context);
}

// UTF-16 positions of UTF-8 byte offsets of the same text.
class Utf16Positions
{
public:
    explicit Utf16Positions(const QByteArray &utf8) : m_bytes(utf8) {}
    int at(int byteOffset)
    {
        byteOffset = std::clamp(byteOffset, 0, int(m_bytes.size()));
        if (byteOffset < m_byte) {
            m_byte = 0;
            m_units = 0;
        }
        for (; m_byte < byteOffset; ++m_byte) {
            const auto c = uchar(m_bytes.at(m_byte));
            if ((c & 0xC0) != 0x80)
                m_units += c >= 0xF0 ? 2 : 1;
        }
        return m_units;
    }

private:
    const QByteArray &m_bytes;
    int m_byte = 0;
    int m_units = 0;
};

// A piece of the text around its first match, on one line.
void makeExcerpt(TextHit &hit, const QString &text, const QVector<QPair<int, int>> &matches)
{
    constexpr int Before = 40;
    constexpr int Width = 160;
    const int first = matches.isEmpty() ? 0 : matches.first().first;
    int start = std::max(0, first - Before);
    if (start > 0) {
        // Begin at a word.
        int space = start;
        while (space < first && !text.at(space).isSpace())
            ++space;
        if (space < first)
            start = space + 1;
    }
    int end = std::min(int(text.size()), start + Width);
    if (end < text.size()) {
        int space = end;
        while (space > first + 1 && !text.at(space).isSpace())
            --space;
        if (space > first + 1)
            end = space;
    }
    QString out;
    QVector<int> newPos(end - start + 1, 0);
    if (start > 0)
        out += QChar(0x2026);
    bool lastSpace = start > 0;
    for (int i = start; i < end; ++i) {
        newPos[i - start] = int(out.size());
        const QChar c = text.at(i);
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            if (!lastSpace)
                out += QLatin1Char(' ');
            lastSpace = true;
        } else {
            out += c;
            lastSpace = false;
        }
    }
    newPos[end - start] = int(out.size());
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    if (end < text.size())
        out += QChar(0x2026);
    hit.excerpt = out;
    hit.marks.clear();
    for (const auto &m : matches) {
        const int a = m.first, b = m.first + m.second;
        if (a < start || b > end)
            continue;
        const int na = newPos[a - start];
        const int nb = std::min(newPos[b - start], int(out.size()));
        if (nb > na)
            hit.marks.append({na, nb - na});
    }
}

QString itemPath(Statement &up, qint64 id)
{
    QStringList parts;
    qint64 at = id;
    for (int depth = 0; depth < 256 && at != 0; ++depth) {
        up.bind(1, at);
        if (up.stepRc() != SQLITE_ROW) {
            up.reset();
            break;
        }
        parts.prepend(up.text(1));
        at = up.int64(0);
        up.reset();
    }
    return parts.join(QStringLiteral(" / "));
}

// The best items only, without their excerpts: what a search over several
// databases merges before it reads the details of the ones it keeps.
QList<QPair<qint64, double>> rankOnly(Database &db, const TextQuery &query, int limit)
{
    registerHits(db);
    Statement stmt(db,
                   "SELECT rowid, rank FROM codeitems_search WHERE codeitems_search MATCH ?1 "
                   "AND rank MATCH 'kova_rank(10.0, 4.0, 2.0, 1.0)' ORDER BY rank LIMIT ?2",
                   Context);
    stmt.setContext(QStringLiteral("search"));
    const QByteArray match = query.engineQuery().toUtf8();
    stmt.bindStaticText(1, match);
    stmt.bind(2, std::max(1, limit));
    QList<QPair<qint64, double>> out;
    while (stmt.step())
        out.append({stmt.int64(0), stmt.real(1)});
    return out;
}

// The best `limit` items, or, with `only`, exactly those items (in that order).
QList<TextHit> runSearch(Database &db, const TextQuery &query, int limit, const QList<qint64> *only = nullptr)
{
    registerHits(db);
    Statement stmt(db,
                   only
                       ? "SELECT rowid, rank, kova_hits(codeitems_search), Description, Code, Notes, Example "
                         "FROM codeitems_search WHERE codeitems_search MATCH ?1 "
                         "AND rank MATCH 'kova_rank(10.0, 4.0, 2.0, 1.0)' AND rowid = ?2"
                       : "SELECT rowid, rank, kova_hits(codeitems_search), Description, Code, Notes, Example "
                         "FROM codeitems_search WHERE codeitems_search MATCH ?1 "
                         "AND rank MATCH 'kova_rank(10.0, 4.0, 2.0, 1.0)' ORDER BY rank LIMIT ?2",
                   Context);
    stmt.setContext(QStringLiteral("search"));
    const QByteArray match = query.engineQuery().toUtf8();
    stmt.bindStaticText(1, match);
    Statement up(db, "SELECT ParentID, Description FROM codeitems WHERE ID = ?1", Context);

    QList<TextHit> hits;
    int next = 0;
    const auto step = [&]() {
        if (!only)
            return stmt.stepRc();
        // One item after the other: each is a lookup by its key.
        for (;;) {
            int rc = stmt.stepRc();
            if (rc != SQLITE_DONE)
                return rc;
            if (next >= only->size())
                return SQLITE_DONE;
            stmt.reset();
            stmt.bind(2, only->at(next++));
        }
    };
    if (only) {
        if (only->isEmpty())
            return hits;
        stmt.bind(2, only->at(next++));
    } else {
        stmt.bind(2, std::max(1, limit));
    }
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
        TextHit hit;
        hit.id = stmt.int64(0);
        hit.rank = stmt.real(1);
        struct Found {
            int column, phrase, start, end;
        };
        QVector<Found> found;
        const QByteArray spots = stmt.bytes(2).toByteArray();
        for (const QByteArray &entry : spots.split(';')) {
            const QList<QByteArray> f = entry.split(' ');
            if (f.size() == 4)
                found.append({f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt()});
        }
        // The text where the most different words matched; at a tie the
        // cheats before the strategy before the tips, and these before the
        // description, whose excerpt would only repeat the item's name.
        int best = -1, bestWords = 0;
        QVector<QPair<int, int>> bestMatches;
        QString bestText;
        for (const int column : {1, 2, 3, 0}) {
            QVector<int> phrases;
            for (const Found &f : std::as_const(found))
                if (f.column == column && !phrases.contains(f.phrase))
                    phrases.append(f.phrase);
            if (phrases.isEmpty())
                continue;
            const QByteArray bytes = stmt.bytes(3 + column).toByteArray();
            Utf16Positions pos(bytes);
            QVector<QPair<int, int>> matches;
            for (const Found &f : std::as_const(found)) {
                if (f.column != column)
                    continue;
                const int a = pos.at(f.start);
                matches.append({a, pos.at(f.end) - a});
            }
            hit.matchStart[size_t(column)] = matches.first().first;
            hit.matchLength[size_t(column)] = matches.first().second;
            if (int(phrases.size()) > bestWords) {
                best = column;
                bestWords = int(phrases.size());
                bestMatches = matches;
                bestText = QString::fromUtf8(bytes);
            }
        }
        if (best < 0) {
            // A match the walk could not place (should not happen): show
            // the start of the description.
            best = 0;
            bestText = stmt.text(3);
        }
        hit.field = TextField(best);
        makeExcerpt(hit, bestText, bestMatches);
        hit.path = itemPath(up, hit.id);
        hits.append(hit);
    }
    if (rc != SQLITE_DONE)
        stmt.fail(rc);
    return hits;
}

} // namespace

QString TextFieldName(TextField field)
{
    switch (field) {
    case TextField::Description:
        return QStringLiteral("description");
    case TextField::Code:
        return QStringLiteral("code");
    case TextField::Notes:
        return QStringLiteral("notes");
    case TextField::Example:
        return QStringLiteral("example");
    }
    return QString();
}

QString TextFieldCaption(TextField field)
{
    switch (field) {
    case TextField::Description:
        return QStringLiteral("Description");
    case TextField::Code:
        return QStringLiteral("Cheats");
    case TextField::Notes:
        return QStringLiteral("Strategy");
    case TextField::Example:
        return QStringLiteral("Tips");
    }
    return QString();
}

QString ExcerptHtml(const TextHit &hit)
{
    QString out;
    int at = 0;
    for (const auto &m : hit.marks) {
        out += hit.excerpt.mid(at, m.first - at).toHtmlEscaped();
        out += QStringLiteral("<b>") + hit.excerpt.mid(m.first, m.second).toHtmlEscaped() +
               QStringLiteral("</b>");
        at = m.first + m.second;
    }
    out += hit.excerpt.mid(at).toHtmlEscaped();
    return out;
}

QString ExcerptMarked(const TextHit &hit)
{
    QString out;
    int at = 0;
    for (const auto &m : hit.marks) {
        out += hit.excerpt.mid(at, m.first - at) + QLatin1Char('[') + hit.excerpt.mid(m.first, m.second) +
               QLatin1Char(']');
        at = m.first + m.second;
    }
    return out + hit.excerpt.mid(at);
}

bool HasTextIndex(Database &db)
{
    return !storedSql(db, IndexName).isEmpty();
}

bool IsTextIndexObject(const QString &name)
{
    return name.startsWith(QLatin1String(IndexName), Qt::CaseInsensitive);
}

IndexState EnsureTextIndex(Database &db, const IndexProgress &progress)
{
    const int definition = indexDefinition(db);
    if (definition == 0) {
        buildIndex(db, progress);
        return IndexState::Built;
    }
    bool ready = false;
    try {
        ready = definition == 2 && applyQueue(db) && countsAgree(db);
    } catch (const KovaError &e) {
        if (e.number() == DbErr::ReadFailure)
            throw;     // a file that cannot be written cannot be rebuilt either
        ready = false; // the index's tables unreadable: damaged
    }
    if (ready)
        return IndexState::Ready;
    buildIndex(db, progress);
    return IndexState::Rebuilt;
}

void RebuildTextIndex(Database &db, const IndexProgress &progress)
{
    buildIndex(db, progress);
}

void DropTextIndex(Database &db)
{
    Transaction transaction(db);
    dropIndex(db);
    transaction.commit();
}

bool CheckTextIndex(Database &db)
{
    if (!HasTextIndex(db))
        return true;
    try {
        if (!definedHere(db) || !applyQueue(db) || !countsAgree(db))
            return false;
    } catch (const KovaError &) {
        return false;
    }
    int rc = SQLITE_OK;
    Statement check = Statement::PrepareRc(
        db, "INSERT INTO codeitems_search(codeitems_search) VALUES('integrity-check')", &rc, Context);
    return rc == SQLITE_OK && check.stepRc() == SQLITE_DONE;
}

QList<TextHit> SearchTexts(Database &db, const TextQuery &query, int limit)
{
    if (!query.error.isEmpty())
        throw KovaError(DbErr::EngineFailure, query.error);
    if (query.terms.isEmpty())
        return {};
    try {
        // Changes made since the last search first.
        if (applyQueue(db))
            return runSearch(db, query, limit);
    } catch (const KovaError &e) {
        if (e.number() != DbErr::NotADatabase)
            throw;
    }
    // The index is damaged: built again from the items, then asked again.
    buildIndex(db, {});
    return runSearch(db, query, limit);
}

CatalogueSearch SearchDatabases(const QList<SearchTarget> &targets, const TextQuery &query, int limit,
                                const CatalogueProgress &progress)
{
    CatalogueSearch result;
    if (!query.error.isEmpty())
        throw KovaError(DbErr::EngineFailure, query.error);
    if (query.terms.isEmpty())
        return result;
    struct Opened {
        SearchTarget target;
        std::shared_ptr<Database> db;
    };
    struct Ranked {
        int db;
        qint64 id;
        double rank;
    };
    std::vector<Opened> opened;
    std::vector<Ranked> ranked;
    const auto skip = [&result](const SearchTarget &target, const QString &why) {
        result.skipped << target.system + QStringLiteral(": ") + why;
    };
    for (const SearchTarget &target : targets) {
        switch (Database::DetectFileKind(target.path)) {
        case FileKind::Missing:
            continue;
        case FileKind::Jet:
            skip(target,
                 QStringLiteral("in the old Access format (open it once in the program to convert it)"));
            continue;
        case FileKind::Other:
            skip(target, QStringLiteral("not a cheat database"));
            continue;
        case FileKind::SQLite:
            break;
        }
        try {
            Database::OpenOptions options;
            options.convertJet = false;
            auto db = Database::Open(target.path, options);
            IndexProgress told;
            if (progress)
                told = [&](qint64 done, qint64 total) { progress(target.system, done, total); };
            EnsureTextIndex(*db, told);
            QList<QPair<qint64, double>> best;
            try {
                best = rankOnly(*db, query, limit);
            } catch (const KovaError &e) {
                if (e.number() != DbErr::NotADatabase)
                    throw;
                buildIndex(*db, told); // damaged: built again, asked again
                best = rankOnly(*db, query, limit);
            }
            const int index = int(opened.size());
            opened.push_back({target, db});
            for (const auto &[id, rank] : std::as_const(best))
                ranked.push_back({index, id, rank});
            ++result.searched;
        } catch (const KovaError &e) {
            skip(target, e.number() == DbErr::ReadFailure
                             ? QStringLiteral("its search index cannot be built (the file cannot be written)")
                         : e.number() == DbErr::NoSuchTable ? QStringLiteral("not a cheat database")
                                                            : e.description());
        }
    }
    // The best over all databases; only their excerpts and paths are read.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked &a, const Ranked &b) { return a.rank < b.rank; });
    if (int(ranked.size()) > limit)
        ranked.resize(size_t(limit));
    QHash<QPair<int, qint64>, TextHit> details;
    for (int index = 0; index < int(opened.size()); ++index) {
        QList<qint64> ids;
        for (const Ranked &r : ranked)
            if (r.db == index)
                ids << r.id;
        if (ids.isEmpty())
            continue;
        try {
            for (TextHit &hit : runSearch(*opened[size_t(index)].db, query, 0, &ids)) {
                hit.system = opened[size_t(index)].target.system;
                hit.database = opened[size_t(index)].target.path;
                details.insert({index, hit.id}, hit);
            }
        } catch (const KovaError &e) {
            skip(opened[size_t(index)].target, e.description());
        }
    }
    for (const Ranked &r : ranked) {
        const auto it = details.constFind({r.db, r.id});
        if (it != details.constEnd())
            result.hits.append(*it);
    }
    return result;
}

} // namespace kova::cheatdb
