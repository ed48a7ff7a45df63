#include "MasterSettings.h"
#include "HttpFetch.h"
#include "INIFunctions.h"
#include "Prompter.h"
#include "StoredText.h"
#include "UpdaterConfig.h"

#include <QDir>

namespace kova::updater {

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
                const QString &address, const QString &fileName)
{
    // The stored name comes from the server: it must stay a plain name.
    const QString target = safeLocalPath(folder, fileName);
    bool ok = false;
    if (!target.isEmpty()) {
        const FetchResult r = fetchBytes(manager, QUrl(address));
        ok = r.ok && QDir().mkpath(folder) && StoreDownloaded(r.bytes, target);
    }
    if (!ok)
        prompter.message(QStringLiteral("The document you requested could not be found."),
                         UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
    return ok;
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
    DownloadUP(m_manager, m_prompter, m_folder, joinUrl(m_url, settingsFileName()), settingsFileName());
    m_categories = OpenINI(m_ini, QDir(m_folder).filePath(settingsFileName()));
    for (const QString &category : std::as_const(m_categories)) {
        const QString file = m_ini.ReadCurrentValue(QStringLiteral("Categories"), category);
        if (file.isEmpty())
            continue;
        if (onLabel)
            onLabel(file);
        DownloadUP(m_manager, m_prompter, m_folder, joinUrl(m_url, file), file);
    }
}

} // namespace kova::updater
