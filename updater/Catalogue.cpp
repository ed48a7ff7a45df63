#include "updater/Catalogue.h"
#include "common/CodePage.h"
#include "common/ProfileFile.h"

#include <QFile>
#include <QRegularExpression>

namespace kova::updater
{

namespace
{
bool isSha256(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return re.match(text).hasMatch();
}

void addLine(QList<CatalogueEntry> &out, const QByteArray &raw)
{
    if (raw.isEmpty() || out.size() >= CatalogueLimits::MaxEntries)
        return;
    const QString line = CodePage::decode(raw.left(CatalogueLimits::MaxLineLength));
    const QStringList f = line.split(QLatin1Char('|'));
    if (f.size() < 4)
        return;
    CatalogueEntry e{f.at(0), f.at(1), f.at(2), f.at(3), QString()};
    if (f.size() >= 5 && isSha256(f.at(4).trimmed()))
        e.sha256 = f.at(4).trimmed().toLower();
    out << e;
}
} // namespace

QList<CatalogueEntry> parseCatalogue(const QByteArray &bytes)
{
    QList<CatalogueEntry> out;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes.at(i) == '\r') {
            addLine(out, bytes.mid(start, i - start));
            if (i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        addLine(out, bytes.mid(start));
    return out;
}

QList<CatalogueEntry> FileOpen(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Read what the file holds, up to the limit. Asking for the limit at
    // once would make room for all of it (16 MB for every catalogue,
    // however small); the size the file reports is only a hint, so reading
    // goes on until its end.
    QByteArray bytes;
    while (bytes.size() < CatalogueLimits::MaxFileBytes && !f.atEnd()) {
        const qint64 left = f.size() - f.pos();
        const QByteArray slice =
            f.read(qMin<qint64>(CatalogueLimits::MaxFileBytes - bytes.size(), left > 0 ? left : 64 * 1024));
        if (slice.isEmpty())
            break;
        bytes += slice;
    }
    return parseCatalogue(bytes);
}

InstalledRecord::InstalledRecord(QString currentIni, QString category)
    : m_file(std::move(currentIni)), m_category(std::move(category))
{
}

QString InstalledRecord::oldDate(const QString &description) const
{
    if (m_file.isEmpty())
        return QString();
    return Profile::read(m_file, m_category, description);
}

bool InstalledRecord::isInstalled(const CatalogueEntry &entry) const
{
    if (entry.date.isEmpty())
        return true;
    // A sentinel tells a missing key from a key with an empty value.
    static const QString missing = QStringLiteral("\x01missing");
    if (m_file.isEmpty())
        return false;
    const QString value = Profile::read(m_file, m_category, entry.description, missing);
    // The store trims blanks around values, so the date is compared as stored.
    return value != missing && value == entry.date.trimmed();
}

bool RecordInstalled(const QString &currentIni, const QString &category, const CatalogueEntry &entry)
{
    const QString &key = entry.description;
    if (key.trimmed().isEmpty() || key != key.trimmed() || key.contains(QLatin1Char('=')) ||
        key.contains(QLatin1Char('\r')) || key.contains(QLatin1Char('\n')) ||
        key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')) ||
        category.contains(QLatin1Char(']')) || entry.date.contains(QLatin1Char('\r')) ||
        entry.date.contains(QLatin1Char('\n')))
        return false;
    if (!Profile::write(currentIni, category, key, entry.date))
        return false;
    return InstalledRecord(currentIni, category).isInstalled(entry);
}

QList<CatalogueEntry> RemoveUpdated(const QList<CatalogueEntry> &entries, const InstalledRecord &record)
{
    QList<CatalogueEntry> out;
    for (const CatalogueEntry &e : entries)
        if (!record.isInstalled(e))
            out << e;
    return out;
}

} // namespace kova::updater
