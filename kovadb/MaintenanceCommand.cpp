/*
 * Implements the maintenance commands info, new, convert, compact and check. The info and check
 * commands only read a database opened through openCheatDatabase. The new and convert commands
 * write to a temporary name next to the target and rename it into place, so a failure never leaves
 * a half-made database under the target's name. The compact and check --repair commands first open
 * and close the database to apply the usual refusals, then pass the path to Database's in-place
 * operations; an in-use error is shown as the library's own sentence. checkReport prints the
 * check, and the command fails when any problem was counted; notes never count.
 */
#include "kovadb/MaintenanceCommand.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/JetConverter.h"
#include "cheatdb/TextSearch.h"
#include "cheatdb/Trash.h"
#include "common/AppPaths.h"
#include "common/KovaError.h"
#include "kovadb/CliSupport.h"
#include "kovadb/DbAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace kova::kovadb
{

using namespace kova::cheatdb;

namespace
{

// Levels below the root: 0 for an empty tree, 1 when there are only
// top-level items.
int treeDepth(const CodeTreeLayout &layout)
{
    // A depth of 0 marks a node not yet measured. Every measured node has a depth of at least 1,
    // so the two never clash.
    QVector<int> depth(layout.nodes.size(), 0);
    int deepest = 0;
    // Parents are not always before their children in the fill order, so
    // each node walks up until it meets a node already measured.
    for (int i = 0; i < layout.nodes.size(); ++i) {
        int levels = 0;
        int up = i;
        // Counts the unmeasured nodes from i upward, stopping at the root (-1) or at the first
        // node whose depth is already known.
        while (up >= 0 && depth.at(up) == 0) {
            ++levels;
            up = layout.nodes.at(up).parent;
        }
        int base = up >= 0 ? depth.at(up) : 0;
        // Fills in the depths of the climbed path from the bottom, starting at base plus levels
        // and counting down. Example: with nodes 0→1→2→root, where node 0 is the deepest, i=0
        // climbs three levels, so nodes 0, 1 and 2 get depths 3, 2 and 1. Later visits to nodes 1
        // and 2 find them measured and write nothing, so each node is written only once.
        for (int n = i; n != up; n = layout.nodes.at(n).parent)
            depth[n] = base + levels--;
        deepest = qMax(deepest, depth.at(i));
    }
    return deepest;
}

// Lists at most 20 IDs and then the total, so 25 IDs print the first 20 followed by "... (25 in
// all)".
QString idList(const QList<qint64> &ids)
{
    QStringList parts;
    for (int i = 0; i < ids.size() && i < 20; ++i)
        parts << QString::number(ids.at(i));
    if (ids.size() > 20)
        parts << QStringLiteral("... (%1 in all)").arg(ids.size());
    return parts.join(QStringLiteral(", "));
}

// Writes the report and gives the number of problems found.
int checkReport(const QString &path, Console &console)
{
    // Only calls through problem add to the count. Lines printed directly with out are notes and
    // leave the result unchanged.
    int problems = 0;
    const auto problem = [&](const QString &text) {
        ++problems;
        out(console, QStringLiteral("  PROBLEM: ") + text);
    };
    out(console, QStringLiteral("Checking ") + path);
    auto db = openCheatDatabase(path);

    const QStringList engine = db->IntegrityProblems();
    if (engine.isEmpty()) {
        out(console, QStringLiteral("  engine integrity: ok"));
    } else {
        for (const QString &line : engine)
            problem(QStringLiteral("engine integrity: ") + line);
    }

    // The full-text search index mends itself at the next search; it is
    // only reported.
    if (!HasTextIndex(*db))
        out(console, QStringLiteral("  search index: none yet (built at the first search)"));
    else if (CheckTextIndex(*db))
        out(console, QStringLiteral("  search index: ok"));
    else
        out(console,
            QStringLiteral("  note: the search index is out of step or damaged; it is built again at the "
                           "next search"));

    // A missing bookmarks table counts as a problem, whereas missing codefiles or CodeDBVersion
    // tables are only notes.
    if (!db->TableExists(QStringLiteral("bookmarks")))
        problem(QStringLiteral("the table bookmarks is missing (items cannot be deleted without it)"));
    for (const char *table : {"codefiles", "CodeDBVersion"})
        if (!db->TableExists(QString::fromLatin1(table)))
            out(console, QStringLiteral("  note: the table ") + QLatin1String(table) +
                             QStringLiteral(" is missing; the program adds it when it opens the database"));

    // The tree: every item needs a label and a parent that exists, and no
    // item may lie below itself.
    QHash<qint64, qint64> parentOf;
    QList<qint64> noDescription, noParentValue;
    {
        // The braces end the recordset before the later queries run. Each item's ID and its parent
        // are gathered into parentOf for the tree checks below.
        auto rs = db->OpenRecordset(QStringLiteral("select ID, ParentID, Description from codeitems"), {},
                                    RecordsetType::Snapshot);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            const qint64 id = rs->Field(0).toLongLong();
            // A NULL ParentID, or one whose text is not a number, is listed and then treated as 0
            // (top level). This lets the parent and loop checks still run for that item.
            bool numeric = !rs->Field(1).isNull();
            const qint64 parent = numeric ? rs->Field(1).toLongLong(&numeric) : 0;
            if (!numeric)
                noParentValue << id;
            parentOf.insert(id, numeric ? parent : 0);
            if (rs->Field(2).isNull())
                noDescription << id;
        }
    }
    QList<qint64> missingParent, inLoop;
    for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
        const qint64 parent = it.value();
        // An item whose nonzero parent is absent is listed once and skipped by the loop check.
        if (parent != 0 && !parentOf.contains(parent)) {
            missingParent << it.key();
            continue;
        }
        // Climbs from the item through existing parents until it reaches 0 or a missing parent,
        // and reports a revisited ID. Example: with 5→7 and 7→5, starting at 5 the climb sees 7
        // and then 5 again, so 5 is listed.
        QSet<qint64> seen{it.key()};
        for (qint64 up = parent; up != 0 && parentOf.contains(up); up = parentOf.value(up)) {
            if (seen.contains(up)) {
                inLoop << it.key();
                break;
            }
            seen.insert(up);
        }
    }
    // QHash iteration order is arbitrary, so the lists are sorted to keep the report's output
    // stable from run to run.
    for (QList<qint64> *ids : {&noDescription, &noParentValue, &missingParent, &inLoop})
        std::sort(ids->begin(), ids->end());
    out(console, QStringLiteral("  items: ") + QString::number(parentOf.size()));
    if (!noDescription.isEmpty())
        problem(QStringLiteral("items without a description (the tree cannot be filled): ") +
                idList(noDescription));
    if (!noParentValue.isEmpty())
        problem(QStringLiteral("items whose ParentID is not a number: ") + idList(noParentValue));
    if (!missingParent.isEmpty())
        problem(QStringLiteral("items whose parent does not exist: ") + idList(missingParent));
    if (!inLoop.isEmpty())
        problem(QStringLiteral("items that lie below themselves: ") + idList(inLoop));

    // Skipped when the table is absent. The lambda counts every row, lists the IDs of rows whose
    // CodeID is not an item's ID, and reports those row IDs as a problem.
    const auto orphans = [&](const QString &table, const QString &what) {
        if (!db->TableExists(table))
            return;
        QList<qint64> ids;
        auto rs =
            db->OpenRecordset(QStringLiteral("select ID, CodeID from ") + table, {}, RecordsetType::Snapshot);
        qint64 rows = 0;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            ++rows;
            if (!parentOf.contains(rs->Field(1).toLongLong()))
                ids << rs->Field(0).toLongLong();
        }
        out(console, QStringLiteral("  ") + what + QStringLiteral(": ") + QString::number(rows));
        if (!ids.isEmpty()) {
            std::sort(ids.begin(), ids.end());
            problem(what + QStringLiteral(" whose item does not exist: ") + idList(ids));
        }
    };
    orphans(QStringLiteral("codefiles"), QStringLiteral("attached files"));
    orphans(QStringLiteral("bookmarks"), QStringLiteral("bookmarks"));

    // Problems found by CheckTrash are counted whether or not a trash exists.
    const TrashCheck trash = CheckTrash(*db);
    if (!HasTrash(*db))
        out(console, QStringLiteral("  trash: none"));
    else
        out(console, QStringLiteral("  trash: %1 entries, %2 items, %3 attached files, %4 bookmarks")
                         .arg(trash.entries)
                         .arg(trash.items)
                         .arg(trash.files)
                         .arg(trash.bookmarks));
    for (const QString &line : trash.problems)
        problem(line);

    out(console, problems == 0 ? QStringLiteral("Result: no problems found")
                               : QStringLiteral("Result: %1 problem(s) found").arg(problems));
    return problems;
}

} // namespace

