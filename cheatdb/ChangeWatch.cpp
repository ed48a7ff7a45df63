#include "cheatdb/ChangeWatch.h"
#include "cheatdb/Database.h"
#include "cheatdb/Statement.h"

#include <sqlite3.h>

namespace kova::cheatdb
{

namespace
{
// One integer row of a statement, without waiting when the file is locked:
// false when the engine could not answer now.
bool pragmaValue(sqlite3 *handle, const char *sql, qint64 &value)
{
    int rc = SQLITE_OK;
    Statement stmt = Statement::PrepareRc(handle, sql, &rc);
    if (rc != SQLITE_OK)
        return false;
    rc = stmt.stepRc();
    if (rc == SQLITE_ROW)
        value = stmt.int64(0);
    return rc == SQLITE_ROW;
}

// The data version, read with the connection's waiting for locks turned off
// for the moment (a writer holding the file would freeze the window for the
// whole wait otherwise) and put back as it was.
bool dataVersion(Database &db, qint64 &version)
{
    sqlite3 *handle = db.handle();
    if (!handle)
        return false;
    qint64 timeout = 0;
    const bool haveTimeout = pragmaValue(handle, "PRAGMA busy_timeout", timeout);
    sqlite3_busy_timeout(handle, 0);
    const bool ok = pragmaValue(handle, "PRAGMA data_version", version);
    if (haveTimeout)
        sqlite3_busy_timeout(handle, int(timeout));
    return ok;
}
} // namespace

void ChangeWatch::reset(Database &db)
{
    m_version = -1;
    m_ownChanges = db.handle() ? sqlite3_total_changes64(db.handle()) : -1;
    qint64 version = 0;
    if (dataVersion(db, version))
        m_version = version;
}

ChangeWatch::Seen ChangeWatch::look(Database &db)
{
    // Inside its own transaction the connection sees only its own snapshot.
    if (!db.IsOpen() || db.TransactionDepth() > 0)
        return Seen::Nothing;
    qint64 version = 0;
    if (!dataVersion(db, version))
        return Seen::Busy;
    // Unknown before (the file was busy when the watch began): whatever
    // happened meanwhile is shown.
    const bool changed = m_version < 0 || version != m_version;
    m_version = version;
    return changed ? Seen::Changed : Seen::Nothing;
}

bool ChangeWatch::ownChanges(Database &db)
{
    if (!db.IsOpen())
        return false;
    const qint64 now = sqlite3_total_changes64(db.handle());
    const bool changed = m_ownChanges >= 0 && now != m_ownChanges;
    m_ownChanges = now;
    return changed;
}

} // namespace kova::cheatdb
