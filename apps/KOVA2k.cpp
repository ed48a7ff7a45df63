// The main program: the shell's life cycle over the real desktop services.
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/ui/DesktopShell.h"
#include "common/ui/QtPrompter.h"
#include "common/ui/WebEngineSetup.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/KovaProgram.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/ShellArt.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // The mini browser's engine shares its graphics context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    kova::allowWebEngineAsRoot();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA"));
    QApplication::setDesktopFileName(QStringLiteral("net.kovador.KOVA2k"));
    QApplication::setWindowIcon(kova::shell::ShellArt::programIcon());
    // An installed copy keeps each user's data in their own folder.
    QString why;
    if (!kova::AppPaths::useFolders(QApplication::applicationDirPath(), &why))
        std::fprintf(stderr, "KOVA2k: %s\n", qPrintable(why));

    kova::QtPrompter prompter;
    kova::DesktopShell shell;
    kova::SettingsStore settings;
    kova::AppContext context;
    context.prompter = &prompter;
    context.shell = &shell;
    context.settings = &settings;

    kova::shell::KovaProgram program(context, [&prompter](kova::shell::MdiMain &main) {
        prompter.setParent(&main);
        kova::shell::registerKnownWindows(main);
    });
    if (!program.Main())
        return 0;
    return app.exec();
}
