#pragma once
#include "cheatdb/CodeTreeLayout.h"

#include <QByteArrayView>
#include <functional>
#include <vector>

namespace kova::cheatdb
{

class Database;

// The items' long texts read straight from "codeitems", a row at a time, so a
// large database is never held in memory (the web site reads them so). Texts
// are handed out as the UTF-8 bytes the engine holds, valid only during the
// call. A read failure throws the engine's error.

enum class ItemText { Code, Notes, Example };

using ItemTextSink = std::function<void(qint64 id, QByteArrayView utf8)>;
using ItemTextsSink =
    std::function<void(qint64 id, QByteArrayView code, QByteArrayView notes, QByteArrayView example)>;

// Lets the reads that follow go through a memory map of the database file
// (bounded: a larger file is read past the map as usual).
void MapForReading(Database &db);

// One text of every item.
void StreamItemTexts(Database &db, ItemText which, const ItemTextSink &sink);
// The three texts of every item in one pass over the table.
void StreamItemRows(Database &db, const ItemTextsSink &sink);
// One text of the items named, row by row.
void StreamItemTextsOf(Database &db, ItemText which, const std::vector<qint64> &ids,
                       const ItemTextSink &sink);

// The code tree's nodes (ReadCodeNodes) and, in the same pass over the table
// where the tree allows, every item's three texts. A large table may be read
// in two parts at once: the upper part's rows go to `partRow` on another
// thread (see ExtraColumns).
CodeNodeList ReadCodeNodesWithTexts(Database &db, const ItemTextsSink &row, const ItemTextsSink &partRow);

} // namespace kova::cheatdb
