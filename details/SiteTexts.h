#pragma once
#include "WebsiteGenerator.h"

namespace kova::cheatdb
{
class Database;
}

namespace kova::details
{

// One phase's texts of every item of a cheat database ("Code", "Notes" or
// "Example" by ID), read with one query instead of a record per node.
WebsiteGenerator::TextTable ReadSiteTexts(cheatdb::Database &db, SitePhase phase);

} // namespace kova::details
