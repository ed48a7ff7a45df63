#pragma once
#include <QByteArray>
#include <QString>

namespace kova::updater
{

// Inserts a CR before every LF of the file (also before one that already
// follows a CR) and writes the result back followed by CR LF.
bool ConvertText(const QString &path);

// The form in which a downloaded text file is kept: every byte but a final
// line end, followed by CR LF, then converted by ConvertText. Served LF files
// thus read as their lines followed by two empty lines; a last line without a
// line end loses nothing.
bool StoreDownloaded(const QByteArray &bytes, const QString &path);

} // namespace kova::updater
