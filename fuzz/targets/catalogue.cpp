// The update catalogue and the record of installed updates.
//
// The record is an INI file read again for every entry asked about, so a
// few entries per input are asked, not the whole catalogue: the cost of a
// thousand-line input would otherwise be a thousand reads of the record.
#include "updater/Catalogue.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;
using namespace kova::updater;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QList<QByteArray> parts = fuzz::splitInput(fuzz::bytesOf(data, size), 2);
    const QList<CatalogueEntry> entries = parseCatalogue(parts.at(0));
    if (entries.size() > CatalogueLimits::MaxEntries)
        fuzz::fail("more entries than the limit");
    const QString catalogueFile = fuzz::writeScratch(QStringLiteral("cheatdbs.txt"), parts.at(0));
    if (FileOpen(catalogueFile) != entries)
        fuzz::fail("the file and the bytes give different catalogues");
    const QString current = fuzz::writeScratch(QStringLiteral("current.ini"), parts.at(1));
    const InstalledRecord record(current, QStringLiteral("cheatdbs"));
    const qsizetype from = entries.isEmpty() ? 0 : (size ? data[size / 2] : 0) % entries.size();
    const QList<CatalogueEntry> asked = entries.mid(from, 4);
    const QList<CatalogueEntry> left = RemoveUpdated(asked, record);
    // What is left is the entries asked about, in order, less the installed ones.
    qsizetype at = 0;
    for (const CatalogueEntry &e : left) {
        while (at < asked.size() && !(asked.at(at) == e))
            ++at;
        if (at++ >= asked.size())
            fuzz::fail("removing installed entries added one", e.description);
    }
    for (const CatalogueEntry &e : asked)
        record.oldDate(e.description);
    return 0;
}
