#pragma once
#include "Shell.h"

#include <QStringList>

namespace kova {

// Records what would be opened or sent to the trash, and does nothing else
// unless told to really trash files.
class RecordingShell : public Shell {
public:
    QStringList opened;
    QStringList trashed;
    bool result = true;
    bool reallyTrash = false;

    bool openOrRun(const QString &target) override
    {
        opened << target;
        return result;
    }
    bool moveToTrash(const QString &path) override;
};

} // namespace kova
