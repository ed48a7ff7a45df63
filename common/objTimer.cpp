/*
 * Runs every objTimer through one hidden dispatcher object that owns the Qt timers. Enabling a
 * timer starts a Qt timer and records its id against the object's handle. Each timer event looks
 * the id up, turns the handle back into the object and emits Timer. Disabling, destruction and
 * interval changes remove the entry, and an interval change then adds it back.
 */
#include "common/objTimer.h"
#include "common/SortedList.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimerEvent>

namespace kova
{

// Receives every timer event of the timer objects and hands it on. Items in
// the registry are small handles, since the list holds 32-bit integers.
class TimerDispatcher : public QObject
{
public:
    static TimerDispatcher &instance()
    {
        static TimerDispatcher dispatcher;
        return dispatcher;
    }

    int start(objTimer *timer, int interval)
    {
        // A negative interval is clamped to 0. A failed start returns 0, which leaves the object
        // disabled.
        const int id = startTimer(qMax(0, interval), Qt::PreciseTimer);
        if (id == 0)
            return 0;
        // Each object gets its handle once and keeps it across restarts.
        if (timer->m_handle == 0)
            timer->m_handle = ++m_nextHandle;
        m_objects.insert(timer->m_handle, timer);
        m_registry.Add(timer->m_handle, id);
        return id;
    }

    void stop(objTimer *timer, int id)
    {
        killTimer(id);
        long index = 0;
        if (m_registry.FindItem(id, index))
            m_registry.Remove(id);
        m_objects.remove(timer->m_handle);
    }

    long count() const { return m_registry.Count(); }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        long index = 0;
        if (!m_registry.FindItem(event->timerId(), index))
            return;
        if (objTimer *timer = m_objects.value(m_registry.ItemByIndex(index)))
            timer->fire();
    }

private:
    SortedList m_registry;
    QHash<int32_t, objTimer *> m_objects;
    int32_t m_nextHandle = 0;
};

objTimer::objTimer(QObject *parent) : QObject(parent) {}

objTimer::~objTimer()
{
    // The timer is unregistered before the object goes, so no timer event reaches it afterwards.
    setEnabled(false);
}

void objTimer::setEnabled(bool enabled)
{
    if (enabled == Enabled())
        return;
    auto &dispatcher = TimerDispatcher::instance();
    if (enabled) {
        m_timerId = dispatcher.start(this, m_interval);
    } else {
        dispatcher.stop(this, m_timerId);
        m_timerId = 0;
    }
}

void objTimer::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    if (Enabled()) {
        // Re-armed with the new interval.
        auto &dispatcher = TimerDispatcher::instance();
        dispatcher.stop(this, m_timerId);
        // The Qt timer gets a new id, and if the restart fails the object ends up disabled.
        m_timerId = dispatcher.start(this, m_interval);
    }
}

long objTimer::RegisteredCount()
{
    return TimerDispatcher::instance().count();
}

} // namespace kova
