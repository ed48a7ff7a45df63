#include "Installer.h"
#include "AppPaths.h"
#include "ByteFormat.h"
#include "Prompter.h"
#include "RarAdapter.h"
#include "SettingsStore.h"
#include "UpdaterConfig.h"

#include <QDir>
#include <QFileInfo>

namespace kova::updater {

using namespace rar;

QString InstallDestination(const QString &category, const SettingsStore &settings)
{
    const QString path = settings.value(QStringLiteral("Settings"), QStringLiteral("Path")).trimmed();
    // Until the main program has stored its folder options they are absent;
    // it then uses these same folders below its own.
    auto folder = [&](const QString &key, const QString &fallback) {
        const QString v = settings.value(QStringLiteral("Folders"), key).trimmed();
        if (!v.isEmpty())
            return AppPaths::join(v, QString());
        return path.isEmpty() ? QString() : AppPaths::join(path, fallback);
    };
    QString dest;
    if (category == QLatin1String("Cheat Files"))
        dest = folder(QStringLiteral("CheatFiles"), QStringLiteral("Cheats"));
    else if (category == QLatin1String("Cheat Databases"))
        dest = folder(QStringLiteral("CheatDatabases"), QStringLiteral("CheatLibs"));
    else if (category == QLatin1String("File Library") || category == QLatin1String("Updates"))
        dest = path.isEmpty() ? QString() : AppPaths::join(path, QString());
    else if (category == QLatin1String("Skins"))
        dest = path.isEmpty() ? QString() : AppPaths::join(path, QStringLiteral("\\Skins"));
    if (dest.isEmpty())
        return QString();
    if (!dest.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    return dest;
}

bool CheckRarResult(int code, const QString &archiveName, const QString &fileName, Prompter &prompter)
{
    const QString caption = UpdaterConfig::applicationTitle();
    auto critical = [&](const QString &text) { prompter.message(text, caption, Buttons::Ok, Icon::Critical); };
    switch (code) {
    case ERAR_NO_MEMORY:
        critical(QStringLiteral("Error: not enough memory to init data structures "));
        return false;
    case ERAR_BAD_DATA:
        critical(QStringLiteral("Error: archive header broken"));
        return false;
    case ERAR_BAD_ARCHIVE:
        critical(QStringLiteral("Error: this is not a valid rar archive: ") + archiveName);
        return false;
    case ERAR_UNKNOWN_FORMAT:
        critical(QStringLiteral("Error: unknown comment format: ") + archiveName);
        return false;
    case ERAR_EOPEN:
        critical(QStringLiteral("Error: opening archive: ") + archiveName);
        return false;
    case ERAR_ECLOSE:
        critical(QStringLiteral("Error: closing file ") + fileName);
        return false;
    case ERAR_EREAD:
        critical(QStringLiteral("Error: reading file ") + fileName);
        return false;
    case ERAR_EWRITE:
        critical(QStringLiteral("Error: writing file ") + fileName);
        return true;
    case ERAR_SMALL_BUF:
        prompter.message(QStringLiteral("Error: buffer too small, comments are not read completly."), caption,
                         Buttons::Ok, Icon::Information);
        return true;
    default: // 10, 16 and anything else
        return true;
    }
}

Installer::Installer(Prompter &prompter, InstallView *view) : m_prompter(prompter), m_view(view) {}

bool Installer::check(int code)
{
    m_goOn = CheckRarResult(code, m_archiveName, m_fileName, m_prompter);
    return m_goOn;
}

namespace {
QString lastPart(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

Installer::Outcome Installer::ExtractArchive(const QString &destination, const QString &archivePath,
                                             const QString &password)
{
    m_total = 0;
    m_extracted = 0;
    m_count = 0;
    m_failed = 0;
    m_abort = false;
    m_archiveName = archivePath;
    m_fileName.clear();
    if (!QFileInfo(archivePath).isFile()) {
        m_prompter.message(QStringLiteral("Archive ") + archivePath + QStringLiteral(" not found!"),
                           UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return Outcome::Missing;
    }
    QString dest = destination;
    if (!dest.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    const QString shortName = lastPart(archivePath).toLower();

    // First pass: test every entry and add up the sizes.
    RAROpenArchiveData open{archivePath, RAR_OM_LIST};
    Handle h = RAROpenArchive(open);
    if (!h) {
        check(open.OpenResult);
        return Outcome::Stopped;
    }
    for (;;) {
        RARHeaderData header;
        const int r = RARReadHeader(h, header);
        if (r != ERAR_SUCCESS) {
            if (!check(r)) {
                RARCloseArchive(h);
                return Outcome::Stopped;
            }
            break;
        }
        m_archiveName = header.ArcName;
        m_fileName = header.FileName;
        if (m_view) {
            m_view->setArchiveLabel(QStringLiteral("testing - ") + shortName);
            m_view->setFileLabel(QStringLiteral("testing - ") + header.FileName.toLower());
        }
        const int t = RARProcessFile(h, RAR_TEST, QString(), QString());
        if (t != ERAR_SUCCESS && !check(t)) {
            RARCloseArchive(h);
            return Outcome::Stopped;
        }
        m_total += header.UnpSize;
        if (m_view)
            m_view->pumpEvents();
        if (m_abort) {
            RARCloseArchive(h);
            return Outcome::Aborted;
        }
    }
    if (!check(RARCloseArchive(h)))
        return Outcome::Stopped;
    if (m_view) {
        m_view->setProgress(0);
        m_view->setPercent(QStringLiteral("0%"));
    }

    // Second pass: extract.
    RAROpenArchiveData open2{archivePath, RAR_OM_EXTRACT};
    h = RAROpenArchive(open2);
    if (!h) {
        check(open2.OpenResult);
        return Outcome::Stopped;
    }
    m_extracted = 0;
    if (!password.isEmpty())
        RARSetPassword(h, password);
    Outcome outcome = Outcome::Completed;
    for (;;) {
        RARHeaderData header;
        const int r = RARReadHeader(h, header);
        if (r != ERAR_SUCCESS) {
            if (!check(r))
                outcome = Outcome::Stopped;
            break;
        }
        m_archiveName = header.ArcName;
        m_fileName = header.FileName;
        if (m_view) {
            m_view->setArchiveLabel(shortName);
            m_view->setFileLabel(header.FileName.toLower());
        }
        const int p = RARProcessFile(h, RAR_EXTRACT, dest, dest + header.FileName);
        if (p != ERAR_SUCCESS && !check(p)) {
            outcome = Outcome::Stopped;
            break;
        }
        if (p == ERAR_SUCCESS)
            ++m_count;
        else
            ++m_failed;
        m_extracted += header.UnpSize;
        // An archive of empty entries is complete at every entry.
        const double fraction = m_total > 0 ? double(m_extracted) / double(m_total) : 1.0;
        if (m_view) {
            m_view->setProgress(fraction);
            m_view->setPercent(QString::number(qint64(roundHalfEven(fraction * 100.0))) + QLatin1Char('%'));
            m_view->pumpEvents();
        }
        if (m_abort) {
            outcome = Outcome::Aborted;
            break;
        }
    }
    if (!check(RARCloseArchive(h)) && outcome == Outcome::Completed)
        outcome = Outcome::Stopped;
    return outcome;
}

} // namespace kova::updater
