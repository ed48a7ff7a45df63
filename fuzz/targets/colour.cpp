// The chat's colour codes and the link words of the chat display.
#include "chat/ChatLinks.h"
#include "chat/ColourText.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    // The input's size parity picks Black or White as the second argument, so both are covered.
    const ColourText parsed = ParseColourText(text, size % 2 ? Black : White);
    QString joined;
    for (const ColourRun &run : parsed.runs) {
        joined += run.text;
        ChatPalette(run.colour);
        ChatPalette(run.background);
    }
    // The runs' texts, joined in order, must give exactly the plain text.
    if (joined != parsed.plain)
        fuzz::fail("the runs do not make up the plain text");
    if (parsed.plain.size() > text.size())
        fuzz::fail("the plain text grew");
    // About sixteen positions are probed at any length: for 100 characters the step is 6, giving
    // -1, 5, …, 101.
    const qsizetype step = qMax<qsizetype>(1, text.size() / 16);
    // Positions start at -1 and go past the end so that out-of-range carets are probed too.
    for (qsizetype i = -1; i <= text.size() + 1; i += step) {
        const QString word = ChatLinks::LinkWordAt(text, i);
        if (ChatLinks::IsLink(word)) {
            ChatLinks::LinkToolTip(word);
            ChatLinks::LinkTarget(word);
        }
        if (const auto range = ChatLinks::TypedLinkRange(text, i)) {
            // A range must satisfy 0 <= first <= second <= the text's length.
            if (range->first < 0 || range->second < range->first || range->second > text.size())
                fuzz::fail("a typed link range outside the text");
        }
    }
    return 0;
}
