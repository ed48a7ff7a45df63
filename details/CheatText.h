#pragma once
#include <QByteArray>
#include <QString>

// Cheat text files (".kvx" and ".txt"): one free text in the code page,
// written with one trailing CR LF and read back byte for byte.
namespace kova::details::CheatText
{

// False when the file cannot be read; the text is then unchanged.
bool read(const QString &path, QString *text);
// Writes the text followed by CR LF. False when the file cannot be written;
// an existing file is then left as it was.
bool write(const QString &path, const QString &text);
// Writes bytes as they are (rich text markup is already in the code page).
bool writeBytes(const QString &path, const QByteArray &bytes);

} // namespace kova::details::CheatText
