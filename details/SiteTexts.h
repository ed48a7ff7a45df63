#pragma once
#include "details/WebsiteGenerator.h"

#include "cheatdb/CodeTreeLayout.h"

namespace kova::cheatdb
{
class Database;
}

namespace kova::details
{

// Lets the reads of a site run go through a memory map of the database file
// (bounded: a larger file is read past the map as usual).
void MapForSiteReading(cheatdb::Database &db);

// Hands one phase's text of every item of a cheat database ("Code", "Notes"
// or "Example", by ID) to the sink, a row at a time: a large database is
// never held in memory. A read failure throws the engine's error.
void StreamSiteTexts(cheatdb::Database &db, SitePhase phase, const WebsiteGenerator::TextSink &sink);

// The three texts of every item in one pass over the table, a row at a time.
void StreamSiteRows(cheatdb::Database &db, const WebsiteGenerator::RowSink &sink);

// One phase's text of the items named, row by row.
void StreamSiteTextsOf(cheatdb::Database &db, SitePhase phase, const std::vector<qint64> &ids,
                       const WebsiteGenerator::TextSink &sink);

// The code tree's nodes as a site needs them (in the order the tree adds
// them) and, in the same pass over the table where the tree allows, the hashes of
// every item's three texts (for Texts::hashes).
cheatdb::CodeNodeList ReadSiteTree(cheatdb::Database &db, std::vector<WebsiteGenerator::RowHashes> &hashes);

// All three ways of reading, over a database that stays open for the run.
WebsiteGenerator::Texts SiteTexts(cheatdb::Database &db);

} // namespace kova::details
