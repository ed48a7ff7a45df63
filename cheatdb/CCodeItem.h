#pragma once
#include "IDataObject.h"

#include <QString>

namespace kova::cheatdb
{

// One row of "codeitems": read on first use, written back whole by Commit.
// Texts are kept whole, whatever their length.
class CCodeItem : public IDataObject
{
public:
    CCodeItem() = default;

    QString Key() const override { return m_key; }
    void Initialise(std::shared_ptr<Database> db, const QString &sKey) override;
    void Delete() override;
    void Commit() override;

    QString Notes();
    void setNotes(const QString &sNotesText);
    QString Example();
    void setExample(const QString &sExampleText);
    QString ParentKey();
    void setParentKey(const QString &sParentKey);
    QString Description();
    void setDescription(const QString &sDesc);
    QString code();
    void setCode(const QString &sCodeText);

    RecordState State() const { return m_state; }
    bool Loaded() const { return m_loaded; }
    // True once the row has been read and found, or written.
    bool Exists() const { return m_exists; }
    std::shared_ptr<Database> database() const { return m_db; }

private:
    void ClearObject();
    void GetAttributes();
    void InsertObject();
    void UpdateObject();
    void RemoveObject();
    void requireDatabase(const QString &source) const;

    QString m_key;
    QString m_parentKey = QStringLiteral("0");
    QString m_description;
    QString m_notes;
    QString m_code;
    QString m_example;
    RecordState m_state = RecordState::New;
    bool m_loaded = false;
    bool m_exists = false;
    std::shared_ptr<Database> m_db;
};

} // namespace kova::cheatdb
