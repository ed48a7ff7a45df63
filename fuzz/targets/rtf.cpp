// The rich text reader; what it reads must survive its own writer.
#include "details/Rtf.h"
#include "fuzz/FuzzSupport.h"

#include <QTextDocument>

using namespace kova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureGuiApp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    details::Rtf::looksLikeRtf(bytes);
    QTextDocument document;
    // Input the reader refuses ends here; only accepted input must round-trip.
    if (!details::Rtf::read(bytes, &document))
        return 0;
    const QByteArray written = details::Rtf::write(&document);
    QTextDocument again;
    if (!details::Rtf::read(written, &again))
        fuzz::fail("the writer's own output does not read back");
    // Only the plain text must survive; formatting may change on the way round.
    if (again.toPlainText() != document.toPlainText())
        fuzz::fail("the text changed on the way round", document.toPlainText().left(200));
    return 0;
}
