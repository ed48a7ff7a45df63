#pragma once

struct sqlite3;

namespace kova::cheatdb
{

// How every connection to a cheat database survives a crash: set on the
// connections of the database itself and of its maintenance jobs alike
// (see Database.cpp for why).
void ApplyCrashSafety(sqlite3 *handle);

} // namespace kova::cheatdb
