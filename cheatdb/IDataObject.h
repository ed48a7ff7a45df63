#pragma once
#include <QString>
#include <memory>

namespace kova
{
class KovaError;
}

namespace kova::cheatdb
{

class Database;

// State of a record object.
enum class RecordState : qint32 { Unchanged = 0, New = 1, Dirty = 2, DeletePending = 3, Deleted = 4 };

// One way for callers to bind a record object to a row, mark it for
// deletion and write it back, whatever the row's table.
class IDataObject
{
public:
    virtual ~IDataObject() = default;
    // The row's "ID" as text; empty for an object not inserted yet.
    virtual QString Key() const = 0;
    // Binds the object to the database and to the row with that "ID" ("" for a new row).
    virtual void Initialise(std::shared_ptr<Database> db, const QString &sKey) = 0;
    virtual void Delete() = 0;
    virtual void Commit() = 0;
};

// What every record object shares: its key and state, binding it to a row
// and the write-back its state asks for. Each class reads and writes its
// own table.
class RecordObject : public IDataObject
{
public:
    QString Key() const override { return m_key; }
    void Initialise(std::shared_ptr<Database> db, const QString &sKey) override;
    void Delete() override;
    void Commit() override;

    RecordState State() const { return m_state; }
    bool Loaded() const { return m_loaded; }

protected:
    // Back to an object of no row, with every field empty.
    virtual void ClearObject() = 0;
    virtual void InsertObject() = 0;
    virtual void UpdateObject() = 0;
    virtual void RemoveObject() = 0;
    // Throws when no open database is bound.
    void requireDatabase(const QString &source) const;
    // The same error again, as raised by `source`.
    [[noreturn]] static void raiseAgain(const KovaError &e, const QString &source);

    QString m_key;
    RecordState m_state = RecordState::New;
    bool m_loaded = false;
    std::shared_ptr<Database> m_db;
};

namespace RecordErr
{
constexpr long AboutToBeDeleted = -2147221504 + 513; // -2147220991
constexpr long HasBeenDeleted = -2147221504 + 514;   // -2147220990
constexpr long NotCreatedYet = -2147221504 + 515;    // -2147220989
} // namespace RecordErr

// The errors of a property write in a state that does not allow it; the
// source names the class ("CCodeItem::SetStateForLet").
RecordState SetStateForLet(RecordState state, const QString &className);

} // namespace kova::cheatdb
