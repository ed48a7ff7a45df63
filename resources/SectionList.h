#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace kova::resources
{

// How the fields of a line of a ".kova" list file are ordered.
enum class ListLayout {
    FileFirst, // cracks, trainers: file name | name
    NameFirst, // hint files: name | file name
    Patches,   // name | file name | size | date
};

// One of the four download sections and everything fixed about it.
struct SectionInfo {
    QString id;       // "Cracks", "Trainers", "Patches", "UhsHints"
    QString listFile; // below the program folder, written the Windows way
    QString caption;  // window caption
    QString heading;  // heading label above the list
    QString button;   // caption of the action button
    QString pageFile; // file name of the generated page in the page folder
    ListLayout layout;
};

// The section of that identifier; none for any other text.
std::optional<SectionInfo> sectionInfo(const QString &id);
QList<SectionInfo> allSections();

struct SectionEntry {
    QString name;
    QString file;
    QString size; // patches only
    QString date; // patches only
};

struct SectionListResult {
    // Entries read up to the first faulty line, in file order.
    QList<SectionEntry> entries;
    // False when the file is missing or unreadable, or a line is faulty.
    bool ok = false;
    // 1-based number of the faulty line; 0 when the file itself failed.
    int badLine = 0;
};

// Lines end at CR LF or a lone CR; a lone LF stays inside its line. Text
// after the last break is the last line. Bytes are Windows-1252.
QStringList splitListLines(const QByteArray &bytes);

// Reads a list file. An empty line or a line with fewer fields than the layout
// needs ends the reading; so does a line or file beyond the sane limits below.
SectionListResult readSectionList(const QString &path, ListLayout layout);

constexpr qint64 MaxListFileBytes = 16 * 1024 * 1024;
constexpr int MaxListLineLength = 32 * 1024;

} // namespace kova::resources
