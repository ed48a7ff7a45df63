#pragma once
#include <QByteArray>
#include <QString>

// Cheat text files (".kvx" and ".txt"): one free text in the code page,
// written with one trailing CR LF and read back byte for byte.
namespace kova::details::CheatText
{

// Documents larger than this are not opened: a wrongly chosen large file
// must not take all the memory.
constexpr qint64 MaxDocumentBytes = 64 * 1024 * 1024;
// Whether the file is larger than a document may be.
bool tooLarge(const QString &path);
// The message that refuses such a file.
QString tooLargeMessage(const QString &path);

// False when the file cannot be read or is too large; the text is then
// unchanged.
bool read(const QString &path, QString *text);
// Reads at most MaxDocumentBytes; false when the file cannot be read or holds
// more.
bool readBytes(const QString &path, QByteArray *bytes);
// Writes the text followed by CR LF. False when the file cannot be written
// (the reason in *error); an existing file is then left as it was.
bool write(const QString &path, const QString &text, QString *error = nullptr);
// Writes bytes as they are (rich text markup is already in the code page).
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace kova::details::CheatText
