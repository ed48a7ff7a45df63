#pragma once
#include <QString>
#include <QStringList>

namespace kova {

// Desktop services: opening documents and addresses, starting programs,
// sending files to the trash. Tests use a recorder instead.
class Shell {
public:
    virtual ~Shell() = default;
    // Hands a path, program, web address or "mailto:" address to the desktop;
    // a program file is started without waiting. Failures are reported by the
    // result only.
    virtual bool openOrRun(const QString &target) = 0;
    virtual bool moveToTrash(const QString &path) = 0;
};

} // namespace kova
