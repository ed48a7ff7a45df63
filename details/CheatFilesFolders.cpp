/*
 * Works out where each of the three kinds of cheat file lives under the stored cheat files folder,
 * and lists what such a folder holds. A caller takes a kind name from Kinds and asks the matching
 * folder function for a path. It then hands that path to ListFiles, which tidies it in place and
 * returns sorted names; RemoveExtentions can then trim those names. Every folder function returns
 * an empty string when no cheat files folder is set, and ListFiles turns an empty folder into an
 * empty list, so that case ends in nothing listed.
 */
#include "details/CheatFilesFolders.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QHash>
#include <algorithm>

namespace kova::details::CheatFilesFolders
{

namespace
{
// Only '/' counts as a separator here, so a path ending in a backslash still gets '/' appended. An
// empty string stays empty, so callers can still tell "no folder" from a folder.
QString withSeparator(QString folder)
{
    if (folder.isEmpty())
        return folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

QStringList Kinds()
{
    return {QStringLiteral("Cheat Codes"), QStringLiteral("Game Genie-Shark"), QStringLiteral("Strategies")};
}

QString CheatCodesFolder(const QString &cheatFiles, const QString &catalogueValue, QString *why)
{
    // Cleared first so that a reason left from an earlier call cannot outlive a call that succeeds
    // or returns early.
    if (why)
        why->clear();
    if (cheatFiles.isEmpty())
        return QString(); // no cheat files folder set: nothing to list
    // A value of only blanks means the cheat files folder itself: "C:/Cheats" gives "C:/Cheats/".
    if (catalogueValue.trimmed().isEmpty())
        return withSeparator(cheatFiles + QLatin1Char('/'));
    const QString folder = AppPaths::insideFolder(cheatFiles + QLatin1Char('/'), catalogueValue, why);
    // An empty result means insideFolder refused the value and *why holds the reason, so no
    // separator is added.
    return folder.isEmpty() ? QString() : withSeparator(folder);
}

QString GameGenieFolder(const QString &cheatFiles, const QString &system)
{
    if (cheatFiles.isEmpty())
        return QString();
    // The Atari ST entry names the folder of the 3do console; kept as the
    // installed cheat files expect it.
    static const QHash<QString, QString> folders = {
        {QStringLiteral("Atari ST"), QStringLiteral("\\Gggs\\3do\\")},
        {QStringLiteral("Dreamcast"), QStringLiteral("\\Gggs\\Dreamcast\\")},
        {QStringLiteral("Galoob Official NES"), QStringLiteral("\\Gggs\\Galoob\\")},
        {QStringLiteral("Game Boy"), QStringLiteral("\\Gggs\\Game Boy\\")},
        {QStringLiteral("Game Boy Game Shark"), QStringLiteral("\\Gggs\\Game Boy Shark\\")},
        {QStringLiteral("Game Gear"), QStringLiteral("\\Gggs\\Game Gear\\")},
        {QStringLiteral("Genesis"), QStringLiteral("\\Gggs\\Genesis\\")},
        {QStringLiteral("Nintendo 64"), QStringLiteral("\\Gggs\\N64\\")},
        {QStringLiteral("Neo Geo"), QStringLiteral("\\Gggs\\Neo Geo\\")},
        {QStringLiteral("Nintendo"), QStringLiteral("\\Gggs\\Nes\\")},
        {QStringLiteral("Playstation"), QStringLiteral("\\Gggs\\Psx\\")},
        {QStringLiteral("Playstation 2"), QStringLiteral("\\Gggs\\Psx2\\")},
        {QStringLiteral("Saturn"), QStringLiteral("\\Gggs\\Saturn\\")},
        {QStringLiteral("Sega Master System"), QStringLiteral("\\Gggs\\Sega Master System\\")},
        {QStringLiteral("Super Nintendo"), QStringLiteral("\\Gggs\\Snes\\")},
    };
    // The lookup matches the system name exactly, case included; a system missing from the table
    // joins a single backslash instead.
    return withSeparator(AppPaths::join(cheatFiles, folders.value(system, QStringLiteral("\\"))));
}

QString StrategyFolder(const QString &cheatFiles, const QString &system)
{
    if (cheatFiles.isEmpty())
        return QString();
    static const QHash<QString, QString> folders = {
        {QStringLiteral("Atari ST"), QStringLiteral("Strategy\\Atari ST\\")},
        {QStringLiteral("Commodore 64"), QStringLiteral("Strategy\\Commodore 64\\")},
        {QStringLiteral("Dreamcast"), QStringLiteral("Strategy\\Dc\\")},
        {QStringLiteral("Game Boy"), QStringLiteral("Strategy\\Game Boy\\")},
        {QStringLiteral("Jaguar"), QStringLiteral("Strategy\\Jaguar\\")},
        {QStringLiteral("Macintosh"), QStringLiteral("Strategy\\Macintosh\\")},
        {QStringLiteral("Master System"), QStringLiteral("Strategy\\Master System\\")},
        {QStringLiteral("Nintendo 64"), QStringLiteral("Strategy\\N64\\")},
        {QStringLiteral("Neo Geo"), QStringLiteral("Strategy\\NeoGeo\\")},
        {QStringLiteral("Nintendo -NES-"), QStringLiteral("Strategy\\Nes\\")},
        {QStringLiteral("Pc"), QStringLiteral("Strategy\\Pc\\")},
        {QStringLiteral("Playstation"), QStringLiteral("Strategy\\Psx\\")},
        {QStringLiteral("Saturn"), QStringLiteral("Strategy\\Saturn\\")},
        {QStringLiteral("Sega CD"), QStringLiteral("Strategy\\Sega CD\\")},
        {QStringLiteral("Super Nintendo"), QStringLiteral("Strategy\\Snes\\")},
    };
    // Unlike the Game Genie table, an unknown system looks up an empty string here.
    return withSeparator(AppPaths::join(cheatFiles + QLatin1Char('/'), folders.value(system)));
}

QStringList ListFiles(QString &folder, const QString &pattern, const std::function<void()> &between)
{
    // The trimmed folder, with any separator added below, is written back through the reference,
    // so the caller sees the exact path that was listed.
    folder = folder.trimmed();
    QStringList names;
    if (folder.isEmpty())
        return names;
    // Either '/' or '\\' counts as already there, so a path built with backslashes does not get a
    // second separator.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    QDir dir(folder);
    if (!dir.exists())
        return names;
    // Folders, hidden entries and system entries are listed as well as plain files, but "." and
    // ".." are not.
    const QFileInfoList entries = dir.entryInfoList(
        {pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries) {
        QString name = info.fileName().trimmed();
        // The trailing '/' lets callers tell a folder from a file of the same name.
        if (info.isDir())
            name += QLatin1Char('/');
        names << name;
        if (between)
            between();
    }
    // The sort is stable, so names that differ only in case keep the order the directory listing
    // gave them.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

void RemoveExtentions(QStringList &entries)
{
    // If the first entry is empty, the whole list is left alone, not just that entry.
    if (entries.isEmpty() || entries.constFirst().isEmpty())
        return;
    // Exactly four characters are chopped, whatever they are: "Sonic.kvx" becomes "Sonic".
    for (QString &entry : entries)
        if (entry.size() >= 4)
            entry.chop(4);
}

} // namespace kova::details::CheatFilesFolders
