/*
 * Builds the cheat files window's type for the main window's registry: a factory that creates
 * frmCheatfiles, loads it and hooks its menu fixing and database closing back to the host, plus
 * its command table. The hooks hold a guarded pointer to the registry, so once the registry is
 * destroyed they do nothing.
 */
#include "details/ui/CheatFilesWindowRegistration.h"

#include "details/ui/frmCheatfiles.h"
#include "shell/ui/WindowRegistry.h"

#include <QMenu>
#include <QPointer>

namespace kova::details
{

void registerCheatFilesWindow(shell::WindowRegistry &windows)
{
    // The hooks reach the main window only while its registry lives.
    const QPointer<shell::WindowRegistry> registry(&windows);

    shell::WindowType t;
    t.name = QString::fromLatin1(shell::CheatFilesCommands::window);
    t.create = [registry](AppContext &ctx, QWidget *) -> QWidget * {
        auto *w = new frmCheatfiles(ctx);
        w->setObjectName(QStringLiteral("frmCheatfiles"));
        w->FixMenu = [registry](const QString &mode) {
            if (shell::WindowHost *h = registry ? registry->host() : nullptr)
                h->FixMenu(mode);
        };
        w->CloseDatabaseWindow = [registry] {
            if (registry)
                registry->close(QString::fromLatin1(shell::DatabaseCommands::window));
        };
        if (shell::WindowHost *h = registry ? registry->host() : nullptr)
            if (QMenu *edit = h->editMenu())
                w->setEditMenu(edit);
        // When Load fails, the window is scheduled for deletion and the factory returns null, so
        // the registry gets no window.
        if (!w->Load()) {
            w->deleteLater();
            return nullptr;
        }
        return w;
    };

    shell::CheatFilesCommands c;
    c.PrintCheatFile = &frmCheatfiles::PrintCheatFile;
    c.EditCopy_Click = &frmCheatfiles::EditCopy_Click;
    c.EditSelectAll_Click = &frmCheatfiles::EditSelectAll_Click;
    c.ActivateCheats = &frmCheatfiles::ActivateCheats;
    t.commands = std::move(c);
    windows.registerWindow(std::move(t));
}

} // namespace kova::details
