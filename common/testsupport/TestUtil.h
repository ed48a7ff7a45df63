#pragma once
#include <QByteArray>
#include <QString>

namespace kova::test {

// Folder of the shared fixtures (../shared/fixtures).
QString fixture(const QString &relative);
// The output tree with the programs and shipped data.
QString outDir();
QString sourceDir();
QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

} // namespace kova::test
