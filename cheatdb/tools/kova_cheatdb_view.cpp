// Shows the cheat database window on its own, for looking at it by hand:
//   kova_cheatdb_view [program folder] [screenshot.png]
// Settings go to a temporary file, never the user's own.
#include "AppContext.h"
#include "AppPaths.h"
#include "CodeTreeWidget.h"
#include "DesktopShell.h"
#include "QtPrompter.h"
#include "SettingsStore.h"
#include "frmDatabase.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString program =
        args.size() > 1 ? args.at(1) : QDir(app.applicationDirPath()).filePath(QStringLiteral("../Kovador"));
    kova::AppPaths::setProgramFolder(QDir(program).absolutePath());

    QTemporaryDir settingsDir;
    kova::SettingsStore settings(settingsDir.filePath(QStringLiteral("Kovador!.ini")));
    settings.setValue(QStringLiteral("Settings"), QStringLiteral("Times"), QStringLiteral("1"));
    settings.setValue(QStringLiteral("Folders"), QStringLiteral("CheatDatabases"),
                      kova::AppPaths::join(kova::AppPaths::programFolder(), QStringLiteral("CheatLibs")));
    settings.setValue(QStringLiteral("Settings"), QStringLiteral("LastCheatSystem"), QStringLiteral("33"));
    kova::QtPrompter prompter;
    kova::DesktopShell shell;
    kova::AppContext context;
    context.prompter = &prompter;
    context.shell = &shell;
    context.settings = &settings;

    kova::cheatdb::frmDatabase window(context);
    if (!window.Load())
        return 0;
    window.resize(1000, 600);
    window.show();
    if (args.size() > 2) {
        QTimer::singleShot(500, [&] {
            if (auto *root = window.tvCodeItems->Root(); root && root->childCount() > 0) {
                auto *game = root->child(0);
                game->setExpanded(true);
                if (game->childCount() > 0) {
                    window.tvCodeItems->setCurrentItem(game->child(0));
                    Q_EMIT window.tvCodeItems->itemClicked(game->child(0), 0);
                }
            }
        });
        QTimer::singleShot(1200, [&] {
            window.grab().save(args.at(2));
            app.quit();
        });
    }
    return app.exec();
}
