#include "CheatText.h"

#include "CodePage.h"

#include <QFile>
#include <QSaveFile>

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
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool write(const QString &path, const QString &text)
{
    return writeBytes(path, CodePage::encode(text) + "\r\n");
}

} // namespace kova::details::CheatText
