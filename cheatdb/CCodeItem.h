#pragma once
#include "cheatdb/IDataObject.h"

#include <QString>

namespace kova::cheatdb
{

// One row of "codeitems": read on first use, written back whole by Commit.
// Texts are kept whole, whatever their length.
class CCodeItem : public RecordObject
{
public:
    CCodeItem() = default;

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

    // True once the row has been read and found, or written.
    bool Exists() const { return m_exists; }
    std::shared_ptr<Database> database() const { return m_db; }

private:
    void ClearObject() override;
    void GetAttributes();
    void InsertObject() override;
    void UpdateObject() override;
    void RemoveObject() override;

    QString m_parentKey = QStringLiteral("0");
    QString m_description;
    QString m_notes;
    QString m_code;
    QString m_example;
    bool m_exists = false;
};

} // namespace kova::cheatdb
