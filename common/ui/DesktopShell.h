#pragma once
#include "Shell.h"

namespace kova {

// Opens documents and addresses with the desktop's own programs and starts
// program files without waiting for them.
class DesktopShell : public Shell {
public:
    bool openOrRun(const QString &target) override;
    bool moveToTrash(const QString &path) override;
};

} // namespace kova
