/*
 * Gives a test its own program folder and settings store under a temporary folder, and fills the
 * program folder from the output tree by copying or linking. layOut must come first: it sets
 * program, points AppPaths there and opens settings, which notFirstRun, filePath, write and the
 * shipped-data copies rely on. TestProgram re-points its context at each new store.
 */
#include "common/testsupport/ProgramFolder.h"

#include "common/AppPaths.h"
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kova::test
{

namespace
{
// A missing source gives false; a folder is copied file by file, hidden files included, keeping
// each file's path relative to the folder.
bool copyEntry(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isFile()) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy does not overwrite, so a file already at the destination is removed first.
        QFile::remove(to);
        // The copy is the test's to change, whatever the original allows.
        return QFile::copy(from, to) &&
               QFile::setPermissions(to, QFile::permissions(to) | QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!info.isDir())
        return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    bool ok = true;
    while (it.hasNext()) {
        const QString file = it.next();
        // The copy comes before `&& ok`, so one failed file does not stop the rest from being
        // copied.
        ok = copyEntry(file, to + QLatin1Char('/') + QDir(from).relativeFilePath(file)) && ok;
    }
    return ok;
}
} // namespace

void ProgramFolder::layOut(const QStringList &subFolders, const QString &folder)
{
    program = folder.isEmpty() ? dir.filePath(QStringLiteral("Kovador")) : folder;
    QDir().mkpath(program);
    for (const QString &sub : subFolders)
        QDir().mkpath(program + QLatin1Char('/') + sub);
    AppPaths::setProgramFolder(program);
    freshSettings();
}

void ProgramFolder::freshSettings()
{
    // The old store goes first and its file after, so the new store opens on no file at all.
    settings.reset();
    QFile::remove(settingsFile());
    settings = std::make_unique<SettingsStore>(settingsFile());
}

// Needs settings open, so layOut or freshSettings must have run.
void ProgramFolder::notFirstRun(const QString &databases)
{
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("Times"), QStringLiteral("1"));
    settings->setValue(QStringLiteral("Folders"), QStringLiteral("CheatDatabases"), databases);
}

QString ProgramFolder::makeFolder(const QString &name) const
{
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    return path;
}

bool ProgramFolder::write(const QString &relative, const QByteArray &bytes) const
{
    return writeAll(filePath(relative), bytes);
}

bool ProgramFolder::copyShipped(const QStringList &entries) const
{
    bool ok = true;
    for (const QString &entry : entries)
        ok = copyEntry(outDir() + QLatin1Char('/') + entry, program + QLatin1Char('/') + entry) && ok;
    return ok;
}

bool ProgramFolder::linkShipped(const QStringList &except) const
{
    const QDir tree(outDir());
    bool ok = tree.exists();
    for (const QString &entry : tree.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!except.contains(entry))
            ok = QFile::link(tree.filePath(entry), program + QLatin1Char('/') + entry) && ok;
    return ok;
}

void TestProgram::freshSettings()
{
    ProgramFolder::freshSettings();
    context.prompter = &prompter;
    context.shell = &shell;
    context.settings = settings.get();
}

} // namespace kova::test
