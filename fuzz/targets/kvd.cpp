// Data-update files: the record count and the length-prefixed texts.
#include "cheatdb/KvdFile.h"
#include "common/KovaError.h"
#include "fuzz/FuzzSupport.h"

#include <QBuffer>

using namespace kova;
using namespace kova::cheatdb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    QByteArray bytes = fuzz::bytesOf(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    KvdReader reader(&buffer);
    QList<KvdRecord> records;
    try {
        const qint32 count = reader.readCount();
        KvdRecord record;
        for (qint32 i = 0; i < count && reader.readRecord(record, i); ++i)
            records << record;
    } catch (const KovaError &) {
        return 0; // a damaged file is reported, which is all that is asked
    }
    // What was read is written back the same way and reads the same again.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    KvdWriter writer(&out);
    try {
        writer.writeCount(qint32(records.size()));
        for (const KvdRecord &r : std::as_const(records))
            writer.writeRecord(r);
    } catch (const KovaError &) {
        fuzz::fail("a record that was read cannot be written back");
    }
    out.close();
    out.open(QIODevice::ReadOnly);
    KvdReader again(&out);
    if (again.readCount() != records.size())
        fuzz::fail("the count changed on the way round");
    for (qint32 i = 0; i < records.size(); ++i) {
        KvdRecord r;
        if (!again.readRecord(r, i) || r.texts != records.at(i).texts)
            fuzz::fail("a record changed on the way round", QString::number(i));
    }
    return 0;
}
