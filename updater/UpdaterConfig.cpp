/*
 * Reads the updater's per-user settings from the "Updater" section of a SettingsStore and falls
 * back to the built-in defaults when a value is blank or out of range. trust() bundles the public
 * key from publicKey() with the AllowUnsigned choice and the serials file path. The free helpers
 * join URL pieces, vet names that come from the server before they become local paths, and turn
 * line ends into breaks for labels. safeLocalPath builds on isSafeRelativeName, which uses
 * isDeviceName on each path component.
 */
#include "updater/UpdaterConfig.h"
#include "common/SettingsStore.h"
#include "updater/UpdateChecks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kova::updater
{

QString UpdaterConfig::defaultSettingsUrl()
{
    // Loopback only: the sample server that ships with the updater.
    return QStringLiteral("http://127.0.0.1:8000/settings/");
}

QString UpdaterConfig::settingsUrl(const SettingsStore &settings)
{
    // Trimming makes a value of only blanks count as unset, so it also gives the default.
    const QString url =
        settings.value(QLatin1String(SettingsSection), QLatin1String(SettingsUrlKey)).trimmed();
    return url.isEmpty() ? defaultSettingsUrl() : url;
}

int UpdaterConfig::stallTimeoutMs(const SettingsStore &settings)
{
    const int seconds = settings.intValue(QLatin1String(SettingsSection), QLatin1String(StallTimeoutKey),
                                          DefaultStallTimeoutSeconds);
    // Zero or negative seconds fall back to the default. For example, StallTimeout=5 gives 5000
    // ms, while StallTimeout=0 gives 30000 ms.
    return seconds > 0 ? seconds * 1000 : DefaultStallTimeoutSeconds * 1000;
}

QByteArray UpdaterConfig::publicKey(const SettingsStore &settings, const QString &programFolder)
{
    // A key that is set but unreadable must not turn the checks off: it
    // becomes one that no signature matches.
    auto readable = [](const QByteArray &text) {
        const QByteArray key = signing::decode(text, signing::PublicKeyBytes);
        return key.isEmpty() ? QByteArray(signing::PublicKeyBytes, '\0') : key;
    };
    // A key set by the user wins, and the shipped file is read only when the setting is blank.
    const QString own = settings.value(QLatin1String(SettingsSection), QLatin1String(PublicKeyKey)).trimmed();
    if (!own.isEmpty())
        return readable(own.toLatin1());
    QFile shipped(QDir(programFolder).filePath(publicKeyFileName()));
    // With no shipped file there is no key at all, so the result is empty rather than the
    // zero-filled key.
    if (!shipped.open(QIODevice::ReadOnly))
        return {};
    // At most 1024 bytes of the file are read before decoding.
    return readable(shipped.read(1024));
}

UpdateTrust UpdaterConfig::trust(const SettingsStore &settings, const QString &programFolder,
                                 const QString &updaterFolder)
{
    UpdateTrust t;
    t.publicKey = publicKey(settings, programFolder);
    // Only exactly "1" after trimming turns this on, so "true" or "yes" leave it off.
    t.allowUnsigned =
        settings.value(QLatin1String(SettingsSection), QLatin1String(AllowUnsignedKey)).trimmed() ==
        QLatin1String("1");
    t.serialsFile = QDir(updaterFolder).filePath(serialsFileName());
    return t;
}

TransferLimits UpdaterConfig::transferLimits(const SettingsStore &settings)
{
    auto read = [&](const char *key, int fallback) {
        const int v = settings.intValue(QLatin1String(SettingsSection), QLatin1String(key), fallback);
        // Negative values give the default, but zero is kept. For example, Deadline=0 gives
        // deadlineMs 0 and Deadline=-5 gives 3600000.
        return v >= 0 ? v : fallback;
    };
    TransferLimits l;
    l.minRate = read(MinRateKey, DefaultMinRate);
    l.rateWindowMs = read(RateWindowKey, DefaultRateWindowSeconds) * 1000;
    l.deadlineMs = read(DeadlineKey, DefaultDeadlineSeconds) * 1000;
    return l;
}

QString joinUrl(const QString &base, const QString &piece)
{
    if (base.isEmpty())
        return piece;
    if (piece.isEmpty())
        return base;
    const bool a = base.endsWith(QLatin1Char('/'));
    const bool b = piece.startsWith(QLatin1Char('/'));
    if (a && b)
        return base + piece.mid(1);
    if (a || b)
        return base + piece;
    return base + QLatin1Char('/') + piece;
}

namespace
{
// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension: Windows
// opens the device instead of a file of that name.
bool isDeviceName(const QString &part)
{
    // The \s* lets blanks come before an extension, so "NUL.txt" and "com1 .log" match but "com10"
    // and "console" do not.
    static const QRegularExpression device(
        QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])\\s*(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return device.match(part).hasMatch();
}
} // namespace

bool isSafeRelativeName(const QString &name, bool allowSubfolders)
{
    if (name.isEmpty() || name.size() > 1024)
        return false;
    if (name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    if (name.startsWith(QLatin1Char('/')))
        return false;
    // Any name with a colon as its second character is refused, such as "C:foo" and also "a:b".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    // A doubled or trailing slash, as in "a//b" or "a/", yields an empty part, which the loop
    // below refuses.
    const QStringList parts = name.split(QLatin1Char('/'));
    if (!allowSubfolders && parts.size() != 1)
        return false;
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || isDeviceName(p))
            return false;
    return true;
}

QString safeLocalPath(const QString &folder, const QString &relative, bool allowSubfolders)
{
    if (!isSafeRelativeName(relative, allowSubfolders))
        return QString();
    // cleanPath collapses the doubled separator when folder already ends in "/". For example,
    // "/x/" with "a/b" gives "/x/a/b".
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

QString displayText(const QString &text)
{
    QString t = text;
    // CR LF must be replaced first; otherwise each pair would become two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace kova::updater
