#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kova::test {

QString fixture(const QString &relative)
{
#ifdef KOVA_FIXTURES_DIR
    return QDir::cleanPath(QStringLiteral(KOVA_FIXTURES_DIR) + QLatin1Char('/') + relative);
#else
    return relative;
#endif
}

QString outDir()
{
#ifdef KOVA_OUT_DIR
    return QStringLiteral(KOVA_OUT_DIR);
#else
    return QString();
#endif
}

QString sourceDir()
{
#ifdef KOVA_SOURCE_DIR
    return QStringLiteral(KOVA_SOURCE_DIR);
#else
    return QString();
#endif
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace kova::test
