// The update catalogue and the record of installed updates.
#include "Catalogue.h"
#include "FuzzSupport.h"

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
    const QList<CatalogueEntry> left = RemoveUpdated(entries, record);
    if (left.size() > entries.size())
        fuzz::fail("removing installed entries added some");
    for (const CatalogueEntry &e : entries.mid(0, 4))
        record.oldDate(e.description);
    return 0;
}
