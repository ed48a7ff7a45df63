#include "shell/ui/KnownWindows.h"

#include "chat/ui/ChatWindowRegistration.h"
#include "cheatdb/Database.h"
#include "cheatdb/ui/DatabaseWindowRegistration.h"
#include "common/ui/axButton.h"
#include "details/ui/CheatFilesWindowRegistration.h"
#include "resources/ui/ResourcesWindowsRegistration.h"
#include "shell/ui/MdiMain.h"

#include <QPointer>

namespace kova::shell
{

void registerKnownWindows(MdiMain &main)
{
    QPointer<MdiMain> mainWindow(&main);

    // A new database is opened with the engine once and released again.
    main.openDatabaseOnce = [](const QString &path) {
        try {
            cheatdb::Database::Open(path);
        } catch (const std::exception &) {
            // The copy stays as it is; opening it later reports any fault.
        }
    };

    // The shared button's ShowAbout shows this program's about box.
    axButton::aboutBoxHandler() = [mainWindow](QWidget *) {
        if (mainWindow)
            mainWindow->ShowAbout();
    };

    // Each window library registers its own windows and their commands.
    cheatdb::registerDatabaseWindow(main.windows());
    details::registerCheatFilesWindow(main.windows());
    registerChatWindow(main.windows());
    resources::registerResourcesWindows(main.windows());
}

} // namespace kova::shell
