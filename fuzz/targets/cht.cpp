// Emulator cheat files: whatever is read is written back and reads the same.
#include "cheatdb/ChtFile.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;
using namespace kova::cheatdb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The result is discarded; the call runs only to see that it does not crash.
    LooksLikeCht(bytes);
    const ChtDocument first = ParseCht(bytes);
    for (const ChtEntry &e : first.entries) {
        ChtTitle(e.value(QStringLiteral("desc")));
        // The code is split both with a system name and without one, so both paths run.
        const ChtCodeView view =
            ChtSplitCode(e.value(QStringLiteral("code")), QStringLiteral("Nintendo - Nintendo DS"));
        ChtSplitCode(e.value(QStringLiteral("code")));
        // The lines of a split code are the string's own parts, in order.
        if (!view.malformed && view.lines.size() > 1 && view.joiner != QLatin1String(";") &&
            view.lines.join(view.joiner) != e.value(QStringLiteral("code")).trimmed())
            fuzz::fail("the lines of a code do not join back to it", e.value(QStringLiteral("code")));
    }
    // The parsed entries are written out; the new bytes must be recognised and parse back to the
    // same shape.
    const QByteArray written = WriteCht(first.entries);
    if (!LooksLikeCht(written))
        fuzz::fail("a written file is not recognised");
    const ChtDocument second = ParseCht(written);
    if (second.entries.size() != first.entries.size())
        fuzz::fail("entries lost on the way round", QString::number(first.entries.size()));
    // The count that the writer put in the file must equal the entries read back from it.
    if (second.declaredCount != second.entries.size())
        fuzz::fail("the written count disagrees with the entries");
    for (qsizetype i = 0; i < first.entries.size(); ++i) {
        const ChtEntry &a = first.entries.at(i);
        const ChtEntry &b = second.entries.at(i);
        // Entries read back are numbered from 0 in order, and each keeps its number of fields.
        if (b.index != i || a.fields.size() != b.fields.size())
            fuzz::fail("an entry's fields changed on the way round", QString::number(i));
        for (qsizetype k = 0; k < a.fields.size(); ++k) {
            const ChtField &fa = a.fields.at(k);
            const ChtField &fb = b.fields.at(k);
            if (fa.key != fb.key)
                fuzz::fail("a key changed on the way round", fa.key);
            // Line breaks may become blanks where the format cannot hold them.
            const bool multiLine =
                fa.value.contains(QLatin1Char('\n')) || fa.value.contains(QLatin1Char('\r'));
            // A value must return identical unless it holds a line break, or it was read unquoted
            // yet begins with a quote mark; only those two cases may differ.
            if (!multiLine && fa.value != fb.value && !(!fa.quoted && fa.value.startsWith(QLatin1Char('"'))))
                fuzz::fail("a value changed on the way round", fa.key + QLatin1Char('=') + fa.value);
        }
    }
    // A second round changes nothing at all.
    if (WriteCht(second.entries) != written)
        fuzz::fail("writing is not stable");
    return 0;
}
