#pragma once
#include "common/Shell.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace kova
{

// Records what would be opened, run or sent to the trash, and does nothing
// else unless told to really trash files. Links pass the same checks as on
// the desktop: a refused link is recorded in `refused` only.
class RecordingShell : public Shell
{
public:
    QStringList opened;    // links opened and programs run, as they were asked for
    QList<QUrl> addresses; // what the desktop would have been handed for each link
    QStringList programs;  // programs run
    QStringList refused;   // links refused
    QStringList trashed;
    bool result = true;
    bool reallyTrash = false;

    bool runProgram(const QString &path) override
    {
        opened << path;
        programs << path;
        return result;
    }
    bool moveToTrash(const QString &path) override;

protected:
    bool openAddress(const QString &target, const QUrl &address) override
    {
        opened << target;
        addresses << address;
        return result;
    }
    void linkRefused(const QString &target) override { refused << target; }
};

} // namespace kova
