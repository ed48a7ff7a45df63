#pragma once

namespace kova::shell
{

class MdiMain;

// Plugs every document window this build has into the main window's
// registry: one registration call per window type.
void registerKnownWindows(MdiMain &main);

} // namespace kova::shell
