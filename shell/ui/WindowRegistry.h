#pragma once
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kova
{
struct AppContext;
}

namespace kova::shell
{

// Wiring faults: a command for a window or an operation nobody registered.
Q_DECLARE_LOGGING_CATEGORY(lcWindows)

// Makes one window of a registered type. owner is the main window.
using WindowFactory = std::function<QWidget *(AppContext &context, QWidget *owner)>;
// A public operation of a window, with an optional text argument (the
// section name of LoadSection, for example).
using WindowOperation = std::function<void(QWidget *window, const QString &argument)>;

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
    QHash<QString, WindowOperation> operations;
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
    WindowRegistry(AppContext &context, QMdiArea *area, QWidget *owner, QObject *parent = nullptr);

    void registerWindow(WindowType type);
    bool isRegistered(const QString &name) const { return m_types.contains(name); }
    bool hasOperation(const QString &name, const QString &operation) const;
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
    // Addresses the window (creating it) and runs one of its operations.
    // False when the type or the operation is not available.
    bool call(const QString &name, const QString &operation, const QString &argument = QString());
    // Runs an operation only on an open instance.
    bool callIfOpen(const QString &name, const QString &operation, const QString &argument = QString());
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

    AppContext &m_context;
    QMdiArea *m_area;
    QWidget *m_owner;
    QHash<QString, WindowType> m_types;
    QHash<QString, Instance> m_open;
};

} // namespace kova::shell
