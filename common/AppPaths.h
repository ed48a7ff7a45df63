#pragma once
#include <QString>

namespace kova
{

// Where the programs and their data live. Relative paths are written the
// Windows way in the data files ("\CheatUpdater\KOVAUpdate.exe",
// "Strategy\Psx\"); join() turns them into paths with the platform's separator.
class AppPaths
{
public:
    // The main program's folder: where its data lives and what "Settings"/"Path"
    // names (the updater sets it from there). In a writable copy it is the
    // folder the programs run from; for an installed copy it is the user's
    // own folder (see useFolders).
    static QString programFolder();
    static void setProgramFolder(const QString &folder);

    // Where the programs themselves and the read-only help lie. Unless set, the
    // program folder.
    static QString installFolder();
    static void setInstallFolder(const QString &folder);

    // Chooses the folders for a program installed in `installed`: a writable
    // copy (the build tree, a portable copy) keeps its data beside the
    // programs; a folder this user cannot write, or one a package installed,
    // gives way to userDataFolder(), filled from the shipped data the first
    // time. False, with *why, when the user's folder cannot be made; the
    // program folder is then the installed one.
    static bool useFolders(const QString &installed, QString *why = nullptr);
    // $XDG_DATA_HOME/Kovador (by default ~/.local/share/Kovador).
    static QString userDataFolder();
    // A package's tree carries this file: its data is never written in place,
    // even by a user who could (root).
    static QString packageMarker() { return QStringLiteral("kovador-package"); }
    // Copies the shipped data of `installed` into `target`, keeping every
    // file already there; done once (a mark in `target` records it).
    static bool copyShippedData(const QString &installed, const QString &target, QString *why = nullptr);

    static QString join(const QString &base, const QString &relative);
    // The path of a catalogue entry (a database, cheat-file folder or review
    // file named in "CheatDB.ini") inside `folder`. Entries name places inside
    // their folder: an absolute one ("/x", "\\x", "C:\\x") or one that climbs
    // out with ".." is refused: the result is empty and *why tells the user
    // why. An empty entry gives an empty result without a reason.
    static QString insideFolder(const QString &folder, const QString &entry, QString *why = nullptr);
    // A program file's name on this platform: ".exe" is dropped off Windows.
    static QString programFile(const QString &windowsName);

    static QString updaterProgram();     // <program>/CheatUpdater/KOVAUpdate
    static QString musicPlayerProgram(); // <program>/KOVAMusicPlayer
    static QString catalogueFile();      // <program>/CheatDB.ini
    static QString templateDatabase();   // <program>/Empty.mdb
    static QString sharedSettingsFile(); // <program>/CheatUpdater/KOVASettings.ini
};

} // namespace kova
