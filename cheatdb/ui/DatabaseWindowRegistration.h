#pragma once

namespace kova::shell
{
class WindowRegistry;
}

namespace kova::cheatdb
{

// Registers the database window (frmDatabase) with the main window's
// registry: how it is made and wired to its host, and its commands
// (shell::DatabaseCommands), each bound to the member function of that name.
void registerDatabaseWindow(shell::WindowRegistry &windows);

} // namespace kova::cheatdb
