/*
 * Tracks one record's pending change against a shared Database. Initialise clears the object and
 * marks it Unchanged when a key is given, or New when the key is empty. Delete only marks it
 * DeletePending, and Commit picks InsertObject, UpdateObject or RemoveObject from that state.
 * Errors are raised again carrying the caller's source.
 */
#include "cheatdb/Database.h"
#include "cheatdb/IDataObject.h"

namespace kova::cheatdb
{

void RecordObject::Initialise(std::shared_ptr<Database> db, const QString &sKey)
{
    ClearObject();
    m_db = std::move(db);
    if (!sKey.isEmpty()) {
        m_key = sKey;
        m_state = RecordState::Unchanged;
    } else {
        m_state = RecordState::New;
    }
}

void RecordObject::Delete()
{
    m_state = RecordState::DeletePending;
}

void RecordObject::Commit()
{
    switch (m_state) {
    case RecordState::Dirty:
        UpdateObject();
        break;
    case RecordState::New:
        InsertObject();
        break;
    case RecordState::DeletePending:
        RemoveObject();
        break;
    // Every other state, Unchanged included, is written back through UpdateObject.
    default:
        UpdateObject();
        break;
    }
}

void RecordObject::requireDatabase(const QString &source) const
{
    if (!m_db || !m_db->IsOpen())
        throw KovaError(DbErr::ObjectClosed, QStringLiteral("Object invalid or no longer set."), source);
}

// Keeps the error number and description and swaps only the source, so the error names the
// caller's operation.
void RecordObject::raiseAgain(const KovaError &e, const QString &source)
{
    throw KovaError(e.number(), e.description(), source);
}

} // namespace kova::cheatdb
