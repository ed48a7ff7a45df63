#include "AppPaths.h"
#include "CWaitCursor.h"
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

using namespace kova;
using namespace kova::updater;

int main(int argc, char **argv)
{
    // The news pane's browser shares its graphics context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    allowWebEngineAsRoot();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAUpdate"));

    // One updater at a time: a second start ends at once.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    QLockFile lock(runtime + QStringLiteral("/KOVAUpdate.lock"));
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
        startup.run();
    }

    UpdaterEnvironment env{&manager, &prompter, &shell, &settings, &ini, updaterFolder};
    frmTest window(env);
    prompter.setParent(&window);
    window.show();
    window.OpenINI2(QDir(updaterFolder).filePath(settingsFileName()));
    window.LoadNews();
    splash.close();
    return app.exec();
}
