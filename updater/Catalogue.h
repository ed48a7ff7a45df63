#pragma once
#include <QList>
#include <QString>

namespace kova::updater
{

// One line of a category's catalogue: description|file name|size|date and,
// optionally, the archive's SHA-256 as a fifth field of 64 hex digits.
struct CatalogueEntry {
    QString description;
    QString fileName;
    QString size;
    QString date;
    QString sha256; // lower-case hex, or empty

    bool operator==(const CatalogueEntry &) const = default;
};

// Limits that keep a bad catalogue from eating memory.
struct CatalogueLimits {
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    static constexpr int MaxLineLength = 4096;
    static constexpr int MaxEntries = 100000;
};

// Reads the catalogue file: lines end at CR LF or a lone CR, empty lines are
// skipped, entries keep file order. A line with fewer than four fields is
// skipped so the lists stay in step. An empty path gives nothing; a read
// error keeps what was read so far.
QList<CatalogueEntry> FileOpen(const QString &path);
QList<CatalogueEntry> parseCatalogue(const QByteArray &bytes);

// The record of installed updates for one category in "current.ini".
class InstalledRecord
{
public:
    InstalledRecord() = default;
    InstalledRecord(QString currentIni, QString category);

    // The installed date text, or empty when none is recorded. The key is
    // found without regard to case.
    QString oldDate(const QString &description) const;
    // Installed: recorded with exactly the same date, or no date at all.
    bool isInstalled(const CatalogueEntry &entry) const;

private:
    QString m_file;
    QString m_category;
};

// Records an installed update in "current.ini": in the category's section the
// key is the description and the value the date text. The window and the
// command line both record through this. False when the record could not be
// written or read back as it was meant (a description that cannot be a key:
// "=", a line break, a leading "[" or ";"); nothing is then written.
bool RecordInstalled(const QString &currentIni, const QString &category, const CatalogueEntry &entry);

// Removes every installed entry, keeping the order of the others.
QList<CatalogueEntry> RemoveUpdated(const QList<CatalogueEntry> &entries, const InstalledRecord &record);

} // namespace kova::updater
