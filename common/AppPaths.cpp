#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace kova {

namespace {
QString &folderSlot()
{
    static QString folder;
    return folder;
}
} // namespace

QString AppPaths::programFolder()
{
    if (folderSlot().isEmpty() && QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return folderSlot();
}

void AppPaths::setProgramFolder(const QString &folder)
{
    folderSlot() = QDir::cleanPath(folder);
}

QString AppPaths::join(const QString &base, const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString b = base;
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (b.isEmpty())
        return rel;
    if (rel.isEmpty())
        return b;
    const bool baseSlash = b.endsWith(QLatin1Char('/'));
    const bool relSlash = rel.startsWith(QLatin1Char('/'));
    if (baseSlash && relSlash)
        return b + rel.mid(1);
    if (baseSlash || relSlash)
        return b + rel;
    return b + QLatin1Char('/') + rel;
}

QString AppPaths::insideFolder(const QString &folder, const QString &entry, QString *why)
{
    if (why)
        why->clear();
    QString rel = entry.trimmed();
    if (rel.isEmpty())
        return QString();
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = rel.startsWith(QLatin1Char('/')) ||
                          (rel.size() >= 2 && rel.at(1) == QLatin1Char(':') && rel.at(0).isLetter());
    if (absolute) {
        if (why)
            *why = QStringLiteral("\"") + entry +
                   QStringLiteral("\" is an absolute path; only names inside the folder ") + folder +
                   QStringLiteral(" are allowed.");
        return QString();
    }
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.trimmed() == QLatin1String("..")) {
            if (why)
                *why = QStringLiteral("\"") + entry + QStringLiteral("\" climbs out of the folder ") +
                       folder + QStringLiteral(" with \"..\"; only names inside it are allowed.");
            return QString();
        }
    }
    return join(folder, rel);
}

QString AppPaths::programFile(const QString &windowsName)
{
#ifdef Q_OS_WIN
    return windowsName;
#else
    QString name = windowsName;
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
#endif
}

QString AppPaths::updaterProgram()
{
    return programFile(join(programFolder(), QStringLiteral("\\CheatUpdater\\KOVAUpdate.exe")));
}

QString AppPaths::musicPlayerProgram()
{
    return programFile(join(programFolder(), QStringLiteral("\\KOVAMusicPlayer.exe")));
}

QString AppPaths::catalogueFile()
{
    return join(programFolder(), QStringLiteral("CheatDB.ini"));
}

QString AppPaths::templateDatabase()
{
    return join(programFolder(), QStringLiteral("Empty.mdb"));
}

QString AppPaths::sharedSettingsFile()
{
    return join(programFolder(), QStringLiteral("\\CheatUpdater\\KOVASettings.ini"));
}

} // namespace kova
