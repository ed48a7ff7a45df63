#pragma once
#include <QByteArray>

class QTextDocument;

namespace kova::details::Rtf
{

// Reads rich text markup into the document, replacing its content. Groups we
// cannot show (unknown destinations, pictures, document information, field
// instructions) are skipped, never shown as text. Returns false when the bytes
// are not rich text at all (no "{\rtf" at the start); the document is then
// left untouched.
bool read(const QByteArray &rtf, QTextDocument *document);

// True when the bytes start like a rich text file.
bool looksLikeRtf(const QByteArray &bytes);

// Writes the document as rich text in the code page Windows-1252; characters
// outside it are written as \uN with a "?" fallback. Every paragraph ends with
// \par, so reading the result back gives the same paragraphs.
QByteArray write(const QTextDocument *document);

} // namespace kova::details::Rtf
