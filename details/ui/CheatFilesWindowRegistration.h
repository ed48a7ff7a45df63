#pragma once

namespace kova::shell
{
class WindowRegistry;
}

namespace kova::details
{

// Registers the cheat files window (frmCheatfiles) with the main window's
// registry: how it is made and wired to its host, and its commands
// (shell::CheatFilesCommands), each bound to the member function of that name.
void registerCheatFilesWindow(shell::WindowRegistry &windows);

} // namespace kova::details
