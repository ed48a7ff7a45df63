#include "common/ui/WindowPlace.h"
#include "common/SettingsStore.h"

#include <QWidget>

namespace kova
{

namespace
{
const QString Section = QStringLiteral("Windows");
} // namespace

bool restoreWindowPlace(QWidget *window, const SettingsStore &settings, const QString &key)
{
    const QByteArray stored = QByteArray::fromBase64(settings.value(Section, key).toLatin1());
    // restoreGeometry moves a window whose screen has gone (a monitor unplugged) onto one that is
    // there, and fits it into that screen.
    return !stored.isEmpty() && window->restoreGeometry(stored);
}

void saveWindowPlace(const QWidget *window, SettingsStore &settings, const QString &key)
{
    settings.setValue(Section, key, QString::fromLatin1(window->saveGeometry().toBase64()));
}

} // namespace kova
