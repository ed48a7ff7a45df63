/*
 * Every trash request is recorded; the file is deleted only when reallyTrash is set.
 */
#include "common/testsupport/RecordingShell.h"

#include <QFile>

namespace kova
{

bool RecordingShell::moveToTrash(const QString &path)
{
    trashed << path;
    if (reallyTrash)
        return QFile::remove(path);
    return result;
}

} // namespace kova
