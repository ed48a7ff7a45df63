/*
 * Reads and writes whole cheat text files and refuses any file larger than MaxDocumentBytes. Read
 * decodes the bytes from readBytes through the code page. Write encodes the text, adds CR LF and
 * passes the bytes to writeBytes, which replaces the file atomically.
 */
#include "details/CheatText.h"

#include "common/AtomicFile.h"
#include "common/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kova::details::CheatText
{

bool tooLarge(const QString &path)
{
    return QFileInfo(path).size() > MaxDocumentBytes;
}

QString tooLargeMessage(const QString &path)
{
    // With the 64 MB limit, the message ends "up to 64 MB"; the size it shows is the one the file
    // system reports.
    return QStringLiteral("The file ") + QDir::toNativeSeparators(path) +
           QStringLiteral(" is too large to open (%1 bytes). Documents of up to %2 MB can be opened.")
               .arg(QFileInfo(path).size())
               .arg(MaxDocumentBytes / (1024 * 1024));
}

bool readBytes(const QString &path, QByteArray *bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // One byte more than allowed tells a file that is too large, whatever
    // its reported size (a device or a pipe reports none).
    QByteArray data = f.read(MaxDocumentBytes + 1);
    // On a read error, or when more than MaxDocumentBytes came back, *bytes is left untouched.
    if (f.error() != QFileDevice::NoError || data.size() > MaxDocumentBytes)
        return false;
    *bytes = std::move(data);
    return true;
}

bool read(const QString &path, QString *text)
{
    QByteArray bytes;
    if (!readBytes(path, &bytes))
        return false;
    *text = CodePage::decode(bytes);
    return true;
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileAtomically(path, bytes, error);
}

bool write(const QString &path, const QString &text, QString *error)
{
    return writeBytes(path, CodePage::encode(text) + "\r\n", error);
}

} // namespace kova::details::CheatText
