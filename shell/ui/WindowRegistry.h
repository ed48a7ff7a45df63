#pragma once
#include "shell/ui/WindowCommands.h"
#include "shell/ui/WindowHost.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <type_traits>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kova
{
struct AppContext;
}

namespace kova::shell
{

// Makes one window of a registered type. owner is the main window.
using WindowFactory = std::function<QWidget *(AppContext &context, QWidget *owner)>;

// How one kind of window comes into being. Registered once; the registry
// then keeps at most one instance of it, created when first addressed.
struct WindowType {
    QString name; // "frmDatabase", "frmChat", ...
    WindowFactory create;
    // A document window lives in an MDI sub-window of the main window; any
    // other window is a separate top-level window owned by the main window.
    bool document = true;
    // Flags of a document window's MDI sub-window (none: the usual frame).
    Qt::WindowFlags subWindowFlags = {};
    // The window's command table (DatabaseCommands, CheatFilesCommands ...),
    // for a window the main window sends commands to; else empty.
    std::any commands;
    // Run after the window was created (set flags, close a rival window).
    std::function<void(QWidget *window)> opened;
    // Run once the window is gone, by whatever way it was closed.
    std::function<void()> closed;
};

// The program-wide single instances of the windows, addressed by name.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    WindowRegistry(AppContext &context, QMdiArea *area, QWidget *owner, WindowHost *host = nullptr,
                   QObject *parent = nullptr);

    // The main window the registered windows live in (none in some tests).
    WindowHost *host() const { return m_host; }
    // The main window's own rules for some windows (which ones are never open
    // together, the active-document flags), applied to every type registered.
    void setTypeRules(std::function<void(WindowType &type)> rules) { m_rules = std::move(rules); }

    void registerWindow(WindowType type);
    bool isRegistered(const QString &name) const { return m_types.contains(name); }
    QStringList registeredNames() const { return m_types.keys(); }

    // The open instance, or nullptr.
    QWidget *existing(const QString &name) const;
    // The open instance, created first when there is none; nullptr when the
    // type is not registered or could not be made.
    QWidget *window(const QString &name);
    // The MDI sub-window around a document window (else the window itself).
    QWidget *frame(const QString &name) const;
    // Closes the instance through its own closing rule. True when none is
    // open afterwards; false when the window refused to close.
    bool close(const QString &name);
    // Addresses the window of a command table (creating it) and runs one of
    // its commands:  windows.call(&DatabaseCommands::SaveAsHTML_Click).
    // False when the window or the command is not registered.
    template <typename Table, typename... Args>
    bool call(WindowCommand<Args...> Table::*command, std::type_identity_t<Args>... args)
    {
        const QString name = QString::fromLatin1(Table::window);
        const WindowCommand<Args...> *found = nullptr;
        auto t = m_types.constFind(name);
        if (t != m_types.constEnd())
            if (const Table *table = std::any_cast<Table>(&t->commands); table && table->*command)
                found = &(table->*command);
        if (!found) {
            noCommand(name, commandName(command));
            return false;
        }
        const WindowCommand<Args...> run = *found;
        QWidget *w = window(name);
        if (!w)
            return false;
        run(w, std::forward<Args>(args)...);
        return true;
    }
    // Runs a command only on an open instance.
    template <typename Table, typename... Args>
    bool callIfOpen(WindowCommand<Args...> Table::*command, std::type_identity_t<Args>... args)
    {
        if (!existing(QString::fromLatin1(Table::window)))
            return false;
        return call(command, std::forward<Args>(args)...);
    }
    // A command's name, for messages.
    template <typename Table, typename... Args>
    static QString commandName(WindowCommand<Args...> Table::*command)
    {
        static const Table names;
        return QString::fromLatin1((names.*command).name());
    }
    // Hides and closes every open window; refusals are ignored.
    void closeAll();
    QStringList openWindows() const;

Q_SIGNALS:
    void windowOpened(const QString &name);
    void windowClosed(const QString &name);

private:
    struct Instance {
        QPointer<QWidget> widget;
        QPointer<QMdiSubWindow> sub;
    };
    void forget(const QString &name, QWidget *which);
    static void noCommand(const QString &window, const QString &command);

    AppContext &m_context;
    QMdiArea *m_area;
    QWidget *m_owner;
    WindowHost *m_host;
    std::function<void(WindowType &type)> m_rules;
    QHash<QString, WindowType> m_types;
    QHash<QString, Instance> m_open;
};

} // namespace kova::shell
