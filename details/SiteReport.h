#pragma once
#include <QString>
#include <QStringList>

namespace kova::details
{

// What a site run did and what it could not do as asked. The window and
// kovadb show it alike.
struct SiteReport {
    // Node titles whose page names cannot be files (no pages, no index line).
    QStringList unnamable;
    // Pages that could not be written: the file name, ": " and the reason.
    QStringList notWritten;
    // Titles that more than one node carries: those nodes share one set of
    // pages, and the later node's texts are on them.
    QStringList shared;
    // Pages of earlier runs that could not be removed: the file name, ": "
    // and the reason. They stay listed and are tried again next time.
    QStringList notRemoved;

    // Pages (the index not counted) written, left as they were because
    // their content had not changed, and removed because their node is gone.
    qint64 written = 0;
    qint64 kept = 0;
    qint64 removed = 0;
    bool indexWritten = false;
    // Whether every page was written; then why (no manifest, other options...).
    bool fullRun = true;
    QString fullReason;

    bool pagesMissing() const { return !unnamable.isEmpty() || !notWritten.isEmpty(); }
    bool clean() const { return !pagesMissing() && shared.isEmpty() && notRemoved.isEmpty(); }
    // "12 pages written, 30000 kept, 3 removed; index.html written."
    QString counts() const;
    // The closing message: where the site went, the counts, and every list
    // above that is not empty.
    QString text(const QString &folder) const;
};

} // namespace kova::details
