#include "AppPaths.h"
#include "CWaitCursor.h"
#include "CommandLine.h"
#include "DesktopShell.h"
#include "INIFunctions.h"
#include "MasterSettings.h"
#include "QtPrompter.h"
#include "SettingsStore.h"
#include "UpdaterConfig.h"
#include "WebEngineSetup.h"
#include "frmSplash.h"
#include "frmTest.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <cstdio>

using namespace kova;
using namespace kova::updater;

namespace
{

QString lockPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/KOVAUpdate.lock");
}

// KOVAUpdate --list / --install / --install-all: no window at all.
int runWithoutWindow(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KOVAUpdate"));
    const CommandLine command = CommandLine::parse(app.arguments().mid(1));
    QLockFile lock(lockPath());
    lock.setStaleLockTime(0);
    if (command.usageError.isEmpty() && !lock.tryLock(0)) {
        std::fprintf(stderr, "KOVAUpdate: another KOVAUpdate is running\n");
        return CommandLine::Failed;
    }
    SettingsStore settings;
    QNetworkAccessManager manager;
    return runCommandLine(command, manager, settings, QCoreApplication::applicationDirPath(), stdout, stderr);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        return runWithoutWindow(argc, argv);
    // The news pane's browser shares its graphics context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    allowWebEngineAsRoot();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAUpdate"));

    // One updater at a time: a second start ends at once.
    QLockFile lock(lockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    // The main program stores its folder; the updater lives one folder below it.
    SettingsStore settings;
    QString folder = settings.value(QStringLiteral("Settings"), QStringLiteral("Path"));
    if (folder.isEmpty())
        folder = QApplication::applicationDirPath() + QStringLiteral("/..");
    AppPaths::setProgramFolder(folder);

    QtPrompter prompter;
    DesktopShell shell;
    INIFunctions ini(prompter);
    QNetworkAccessManager manager;
    const QString updaterFolder = QApplication::applicationDirPath();

    frmSplash splash;
    splash.show();
    {
        CWaitCursor wait;
        UpdaterStartup startup(manager, prompter, ini, updaterFolder, UpdaterConfig::settingsUrl(settings));
        startup.onLabel = [&splash](const QString &text) { splash.setLabel(text); };
        startup.stallMs = UpdaterConfig::stallTimeoutMs(settings);
        startup.publicKey = UpdaterConfig::publicKey(settings, updaterFolder);
        startup.run();
    }

    UpdaterEnvironment env{&manager,
                           &prompter,
                           &shell,
                           &settings,
                           &ini,
                           updaterFolder,
                           UpdaterConfig::publicKey(settings, updaterFolder)};
    frmTest window(env);
    prompter.setParent(&window);
    window.show();
    window.OpenINI2(QDir(updaterFolder).filePath(settingsFileName()));
    window.LoadNews();
    splash.close();
    return app.exec();
}
