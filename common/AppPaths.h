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
    // A program file's name on this platform: ".exe" is dropped off Windows.
    static QString programFile(const QString &windowsName);

    static QString updaterProgram();     // <program>/CheatUpdater/KOVAUpdate
    static QString musicPlayerProgram(); // <program>/KOVAMusicPlayer
    static QString catalogueFile();      // <program>/CheatDB.ini
    static QString templateDatabase();   // <program>/Empty.mdb
    static QString sharedSettingsFile(); // <program>/CheatUpdater/KOVASettings.ini
};

} // namespace kova
