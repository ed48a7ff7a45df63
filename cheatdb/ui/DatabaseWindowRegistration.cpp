/*
 * Builds the database window's type and hands it to the registry. The type holds a factory that
 * creates frmDatabase, wires its callbacks to the main window through the registry's host, lends
 * it the main window's hidden text box and Edit menu, and runs its load. It also holds a table of
 * commands, each bound to a frmDatabase member. The hooks find the host again each time they run,
 * through a guarded pointer to the registry, so once the registry is gone they do nothing or
 * return an empty string.
 */
#include "cheatdb/ui/DatabaseWindowRegistration.h"

#include "cheatdb/ui/frmDatabase.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"
#include "shell/ui/WindowRegistry.h"

#include <QMenu>
#include <QPointer>

namespace kova::cheatdb
{

void registerDatabaseWindow(shell::WindowRegistry &windows)
{
    // The hooks reach the main window only while its registry lives.
    const QPointer<shell::WindowRegistry> registry(&windows);
    // The host is fetched on each call rather than captured once, so a hook sees whatever host the
    // registry has at that moment, or none.
    auto host = [registry]() -> shell::WindowHost * { return registry ? registry->host() : nullptr; };

    shell::WindowType t;
    t.name = QString::fromLatin1(shell::DatabaseCommands::window);
    t.create = [registry, host](AppContext &ctx, QWidget *) -> QWidget * {
        auto *w = new frmDatabase(ctx);
        w->setObjectName(QStringLiteral("frmDatabase"));
        w->FixMenu = [host](const QString &mode) {
            if (shell::WindowHost *h = host())
                h->FixMenu(mode);
        };
        // The cheat-files window is closed by its registered name, and only while the registry
        // still lives.
        w->CloseCheatFilesWindow = [registry] {
            if (registry)
                registry->close(QString::fromLatin1(shell::CheatFilesCommands::window));
        };
        w->PopupDataMenu = [host](const QPoint &at) {
            if (shell::WindowHost *h = host())
                if (QMenu *data = h->dataMenu())
                    data->popup(at);
        };
        w->CreditBlock = [host]() -> QString {
            shell::WindowHost *h = host();
            return h ? h->creditBlock() : QString();
        };
        w->ClosingBlock = [host]() -> QString {
            shell::WindowHost *h = host();
            return h ? h->closingBlock() : QString();
        };
        if (shell::WindowHost *h = host()) {
            // The exporters take the text from the main window's hidden box;
            // a right click in the editor pops up the main Edit menu.
            QWidget *main = h->hostWindow();
            // The box is looked up by object name first, so every database window made this way
            // shares one hidden box; one is created under the main window, hidden, only when none
            // exists yet.
            auto *temp = main->findChild<details::RichTextBox *>(QStringLiteral("TemptxtcodeBox"));
            if (!temp) {
                temp = new details::RichTextBox(main);
                temp->setObjectName(QStringLiteral("TemptxtcodeBox"));
                temp->hide();
            }
            w->ctlCodeItemDetails->setTemptxtcode(temp);
            // The details control and the window get the same menu, and only when the host has
            // one.
            if (QMenu *edit = h->editMenu()) {
                w->ctlCodeItemDetails->setEditMenu(edit);
                w->setMainEditMenu(edit);
            }
        }
        // The window's load; it closes itself when the user would rather
        // download cheats first.
        if (!w->Load()) {
            // On a failed load the factory returns null; the half-built window is freed later by
            // the event loop, not here.
            w->deleteLater();
            return nullptr;
        }
        return w;
    };

    // Each entry is a pointer to the frmDatabase member of the same name, so calling it needs a
    // frmDatabase object.
    shell::DatabaseCommands c;
    c.NewTextFile_Click = &frmDatabase::NewTextFile_Click;
    c.SelectDataBase = &frmDatabase::SelectDataBase;
    c.OpenTextFile_Click = &frmDatabase::OpenTextFile_Click;
    c.OpenKVXFile_Click = &frmDatabase::OpenKVXFile_Click;
    c.OpenRTFFile_Click = &frmDatabase::OpenRTFFile_Click;
    c.Save_Click = &frmDatabase::Save_Click;
    c.SaveAsHTML_Click = &frmDatabase::SaveAsHTML_Click;
    c.SaveAsKVX_Click = &frmDatabase::SaveAsKVX_Click;
    c.SaveAsText_Click = &frmDatabase::SaveAsText_Click;
    c.SaveAsRTF_Click = &frmDatabase::SaveAsRTF_Click;
    c.SaveWebsite = &frmDatabase::SaveWebsite;
    c.FilePrint = &frmDatabase::FilePrint;
    c.EditUndo_Click = &frmDatabase::EditUndo_Click;
    c.EditRedo_Click = &frmDatabase::EditRedo_Click;
    c.EditCut_Click = &frmDatabase::EditCut_Click;
    c.EditCopy_Click = &frmDatabase::EditCopy_Click;
    c.EditPaste_Click = &frmDatabase::EditPaste_Click;
    c.EditDelete_Click = &frmDatabase::EditDelete_Click;
    c.EditSelectAll_Click = &frmDatabase::EditSelectAll_Click;
    c.AddCode = &frmDatabase::AddCode;
    c.ExportCodeItems = &frmDatabase::ExportCodeItems;
    c.ImportCodeItems = &frmDatabase::ImportCodeItems;
    c.ImportChtFiles = &frmDatabase::ImportChtFiles;
    c.ExportChtFile = &frmDatabase::ExportChtFile;
    c.DeleteCodeItem = &frmDatabase::DeleteCodeItem;
    c.Rename_Click = &frmDatabase::Rename_Click;
    c.ShowTrash = &frmDatabase::ShowTrash;
    c.CompactDatabase = &frmDatabase::CompactDatabase;
    c.RepairDatabase = &frmDatabase::RepairDatabase;
    c.StoreLastEdit = &frmDatabase::StoreLastEdit;
    // The commands are moved into the type before the whole type is moved into the registry.
    t.commands = std::move(c);
    windows.registerWindow(std::move(t));
}

} // namespace kova::cheatdb
