#pragma once
#include <QByteArray>
#include <QString>

namespace kova::CodePage
{

// Text files are written in the system's single-byte code page, Windows-1252.
// A character the code page cannot hold is written as "?".
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &text);

// Whether the code page holds the character (a Unicode code point).
bool holds(char32_t c);
// The code page byte of a character (0 to 255), or -1 when it has none.
int byteFor(char32_t c);
// The characters of the text that the code page cannot hold, each once, in
// the order they first appear; empty when the whole text can be written.
QString unheldCharacters(const QString &text);

} // namespace kova::CodePage
