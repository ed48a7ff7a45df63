/*
 * Hands addresses to the desktop's handlers, starts programs detached with their own folder as
 * working folder, and trashes files; each returns success.
 */
#include "common/ui/DesktopShell.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kova
{

bool DesktopShell::openAddress(const QString &, const QUrl &address)
{
    return QDesktopServices::openUrl(address);
}

bool DesktopShell::runProgram(const QString &path)
{
    const QFileInfo info(path);
    // Folders and non-executable files fail without starting anything.
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
}

bool DesktopShell::moveToTrash(const QString &path)
{
    return QFile::moveToTrash(path);
}

} // namespace kova
