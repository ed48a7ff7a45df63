#pragma once
#include <QByteArray>
#include <QString>

namespace kova
{
class SettingsStore;
}

namespace kova::updater
{

struct UpdateTrust;

// How slow and how long a transfer may be before it fails (0: no limit).
struct TransferLimits {
    qint64 minRate = 0; // bytes a second, over the window
    int rateWindowMs = 0;
    int deadlineMs = 0;
};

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
    // beside the program as "update-key.pub" (in the installed program's own
    // folder, which its user cannot write) and a user may set another:
    //   [Updater]
    //   PublicKey=<base64 of the 32-byte Ed25519 public key>
    // It is never read from a folder the updater downloads into or that the
    // command line names. With a key, unsigned or wrongly signed settings and
    // catalogues are refused and archives must have their SHA-256 in the
    // catalogue; without one nothing from the server is taken, unless the
    // user chose to take unsigned updates:
    //   [Updater]
    //   AllowUnsigned=1
    static constexpr const char *PublicKeyKey = "PublicKey";
    static constexpr const char *AllowUnsignedKey = "AllowUnsigned";
    static QString publicKeyFileName() { return QStringLiteral("update-key.pub"); }
    // Where the highest accepted serial of each server file is kept (in the
    // updater's own folder).
    static QString serialsFileName() { return QStringLiteral("update-serials.ini"); }
    // The raw key, or empty when none is set. programFolder is the folder
    // the running program was installed in.
    static QByteArray publicKey(const SettingsStore &settings, const QString &programFolder);
    // The key, the user's choice on unsigned updates and the serials file
    // below the updater's own folder.
    static UpdateTrust trust(const SettingsStore &settings, const QString &programFolder,
                             const QString &updaterFolder);

    // A transfer slower than MinRate bytes a second over RateWindow seconds,
    // or longer than Deadline seconds in all, fails:
    //   [Updater]
    //   MinRate=1024
    //   RateWindow=60
    //   Deadline=3600
    static constexpr const char *MinRateKey = "MinRate";
    static constexpr const char *RateWindowKey = "RateWindow";
    static constexpr const char *DeadlineKey = "Deadline";
    static constexpr int DefaultMinRate = 1024;
    static constexpr int DefaultRateWindowSeconds = 60;
    static constexpr int DefaultDeadlineSeconds = 3600;
    static TransferLimits transferLimits(const SettingsStore &settings);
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
