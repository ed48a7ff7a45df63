#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Where the cheat files browser looks for each kind of cheat file, and the
// listing of such a folder. No widgets here.
namespace kova::details::CheatFilesFolders
{

// The three kinds, in the order the kind list shows them.
QStringList Kinds(); // "Cheat Codes", "Game Genie-Shark", "Strategies"

// Folders, each ending with the separator. `cheatFiles` is the cheat files
// folder as stored (without a trailing separator).
// "Cheat Codes": the folder the catalogue's [CheatFilesPaths] gives the system.
// A value that leaves the cheat files folder (absolute, or climbing out with
// "..") gives nothing to list, and *why says so.
QString CheatCodesFolder(const QString &cheatFiles, const QString &catalogueValue, QString *why = nullptr);
// "Game Genie-Shark" and "Strategies": by the system's name exactly; a
// system without a folder of its own gives the cheat files folder itself.
QString GameGenieFolder(const QString &cheatFiles, const QString &system);
QString StrategyFolder(const QString &cheatFiles, const QString &system);

// The names of the files (and of the folders, with a separator after the
// name) matching a pattern in a folder, trimmed, sorted without regard to
// case. The folder gets a trailing separator when it has none. `between`
// runs between entries (to let the window repaint). Empty when the folder is
// missing or nothing matches.
QStringList ListFiles(QString &folder, const QString &pattern, const std::function<void()> &between = {});

// Every entry without its last four characters (the ".kvx"), unless the list
// is empty or its first entry is; shorter entries stay as they are.
void RemoveExtentions(QStringList &entries);

} // namespace kova::details::CheatFilesFolders
