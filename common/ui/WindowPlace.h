#pragma once
#include <QString>

class QWidget;

namespace kova
{

class SettingsStore;

// Where a program's main window stood when it closed: its size, position and maximised state,
// kept per user in the settings store under "Windows" and the given key. Restoring puts the
// window back onto a screen that still exists; a window that was never placed keeps the place
// its program gives it.
bool restoreWindowPlace(QWidget *window, const SettingsStore &settings, const QString &key);
void saveWindowPlace(const QWidget *window, SettingsStore &settings, const QString &key);

} // namespace kova
