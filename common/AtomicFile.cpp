/*
 * Writes a whole file through QSaveFile, so the old content is replaced only after every byte was
 * written and committed.
 */
#include "common/AtomicFile.h"

#include <QSaveFile>

namespace kova
{

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    auto failed = [&] {
        if (error)
            *error = f.errorString();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly))
        return failed();
    if (f.write(bytes) != bytes.size()) {
        // The reason is taken first; cancelWriting then makes sure the short write never replaces
        // the file.
        const bool result = failed();
        f.cancelWriting();
        return result;
    }
    if (!f.commit())
        return failed();
    return true;
}

} // namespace kova
