#pragma once
#include <QByteArray>
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kova
{

// The embedded browser's engine will not start its sandbox for the root user
// and then refuses to run at all; root has no sandbox to keep, so the program
// tells the engine to do without. Call before the application object exists.
inline void allowWebEngineAsRoot()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArray("1"));
#endif
}

} // namespace kova
