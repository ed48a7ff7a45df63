// The ".kova" download lists in their three layouts.
#include "resources/SectionList.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;
using namespace kova::resources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The result is discarded; this runs only to catch crashes.
    splitListLines(bytes);
    const QString path = fuzz::writeScratch(QStringLiteral("list.kova"), bytes);
    // The same file is read in every layout, whichever one it was written for.
    for (ListLayout layout : {ListLayout::FileFirst, ListLayout::NameFirst, ListLayout::Patches}) {
        const SectionListResult r = readSectionList(path, layout);
        // A failed read must name a line that is not negative; successful reads are not checked.
        if (!r.ok && r.badLine < 0)
            fuzz::fail("a negative bad line");
    }
    return 0;
}
