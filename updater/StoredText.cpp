#include "updater/StoredText.h"
#include "common/AtomicFile.h"

#include <QFile>

namespace kova::updater
{

namespace
{
// The stored files are small text files; anything larger is not ours.
constexpr qint64 MaxTextFile = 64 * 1024 * 1024;
} // namespace

bool ConvertText(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || in.size() > MaxTextFile)
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QByteArray out;
    out.reserve(bytes.size() + bytes.count('\n') + 2);
    for (const char c : bytes) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    out += "\r\n";
    return writeFileAtomically(path, out);
}

bool StoreDownloaded(const QByteArray &bytes, const QString &path)
{
    // The bytes are kept as they are: each one is one character of the
    // single-byte code page, so no decoding is needed to keep them. The last
    // one is dropped only when it ends a line: a file whose last line has no
    // line end keeps every byte.
    const bool endsInLineEnd = !bytes.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith('\r'));
    QByteArray text = endsInLineEnd ? bytes.left(bytes.size() - 1) : bytes;
    text += "\r\n";
    if (!writeFileAtomically(path, text))
        return false;
    return ConvertText(path);
}

} // namespace kova::updater
