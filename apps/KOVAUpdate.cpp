#include "AppPaths.h"
#include "Artwork.h"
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

// The updater lives in CheatUpdater below the programs. Its own files (the
// shared settings, the catalogues, the downloads) go to CheatUpdater in the
// program folder: beside it in a writable copy, in the user's folder for an
// installed one. The folder to install into stays "Settings"/"Path".
QString setUpFolders(SettingsStore &settings)
{
    QString why;
    if (!AppPaths::useFolders(QCoreApplication::applicationDirPath() + QStringLiteral("/.."), &why))
        std::fprintf(stderr, "KOVAUpdate: %s\n", qPrintable(why));
    const bool perUser = AppPaths::programFolder() != AppPaths::installFolder();
    const QString own = perUser ? AppPaths::join(AppPaths::programFolder(), QStringLiteral("CheatUpdater"))
                                : QCoreApplication::applicationDirPath();
    QDir().mkpath(own);
    const QString path = settings.value(QStringLiteral("Settings"), QStringLiteral("Path"));
    if (!path.isEmpty())
        AppPaths::setProgramFolder(path);
    else if (perUser)
        // The user's folder, before the main program ever ran: the folder it
        // will store, so that updates have somewhere to go.
        try {
            settings.setValue(QStringLiteral("Settings"), QStringLiteral("Path"), AppPaths::programFolder());
        } catch (...) {
        }
    return own;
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
    const QString updaterFolder = setUpFolders(settings);
    QNetworkAccessManager manager;
    return runCommandLine(command, manager, settings, updaterFolder, stdout, stderr);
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
    QApplication::setDesktopFileName(QStringLiteral("net.kovador.KOVAUpdate"));
    QApplication::setWindowIcon(programIcon());

    // One updater at a time: a second start ends at once.
    QLockFile lock(lockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    SettingsStore settings;
    const QString updaterFolder = setUpFolders(settings);

    QtPrompter prompter;
    DesktopShell shell;
    INIFunctions ini(prompter);
    QNetworkAccessManager manager;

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
