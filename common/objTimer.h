#pragma once
#include <QObject>

namespace kova
{

// A timer that needs no window. All timer objects of the program share one
// registry (a SortedList keyed by the platform timer's identifier) and one
// dispatcher that raises Timer on the object the identifier belongs to.
class objTimer : public QObject
{
    Q_OBJECT
public:
    explicit objTimer(QObject *parent = nullptr);
    ~objTimer() override;

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool Enabled() const { return m_timerId != 0; }
    void setEnabled(bool enabled);

    // How many timer objects are enabled right now (the registry's size).
    static long RegisteredCount();

Q_SIGNALS:
    void Timer();

private:
    friend class TimerDispatcher;
    void fire() { Q_EMIT Timer(); }

    int m_interval = 1;
    int m_timerId = 0;
    int m_handle = 0;
};

} // namespace kova
