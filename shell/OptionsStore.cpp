/*
 * Maps the settings store's Settings, Folders, MusicPlayer and Chat sections onto the LiveOptions
 * fields and back. loadOptions reads each key with a fallback; yes/no keys pass through flag,
 * which treats any non-zero whole number as on. saveOptions writes them back as "1" or "0" through
 * bit, so a save followed by a load gives the same values. Folder keys are written by
 * storeFolders, which saveOptions calls and which can also be called alone. The chat server comes
 * from a separate INI file through readChatServer, not from the store.
 */
#include "shell/OptionsStore.h"

#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"

#include <algorithm>

namespace kova::shell
{

namespace
{
const QString Settings = QStringLiteral("Settings");
const QString Folders = QStringLiteral("Folders");
const QString Music = QStringLiteral("MusicPlayer");
const QString Chat = QStringLiteral("Chat");

// def becomes intValue's fallback as 1 or 0, so an absent key yields def, and any other non-zero
// number, such as "2" or "-1", reads as true.
bool flag(const SettingsStore &store, const QString &section, const QString &key, bool def)
{
    // Anything but a whole number leaves the design state.
    return store.intValue(section, key, def ? 1 : 0) != 0;
}

// The inverse of flag: true is stored as "1" and false as "0", and flag reads these back
// unchanged.
QString bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

QString defaultChatServer()
{
    return QStringLiteral("irc.kovador.net");
}

QString defaultEmailAddress()
{
    return QStringLiteral("you@kovador.net");
}

void loadOptions(const SettingsStore &store, LiveOptions &o)
{
    // Defaults: LastSystem, DetectUrl, AutoLoadPls and AutoSavePls start on; every other flag read
    // here starts off.
    o.LastSystem = flag(store, Settings, QStringLiteral("LastSystemSave"), true);
    o.CompactData = flag(store, Settings, QStringLiteral("CompactDatabase"), false);
    o.RepairData = flag(store, Settings, QStringLiteral("RepairDatabase"), false);
    o.Sort = flag(store, Settings, QStringLiteral("SortDatabase"), false);
    o.DetectUrl = flag(store, Settings, QStringLiteral("DetectURL"), true);
    o.LoadMusic = flag(store, Music, QStringLiteral("LoadMusicPlayerAtStart"), false);
    o.PlayMusic = flag(store, Music, QStringLiteral("StartPlayingMusicAtStart"), false);
    o.AutoLoadPls = flag(store, Music, QStringLiteral("AutoLoadPlaylist"), true);
    o.AutoSavePls = flag(store, Music, QStringLiteral("AutoSavePlaylist"), true);

    // Assigned only when the key exists, so whatever o.HTMLFormat held before the call is kept for
    // an absent key, while a stored empty value still replaces it.
    if (store.contains(Settings, QStringLiteral("HTMLFormat")))
        o.HTMLFormat = store.value(Settings, QStringLiteral("HTMLFormat"));

    // No fallback is passed and defaultFolders is not consulted, so an absent folder key leaves
    // the field empty.
    o.DataFiles = store.value(Folders, QStringLiteral("DataFiles"));
    o.CheatFiles = store.value(Folders, QStringLiteral("CheatFiles"));
    o.Reviews = store.value(Folders, QStringLiteral("Reviews"));
    o.CheatDatabases = store.value(Folders, QStringLiteral("CheatDatabases"));
    o.Companys = store.value(Folders, QStringLiteral("Companys"));

    // The port stays text and is not checked for being a number.
    o.Port = store.value(Chat, QStringLiteral("Port"), QStringLiteral("6669"));
    o.NickName = store.value(Chat, QStringLiteral("NickName"), QStringLiteral("KOVA2kBeta5a"));
    o.Email = store.value(Chat, QStringLiteral("Email"), defaultEmailAddress());
    o.UseTLS = flag(store, Chat, QStringLiteral("UseTLS"), false);
    // The comparison is exact and case-sensitive: only "Windows-1252" selects that encoding, and
    // anything else, including an absent key or "windows-1252", becomes UTF-8.
    o.ChatEncoding = store.value(Chat, QStringLiteral("Encoding")) == QLatin1String("Windows-1252")
                         ? QStringLiteral("Windows-1252")
                         : QStringLiteral("UTF-8");
    // An absent key gives 5000, then the value is held to 100..1000000: a stored 50 becomes 100,
    // and 2000000 becomes 1000000.
    o.ChatHistoryLines = std::clamp(store.intValue(Chat, QStringLiteral("HistoryLines"), 5000), 100, 1000000);
    // SkipEmptyParts drops the gaps left by repeated or trailing spaces, so "a  b " gives ["a",
    // "b"] and an empty value gives an empty list; saveOptions joins them back with single spaces.
    o.AcceptedCertificates =
        store.value(Chat, QStringLiteral("AcceptedCertificates")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Kept within 1..1000, so a stored 0 becomes one attempt.
    o.ChatReconnectAttempts =
        std::clamp(store.intValue(Chat, QStringLiteral("ReconnectAttempts"), 10), 1, 1000);
    o.ChatAutoRejoin = flag(store, Chat, QStringLiteral("AutoRejoin"), false);
    o.ChatAccount = store.value(Chat, QStringLiteral("Account"));
    o.ChatLoginWithoutTls = flag(store, Chat, QStringLiteral("LoginWithoutTLS"), false);
}

// Writes the five folder fields as they stand, including empty ones, with no check that the
// folders exist.
void storeFolders(SettingsStore &store, const LiveOptions &o)
{
    store.setValue(Folders, QStringLiteral("DataFiles"), o.DataFiles);
    store.setValue(Folders, QStringLiteral("CheatFiles"), o.CheatFiles);
    store.setValue(Folders, QStringLiteral("Reviews"), o.Reviews);
    store.setValue(Folders, QStringLiteral("CheatDatabases"), o.CheatDatabases);
    store.setValue(Folders, QStringLiteral("Companys"), o.Companys);
}

void saveOptions(SettingsStore &store, const LiveOptions &o)
{
    store.setValue(Settings, QStringLiteral("RepairDatabase"), bit(o.RepairData));
    store.setValue(Settings, QStringLiteral("CompactDatabase"), bit(o.CompactData));
    store.setValue(Settings, QStringLiteral("LastSystemSave"), bit(o.LastSystem));
    store.setValue(Settings, QStringLiteral("HTMLFormat"), o.HTMLFormat);
    storeFolders(store, o);
    store.setValue(Music, QStringLiteral("LoadMusicPlayerAtStart"), bit(o.LoadMusic));
    store.setValue(Music, QStringLiteral("StartPlayingMusicAtStart"), bit(o.PlayMusic));
    store.setValue(Music, QStringLiteral("AutoLoadPlaylist"), bit(o.AutoLoadPls));
    store.setValue(Music, QStringLiteral("AutoSavePlaylist"), bit(o.AutoSavePls));
    store.setValue(Settings, QStringLiteral("SortDatabase"), bit(o.Sort));
    store.setValue(Settings, QStringLiteral("DetectURL"), bit(o.DetectUrl));
    // The server is written under "Server2", a key that loadOptions never reads back.
    store.setValue(Chat, QStringLiteral("Server2"), o.Server);
    store.setValue(Chat, QStringLiteral("Port"), o.Port);
    store.setValue(Chat, QStringLiteral("NickName"), o.NickName);
    store.setValue(Chat, QStringLiteral("Email"), o.Email);
    store.setValue(Chat, QStringLiteral("UseTLS"), bit(o.UseTLS));
    store.setValue(Chat, QStringLiteral("Encoding"), o.ChatEncoding);
    store.setValue(Chat, QStringLiteral("HistoryLines"), o.ChatHistoryLines);
    store.setValue(Chat, QStringLiteral("AcceptedCertificates"),
                   o.AcceptedCertificates.join(QLatin1Char(' ')));
    store.setValue(Chat, QStringLiteral("ReconnectAttempts"), o.ChatReconnectAttempts);
    store.setValue(Chat, QStringLiteral("AutoRejoin"), bit(o.ChatAutoRejoin));
    store.setValue(Chat, QStringLiteral("Account"), o.ChatAccount);
    store.setValue(Chat, QStringLiteral("LoginWithoutTLS"), bit(o.ChatLoginWithoutTls));
}

FolderDefaults defaultFolders(const QString &programFolder)
{
    // Companys defaults to the program folder itself rather than to a subfolder.
    return {AppPaths::join(programFolder, QStringLiteral("\\data")),
            AppPaths::join(programFolder, QStringLiteral("\\Cheats")),
            AppPaths::join(programFolder, QStringLiteral("\\Reviews")),
            AppPaths::join(programFolder, QStringLiteral("\\CheatLibs")), programFolder};
}

QString readChatServer(INIFunctions &ini, const QString &sharedSettingsFile)
{
    // The assignment outlives the call, so later ReadCurrentValue calls on the same INIFunctions
    // object also read the shared file.
    ini.CurrentIniFile = sharedSettingsFile;
    return ini.ReadCurrentValue(QStringLiteral("MainSettings"), QStringLiteral("IRCChatServer"));
}

} // namespace kova::shell
