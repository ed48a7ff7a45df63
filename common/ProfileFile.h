#pragma once
#include <QString>
#include <QStringList>

namespace kova::Profile
{

// The profile-file equivalent under the INI library: names are matched
// without regard to case and with blanks trimmed, values are trimmed, and
// every write replaces the file atomically so a crash never leaves half a file.

// The value, or defaultValue when the file, section or key is missing.
QString read(const QString &file, const QString &section, const QString &key,
             const QString &defaultValue = QString());
// Why the entry cannot be written so that it reads back as itself: a line
// break in the section, key or value, or a key holding "=" or beginning with
// "[" or ";". Empty when it can be written.
QString unwritableEntry(const QString &section, const QString &key, const QString &value = QString());

// Writes or replaces the value, creating the file, section and key as needed.
// An entry that unwritableEntry refuses is not written (false, file unchanged).
bool write(const QString &file, const QString &section, const QString &key, const QString &value);
bool removeKey(const QString &file, const QString &section, const QString &key);
bool removeSection(const QString &file, const QString &section);

// Reads a text file in the code page and splits it into lines at CR LF, CR or LF.
QStringList readLines(const QString &file, bool *ok = nullptr);
// Writes the lines, each followed by CR LF, atomically.
bool writeLines(const QString &file, const QStringList &lines);

} // namespace kova::Profile
