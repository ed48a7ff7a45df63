#pragma once

namespace kova::shell
{

class MdiMain;

// Plugs the document windows of the other folders into the main window's
// registry, each through its own library's registration function.
void registerKnownWindows(MdiMain &main);

} // namespace kova::shell
