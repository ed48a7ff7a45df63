#pragma once
#include <QString>

class QMenu;
class QWidget;

namespace kova::shell
{

// What a document window may ask of the main window that holds it. The
// registration functions beside the windows wire the windows' hooks to it,
// so the window libraries need no main window of their own.
class WindowHost
{
public:
    // The menu bar's entries for a mode ("CheatDatabase", "CheatFiles", "Other").
    virtual void FixMenu(const QString &mode) = 0;
    // The menu bar's Edit and Data menus (a right click pops them up).
    virtual QMenu *editMenu() const = 0;
    virtual QMenu *dataMenu() const = 0;
    // The main window itself (the owner of shared hidden controls).
    virtual QWidget *hostWindow() = 0;
    // The settings dialog's credit and closing texts for the exporters.
    virtual QString creditBlock() const = 0;
    virtual QString closingBlock() const = 0;
    // The chat's nickname, kept by the settings dialog.
    virtual void setNickName(const QString &nick) = 0;
    // Shows a local page in the program's own browser window.
    virtual void showInMiniBrowser(const QString &address) = 0;

protected:
    ~WindowHost() = default;
};

} // namespace kova::shell
