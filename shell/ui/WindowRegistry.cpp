/*
 * Keeps at most one live instance per registered window name, made on first request by the type's
 * factory. A document window goes into an MDI sub-window sized to the document area; any other
 * becomes a top-level window parented to the main window. An entry leaves m_open either through
 * close() or through the widget's destroyed signal; each way runs the type's closed hook and emits
 * windowClosed.
 */
#include "shell/ui/WindowRegistry.h"

#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace kova::shell
{

// A command addressed to a window or an operation nobody registered is a
// wiring fault: it is logged, never silently dropped (tests fail on it).
Q_LOGGING_CATEGORY(lcWindows, "kova.windows")

WindowRegistry::WindowRegistry(AppContext &context, QMdiArea *area, QWidget *owner, WindowHost *host,
                               QObject *parent)
    : QObject(parent), m_context(context), m_area(area), m_owner(owner), m_host(host)
{
}

void WindowRegistry::registerWindow(WindowType type)
{
    // The main window's rules may change any field of the type, hooks included, before it is
    // stored.
    if (m_rules)
        m_rules(type);
    // The name is copied before type is moved away; registering a name again replaces the earlier
    // type but leaves an open instance in place.
    const QString name = type.name;
    m_types.insert(name, std::move(type));
}

void WindowRegistry::noCommand(const QString &window, const QString &command)
{
    qCWarning(lcWindows, "No operation \"%s\" is registered for the window \"%s\"", qUtf8Printable(command),
              qUtf8Printable(window));
}

QWidget *WindowRegistry::existing(const QString &name) const
{
    auto it = m_open.constFind(name);
    // The QPointer reads null once the widget is deleted, so a stale entry gives no window.
    return it == m_open.constEnd() ? nullptr : it->widget.data();
}

QWidget *WindowRegistry::frame(const QString &name) const
{
    auto it = m_open.constFind(name);
    if (it == m_open.constEnd())
        return nullptr;
    if (it->sub)
        return it->sub.data();
    return it->widget.data();
}

QWidget *WindowRegistry::window(const QString &name)
{
    if (QWidget *w = existing(name))
        return w;
    auto it = m_types.constFind(name);
    if (it == m_types.constEnd() || !it->create) {
        qCWarning(lcWindows, "No window \"%s\" is registered", qUtf8Printable(name));
        return nullptr;
    }
    // A copy, so the factory and hooks used below stay valid even if m_types changes while they
    // run.
    const WindowType type = *it;
    QWidget *w = type.create(m_context, m_owner);
    // A failed factory leaves nothing recorded and emits nothing.
    if (!w)
        return nullptr;
    if (w->objectName().isEmpty())
        w->setObjectName(name);
    // Closing deletes the widget, and its destroyed signal then removes the entry through forget.
    w->setAttribute(Qt::WA_DeleteOnClose);
    Instance inst;
    inst.widget = w;
    if (type.document && m_area) {
        QMdiSubWindow *sub = m_area->addSubWindow(w, type.subWindowFlags);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setObjectName(name + QStringLiteral("Frame"));
        sub->setWindowIcon(w->windowIcon());
        // The frame fits the window's own size (or its size hint), but never
        // more than the document area holds.
        QSize inner = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
        inner = inner.expandedTo(w->minimumSize());
        // The frame's extra size is the sub-window's hint minus the widget's, clamped at zero: a
        // 400 x 300 widget in a 410 x 330 frame adds 10 x 30, so an 800 x 600 viewport gives 410 x
        // 330 and a 300 x 200 one cuts it to 300 x 200, never below the minimum size plus 10 x 30.
        QSize frame = sub->sizeHint() - w->sizeHint();
        frame = frame.expandedTo(QSize(0, 0));
        QSize total = inner + frame;
        const QSize room = m_area->viewport()->size();
        if (room.width() > 200 && room.height() > 150)
            total = total.boundedTo(room).expandedTo(w->minimumSize() + frame);
        sub->resize(total);
        inst.sub = sub;
    } else if (m_owner && w->parentWidget() != m_owner) {
        // A separate window that stays with the main window.
        w->setParent(m_owner, w->windowFlags() | Qt::Window);
    }
    m_open.insert(name, inst);
    QPointer<QMdiSubWindow> sub = inst.sub;
    connect(w, &QObject::destroyed, this, [this, name, w, sub] {
        // A window that closed itself leaves no empty frame behind.
        if (sub)
            sub->deleteLater();
        forget(name, w);
    });
    // The hook runs after the instance is recorded, so existing finds it there; the hook may also
    // close it.
    if (type.opened)
        type.opened(w);
    Q_EMIT windowOpened(name);
    // Read back rather than returning w, so a window the hook closed gives nullptr.
    return existing(name);
}

void WindowRegistry::forget(const QString &name, QWidget *which)
{
    auto it = m_open.find(name);
    // Only the current instance counts: a replaced one was already handled.
    if (it == m_open.end() || (it->widget && it->widget.data() != which))
        return;
    m_open.erase(it);
    auto t = m_types.constFind(name);
    if (t != m_types.constEnd() && t->closed)
        t->closed();
    Q_EMIT windowClosed(name);
}

bool WindowRegistry::close(const QString &name)
{
    auto it = m_open.find(name);
    if (it == m_open.end())
        return true;
    Instance inst = *it;
    bool closed = true;
    // A document window closes through its frame; a refusal leaves the entry as it was.
    if (inst.sub)
        closed = inst.sub->close();
    else if (inst.widget)
        closed = inst.widget->close();
    if (!closed)
        return false;
    if (inst.widget)
        inst.widget->hide();
    // Gone for the program now, although Qt deletes it a moment later.
    m_open.remove(name);
    // The later deletion then skips forget, so the closed hook and windowClosed run once per
    // close.
    if (inst.widget)
        disconnect(inst.widget, &QObject::destroyed, this, nullptr);
    auto t = m_types.constFind(name);
    if (t != m_types.constEnd() && t->closed)
        t->closed();
    Q_EMIT windowClosed(name);
    return true;
}

void WindowRegistry::closeAll()
{
    // openWindows returns a fresh list, so close can remove entries during the loop; a window that
    // refuses stays open but hidden.
    for (const QString &name : openWindows()) {
        if (QWidget *w = existing(name))
            w->hide();
        close(name);
    }
}

QStringList WindowRegistry::openWindows() const
{
    QStringList out;
    for (auto it = m_open.constBegin(); it != m_open.constEnd(); ++it)
        if (it->widget)
            out << it.key();
    return out;
}

} // namespace kova::shell
