// Playlist files: loaded, saved and loaded again to the same list.
#include "player/Playlist.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;
using namespace kova::player;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QString path = fuzz::writeScratch(QStringLiteral("list.tsl"), fuzz::bytesOf(data, size));
    Playlist list;
    list.LoadList(path);
    // Only the first eight rows are displayed, bounding the cost for long lists.
    for (int row = 0; row < qMin(list.count(), 8); ++row) {
        list.data(list.index(row), Qt::DisplayRole);
        Playlist::GetFileName(list.path(row));
    }
    const QString copy = fuzz::scratchFolder() + QStringLiteral("/copy.tsl");
    // Anything that loaded, however odd, must be savable.
    if (!list.Save_List(copy))
        fuzz::fail("a loaded playlist cannot be saved");
    Playlist again;
    again.LoadList(copy);
    // Only the paths are compared; what a row displays is not.
    if (again.paths() != list.paths())
        fuzz::fail("the playlist changed on the way round");
    return 0;
}
