#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

class QSystemTrayIcon;

namespace kova
{

// The tray icon's double-click action on every desktop. A tray of StatusNotifierItem (KDE, GNOME
// with AppIndicator) reports only a click; an XEmbed tray reports a click and then a double-click.
// A click therefore does the action once the double-click time has passed without a second
// click, and a double-click does it at once: one action either way, never two.
class TrayClicks : public QObject
{
    Q_OBJECT
public:
    TrayClicks(QSystemTrayIcon *tray, std::function<void()> action);
    bool isWaiting() const { return m_wait.isActive(); }

private:
    std::function<void()> m_action;
    QTimer m_wait;
};

} // namespace kova
