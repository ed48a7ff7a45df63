#include "KnownWindows.h"

#include "AppContext.h"
#include "MdiMain.h"
#include "WindowRegistry.h"

namespace kova::shell {

void registerKnownWindows(MdiMain &main)
{
    // Windows whose libraries are not part of this build stay unregistered:
    // their list bar items and menu commands then do nothing.
    (void)main;
}

} // namespace kova::shell
