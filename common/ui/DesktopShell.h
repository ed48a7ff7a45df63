#pragma once
#include "common/Shell.h"

namespace kova
{

// Opens addresses and documents with the desktop's own programs and starts
// the suite's programs without waiting for them.
class DesktopShell : public Shell
{
public:
    bool runProgram(const QString &path) override;
    bool moveToTrash(const QString &path) override;

protected:
    bool openAddress(const QString &target, const QUrl &address) override;
};

} // namespace kova