// ---- info --------------------------------------------------------------------

int cmdInfo(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("info"), args, {}, {QStringLiteral("--catalogue")});
    if (p.help)
        return printUsage(console, QStringLiteral("info"));
    p.requireCount(1, 1);
    const QString path = p.positional.at(0);
    auto db = openCheatDatabase(path);
    // Without --catalogue, the program's own catalogue file is used.
    const QString catalogue = p.options.value(QStringLiteral("--catalogue"), AppPaths::catalogueFile());

    const qint64 items = scalar(*db, QStringLiteral("select count(*) from codeitems")).toLongLong();
    // Only items whose ParentID is exactly 0 count as top-level. A NULL ParentID matches nothing
    // in SQL.
    const qint64 games =
        scalar(*db, QStringLiteral("select count(*) from codeitems where ParentID = 0")).toLongLong();
    qint64 files = 0, bytes = 0;
    if (db->TableExists(QStringLiteral("codefiles"))) {
        auto rs = db->OpenRecordset(
            QStringLiteral("select count(*), coalesce(sum(length(File)), 0) from codefiles"), {},
            RecordsetType::Snapshot);
        files = rs->Field(0).toLongLong();
        bytes = rs->Field(1).toLongLong();
    }
    QString version = QStringLiteral("(not stamped yet)");
    if (db->TableExists(QStringLiteral("CodeDBVersion"))) {
        const QVariant v = scalar(*db, QStringLiteral("select version from CodeDBVersion"));
        if (v.isValid())
            version = v.toString();
    }
    // BuildCodeTree is used here rather than requireTree, so a broken tree shows "unknown
    // (reason)" as its depth while the other lines are still printed.
    const CodeTreeLayout layout = BuildCodeTree(*db);
    const QString depth = layout.failed ? QStringLiteral("unknown (") + layout.failure + QLatin1Char(')')
                                        : QString::number(treeDepth(layout));
    const QStringList systems = catalogueSystems(path, catalogue);

    out(console, QStringLiteral("Database: ") + QFileInfo(path).absoluteFilePath());
    out(console, QStringLiteral("System: ") + (systems.isEmpty() ? QStringLiteral("(not in the catalogue)")
                                                                 : systems.join(QStringLiteral(", "))));
    out(console, QStringLiteral("Version stamp: ") + version);
    out(console, QStringLiteral("Items: ") + QString::number(items));
    out(console, QStringLiteral("Top-level items: ") + QString::number(games));
    out(console, QStringLiteral("Tree depth: ") + depth);
    out(console, QStringLiteral("Attached files: ") + QString::number(files) + QStringLiteral(" (") +
                     QString::number(bytes) + QStringLiteral(" bytes)"));
    out(console,
        QStringLiteral("File size: ") + QString::number(QFileInfo(path).size()) + QStringLiteral(" bytes"));
    return Success;
}

