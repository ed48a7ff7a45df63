#pragma once
#include <QByteArray>
#include <QString>

namespace kova::CodePage {

// Text files are written in the system's single-byte code page, Windows-1252.
// A character the code page cannot hold is written as "?".
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &text);

} // namespace kova::CodePage
