#include "MasterSettings.h"
#include "HttpFetch.h"
#include "INIFunctions.h"
#include "Prompter.h"
#include "StoredText.h"
#include "UpdateChecks.h"
#include "UpdaterConfig.h"

#include <QDir>
#include <QFile>

namespace kova::updater
{

QStringList sectionKeys(INIFunctions &ini, const QString &file, const QString &section)
{
    QStringList keys;
    const int n = ini.NumKeys(file, section);
    if (n <= 0)
        return keys;
    // GetKey2 addresses the section by its number; the last line with the
    // name wins, as GetSectionIndex counts.
    const int index = ini.GetSectionIndex(file, section);
    for (int i = 0; i < n; ++i)
        keys << ini.GetKey2(file, index, i);
    return keys;
}

QStringList OpenINI(INIFunctions &ini, const QString &path)
{
    ini.CurrentIniFile = path;
    return sectionKeys(ini, path, QStringLiteral("Categories"));
}

bool DownloadUP(QNetworkAccessManager &manager, Prompter &prompter, const QString &folder,
                const QString &address, const QString &fileName, int stallMs, const QByteArray &publicKey)
{
    // The stored name comes from the server: it must stay a plain name.
    const QString target = safeLocalPath(folder, fileName);
    const FetchResult r =
        target.isEmpty() ? FetchResult{} : fetchBytes(manager, QUrl(address), 16 * 1024 * 1024, stallMs);
    // A web page answered with 200 (a server's error page, a portal's log-in
    // page) is no settings file or catalogue: the copy of the last good run
    // is kept rather than replaced with it.
    if (!r.ok || isWebPage(r)) {
        prompter.message(QStringLiteral("The document you requested could not be found."),
                         UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return false;
    }
    if (!publicKey.isEmpty()) {
        const FetchResult sig = fetchBytes(manager, QUrl(signing::signatureName(address)), 4096, stallMs);
        const QByteArray signature =
            sig.ok ? signing::decode(sig.bytes, signing::SignatureBytes) : QByteArray();
        QString refusal;
        if (signature.isEmpty())
            refusal =
                QStringLiteral("The file ") + fileName +
                QStringLiteral(" from the update server is not signed. It was refused and nothing from it "
                               "is used.");
        else if (!signing::verify(r.bytes, signature, publicKey))
            refusal =
                QStringLiteral("The signature of ") + fileName +
                QStringLiteral(" does not match the update key: the file was changed or not signed by the "
                               "update server. It was refused and nothing from it is used.");
        if (!refusal.isEmpty()) {
            QFile::remove(target);
            prompter.message(refusal, UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
            return false;
        }
    }
    if (!QDir().mkpath(folder) || !StoreDownloaded(r.bytes, target)) {
        prompter.message(QStringLiteral("The document you requested could not be found."),
                         UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return false;
    }
    return true;
}

UpdaterStartup::UpdaterStartup(QNetworkAccessManager &manager, Prompter &prompter, INIFunctions &ini,
                               QString updaterFolder, QString settingsUrl)
    : m_manager(manager), m_prompter(prompter), m_ini(ini), m_folder(std::move(updaterFolder)),
      m_url(std::move(settingsUrl))
{
}

void UpdaterStartup::run()
{
    if (onLabel)
        onLabel(QStringLiteral("Downloading Master Settings"));
    DownloadUP(m_manager, m_prompter, m_folder, joinUrl(m_url, settingsFileName()), settingsFileName(),
               stallMs, publicKey);
    m_categories = OpenINI(m_ini, QDir(m_folder).filePath(settingsFileName()));
    for (const QString &category : std::as_const(m_categories)) {
        const QString file = m_ini.ReadCurrentValue(QStringLiteral("Categories"), category);
        if (file.isEmpty())
            continue;
        if (onLabel)
            onLabel(file);
        DownloadUP(m_manager, m_prompter, m_folder, joinUrl(m_url, file), file, stallMs, publicKey);
    }
}

} // namespace kova::updater