// ---- new ---------------------------------------------------------------------

int cmdNew(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("new"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("new"));
    p.requireCount(1, 1);
    const QString target = p.positional.at(0);
    const QString source = AppPaths::templateDatabase();
    if (!QFileInfo(source).isFile())
        throw CliFailure(QStringLiteral("the template ") + source + QStringLiteral(" is missing"));
    if (QFileInfo::exists(target))
        throw CliFailure(target + QStringLiteral(" exists already; choose a new file name"));
    // Copied under another name and put in place whole.
    const QString partial = target + QStringLiteral(".creating");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        throw CliFailure(QStringLiteral("cannot write ") + target);
    // The template may be read-only (an installed copy); the new database is the user's.
    QFile::setPermissions(partial,
                          QFile::permissions(partial) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename does not replace an existing file either. If rename fails, the copy is removed
    // so no .creating file remains.
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw CliFailure(QStringLiteral("cannot write ") + target);
    }
    out(console, QStringLiteral("Created ") + target);
    return Success;
}

// ---- convert -----------------------------------------------------------------

int cmdConvert(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("convert"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("convert"));
    // Takes one positional (convert in place, keeping a backup) or two (write a new file).
    p.requireCount(1, 2);
    const QString jet = p.positional.at(0);
    switch (Database::DetectFileKind(jet)) {
    case FileKind::Missing:
        throw CliFailure(QStringLiteral("no such file: ") + jet);
    case FileKind::SQLite:
        throw CliFailure(jet +
                         QStringLiteral(" is not a Jet database (it is already in this program's format)"));
    case FileKind::Other:
        throw CliFailure(jet + QStringLiteral(" is not a Jet database"));
    case FileKind::Jet:
        break;
    }
    if (p.positional.size() == 1) {
        const QString backup = ConvertJetInPlace(jet);
        out(console,
            QStringLiteral("Converted ") + jet + QStringLiteral("; the original is kept as ") + backup);
        return Success;
    }
    const QString target = p.positional.at(1);
    if (QFileInfo::exists(target))
        throw CliFailure(target + QStringLiteral(" exists already; choose a new file name"));
    // Written under another name and put in place at the end, so a failed
    // conversion leaves no half-written database behind.
    const QString partial = target + QStringLiteral(".converting");
    // Removes any leftover .converting file so the conversion starts from an empty target.
    QFile::remove(partial);
    try {
        ConvertJetFile(jet, partial);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw CliFailure(QStringLiteral("cannot write ") + target);
    }
    out(console, QStringLiteral("Converted ") + jet + QStringLiteral(" into ") + target);
    return Success;
}

