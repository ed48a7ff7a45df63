/*
 * Builds the closing message of a site run from a SiteReport. The message names the folder in
 * native separators and says whether any pages are missing. Then each non-empty list follows under
 * its own heading, and the counts come last. Lines are joined with "\r\n".
 */
#include "details/SiteReport.h"

#include <QDir>

namespace kova::details
{

QString SiteReport::counts() const
{
    QString out = QStringLiteral("%1 pages written, %2 kept, %3 removed; index.html %4.")
                      .arg(written)
                      .arg(kept)
                      .arg(removed)
                      .arg(indexWritten ? QStringLiteral("written") : QStringLiteral("unchanged"));
    // The reason is added only for a full run that recorded one, so an incremental run's counts
    // end with the index.
    if (fullRun && !fullReason.isEmpty())
        out += QStringLiteral(" Every page was written: ") + fullReason + QLatin1Char('.');
    return out;
}

namespace
{
void listLines(QString &out, const QString &heading, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // A long list is cut: the message must still fit on the screen.
    constexpr int Shown = 15;
    out += QStringLiteral("\r\n\r\n") + heading;
    for (int i = 0; i < lines.size() && i < Shown; ++i)
        out += QStringLiteral("\r\n    ") + lines.at(i);
    // For example, 20 lines show the first 15 and then "and 5 more".
    if (lines.size() > Shown)
        out += QStringLiteral("\r\n    and %1 more").arg(lines.size() - Shown);
}
} // namespace

QString SiteReport::text(const QString &folder) const
{
    // Pages count as missing only when a title was unnamable or a page failed to write; shared
    // titles and unremoved pages do not count.
    QString out = QStringLiteral("The web site was saved in ") + QDir::toNativeSeparators(folder) +
                  (pagesMissing() ? QStringLiteral(", but some pages are missing.") : QStringLiteral("."));
    listLines(
        out,
        QStringLiteral("Not saved, because the title cannot be a file name (it holds one of \\ / : * ? \" "
                       "< > | or a control character):"),
        unnamable);
    listLines(out, QStringLiteral("Not saved, because the file could not be written:"), notWritten);
    listLines(out,
              QStringLiteral("Saved on one page for several entries of the same title (the page shows the "
                             "last of them):"),
              shared);
    listLines(out, QStringLiteral("Pages of entries that are gone could not be removed:"), notRemoved);
    out += QStringLiteral("\r\n\r\n") + counts();
    return out;
}

} // namespace kova::details
