#include "common/Shell.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kova
{

namespace
{
// Files that the desktop would run rather than show, by their extension,
// whether or not they carry the executable bit.
bool isLauncher(const QFileInfo &info)
{
    static const QStringList suffixes = {
        QStringLiteral("desktop"), QStringLiteral("exe"),     QStringLiteral("com"), QStringLiteral("bat"),
        QStringLiteral("cmd"),     QStringLiteral("scr"),     QStringLiteral("pif"), QStringLiteral("msi"),
        QStringLiteral("lnk"),     QStringLiteral("vbs"),     QStringLiteral("vbe"), QStringLiteral("js"),
        QStringLiteral("jse"),     QStringLiteral("wsf"),     QStringLiteral("wsh"), QStringLiteral("ps1"),
        QStringLiteral("sh"),      QStringLiteral("py"),      QStringLiteral("pl"),  QStringLiteral("jar"),
        QStringLiteral("run"),     QStringLiteral("appimage")};
    // suffix() is the text after the last dot and case is ignored, so "notes.txt.SH" counts as a
    // launcher.
    return suffixes.contains(info.suffix(), Qt::CaseInsensitive);
}

QUrl localDocument(const QString &path)
{
    if (path.isEmpty())
        return QUrl();
    const QFileInfo info(path);
    // isFile is false for a missing path and for a folder, so both are refused here.
    if (!info.isFile() || info.isExecutable() || isLauncher(info))
        return QUrl();
    // A link may point at a program under a harmless name.
    const QFileInfo target(info.canonicalFilePath());
    if (target.isExecutable() || isLauncher(target))
        return QUrl();
    // A relative path is resolved against the current folder.
    return QUrl::fromLocalFile(info.absoluteFilePath());
}
} // namespace

QUrl Shell::linkAddress(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return QUrl();
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return linkAddress(QStringLiteral("http://") + t);
    if (t.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive))
        return linkAddress(QStringLiteral("ftp://") + t);
    // A scheme of one letter is a drive ("C:\..."), not a scheme.
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch m = schemePattern.match(t);
    if (!m.hasMatch())
        return localDocument(t);
    const QString scheme = m.captured(1).toLower();
    const QUrl url(t, QUrl::TolerantMode);
    if (!url.isValid())
        return QUrl();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        return url.host().isEmpty() ? QUrl() : url;
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QUrl() : url;
    if (scheme == QLatin1String("file"))
        return localDocument(url.toLocalFile());
    // Every other scheme is refused, whatever the desktop could do with it.
    return QUrl();
}

bool Shell::isPage(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    if (!address.isLocalFile())
        return false;
    static const QStringList pages = {QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xhtml"),
                                      QStringLiteral("txt")};
    return pages.contains(QFileInfo(address.toLocalFile()).suffix(), Qt::CaseInsensitive);
}

bool Shell::openLink(const QString &target)
{
    const QUrl address = linkAddress(target);
    if (!address.isValid()) {
        linkRefused(target);
        return false;
    }
    if (openAddress(target, address))
        return true;
    // No browser on this desktop: the program shows the page itself.
    return isPage(address) && m_pageViewer && m_pageViewer(address);
}

} // namespace kova