// ---- compact -----------------------------------------------------------------

int cmdCompact(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("compact"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("compact"));
    p.requireCount(1, 1);
    const QString path = p.positional.at(0);
    openCheatDatabase(path)->Close(); // the same refusals as every other command
    // The size is taken before and after compacting only for the final message.
    const qint64 before = QFileInfo(path).size();
    try {
        Database::CompactInPlace(path); // the same steps as the window's
    } catch (const KovaError &e) {
        if (e.number() == DbErr::InUse) // the sentence names the file and says what to do
            throw CliFailure(e.description());
        throw CliFailure(QStringLiteral("cannot compact ") + path + QStringLiteral(": ") + e.description());
    }
    const qint64 after = QFileInfo(path).size();
    out(console, QStringLiteral("Compacted ") + path + QStringLiteral(": ") + QString::number(before) +
                     QStringLiteral(" -> ") + QString::number(after) + QStringLiteral(" bytes"));
    return Success;
}
// ---- check -------------------------------------------------------------------

int cmdCheck(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("check"), args, {QStringLiteral("--repair")}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("check"));
    p.requireCount(1, 1);
    const QString path = p.positional.at(0);
    // The repair runs before checkReport, so the report describes the repaired file.
    if (p.flags.contains(QStringLiteral("--repair"))) {
        openCheatDatabase(path)->Close();
        // The report the database window shows, line by line.
        RepairReport report;
        try {
            report = Database::RepairDatabase(path);
        } catch (const KovaError &e) {
            if (e.number() == DbErr::InUse)
                throw CliFailure(e.description());
            // Other KovaErrors go to Run, which prints their number as well.
            throw;
        }
        // The repair report separates its lines with CRLF, so it is split and printed one line at
        // a time.
        for (const QString &line : report.text().split(QStringLiteral("\r\n")))
            out(console, line);
    }
    const int problems = checkReport(path, console);
    // Throwing lets Run print the count and the path as the reason and return its failure result.
    if (problems > 0)
        throw CliFailure(QStringLiteral("%1 problem(s) found in ").arg(problems) + path);
    return Success;
}

} // namespace kova::kovadb
