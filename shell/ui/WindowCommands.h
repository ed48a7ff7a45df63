#pragma once
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <type_traits>
#include <utility>

namespace kova::shell
{

// Wiring faults: a command for a window or an operation nobody registered.
Q_DECLARE_LOGGING_CATEGORY(lcWindows)

// One public operation of a document window that the main window's menus,
// tray or list bar send to it. The window's library binds it to the member
// function of the same name when it registers the window:
//     commands.SaveAsHTML_Click = &frmDatabase::SaveAsHTML_Click;
// The name is only for the wiring-fault messages and the error contexts.
template <typename... Args> class WindowCommand
{
public:
    using Run = std::function<void(QWidget *window, Args... args)>;

    explicit WindowCommand(const char *name) : m_name(name) {}

    const char *name() const { return m_name; }
    explicit operator bool() const { return bool(m_run); }

    // Any callable taking the window (a stand-in window in a test).
    WindowCommand &operator=(Run run)
    {
        m_run = std::move(run);
        return *this;
    }

    // A member function of the window class W, called on the window when it
    // is one (else the wiring fault is logged).
    template <typename W, typename R, typename... P> WindowCommand &operator=(R (W::*member)(P...))
    {
        static_assert(std::is_invocable_v<R (W::*)(P...), W *, Args...>,
                      "the member function does not take this command's arguments");
        m_run = [member](QWidget *w, Args... args) {
            if (auto *window = qobject_cast<W *>(w))
                (window->*member)(std::forward<Args>(args)...);
            else
                qCWarning(lcWindows, "An operation of %s was addressed to %s",
                          W::staticMetaObject.className(), w ? w->metaObject()->className() : "no window");
        };
        return *this;
    }

    void operator()(QWidget *window, Args... args) const { m_run(window, std::forward<Args>(args)...); }

private:
    const char *m_name;
    Run m_run;
};

// What the main window's menus, tray and shut-down ask of the database
// window (frmDatabase). Filled by cheatdb::registerDatabaseWindow.
struct DatabaseCommands {
    static constexpr const char *window = "frmDatabase";
    // File
    WindowCommand<> NewTextFile_Click{"NewTextFile_Click"};
    WindowCommand<> SelectDataBase{"SelectDataBase"};
    WindowCommand<> OpenTextFile_Click{"OpenTextFile_Click"};
    WindowCommand<> OpenKVXFile_Click{"OpenKVXFile_Click"};
    WindowCommand<> OpenRTFFile_Click{"OpenRTFFile_Click"};
    WindowCommand<> Save_Click{"Save_Click"};
    WindowCommand<> SaveAsHTML_Click{"SaveAsHTML_Click"};
    WindowCommand<> SaveAsKVX_Click{"SaveAsKVX_Click"};
    WindowCommand<> SaveAsText_Click{"SaveAsText_Click"};
    WindowCommand<> SaveAsRTF_Click{"SaveAsRTF_Click"};
    WindowCommand<> SaveWebsite{"SaveWebsite"};
    WindowCommand<> FilePrint{"FilePrint"};
    // Edit
    WindowCommand<> EditUndo_Click{"EditUndo_Click"};
    WindowCommand<> EditRedo_Click{"EditRedo_Click"};
    WindowCommand<> EditCut_Click{"EditCut_Click"};
    WindowCommand<> EditCopy_Click{"EditCopy_Click"};
    WindowCommand<> EditPaste_Click{"EditPaste_Click"};
    WindowCommand<> EditDelete_Click{"EditDelete_Click"};
    WindowCommand<> EditSelectAll_Click{"EditSelectAll_Click"};
    // Data
    WindowCommand<> AddCode{"AddCode"};
    WindowCommand<> ExportCodeItems{"ExportCodeItems"};
    WindowCommand<> ImportCodeItems{"ImportCodeItems"};
    WindowCommand<> ImportChtFiles{"ImportChtFiles"};
    WindowCommand<> ExportChtFile{"ExportChtFile"};
    WindowCommand<> DeleteCodeItem{"DeleteCodeItem"};
    WindowCommand<> Rename_Click{"Rename_Click"};
    WindowCommand<> ShowTrash{"ShowTrash"};
    // The tray's and the start-up's database jobs, and the shut-down.
    WindowCommand<> CompactDatabase{"CompactDatabase"};
    WindowCommand<> RepairDatabase{"RepairDatabase"};
    WindowCommand<> StoreLastEdit{"StoreLastEdit"};
};

// What the menus and the list bar ask of the cheat files window
// (frmCheatfiles). Filled by details::registerCheatFilesWindow.
struct CheatFilesCommands {
    static constexpr const char *window = "frmCheatfiles";
    WindowCommand<> PrintCheatFile{"PrintCheatFile"};
    WindowCommand<> EditCopy_Click{"EditCopy_Click"};
    WindowCommand<> EditSelectAll_Click{"EditSelectAll_Click"};
    WindowCommand<> ActivateCheats{"ActivateCheats"};
};

// The list bar's command to the companies window (frmCompany). Filled by
// resources::registerResourcesWindows.
struct CompanyCommands {
    static constexpr const char *window = "frmCompany";
    WindowCommand<> Activate{"Activate"};
};

// The list bar's command to the download sections window (frmSections), with
// the section to show. Filled by resources::registerResourcesWindows.
struct SectionsCommands {
    static constexpr const char *window = "frmSections";
    WindowCommand<const QString &> LoadSection{"LoadSection"};
};

} // namespace kova::shell
