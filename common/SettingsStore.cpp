/*
 * Keeps the suite's per-user settings in one INI file through QSettings, each value addressed by a
 * section and a key. The constructor creates the file's folder and opens the file. value and
 * intValue fall back to a default when a key is missing. Every setValue and remove writes the file
 * at once, so the other programs reading it see the change.
 */
#include "common/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace kova
{

namespace
{
QString path(const QString &section, const QString &key)
{
    // A section "Game" and key "Path" become the QSettings key "Game/Path", which the INI file
    // stores as Path under [Game].
    return section + QLatin1Char('/') + key;
}
} // namespace

QString SettingsStore::defaultPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Kovador!/Kovador!.ini");
}

SettingsStore::SettingsStore(const QString &iniPath)
{
    // The folder is created first, so the first write for a new user has somewhere to go.
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QVariant v = m_settings->value(path(section, key));
    if (!v.isValid())
        return defaultValue;
    // QSettings hands back a list for values it split on commas when another
    // program wrote them unquoted; join them as they were.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

int SettingsStore::intValue(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // The text is trimmed before parsing, so " 42 " gives 42. Text such as "4x", or a missing key
    // (which reads as empty text), gives the default.
    const int n = value(section, key).trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

bool SettingsStore::contains(const QString &section, const QString &key) const
{
    return m_settings->contains(path(section, key));
}

void SettingsStore::setValue(const QString &section, const QString &key, const QString &value)
{
    m_settings->setValue(path(section, key), value);
    // The other two programs read the same file: write through at once.
    m_settings->sync();
}

void SettingsStore::setValue(const QString &section, const QString &key, int value)
{
    setValue(section, key, QString::number(value));
}

void SettingsStore::remove(const QString &section, const QString &key)
{
    m_settings->remove(path(section, key));
    m_settings->sync();
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}

} // namespace kova
