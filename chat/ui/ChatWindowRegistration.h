#pragma once

namespace kova::shell
{
class WindowRegistry;
}

namespace kova
{

// Registers the chat window (frmChat) with the main window's registry: how
// it is made, its frame, and its nickname kept by the host's settings.
void registerChatWindow(shell::WindowRegistry &windows);

} // namespace kova
