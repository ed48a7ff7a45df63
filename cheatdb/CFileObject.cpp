/*
 * Keeps one row of the codefiles table in step with a file on disk. Getters and setters first call
 * GetAttributes, which reads the row's scalar columns once and marks the object loaded; setters
 * then move the record state through SetStateForLet. InsertObject and UpdateObject stream the file
 * into the File column, and SaveToFile streams it back out, in ChunkSize pieces. FileSize and
 * ListForCode ask the engine for length(File), so a listing never reads the bytes.
 */
#include "cheatdb/CFileObject.h"
#include "cheatdb/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kova::cheatdb
{

namespace
{

// A null value gives an invalid date and a date value is taken as it is. Text is tried first in
// the "yyyy-MM-dd HH:mm:ss" form that dateText writes, then as ISO 8601; text matching neither
// gives an invalid date.
QDateTime dateValue(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString text = v.toString();
    QDateTime d = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(text, Qt::ISODate);
    return d;
}

QString dateText(const QDateTime &d)
{
    // An invalid date is written as a null string, so dateValue reads it back as invalid again.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

void CFileObject::ClearObject()
{
    m_key.clear();
    m_codeId.clear();
    m_description.clear();
    m_storedFile.clear();
    m_origDateTime = {};
    m_dateAdded = {};
    // Unchanged and not loaded, so the next getter reads the row again; m_fileReplaced is cleared
    // so a later update does not stream bytes from an old path.
    m_state = RecordState::Unchanged;
    m_loaded = false;
    m_fileReplaced = false;
}

void CFileObject::GetAttributes()
{
    // Only an object in the Unchanged or Dirty state is read, and only once; in any other state
    // the fields are kept as they are.
    if ((m_state != RecordState::Unchanged && m_state != RecordState::Dirty) || m_loaded)
        return;
    const QString source = QStringLiteral("CFileObject:GetAttributes");
    requireDatabase(source);
    try {
        // The file's bytes are not part of the row as read here.
        auto rs = m_db->OpenRecordset(
            QStringLiteral(
                "select ID, CodeID, Description, OrigDateTime, DateAdded from codefiles where id = ?"),
            {idValue(m_key)}, RecordsetType::Snapshot);
        // When no row matches, the fields keep their values but m_loaded is still set, so the
        // query is not repeated on every getter call.
        if (!rs->IsEOF()) {
            m_codeId = rs->Text(QStringLiteral("codeid"));
            m_description = rs->Text(QStringLiteral("description"));
            m_dateAdded = dateValue(rs->Field(QStringLiteral("DateAdded")));
            m_origDateTime = dateValue(rs->Field(QStringLiteral("OrigDateTime")));
        }
        rs->Close();
        m_loaded = true;
        m_db->Idle();
    } catch (const KovaError &e) {
        raiseAgain(e, source);
    }
}

void CFileObject::InsertObject()
{
    const QString source = QStringLiteral("CFileObject::InsertObject");
    requireDatabase(source);
    const QDateTime added = QDateTime::currentDateTime();
    try {
        // The file is opened before any row is added, so a missing or unreadable file fails
        // without adding a row.
        QFile file(m_storedFile);
        if (!file.open(QIODevice::ReadOnly))
            throw KovaError(kova::Err::FileNotFound, QStringLiteral("File not found: ") + m_storedFile,
                            QStringLiteral("CFileObject::StoreFileBytes"));
        const QDateTime orig = QFileInfo(file).lastModified();
        // This select serves only as the recordset to AddNew into.
        auto rs = m_db->OpenRecordset(QStringLiteral(
            "select ID, CodeID, Description, File, OrigDateTime, DateAdded from codefiles where id = 0"));
        rs->AddNew();
        rs->SetField(QStringLiteral("codeid"), idValue(m_codeId));
        rs->SetField(QStringLiteral("description"), m_description);
        rs->SetFieldFromDevice(QStringLiteral("file"), &file, file.size());
        rs->SetField(QStringLiteral("origdatetime"), dateText(orig));
        rs->SetField(QStringLiteral("dateadded"), dateText(added));
        rs->Update();
        // The new row's "ID" is its row identity; making the row current
        // would read the whole file back into memory.
        m_key = QString::number(rs->LastModified());
        rs->Close();
        // The in-memory dates change only after the row was written, so a failure leaves them as
        // they were.
        m_origDateTime = orig;
        m_dateAdded = added;
    } catch (const KovaError &e) {
        raiseAgain(e, source);
    }
    m_db->Idle();
    m_state = RecordState::Unchanged;
}

void CFileObject::UpdateObject()
{
    const QString source = QStringLiteral("CFileObject::UpdateObject");
    requireDatabase(source);
    GetAttributes();
    try {
        std::unique_ptr<QFile> file;
        // Bytes are rewritten only when setStoredFile marked a replacement. The file is opened
        // before the transaction, so a missing file throws before any row changes.
        if (m_fileReplaced) {
            file = std::make_unique<QFile>(m_storedFile);
            if (!file->open(QIODevice::ReadOnly))
                throw KovaError(kova::Err::FileNotFound, QStringLiteral("File not found: ") + m_storedFile,
                                QStringLiteral("CFileObject::StoreFileBytes"));
        }
        // The row edit and the new bytes share one transaction; commit is reached only when every
        // step below succeeded.
        Transaction transaction(*m_db);
        auto rs = m_db->OpenRecordset(
            QStringLiteral("select ID, CodeID, Description from codefiles where id = ?"), {idValue(m_key)});
        rs->Edit();
        rs->SetField(QStringLiteral("codeid"), idValue(m_codeId));
        rs->SetField(QStringLiteral("description"), m_description);
        rs->Update();
        rs->Close();
        if (file) {
            const qint64 size = file->size();
            // zeroblob reserves the full size first, so each chunk is written into place at its
            // offset. For example, a 40000-byte file goes in as 16384 bytes at 0, 16384 at 16384
            // and 7232 at 32768.
            m_db->Execute(QStringLiteral("update codefiles set File = zeroblob(?) where id = ?"),
                          {size, idValue(m_key)});
            BlobStream blob =
                m_db->OpenBlob(QStringLiteral("codefiles"), QStringLiteral("File"), m_key.toLongLong(), true);
            for (qint64 done = 0; done < size;) {
                const QByteArray chunk = file->read(qMin(ChunkSize, size - done));
                // An empty read before size bytes arrived means the file ended early or failed;
                // throwing here skips the commit.
                if (chunk.isEmpty())
                    throw KovaError(DbErr::ReadFailure,
                                    QStringLiteral("The file could not be read: ") + m_storedFile);
                blob.write(done, chunk);
                done += chunk.size();
            }
        }
        transaction.commit();
    } catch (const KovaError &e) {
        raiseAgain(e, source);
    }
    m_db->Idle();
    m_state = RecordState::Unchanged;
    m_loaded = true;
    m_fileReplaced = false;
}

void CFileObject::RemoveObject()
{
    requireDatabase(QStringLiteral("CFileObject::RemoveObject"));
    m_db->Execute(QStringLiteral("delete from codefiles where id = ?"), {idValue(m_key)});
    m_db->Idle();
    m_state = RecordState::Deleted;
}

QString CFileObject::Description()
{
    GetAttributes();
    return m_description;
}

QString CFileObject::CodeID()
{
    GetAttributes();
    return m_codeId;
}

void CFileObject::setCodeID(const QString &sCodeID)
{
    GetAttributes();
    // The next state is computed before the field changes, so a throw from SetStateForLet leaves
    // the object untouched.
    const RecordState next = SetStateForLet(m_state, QStringLiteral("CFileObject"));
    m_codeId = sCodeID;
    m_state = next;
}

void CFileObject::setStoredFile(const QString &path)
{
    GetAttributes();
    const RecordState next = SetStateForLet(m_state, QStringLiteral("CFileObject"));
    // Only a non-empty description marks the new path as a replacement for UpdateObject to stream.
    // The description is then rebuilt from the new path.
    if (!m_description.isEmpty())
        m_fileReplaced = true;
    m_storedFile = path;
    m_description = DescriptionFromPath(path);
    m_state = next;
}

QDateTime CFileObject::OrigDateTime()
{
    GetAttributes();
    return m_origDateTime;
}

QDateTime CFileObject::DateAdded()
{
    GetAttributes();
    return m_dateAdded;
}

qint64 CFileObject::FileSize()
{
    // An empty key returns 0 without touching the database; a missing row also gives 0.
    if (m_key.isEmpty())
        return 0;
    requireDatabase(QStringLiteral("CFileObject::FileSize"));
    auto rs =
        m_db->OpenRecordset(QStringLiteral("select length(File) as FileSize from codefiles where id = ?"),
                            {idValue(m_key)}, RecordsetType::Snapshot);
    return rs->IsEOF() ? 0 : rs->Field(0).toLongLong();
}

void CFileObject::SaveToFile(const QString &path)
{
    try {
        GetAttributes();
        requireDatabase(QStringLiteral("CFileObject::SaveToFile"));
        auto rs = m_db->OpenRecordset(
            QStringLiteral("select ID, length(File) as FileSize from codefiles where id = ?"),
            {idValue(m_key)}, RecordsetType::Snapshot);
        if (rs->IsEOF())
            return;
        // Size and id are read first, and the recordset is closed before the copy starts.
        const qint64 size = rs->Field(1).toLongLong();
        const qint64 id = rs->Field(0).toLongLong();
        rs->Close();
        // Written beside and renamed at the end: an old file of that name is
        // replaced whole, and kept when the export fails.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw KovaError(75, QStringLiteral("Path/File access error: ") + path,
                            QStringLiteral("CFileObject"));
        // An empty stored file still reaches the commit below and produces an empty file at path.
        if (size > 0) {
            BlobStream blob = m_db->OpenBlob(QStringLiteral("codefiles"), QStringLiteral("File"), id, false);
            // Full chunks come first, then the remainder. For example, size 20000 gives whole 1:
            // 16384 bytes are read at 0, then 3616 at 16384.
            const qint64 whole = size / ChunkSize;
            for (qint64 i = 1; i <= whole; ++i) {
                const QByteArray chunk = blob.read((i - 1) * ChunkSize, ChunkSize);
                if (out.write(chunk) != chunk.size())
                    throw KovaError(61, QStringLiteral("Disk full: ") + path, QStringLiteral("CFileObject"));
            }
            if (size % ChunkSize) {
                const QByteArray chunk = blob.read(whole * ChunkSize, size % ChunkSize);
                if (out.write(chunk) != chunk.size())
                    throw KovaError(61, QStringLiteral("Disk full: ") + path, QStringLiteral("CFileObject"));
            }
        }
        if (!out.commit())
            throw KovaError(75, QStringLiteral("Path/File access error: ") + path,
                            QStringLiteral("CFileObject"));
    } catch (const KovaError &e) {
        // The error is thrown again with its number and text kept and this method's name appended
        // to its source.
        throw KovaError(e.number(), e.description(), e.source() + QStringLiteral("::CFileObject_SaveToFile"));
    }
}

QString CFileObject::DescriptionFromPath(const QString &path)
{
    // The file manager shows the last part of the path; ours shows every
    // extension, so the name comes back as it is.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // For example, "C:\games\save.sav" is cut after the last backslash, giving "save.sav" with
    // extension "sav". The name already contains that extension, so it is returned as it is. A
    // path ending in a separator has an empty name part and comes back whole.
    const QString namePart = path.mid(cut + 1);
    QString display = namePart.isEmpty() ? path : namePart;
    const qsizetype dot = namePart.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? namePart.mid(dot + 1) : QString();
    if (ext.isEmpty() || display.contains(QLatin1Char('.') + ext))
        return display;
    return display + QLatin1Char('.') + ext;
}

QList<CFileObject::Listing> CFileObject::ListForCode(Database &db, const QString &codeId)
{
    QList<Listing> list;
    // Rows come in ID order, with FileSize taken from length(File), so no file's bytes are read to
    // fill the list.
    auto rs = db.OpenRecordset(
        QStringLiteral("select ID, CodeID, Description, DateAdded, OrigDateTime, "
                       "length(File) as FileSize from codefiles where codeid = ? order by ID"),
        {idValue(codeId)}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        Listing l;
        l.id = rs->Text(QStringLiteral("ID"));
        l.codeId = rs->Text(QStringLiteral("CodeID"));
        l.description = rs->Text(QStringLiteral("Description"));
        l.dateAdded = dateValue(rs->Field(QStringLiteral("DateAdded")));
        l.origDateTime = dateValue(rs->Field(QStringLiteral("OrigDateTime")));
        l.size = rs->Field(QStringLiteral("FileSize")).toLongLong();
        list << l;
    }
    return list;
}

} // namespace kova::cheatdb
