#pragma once
#include "cheatdb/IDataObject.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kova::cheatdb
{

// One row of "codefiles": a file attached to a code item. Its bytes move in
// chunks of 16384 between the disk and the database, never whole.
class CFileObject : public RecordObject
{
public:
    static constexpr qint64 ChunkSize = 16384;

    QString Description();
    QString CodeID();
    void setCodeID(const QString &sCodeID);
    void setStoredFile(const QString &path);
    QDateTime OrigDateTime();
    QDateTime DateAdded();
    // Size of the stored file in bytes.
    qint64 FileSize();
    // Writes the stored bytes to `path` (replacing a file of that name). A
    // missing row writes nothing and is no failure.
    void SaveToFile(const QString &path);

    // The display name of a path as the file manager shows it, extension kept.
    static QString DescriptionFromPath(const QString &path);

    // The attached files of one code item, without their bytes.
    struct Listing {
        QString id;
        QString codeId;
        QString description;
        QDateTime dateAdded;
        QDateTime origDateTime;
        qint64 size = 0;
    };
    static QList<Listing> ListForCode(Database &db, const QString &codeId);

private:
    void ClearObject() override;
    void GetAttributes();
    void InsertObject() override;
    void UpdateObject() override;
    void RemoveObject() override;

    QString m_codeId;
    QString m_description;
    QString m_storedFile;
    QDateTime m_origDateTime;
    QDateTime m_dateAdded;
    bool m_fileReplaced = false;
};

} // namespace kova::cheatdb
