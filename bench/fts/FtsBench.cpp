// Full-text search benchmark. Prints figures and never fails.
//   kova_fts_bench [items=100000] [folder to keep the generated files in] [index,query]
// "index,query" measures only the first two (for the larger collections).
// 1. Building the search index of a database of `items` items with texts of
//    a few hundred bytes each, and how much the file grows.
// 2. A two-word query on it (ranked, with excerpts), median of many runs,
//    beside the same words looked for with LIKE '%word%' over the four texts.
// 3. One query over 45 databases of 2,000 items each, opening them included.
// 4. What the index's triggers cost the .kvd import and a subtree delete.
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "cheatdb/TextSearch.h"

#include "bench/BenchSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

using namespace kova;
using namespace kova::bench;
using namespace kova::cheatdb;

namespace
{

const char *const Common[] = {
    "press",    "hold",       "the",    "start",  "button", "enter",    "code",    "level",    "select",
    "infinite", "lives",      "ammo",   "health", "unlock", "all",      "weapons", "secret",   "boss",
    "stage",    "while",      "pause",  "menu",   "up",     "down",     "left",    "right",    "square",
    "circle",   "triangle",   "cross",  "L1",     "R2",     "8007A2C4", "0063",    "D01F2A44", "and",
    "then",     "quickly",    "title",  "screen", "jingle", "confirms", "warp",    "zone",     "password",
    "armor",    "invincible", "money",  "cheat",  "gold",   "world",    "castle",  "dragon",   "sword",
    "shield",   "magic",      "potion", "key",    "door",   "hidden",   "room",    "behind",   "waterfall",
    "jump",     "twice",      "run",    "fast",   "slow",   "time",     "extra",   "continue", "credits",
    "ending",   "mode",       "hard",   "easy",   "debug",  "sound",    "test",    "music"};

// A vocabulary as cheat texts have one: the common words of the trade at
// the top, then thousands of rarer words (names, places, items), used with
// Zipf-like frequencies.
const QStringList &vocabulary()
{
    static const QStringList list = [] {
        QStringList out;
        for (const char *w : Common)
            out << QString::fromLatin1(w);
        static const char *syllables[] = {"ka",  "ro",  "mi",  "zen", "tor", "la",  "gu",
                                          "vex", "shi", "do",  "ran", "bel", "qui", "sto",
                                          "mar", "fen", "oth", "yu",  "pix", "ael"};
        QRandomGenerator rng(42);
        while (out.size() < 20000) {
            QString w;
            const int parts = 2 + int(rng.bounded(3));
            for (int i = 0; i < parts; ++i)
                w += QString::fromLatin1(syllables[rng.bounded(int(std::size(syllables)))]);
            out << w;
        }
        out.removeDuplicates();
        return out;
    }();
    return list;
}

QString words(QRandomGenerator &rng, int minChars, int maxChars)
{
    const QStringList &v = vocabulary();
    const int target = minChars + int(rng.bounded(maxChars - minChars + 1));
    QString text;
    int n = 0;
    while (text.size() < target) {
        // Rank r drawn with probability about 1/r.
        const double u = rng.generateDouble();
        const int rank = std::min(int(v.size()) - 1, int(std::pow(double(v.size()), u)) - 1);
        text += v.at(std::max(0, rank));
        text += ++n % 12 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return text;
}

// Games of 20 items each (game > cheats) with texts of a few hundred bytes.
void generate(const QString &path, int items, quint32 seed)
{
    QFile::remove(path);
    QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/shipped/schema/Empty.sql"));
    schema.open(QIODevice::ReadOnly);
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    sqlite3_exec(raw, schema.readAll().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    auto db = Database::Open(path);
    SetupCodeFilesTable(*db); // as the program does on opening
    QRandomGenerator rng(seed);
    db->BeginTrans();
    qint64 game = 0;
    for (int i = 0; i < items; ++i) {
        const bool isGame = i % 20 == 0;
        const QVariantList values = {isGame ? QVariant(0) : QVariant(game),
                                     isGame ? QStringLiteral("Game %1 ").arg(i / 20) + words(rng, 8, 20)
                                            : words(rng, 10, 30),
                                     words(rng, 60, 200), words(rng, 40, 250), words(rng, 20, 120)};
        db->QueryRow(QStringLiteral("insert into codeitems (ParentID, Description, Code, Notes, Example) "
                                    "values (?, ?, ?, ?, ?)"),
                     values);
        if (isGame)
            game = db->LastInsertRowId();
    }
    db->CommitTrans();
    db->Close();
}

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

// Two words of the middle of the vocabulary: each in a few percent of the
// items, as "infinite lives" is in a real collection.
const char *const QueryWords = "dragon waterfall";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    const QString folder =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath() + QStringLiteral("/kova_fts_bench");
    QDir().mkpath(folder);
    const QString base = folder + QStringLiteral("/fts_%1.mdb").arg(items);
    if (!QFileInfo::exists(base)) {
        std::fprintf(stderr, "generating %d items...\n", items);
        generate(base, items, 1);
    }
    const QString work = folder + QStringLiteral("/fts_work.mdb");
    const QString label = QStringLiteral("%1 items").arg(items);
    const int n = rounds();

    // 1. Building the index, each round on a fresh copy.
    const QByteArray buildFigure = QStringLiteral("fts: index build, %1").arg(label).toUtf8();
    try {
        const qint64 before = QFileInfo(base).size();
        for (int round = 0; round < n; ++round) {
            copyFile(base, work);
            auto db = Database::Open(work);
            QElapsedTimer t;
            t.start();
            const std::clock_t c = std::clock();
            const IndexState state = EnsureTextIndex(*db);
            const double seconds = t.nsecsElapsed() / 1e9;
            const double cpuSeconds = double(std::clock() - c) / CLOCKS_PER_SEC;
            benchCheck(state == IndexState::Built, buildFigure, QStringLiteral("the index was not built"));
            benchCheck(CheckTextIndex(*db), buildFigure, QStringLiteral("the built index fails its check"));
            db->Close();
            const qint64 after = QFileInfo(work).size();
            // Only the ordinary size has a target for the build.
            benchLine(buildFigure, seconds, -1, "s", items <= 100000 ? "ours < 3" : "-");
            benchLine("fts: index build, processor time", cpuSeconds, -1, "s", "-");
            benchLine("fts: database growth by the index (reference: the file without it)",
                      (after - before) / 1048576.0, before / 1048576.0, "MB", "-");
        }
    } catch (const KovaError &e) {
        benchFailed(buildFigure, e.description());
    }

    // 2. A two-word query against LIKE over the four texts, in the same round.
    const QByteArray queryFigure =
        QStringLiteral("fts: two-word query (ranked, best 50 with excerpts), %1, vs LIKE over the four texts")
            .arg(label)
            .toUtf8();
    try {
        auto db = Database::Open(work);
        EnsureTextIndex(*db);
        const TextQuery query = ParseTextQuery(QString::fromLatin1(QueryWords));
        const QString any =
            QStringLiteral("(Description LIKE ?1 OR Code LIKE ?1 OR Notes LIKE ?1 OR Example LIKE ?1) AND "
                           "(Description LIKE ?2 OR Code LIKE ?2 OR Notes LIKE ?2 OR Example LIKE ?2)");
        for (int round = 0; round < n; ++round) {
            std::vector<double> ours;
            int shown = 0;
            for (int run = 0; run < 31; ++run) {
                QElapsedTimer t;
                t.start();
                shown = int(SearchTexts(*db, query, 50).size());
                ours.push_back(t.nsecsElapsed() / 1e6);
            }
            // The same words, found with LIKE: every matching row.
            QElapsedTimer t;
            t.start();
            auto rs = db->OpenRecordset(
                QStringLiteral("SELECT ID FROM codeitems WHERE ") + any,
                {QStringLiteral("%%1%").arg(QString::fromLatin1(QueryWords).section(QLatin1Char(' '), 0, 0)),
                 QStringLiteral("%%1%").arg(QString::fromLatin1(QueryWords).section(QLatin1Char(' '), 1, 1))},
                RecordsetType::Snapshot);
            qint64 likeRows = 0;
            for (; !rs->IsEOF(); rs->MoveNext())
                ++likeRows;
            const double like = t.nsecsElapsed() / 1e6;
            rs->Close();
            // LIKE finds parts of words too, so it finds at least as many.
            benchCheck(shown > 0 && likeRows >= shown, queryFigure,
                       QStringLiteral("%1 shown, LIKE found %2").arg(shown).arg(likeRows));
            if (round == 0)
                std::printf("two-word query: %d items shown (the best 50), LIKE finds %lld rows\n", shown,
                            likeRows);
            benchLine(queryFigure, median(ours), like, "ms", "ratio <= 0.05");
            benchLine(QStringLiteral("fts: two-word query, %1, median of 31").arg(label).toUtf8(),
                      median(ours), -1, "ms", "ours < 5");
        }
    } catch (const KovaError &e) {
        benchFailed(queryFigure, e.description());
    }

    if (argc > 3 && qstrcmp(argv[3], "index,query") == 0) {
        QFile::remove(work);
        return benchEnd();
    }

    // 3. 45 databases of 2,000 items, opened by the search.
    const QByteArray allFigure = "fts: query over 45 databases of 2,000 items, opening included";
    try {
        QList<SearchTarget> targets;
        for (int i = 0; i < 45; ++i) {
            const QString path = folder + QStringLiteral("/sys%1.mdb").arg(i);
            if (!QFileInfo::exists(path)) {
                generate(path, 2000, 100 + quint32(i));
                auto db = Database::Open(path);
                EnsureTextIndex(*db);
            }
            targets.append({QStringLiteral("System %1").arg(i), path});
        }
        const TextQuery query = ParseTextQuery(QString::fromLatin1(QueryWords));
        for (int round = 0; round < n; ++round) {
            std::vector<double> times, cpu;
            CatalogueSearch result;
            for (int run = 0; run < 5; ++run) {
                QElapsedTimer t;
                t.start();
                const std::clock_t c = std::clock();
                result = SearchDatabases(targets, query, 200);
                times.push_back(t.nsecsElapsed() / 1e6);
                cpu.push_back((std::clock() - c) * 1000.0 / CLOCKS_PER_SEC);
            }
            benchCheck(result.searched == 45 && !result.hits.isEmpty(), allFigure,
                       QStringLiteral("%1 databases searched, %2 items")
                           .arg(result.searched)
                           .arg(result.hits.size()));
            benchLine(allFigure, median(times), -1, "ms", "ours < 100");
            // The processor time alone, which a busy machine does not stretch.
            benchLine("fts: query over 45 databases, processor time", median(cpu), -1, "ms", "-");
        }
    } catch (const KovaError &e) {
        benchFailed(allFigure, e.description());
    }

    // 4. What the triggers cost: a .kvd import and a subtree delete, with
    //    and without the index, in the same round.
    const int count = std::min(items, 20000);
    const QByteArray importFigure =
        QStringLiteral(".kvd import of %1 items: with the search index vs without").arg(count).toUtf8();
    const QByteArray deleteFigure = "subtree delete of 2,000 items: with the search index vs without";
    try {
        QByteArray kvd;
        {
            QBuffer buffer(&kvd);
            buffer.open(QIODevice::WriteOnly);
            KvdWriter writer(&buffer);
            writer.writeCount(count);
            QRandomGenerator rng(7);
            for (int i = 0; i < count; ++i) {
                KvdRecord r;
                r[KvdRecord::Description] = words(rng, 10, 30);
                r[KvdRecord::Id] = QString::number(i + 1);
                r[KvdRecord::ParentId] = i % 20 == 0 ? QStringLiteral("0") : QString::number(i / 20 * 20 + 1);
                r[KvdRecord::ParentNodeKey] = QLatin1Char('C') + r[KvdRecord::ParentId];
                r[KvdRecord::Code] = words(rng, 60, 200);
                r[KvdRecord::Notes] = words(rng, 40, 250);
                r[KvdRecord::Example] = words(rng, 20, 120);
                writer.writeRecord(r);
            }
        }
        for (int round = 0; round < n; ++round) {
            double importTime[2] = {0, 0}, deleteTime[2] = {0, 0}, applyTime = 0;
            for (int indexed = 0; indexed < 2; ++indexed) {
                copyFile(folder + QStringLiteral("/sys0.mdb"), work);
                auto db = Database::Open(work);
                if (indexed)
                    EnsureTextIndex(*db);
                else
                    DropTextIndex(*db);
                QBuffer buffer(&kvd);
                buffer.open(QIODevice::ReadOnly);
                QElapsedTimer t;
                t.start();
                const qint32 imported = ImportKvd(*db, &buffer, QStringLiteral("0"));
                importTime[indexed] = t.nsecsElapsed() / 1e9;
                benchCheck(imported == count, importFigure, QStringLiteral("%1 imported").arg(imported));
                if (indexed) {
                    // The imported items reach the index at the next search.
                    t.restart();
                    EnsureTextIndex(*db);
                    applyTime = t.nsecsElapsed() / 1e9;
                }
                // The window deletes a subtree item by item in one transaction.
                auto rs =
                    db->OpenRecordset(QStringLiteral("SELECT ID FROM codeitems ORDER BY ID DESC LIMIT 2000"),
                                      {}, RecordsetType::Snapshot);
                QStringList ids;
                for (; !rs->IsEOF(); rs->MoveNext())
                    ids << rs->Text(QStringLiteral("ID"));
                rs->Close();
                t.restart();
                db->BeginTrans();
                for (const QString &id : std::as_const(ids)) {
                    CCodeItem item;
                    item.Initialise(db, id);
                    item.Delete();
                    item.Commit();
                }
                db->CommitTrans();
                deleteTime[indexed] = t.nsecsElapsed() / 1e9;
                if (indexed)
                    benchCheck(CheckTextIndex(*db), importFigure,
                               QStringLiteral("index out of step afterwards"));
            }
            benchLine(importFigure, importTime[1], importTime[0], "s", "ratio <= 2");
            benchLine(deleteFigure, deleteTime[1], deleteTime[0], "s", "ratio <= 2");
            benchLine(
                QStringLiteral("first search after the import: %1 items into the index").arg(count).toUtf8(),
                applyTime, -1, "s", "-");
        }
    } catch (const KovaError &e) {
        benchFailed(importFigure, e.description());
    }
    QFile::remove(work);
    return benchEnd();
}
