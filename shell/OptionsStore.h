#pragma once
#include "common/AppContext.h"

#include <QString>

namespace kova
{
class SettingsStore;
class INIFunctions;
} // namespace kova

namespace kova::shell
{

// Design texts of the settings dialog that the product chooses itself.
QString defaultChatServer();   // the one preset entry of the server list
QString defaultEmailAddress(); // the e-mail box's placeholder address

// Fills the options from the store, each value with its default when absent
// or unreadable. Folder boxes stay empty until something stores them; the
// page template is taken only when stored. The chat server is not read here.
void loadOptions(const SettingsStore &store, LiveOptions &options);

// Stores the options in the order the OK button writes them.
void saveOptions(SettingsStore &store, const LiveOptions &options);

// The five folder defaults under a program folder, in the order DataFiles,
// CheatFiles, Reviews, CheatDatabases, Companys.
struct FolderDefaults {
    QString DataFiles, CheatFiles, Reviews, CheatDatabases, Companys;
};
FolderDefaults defaultFolders(const QString &programFolder);
void storeFolders(SettingsStore &store, const LiveOptions &options);

// "MainSettings"/"IRCChatServer" of the shared settings file; the INI
// library shows its own message when the file is missing.
QString readChatServer(INIFunctions &ini, const QString &sharedSettingsFile);

} // namespace kova::shell
