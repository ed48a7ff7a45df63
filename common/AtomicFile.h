#pragma once
#include <QByteArray>
#include <QString>

namespace kova
{

// Writes the bytes as the file's whole new content through a temporary file
// that replaces the old one only when everything was written, so a failure
// never leaves half a file behind. On failure the reason goes into *error.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace kova
