#include "updater/MasterSettings.h"
#include "common/INIFunctions.h"
#include "common/Prompter.h"
#include "updater/HttpFetch.h"
#include "updater/StoredText.h"
#include "updater/UpdateChecks.h"
#include "updater/UpdaterConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
                const QString &address, const QString &fileName, int stallMs, const UpdateTrust &trust,
                QString *shown)
{
    // The stored name comes from the server: it must stay a plain name, and
    // never that of a file the updater keeps for itself.
    const QString target = safeLocalPath(folder, fileName);
    const bool earlier = !target.isEmpty() && QFileInfo(target).isFile();
    auto refuse = [&](const QString &why) {
        // A refusal that is one of the system's quoted texts ends without a
        // full stop; the sentence that follows needs one.
        const QString text =
            why + (why.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
            (earlier ? QStringLiteral(" The new copy was refused; the copy from an earlier run is used.")
                     : QStringLiteral(" It was refused and nothing from it is used."));
        if (shown)
            *shown = text;
        prompter.message(text, UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return false;
    };
    if (!target.isEmpty() && isReservedName(fileName))
        return refuse(QStringLiteral("The update server names a file ") + fileName +
                      QStringLiteral(", the name of a file the updater keeps for itself."));
    if (!trust.keyed() && !trust.allowUnsigned)
        return refuse(noKeyRefusal(fileName));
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
    qint64 serial = 0;
    if (trust.keyed()) {
        const FetchResult sig = fetchBytes(manager, QUrl(signing::signatureName(address)), 4096, stallMs);
        const QString refusal =
            checkSignedFile(r.bytes, sig.ok ? sig.bytes : QByteArray(), fileName, trust, &serial);
        if (!refusal.isEmpty())
            return refuse(refusal);
    }
    // The serial is kept before the file: a file whose serial could not be
    // recorded is not taken, so a replay can never slip in behind it.
    if (!QDir().mkpath(folder) || !SerialRecord(trust.serialsFile).remember(fileName, serial))
        return refuse(QStringLiteral("The serial of ") + fileName +
                      QStringLiteral(" cannot be recorded in ") + trust.serialsFile + QLatin1Char('.'));
    if (!StoreDownloaded(r.bytes, target)) {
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
    m_refusals.clear();
    QString refused;
    if (!DownloadUP(m_manager, m_prompter, m_folder, joinUrl(m_url, settingsFileName()), settingsFileName(),
                    stallMs, trust, &refused) &&
        !refused.isEmpty())
        m_refusals << refused;
    m_categories = OpenINI(m_ini, QDir(m_folder).filePath(settingsFileName()));
    // Without a key the one refusal says it all: the catalogues are not
    // asked for, and the copies of an earlier run are used.
    if (!trust.keyed() && !trust.allowUnsigned)
        return;
    for (const QString &category : std::as_const(m_categories)) {
        const QString file = m_ini.ReadCurrentValue(QStringLiteral("Categories"), category);
        if (file.isEmpty())
            continue;
        if (onLabel)
            onLabel(file);
        refused.clear();
        if (!DownloadUP(m_manager, m_prompter, m_folder, joinUrl(m_url, file), file, stallMs, trust,
                        &refused) &&
            !refused.isEmpty())
            m_refusals << refused;
    }
}

} // namespace kova::updater
