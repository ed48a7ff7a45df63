// Not a test: runs the main program's windows on a real display and takes a
// screenshot of each (import -window root), for looking at them.
// Usage: shell_shots OUTPUT_FOLDER   (under xvfb-run)
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/ui/QtPrompter.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/KovaProgram.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmMiniBrowser.h"
#include "shell/ui/frmOptions.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

using namespace kova;

// Waits 400 ms so pending paints reach the screen, then runs ImageMagick's import to capture the
// whole root window into folder/name.png.
static void shot(const QString &folder, const QString &name)
{
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"), {"-window", "root", QDir(folder).filePath(name + ".png")});
}

int main(int argc, char **argv)
{
    // QtWebEngine needs shared OpenGL contexts, and this attribute must be set before QApplication
    // is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The first argument is the output folder; without it, the shots go to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // A program folder like the output tree, with the shared settings file
    // that the updater would have downloaded.
    test::ProgramFolder folder;
    folder.layOut();
    folder.linkShipped({QStringLiteral("CheatUpdater")});
    folder.write("CheatUpdater/KOVASettings.ini",
                 "[MainSettings]\r\nIRCChatServer=irc.kovador.net\r\nIRCChatRoom=#kovador\r\n");
    SettingsStore &store = *folder.settings;
    QtPrompter prompter;
    RecordingShell shell;
    AppContext ctx;
    ctx.prompter = &prompter;
    ctx.shell = &shell;
    ctx.settings = &store;

    // Not a first run: the folders are known.
    store.setValue("Settings", "Times", "1");
    // Maps each key to its subfolder: DataFiles to data, CheatDatabases to CheatLibs and Companys
    // to the program folder itself; the others use their own key name. These are the same paths
    // defaultFolders produces.
    for (const char *key : {"DataFiles", "CheatFiles", "Reviews", "CheatDatabases", "Companys"}) {
        const QString sub = QString::fromLatin1(key) == "DataFiles"        ? "data"
                            : QString::fromLatin1(key) == "CheatDatabases" ? "CheatLibs"
                            : QString::fromLatin1(key) == "Companys"       ? ""
                                                                           : QString::fromLatin1(key);
        store.setValue("Folders", key, AppPaths::join(folder.program, sub));
    }
    shell::KovaProgram program(ctx, [](shell::MdiMain &main) { shell::registerKnownWindows(main); });
    // A failed Main() exits with 1 and a missing main window exits with 2, so the caller can tell
    // which stage stopped the run.
    if (!program.Main())
        return 1;
    QTest::qWait(500);
    shot(out, "1-splash");
    // Polls for up to 100 × 100 ms, about 10 s, until the main window exists and is visible after
    // the splash.
    for (int i = 0; i < 100 && !(program.mainWindow() && program.mainWindow()->isVisible()); ++i)
        QTest::qWait(100);
    if (!program.mainWindow())
        return 2;
    shot(out, "2-main");

    shell::MdiMain *main = program.mainWindow();
    main->ShowSettings();
    shot(out, "3-settings-general");
    // Tab 0 was captured as the general tab; tabs 1 to 3 are saved as tab2 to tab4.
    for (int tab = 1; tab < 4; ++tab) {
        program.options()->findChild<QTabBar *>("tbsOptions")->setCurrentIndex(tab);
        shot(out, QStringLiteral("3-settings-tab%1").arg(tab + 1));
    }
    program.options()->hide();

    main->ShowBrowser();
    auto *browser = qobject_cast<shell::frmMiniBrowser *>(main->windows().existing("frmMiniBrowser"));
    // When no browser window exists, its shot is skipped and the run goes on.
    if (browser) {
        QSignalSpy loaded(browser->WebBrowser1(), &QWebEngineView::loadFinished);
        // Waits up to 20 s for the page to finish loading; after a timeout the shot is taken
        // anyway.
        loaded.wait(20000);
        shot(out, "4-minibrowser");
        browser->close();
    }
    main->ShowAbout();
    QTest::qWait(1500);
    shot(out, "5-about");
    if (QWidget *about = main->windows().existing("frmAbout"))
        about->close();

    // Calls the list bar's click handler directly to switch views. The database view gets 1500 ms
    // to fill, and the other two views get 800 ms.
    main->listBarWindow()->SSListBar1_ListItemClick("Cheat Databases");
    QTest::qWait(1500);
    shot(out, "6-database");
    main->listBarWindow()->SSListBar1_ListItemClick("Game Reviews");
    QTest::qWait(800);
    shot(out, "7-reviews");
    main->listBarWindow()->SSListBar1_ListItemClick("Cheat Files");
    QTest::qWait(800);
    shot(out, "8-cheatfiles");
    return 0;
}
