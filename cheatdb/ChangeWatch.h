#pragma once
#include <QtGlobal>

namespace kova::cheatdb
{

class Database;

// Notices commits that other connections made to a database file (another
// program, kovadb, the search index builder): the engine's data version of
// the connection moves with those and never with the connection's own. A
// look never waits for a writer; it says Busy and is simply made again later.
class ChangeWatch
{
public:
    enum class Seen { Nothing, Changed, Busy };
    // Takes the database as it is now as the one already shown.
    void reset(Database &db);
    Seen look(Database &db);
    // The connection's own changes since the last call (rows written by
    // this program through this connection).
    bool ownChanges(Database &db);

private:
    qint64 m_version = -1;
    qint64 m_ownChanges = -1;
};

} // namespace kova::cheatdb
