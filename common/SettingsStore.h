#pragma once
#include <QString>
#include <memory>

class QSettings;

namespace kova
{

// The per-user settings store shared by the three programs under the
// application name "Kovador!": text values addressed by section and key.
// It lives in an INI file in the user's configuration folder (which tests
// redirect through XDG_CONFIG_HOME, or by naming a file).
class SettingsStore
{
public:
    static constexpr const char *ApplicationName = "Kovador!";

    explicit SettingsStore(const QString &iniPath = defaultPath());
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    static QString defaultPath();

    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // A stored text that is no whole number gives the default.
    int intValue(const QString &section, const QString &key, int defaultValue) const;
    bool contains(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void setValue(const QString &section, const QString &key, int value);
    void remove(const QString &section, const QString &key);
    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace kova
