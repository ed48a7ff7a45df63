/*
 * Runs the four trash commands against a cheat database: delete moves an item and everything below
 * it into the trash, trash lists the entries, restore brings one entry back, and empty-trash
 * removes entries for good. Each command parses its arguments, answers --help with its usage,
 * checks the number of positional arguments, opens the database named by the first one, calls the
 * cheatdb trash functions and reports one line through out. Problems reach the caller as thrown
 * CliFailure or UsageError; a finished command returns Success.
 */
#include "kovadb/TrashCommand.h"
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "common/KovaError.h"
#include "kovadb/CliSupport.h"
#include "kovadb/DbAccess.h"

#include <QDateTime>

namespace kova::kovadb
{

using namespace kova::cheatdb;

int cmdDelete(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("delete"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("delete"));
    // Exactly two positionals: the database and the item ID. The ID is parsed before the database
    // is opened, so a malformed ID fails without touching the file.
    p.requireCount(2, 2);
    const qint64 id = parseId(p.positional.at(1), QStringLiteral("delete"));
    auto db = openCheatDatabase(p.positional.at(0));
    // ID 0 is refused together with unknown IDs, so the root (the parent of top-level items)
    // cannot be moved to the trash.
    if (id == 0 || !ItemExists(*db, id))
        throw CliFailure(QStringLiteral("no item with ID ") + QString::number(id));
    const qint64 trashId = TrashSubtree(*db, id);
    // Finds the new entry in the listing to report its description and counts; if no entry matches
    // trashId, nothing is printed and the command still succeeds.
    for (const TrashEntry &e : ListTrash(*db))
        if (e.trashId == trashId)
            out(console, QStringLiteral("Moved \"%1\" (%2 items, %3 attached files) to the trash as entry %4")
                             .arg(e.description)
                             .arg(e.items)
                             .arg(e.files)
                             .arg(trashId));
    return Success;
}

int cmdTrash(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("trash"), args, {QStringLiteral("--tsv")}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("trash"));
    p.requireCount(1, 1);
    auto db = openCheatDatabase(p.positional.at(0));
    const QList<TrashEntry> entries = ListTrash(*db);
    // With --tsv each entry is one tab-separated line, its description flattened by oneLine, and
    // an empty trash prints nothing.
    const bool tsv = p.flags.contains(QStringLiteral("--tsv"));
    for (const TrashEntry &e : entries) {
        if (tsv) {
            out(console,
                QStringList{QString::number(e.trashId), TrashTimestamp(e.deletedAt), QString::number(e.topId),
                            oneLine(e.description), QString::number(e.items), QString::number(e.files)}
                    .join(QLatin1Char('\t')));
        } else {
            // The three-string arg fills %2 to %4 at once; the ID is padded to width 4 and the
            // time shown in local time, e.g. "   7  2024-01-02 10:00:00  item "Doom" (ID 1): 3
            // items, 0 attached files".
            out(console,
                QStringLiteral("%1  %2  %3 \"%4\" (ID %5): %6 items, %7 attached files")
                    .arg(e.trashId, 4)
                    .arg(e.deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         e.isFile() ? QStringLiteral("file") : QStringLiteral("item"), oneLine(e.description))
                    .arg(e.topId)
                    .arg(e.items)
                    .arg(e.files));
        }
    }
    if (!tsv && entries.isEmpty())
        out(console, QStringLiteral("The trash is empty."));
    return Success;
}

int cmdRestore(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("restore"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("restore"));
    p.requireCount(2, 2);
    const qint64 trashId = parseId(p.positional.at(1), QStringLiteral("restore"));
    auto db = openCheatDatabase(p.positional.at(0));
    // Checked first so an unknown entry gets its own message; any other KovaError from
    // RestoreTrash is passed on as a CliFailure with the same description.
    if (!TrashEntryExists(*db, trashId))
        throw CliFailure(QStringLiteral("no entry ") + QString::number(trashId) +
                         QStringLiteral(" in the trash"));
    RestoreResult r;
    try {
        r = RestoreTrash(*db, trashId);
    } catch (const KovaError &e) {
        throw CliFailure(e.description());
    }
    out(console, QStringLiteral("Restored entry %1: %2 items, %3 attached files (top item ID %4)")
                     .arg(trashId)
                     .arg(r.items)
                     .arg(r.files)
                     .arg(r.topId));
    // Printed only when the restore left something to say.
    if (!r.notice().isEmpty())
        out(console, r.notice());
    return Success;
}

int cmdEmptyTrash(const QStringList &args, Console &console)
{
    const ParsedArgs p =
        ParsedArgs::parse(QStringLiteral("empty-trash"), args, {}, {QStringLiteral("--older-than")});
    if (p.help)
        return printUsage(console, QStringLiteral("empty-trash"));
    p.requireCount(1, 1);
    int removed = 0;
    // DAYS must parse as a non-negative integer; the cutoff is now in UTC minus DAYS, so
    // --older-than 30 removes entries deleted more than 30 days ago and --older-than 0 removes
    // everything deleted before this moment.
    if (p.options.contains(QStringLiteral("--older-than"))) {
        bool ok = false;
        const int days = p.options.value(QStringLiteral("--older-than")).toInt(&ok);
        if (!ok || days < 0)
            throw UsageError(QStringLiteral("empty-trash"),
                             QStringLiteral("DAYS must be a number of days: ") +
                                 p.options.value(QStringLiteral("--older-than")));
        // Opened only once the option is known to be valid, so a bad DAYS never opens the
        // database.
        auto db = openCheatDatabase(p.positional.at(0));
        removed = EmptyTrashBefore(*db, QDateTime::currentDateTimeUtc().addDays(-days));
    } else {
        auto db = openCheatDatabase(p.positional.at(0));
        removed = EmptyTrash(*db);
    }
    // Removing entries does not shrink the file, hence the hint to compact.
    out(console,
        QStringLiteral("Deleted %1 trash entries for good; compact the database to give the space back.")
            .arg(removed));
    return Success;
}

} // namespace kova::kovadb
