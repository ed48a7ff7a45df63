// Link detection in the rich text: mail addresses, prefixed links, the
// typed link at the caret and the word under the mouse.
#include "details/LinkFinder.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;
using namespace kova::details;

namespace
{
void checkRanges(const QList<LinkFinder::Range> &ranges, const QString &text)
{
    // Each range must be non-empty and end no later than the text does.
    for (const auto &r : ranges)
        if (r.start < 0 || r.length <= 0 || r.start + r.length > text.size())
            fuzz::fail("a link range outside the text");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    checkRanges(LinkFinder::mailAddressRanges(text), text);
    for (const char *prefix : {"http://", "www.", "ftp://", "https://"})
        checkRanges(LinkFinder::prefixedLinkRanges(text, QString::fromLatin1(prefix)), text);
    // As in the colour target, the step keeps the probe near sixteen positions, including -1 and
    // one past the end.
    const int step = qMax(1, int(text.size()) / 16);
    for (int i = -1; i <= text.size() + 1; i += step) {
        if (const auto r = LinkFinder::typedLinkRange(text, i))
            checkRanges({*r}, text);
        const LinkFinder::Hover hover = LinkFinder::hoverAt(text, i);
        LinkFinder::startsWithLinkPrefix(hover.word);
        // These results are discarded; only crashes count.
        LinkFinder::openTarget(hover.word);
    }
    return 0;
}
