// The site generator's manifest reader over any file content: what it lists
// is always something it may remove (a plain file name of the folder, none of
// the generator's own), found again by its hash, and a manifest it cannot
// read whole lists nothing.
#include "details/SiteHash.h"
#include "details/SiteManifest.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;
using namespace kova::details::site;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const OldManifest m = parseManifest(bytes);
    if (m.state == OldManifest::State::Missing)
        fuzz::fail("bytes read as no manifest at all");
    if (m.state == OldManifest::State::Foreign) {
        if (!m.entries.empty())
            fuzz::fail("a manifest not read whole lists pages");
        return 0;
    }
    for (size_t k = 0; k < m.entries.size(); ++k) {
        const OldManifest::Entry &e = m.entries[k];
        if (k > 0 && m.entries[k - 1].name > e.name)
            fuzz::fail("the entries are not sorted by name hash");
        if (e.offset < 0 || e.length < 0 || qsizetype(e.offset) + e.length > m.bytes.size())
            fuzz::fail("an entry's name lies outside the manifest");
        const QByteArray name = m.nameOf(e);
        if (!isPageName(name))
            fuzz::fail("a listed name is not a page name", QString::fromLatin1(name.toHex()));
        if (nameHash(name) != e.name)
            fuzz::fail("a listed name does not match its hash", QString::fromLatin1(name.toHex()));
        const OldManifest::Entry *found = m.find(e.name);
        if (!found || found->name != e.name)
            fuzz::fail("a listed name is not found by its hash");
    }
    const QByteArrayView lines = m.lines();
    if (!lines.isEmpty() && !lines.endsWith('\n'))
        fuzz::fail("the page lines do not end in a line break");
    // In place only where the state word and the index hash can be written
    // over as they were read.
    if (m.inPlace) {
        if (m.stateAt < 0 || m.stateAt + 8 > m.fileSize || m.indexAt < 0 || m.indexAt + 16 > m.fileSize ||
            m.fileSize != bytes.size())
            fuzz::fail("a manifest to change in place has its words outside the file");
        const QByteArrayView state = QByteArrayView(bytes).sliced(m.stateAt, 8);
        if (state != Complete && state != UnderWay)
            fuzz::fail("the state word to write over is not one");
    }
    return 0;
}
