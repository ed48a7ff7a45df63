#pragma once
#include "cheatdb/SearchQuery.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

namespace kova::cheatdb
{

class Database;

// The four texts of an item that the full-text search reads, in the order
// of the index's columns.
enum class TextField { Description = 0, Code = 1, Notes = 2, Example = 3 };
constexpr int TextFieldCount = 4;

// "description", "code", "notes", "example": the names the command line prints.
QString TextFieldName(TextField field);
// "Description", "Cheats", "Strategy", "Tips": what the window shows.
QString TextFieldCaption(TextField field);

// One item found.
struct TextHit {
    qint64 id = 0;
    double rank = 0;                          // lower is better
    TextField field = TextField::Description; // where it matched best
    // The first match in each text (UTF-16 positions in the text as stored),
    // -1 where the text holds none.
    std::array<int, TextFieldCount> matchStart{{-1, -1, -1, -1}};
    std::array<int, TextFieldCount> matchLength{{0, 0, 0, 0}};
    // A piece of `field` around its first match, on one line, with the
    // matched words as (position, length) ranges in it.
    QString excerpt;
    QVector<QPair<int, int>> marks;
    QString path;   // "Doom / All Weapons": the descriptions from the top level down
    QString system; // filled by the catalogue search
    QString database;
};

// The excerpt as HTML with the matches in <b>, escaped.
QString ExcerptHtml(const TextHit &hit);
// The excerpt with each match in [brackets], for a terminal.
QString ExcerptMarked(const TextHit &hit);

// ---- the index --------------------------------------------------------------
//
// Each database gets a full-text index over the description and the three
// texts of "codeitems", kept in step by triggers on that table, so every
// writer (this program, the command line, plain SQL from another program)
// keeps it right. It never changes "codeitems": it only reads it.

// Told how far a long build is: items done of all items.
using IndexProgress = std::function<void(qint64 done, qint64 total)>;

enum class IndexState {
    Ready,   // there and in step
    Built,   // was missing, built now
    Rebuilt, // was out of step or damaged, built again
};

bool HasTextIndex(Database &db);
// Makes the index ready: builds it when missing, rebuilds it when its
// definition, its triggers or its item count are not what they should be.
// A file that cannot be written throws.
IndexState EnsureTextIndex(Database &db, const IndexProgress &progress = {});
// Drops the index (when there) and builds it again from every item.
void RebuildTextIndex(Database &db, const IndexProgress &progress = {});
// The engine's own check of the index against the items; false when damaged.
bool CheckTextIndex(Database &db);
void DropTextIndex(Database &db);
// True for the index's tables and triggers (which a rebuilt file leaves out:
// the index is built again when it is next searched).
bool IsTextIndexObject(const QString &name);

// The items that match, best first, at most `limit`. The index must be
// ready (EnsureTextIndex); a damaged index is rebuilt once and the search
// run again. An invalid query throws with its message.
QList<TextHit> SearchTexts(Database &db, const TextQuery &query, int limit);

// ---- every database of the catalogue ----------------------------------------

struct SearchTarget {
    QString system;
    QString path;
};

struct CatalogueSearch {
    QList<TextHit> hits; // best first over all databases
    int searched = 0;    // databases searched
    // "System: why" for each database that exists but could not be searched.
    QStringList skipped;
};

// Searches each database (missing files are left out quietly) and merges
// the hits by rank, at most `limit` in all. `progress` hears index builds
// with the system's name.
using CatalogueProgress = std::function<void(const QString &system, qint64 done, qint64 total)>;
CatalogueSearch SearchDatabases(const QList<SearchTarget> &targets, const TextQuery &query, int limit,
                                const CatalogueProgress &progress = {});

} // namespace kova::cheatdb
