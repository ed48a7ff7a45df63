#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/DesktopShell.h"
#include "common/ui/QtPrompter.h"
#include "common/ui/WebEngineSetup.h"
#include "updater/CommandLine.h"
#include "updater/Installer.h"
#include "updater/MasterSettings.h"
#include "updater/UpdateChecks.h"
#include "updater/UpdaterConfig.h"
#include "updater/ui/Artwork.h"
#include "updater/ui/frmSplash.h"
#include "updater/ui/frmTest.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <cstdio>
#include <unistd.h>

using namespace kova;
using namespace kova::updater;

namespace
{

// One updater per user: the lock lives in the user's runtime folder, or in
// the user's data folder when there is none; never under a name in /tmp that
// every user shares (another user could hold it, or plant a link there).
QString lockPath()
{
    QString folder;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QFileInfo info(QFile::decodeName(runtime));
        if (info.isDir() && info.isWritable() && info.ownerId() == ::getuid())
            folder = info.absoluteFilePath();
    }
    if (folder.isEmpty()) {
        folder = AppPaths::userDataFolder();
        QDir().mkpath(folder);
    }
    return folder + QStringLiteral("/KOVAUpdate.lock");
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
    if (command.help || !command.usageError.isEmpty()) {
        SettingsStore settings;
        QNetworkAccessManager manager;
        return runCommandLine(command, manager, settings, QString(), QString(), stdout, stderr);
    }
    QLockFile lock(lockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        std::fprintf(stderr, "KOVAUpdate: another KOVAUpdate is running\n");
        return CommandLine::Failed;
    }
    SettingsStore settings;
    const QString updaterFolder = setUpFolders(settings);
    QNetworkAccessManager manager;
    return runCommandLine(command, manager, settings, updaterFolder, QCoreApplication::applicationDirPath(),
                          stdout, stderr);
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

    // The key only from the folder the program is installed in (or the
    // user's setting), never from the folder the downloads go to.
    const UpdateTrust trust =
        UpdaterConfig::trust(settings, QCoreApplication::applicationDirPath(), updaterFolder);
    // An install that a kill interrupted is put right first; the window
    // says what was done.
    QStringList notices = RecoverInterruptedInstalls(AllInstallDestinations(settings));
    if (!trust.keyed() && trust.allowUnsigned) {
        notices.prepend(unsignedWarning());
        std::fprintf(stderr, "KOVAUpdate: %s\n", qPrintable(unsignedWarning()));
    }

    frmSplash splash;
    splash.show();
    {
        CWaitCursor wait;
        UpdaterStartup startup(manager, prompter, ini, updaterFolder, UpdaterConfig::settingsUrl(settings));
        startup.onLabel = [&splash](const QString &text) { splash.setLabel(text); };
        startup.stallMs = UpdaterConfig::stallTimeoutMs(settings);
        startup.trust = trust;
        startup.run();
        notices += startup.refusals();
    }

    UpdaterEnvironment env{&manager, &prompter, &shell, &settings, &ini, updaterFolder, trust};
    frmTest window(env);
    window.showNotices(notices);
    prompter.setParent(&window);
    window.show();
    window.OpenINI2(QDir(updaterFolder).filePath(settingsFileName()));
    window.LoadNews();
    splash.close();
    return app.exec();
}
