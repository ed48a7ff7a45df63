#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

class QNetworkAccessManager;

namespace kova
{
class SettingsStore;
}

namespace kova::updater
{

// KOVAUpdate without a window:
//   KOVAUpdate --list
//   KOVAUpdate --install DESCRIPTION...
//   KOVAUpdate --install-all
// with --settings-url URL (the server's settings folder for this run) and
// --folder DIR (where the settings, catalogues, downloads and "current.ini"
// are kept; by default beside the program; never where the update key is
// read from). Exit codes: 0 done, 1 something failed (one line per failure on
// the error stream), 2 usage. --help prints the usage on the output, 0.
struct CommandLine {
    enum class Mode { None, List, Install, InstallAll };
    Mode mode = Mode::None;
    QStringList descriptions;
    QString settingsUrl;
    QString folder;
    QString usageError; // set when the arguments make no sense
    bool help = false;

    static constexpr int Done = 0;
    static constexpr int Failed = 1;
    static constexpr int Usage = 2;

    // True when the arguments ask for the command line rather than the window.
    static bool wanted(const QStringList &arguments);
    // The arguments after the program's name.
    static CommandLine parse(const QStringList &arguments);
    static QString usage();
};

// Runs a parsed command line. The progress line goes to err when it is a
// terminal; listings go to out. programFolder is the folder the program was
// installed in: the only folder the update key is read from.
int runCommandLine(const CommandLine &command, QNetworkAccessManager &manager, SettingsStore &settings,
                   const QString &defaultFolder, const QString &programFolder, std::FILE *out,
                   std::FILE *err);

} // namespace kova::updater
