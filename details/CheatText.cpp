#include "CheatText.h"

#include "AtomicFile.h"
#include "CodePage.h"

#include <QFile>

namespace kova::details::CheatText
{

bool read(const QString &path, QString *text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    *text = CodePage::decode(bytes);
    return true;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeFileAtomically(path, bytes);
}

bool write(const QString &path, const QString &text)
{
    return writeBytes(path, CodePage::encode(text) + "\r\n");
}

} // namespace kova::details::CheatText
