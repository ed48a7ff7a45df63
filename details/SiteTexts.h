#pragma once
#include "WebsiteGenerator.h"

namespace kova::cheatdb
{
class Database;
}

namespace kova::details
{

// Hands one phase's text of every item of a cheat database ("Code", "Notes"
// or "Example", by ID) to the sink, a row at a time: a large database is
// never held in memory. A read failure throws the engine's error.
void StreamSiteTexts(cheatdb::Database &db, SitePhase phase, const WebsiteGenerator::TextSink &sink);

} // namespace kova::details
