#pragma once
#include <QString>

namespace kova {

// Where the programs and their data live. Relative paths are written the
// Windows way in the data files ("\CheatUpdater\KOVAUpdate.exe",
// "Strategy\Psx\"); join() turns them into paths with the platform's separator.
class AppPaths {
public:
    // The main program's folder (the updater sets it from "Settings"/"Path").
    static QString programFolder();
    static void setProgramFolder(const QString &folder);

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
