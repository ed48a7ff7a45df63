#pragma once
#include <QByteArray>
#include <QString>

namespace kova
{
class SettingsStore;
}

namespace kova::updater
{

// The updater's own names and where it looks for things.
struct UpdaterConfig {
    // Caption of the updater's messages.
    static QString applicationTitle() { return QStringLiteral("KOVAUpdate"); }

    // The folder on the web server that holds "KOVASettings.ini" and the
    // catalogues. It is a per-user setting so that an installation (or a test)
    // can point the updater at its own server:
    //   [Updater]
    //   SettingsURL=http://127.0.0.1:8000/settings/
    // in the "Kovador!" settings store. The default points at the sample
    // update server shipped in CheatUpdater/sample-server, served on this
    // machine with `python3 -m http.server 8000`.
    static constexpr const char *SettingsSection = "Updater";
    static constexpr const char *SettingsUrlKey = "SettingsURL";
    static QString defaultSettingsUrl();
    static QString settingsUrl(const SettingsStore &settings);

    // A transfer that receives no byte for this many seconds fails:
    //   [Updater]
    //   StallTimeout=30
    static constexpr const char *StallTimeoutKey = "StallTimeout";
    static constexpr int DefaultStallTimeoutSeconds = 30;
    static int stallTimeoutMs(const SettingsStore &settings);

    // The public half of the key the update server signs with. It ships
    // beside the program as "update-key.pub" and a user may set another:
    //   [Updater]
    //   PublicKey=<base64 of the 32-byte Ed25519 public key>
    // With a key, unsigned or wrongly signed settings and catalogues are
    // refused and archives must have their SHA-256 in the catalogue; without
    // one (no setting, no file) the server's files are taken as they come.
    static constexpr const char *PublicKeyKey = "PublicKey";
    static QString publicKeyFileName() { return QStringLiteral("update-key.pub"); }
    // The raw key, or empty when none is set.
    static QByteArray publicKey(const SettingsStore &settings, const QString &updaterFolder);
};

// base + piece with exactly one "/" between them.
QString joinUrl(const QString &base, const QString &piece);

// True when a name that came from the server can become a path below a
// folder: not empty, not absolute, no "." or ".." component, no backslash
// or drive letter; with allowSubfolders false it must be a single name.
bool isSafeRelativeName(const QString &name, bool allowSubfolders = false);

// folder + "/" + relative when the name is safe, else the empty text.
QString safeLocalPath(const QString &folder, const QString &relative, bool allowSubfolders = false);

// Texts for a label: CR LF and lone CR become line breaks.
QString displayText(const QString &text);

} // namespace kova::updater
