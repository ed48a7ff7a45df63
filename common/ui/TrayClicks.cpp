/*
 * Debounces tray activations with a single-shot timer set to the double-click interval: a click
 * starts it, the timeout acts, a double-click stops it and acts.
 */
#include "common/ui/TrayClicks.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace kova
{

TrayClicks::TrayClicks(QSystemTrayIcon *tray, std::function<void()> action)
    : QObject(tray), m_action(std::move(action))
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(QApplication::doubleClickInterval());
    connect(&m_wait, &QTimer::timeout, this, [this] { m_action(); });
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            // A second click restarts the wait.
            m_wait.start();
        } else if (reason == QSystemTrayIcon::DoubleClick) {
            m_wait.stop();
            m_action();
        }
    });
}

} // namespace kova
