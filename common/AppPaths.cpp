#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kova
{

namespace
{
QString &folderSlot()
{
    static QString folder;
    return folder;
}

QString &installSlot()
{
    static QString folder;
    return folder;
}

// Asked of the file system itself: a read-only mount or a folder of another
// owner both say no, and root's right to write anywhere says yes.
bool canWriteIn(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.kova-write-test-XXXXXX"));
    return probe.open();
}

// What stays in the installed folder: the programs (executable files), the
// help, the desktop files of a plain install, the package's mark and the
// updater's key (read only where it is installed, so a copy in the user's
// folder could neither be swapped nor miss a new key of an upgrade).
bool staysInstalled(const QFileInfo &info, bool topLevel)
{
    if (info.isFile() && info.isExecutable())
        return true;
    if (info.fileName() == QLatin1String("update-key.pub"))
        return true;
    if (!topLevel)
        return false;
    const QString name = info.fileName();
    return name == QLatin1String("help") || name == QLatin1String("share") ||
           name == AppPaths::packageMarker();
}

// Copies `from` into `to` file by file; a file already in `to` is kept. Each
// file arrives whole (copied beside, then renamed), so an interrupted first
// start never leaves half a database that a later one would keep.
bool copyTree(const QString &from, const QString &to, bool topLevel, QString *why)
{
    if (!QDir().mkpath(to)) {
        *why = QStringLiteral("cannot make the folder ") + to;
        return false;
    }
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        // No links: the shipped data has none, and one could lead out or round.
        if (info.isSymLink() || staysInstalled(info, topLevel))
            continue;
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            if (!copyTree(info.filePath(), target, false, why))
                return false;
            continue;
        }
        if (!info.isFile() || QFileInfo::exists(target))
            continue;
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(info.filePath(), part)) {
            *why = QStringLiteral("cannot copy ") + info.filePath() + QStringLiteral(" to ") + to;
            return false;
        }
        // The shipped copy is read-only; the user's copy is theirs to change.
        QFile::setPermissions(part,
                              QFile::permissions(part) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!QFile::rename(part, target)) {
            QFile::remove(part);
            *why = QStringLiteral("cannot write ") + target;
            return false;
        }
    }
    return true;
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

QString AppPaths::installFolder()
{
    if (installSlot().isEmpty())
        return programFolder();
    return installSlot();
}

void AppPaths::setInstallFolder(const QString &folder)
{
    installSlot() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString AppPaths::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kovador");
}

bool AppPaths::copyShippedData(const QString &installed, const QString &target, QString *why)
{
    QString reason;
    if (!why)
        why = &reason;
    why->clear();
    if (!QDir().mkpath(target)) {
        *why = QStringLiteral("cannot make the folder ") + target;
        return false;
    }
    // Two programs started together (the player at the main program's start)
    // copy one after the other; the second finds the work done.
    QLockFile lock(target + QStringLiteral("/.copying.lock"));
    if (!lock.tryLock(60000)) {
        *why = QStringLiteral("another program holds ") + lock.fileName();
        return false;
    }
    const QString mark = target + QStringLiteral("/.shipped-data");
    if (QFileInfo::exists(mark))
        return true;
    if (!copyTree(installed, target, true, why))
        return false;
    QSaveFile file(mark);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write ") + mark;
        return false;
    }
    file.write(QStringLiteral("Copied from %1; delete this file to fill in the shipped files again.\n")
                   .arg(installed)
                   .toUtf8());
    if (!file.commit()) {
        *why = QStringLiteral("cannot write ") + mark;
        return false;
    }
    return true;
}

bool AppPaths::useFolders(const QString &installed, QString *why)
{
    const QString folder = QDir::cleanPath(QDir(installed).absolutePath());
    setInstallFolder(folder);
    setProgramFolder(folder);
    if (why)
        why->clear();
    if (!QFileInfo::exists(join(folder, packageMarker())) && canWriteIn(folder))
        return true;
    const QString user = userDataFolder();
    if (!copyShippedData(folder, user, why))
        return false;
    setProgramFolder(user);
    return true;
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
    return programFile(join(installFolder(), QStringLiteral("\\CheatUpdater\\KOVAUpdate.exe")));
}

QString AppPaths::musicPlayerProgram()
{
    return programFile(join(installFolder(), QStringLiteral("\\KOVAMusicPlayer.exe")));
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
