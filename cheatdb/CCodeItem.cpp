/*
 * Keeps one row of the codeitems table in memory. Fields are read lazily by GetAttributes the
 * first time a getter or setter needs them, and setters move the record state through
 * SetStateForLet. InsertObject, UpdateObject and RemoveObject write the object back through the
 * database, and RemoveObject also deletes the item's bookmarks and code files in one transaction.
 */
#include "cheatdb/CCodeItem.h"
#include "cheatdb/Database.h"

namespace kova::cheatdb
{

// Gives the state after a field is assigned: Unchanged becomes Dirty, New and Dirty stay, and a
// record being or already deleted throws; any other value falls through to the not-created error.
RecordState SetStateForLet(RecordState state, const QString &className)
{
    // The class name is passed in so the error names the class that made the assignment.
    const QString source = className + QStringLiteral("::SetStateForLet");
    switch (state) {
    case RecordState::Unchanged:
        return RecordState::Dirty;
    case RecordState::New:
    case RecordState::Dirty:
        return state;
    case RecordState::DeletePending:
        throw KovaError(RecordErr::AboutToBeDeleted, QStringLiteral("This Record is About to be deleted"),
                        source);
    case RecordState::Deleted:
        throw KovaError(RecordErr::HasBeenDeleted, QStringLiteral("This record has been deleted"), source);
    }
    throw KovaError(RecordErr::NotCreatedYet, QStringLiteral("This record has not been created yet"), source);
}

// Leaves an empty, unloaded record that the next getter or setter reads afresh.
void CCodeItem::ClearObject()
{
    m_key.clear();
    // "0" is the same value that setParentKey stores for an empty key.
    m_parentKey = QStringLiteral("0");
    m_description.clear();
    m_notes.clear();
    m_code.clear();
    m_example.clear();
    m_state = RecordState::Unchanged;
    m_loaded = false;
    m_exists = false;
}

void CCodeItem::GetAttributes()
{
    // Only unchanged or dirty records are read, and only once; new, deleted or already loaded ones
    // return at once.
    if ((m_state != RecordState::Unchanged && m_state != RecordState::Dirty) || m_loaded)
        return;
    const QString source = QStringLiteral("CCodeItem:GetAttributes");
    requireDatabase(source);
    try {
        auto rs = m_db->OpenRecordset(QStringLiteral("select * from codeitems where id = ?"),
                                      {idValue(m_key)}, RecordsetType::Snapshot);
        // A missing row leaves the fields as they were and m_exists false, but still counts as
        // loaded.
        if (!rs->IsEOF()) {
            m_exists = true;
            m_parentKey = rs->Text(QStringLiteral("parentid"));
            m_description = rs->Text(QStringLiteral("description"));
            // Read whole: a text cut here would lose its end at the next Commit.
            m_notes = rs->Text(QStringLiteral("Notes"));
            m_code = rs->Text(QStringLiteral("Code"));
            m_example = rs->Text(QStringLiteral("Example"));
        }
        rs->Close();
        m_loaded = true;
    } catch (const KovaError &e) {
        raiseAgain(e, source);
    }
}

void CCodeItem::InsertObject()
{
    const QString source = QStringLiteral("CCodeItem::InsertObject");
    requireDatabase(source);
    try {
        // The query only serves AddNew; the new row's id is read back after Update.
        auto rs = m_db->OpenRecordset(QStringLiteral("select * from codeitems where id = 0"));
        rs->AddNew();
        rs->SetField(QStringLiteral("parentid"), idValue(m_parentKey));
        rs->SetField(QStringLiteral("description"), m_description);
        rs->AppendChunk(QStringLiteral("code"), m_code);
        rs->AppendChunk(QStringLiteral("notes"), m_notes);
        rs->AppendChunk(QStringLiteral("example"), m_example);
        rs->Update();
        // Moves to the row just added, so its generated id becomes m_key.
        rs->MoveToLastModified();
        m_key = rs->Text(QStringLiteral("id"));
        rs->Close();
    } catch (const KovaError &e) {
        raiseAgain(e, source);
    }
    m_state = RecordState::Unchanged;
    m_exists = true;
    m_db->Idle();
}

void CCodeItem::UpdateObject()
{
    const QString source = QStringLiteral("CCodeItem::UpdateObject");
    requireDatabase(source);
    // All five fields are written back: make sure they hold the row first,
    // so a commit of an object that was never read cannot blank the row.
    GetAttributes();
    try {
        auto rs =
            m_db->OpenRecordset(QStringLiteral("select * from codeitems where id = ?"), {idValue(m_key)});
        rs->Edit();
        // Each long text is emptied before AppendChunk, so the chunk replaces the old value
        // instead of adding to it.
        rs->SetField(QStringLiteral("code"), QString());
        rs->AppendChunk(QStringLiteral("code"), m_code);
        rs->SetField(QStringLiteral("description"), m_description);
        rs->SetField(QStringLiteral("parentid"), idValue(m_parentKey));
        rs->SetField(QStringLiteral("notes"), QString());
        rs->AppendChunk(QStringLiteral("notes"), m_notes);
        rs->SetField(QStringLiteral("example"), QString());
        rs->AppendChunk(QStringLiteral("example"), m_example);
        rs->Update();
        rs->Close();
    } catch (const KovaError &e) {
        raiseAgain(e, source);
    }
    m_db->Idle();
    // After the write the object matches the row, so it counts as loaded.
    m_state = RecordState::Unchanged;
    m_loaded = true;
}

void CCodeItem::RemoveObject()
{
    requireDatabase(QStringLiteral("CCodeItem::RemoveObject"));
    const QVariant id = idValue(m_key);
    // The item, its bookmarks and its files go together or not at all.
    {
        // commit is reached only if all three deletes succeed.
        Transaction transaction(*m_db);
        m_db->Execute(QStringLiteral("delete from codeitems where id = ?"), {id});
        m_db->Execute(QStringLiteral("delete from bookmarks where codeid = ?"), {id});
        m_db->Execute(QStringLiteral("delete from codefiles where codeid = ?"), {id});
        transaction.commit();
    }
    // Deleted makes GetAttributes return at once and every later setter throw through
    // SetStateForLet.
    m_state = RecordState::Deleted;
    m_db->Idle();
}

// Each getter loads the row first; each setter loads it and works out the next state before
// assigning, so a deleted record throws with the field untouched.
#define KOVA_PROPERTY(Getter, Setter, Member)                                                                \
    QString CCodeItem::Getter()                                                                              \
    {                                                                                                        \
        GetAttributes();                                                                                     \
        return Member;                                                                                       \
    }                                                                                                        \
    void CCodeItem::Setter(const QString &value)                                                             \
    {                                                                                                        \
        GetAttributes();                                                                                     \
        const RecordState next = SetStateForLet(m_state, QStringLiteral("CCodeItem"));                       \
        Member = value;                                                                                      \
        m_state = next;                                                                                      \
    }

KOVA_PROPERTY(Notes, setNotes, m_notes)
KOVA_PROPERTY(Example, setExample, m_example)
KOVA_PROPERTY(Description, setDescription, m_description)
KOVA_PROPERTY(code, setCode, m_code)
#undef KOVA_PROPERTY

QString CCodeItem::ParentKey()
{
    GetAttributes();
    return m_parentKey;
}

void CCodeItem::setParentKey(const QString &sParentKey)
{
    GetAttributes();
    const RecordState next = SetStateForLet(m_state, QStringLiteral("CCodeItem"));
    // An empty parent key is stored as "0", as ClearObject does.
    m_parentKey = sParentKey.isEmpty() ? QStringLiteral("0") : sParentKey;
    m_state = next;
}

} // namespace kova::cheatdb
