#include "kovadb/Kovadb.h"
#include "kovadb/CliSupport.h"
#include "kovadb/ConsolePrompter.h"

#include "cheatdb/CheatStore.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/JetConverter.h"
#include "cheatdb/KvdFile.h"
#include "cheatdb/TextSearch.h"
#include "cheatdb/Trash.h"
#include "cheatdb/TreeSearch.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "kovadb/ChtCommand.h"
#include "kovadb/DbAccess.h"
#include "kovadb/FindCommand.h"
#include "kovadb/SiteCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <cstdio>
#include <sqlite3.h>

namespace kova::kovadb
{

using namespace kova::cheatdb;

const QString RootText = QStringLiteral("Cheat Library");

std::shared_ptr<Database> openCheatDatabase(const QString &path)
{
    switch (Database::DetectFileKind(path)) {
    case FileKind::Missing:
        throw CliFailure(QStringLiteral("no such file: ") + path);
    case FileKind::Jet:
        throw CliFailure(path + QStringLiteral(" is a Jet database; convert it first with: kovadb convert ") +
                         path);
    case FileKind::Other:
        throw CliFailure(path + QStringLiteral(" is not a cheat database"));
    case FileKind::SQLite:
        break;
    }
    Database::OpenOptions options;
    options.convertJet = false;
    options.oneThread = true; // kovadb uses its connection from its one thread
    auto db = Database::Open(path, options);
    if (!db->TableExists(QStringLiteral("codeitems")))
        throw CliFailure(path + QStringLiteral(" is not a cheat database (it has no table codeitems)"));
    return db;
}

CodeTreeLayout requireTree(Database &db, ChildOrder order)
{
    CodeTreeLayout layout = BuildCodeTree(db, order);
    if (layout.failed)
        throw CliFailure(QStringLiteral("the code tree cannot be built: ") + layout.failure);
    return layout;
}

QStringList catalogueSystems(const QString &dbPath, const QString &catalogue)
{
    QStringList systems;
    if (!QFileInfo::exists(catalogue))
        return systems;
    ConsolePrompter prompter;
    INIFunctions ini(prompter);
    const QString section = QStringLiteral("CheatDatabases");
    const QString fileName = QFileInfo(dbPath).fileName();
    const int keys = ini.NumKeys(catalogue, section);
    for (int i = 0; i < keys; ++i) {
        const QString key = ini.GetKey(catalogue, section, i);
        // An entry that leaves the databases' folder names no database of
        // this program (the window refuses it too).
        QString value =
            AppPaths::insideFolder(QFileInfo(dbPath).absolutePath(), ini.ReadValue(catalogue, section, key));
        if (QFileInfo(value).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            systems << key;
    }
    return systems;
}

namespace
{

// The first value of a one-row query, or `fallback`.
QVariant scalar(Database &db, const QString &sql, const QVariantList &params = {},
                const QVariant &fallback = QVariant())
{
    auto rs = db.OpenRecordset(sql, params, RecordsetType::Snapshot);
    if (rs->IsEOF())
        return fallback;
    return rs->Field(0);
}

bool itemExists(Database &db, qint64 id)
{
    return scalar(db, QStringLiteral("select ID from codeitems where ID = ?"), {id}).isValid();
}

QString nodePath(const CodeTreeLayout &layout, int index)
{
    QStringList parts;
    for (int i = index; i >= 0; i = layout.nodes.at(i).parent)
        parts.prepend(layout.nodes.at(i).text);
    parts.prepend(RootText);
    return parts.join(QLatin1Char('/'));
}

// Levels below the root: 0 for an empty tree, 1 when there are only
// top-level items.
int treeDepth(const CodeTreeLayout &layout)
{
    QVector<int> depth(layout.nodes.size(), 0);
    int deepest = 0;
    // Parents are not always before their children in the fill order, so
    // each node walks up until it meets a node already measured.
    for (int i = 0; i < layout.nodes.size(); ++i) {
        int levels = 0;
        int up = i;
        while (up >= 0 && depth.at(up) == 0) {
            ++levels;
            up = layout.nodes.at(up).parent;
        }
        int base = up >= 0 ? depth.at(up) : 0;
        for (int n = i; n != up; n = layout.nodes.at(n).parent)
            depth[n] = base + levels--;
        deepest = qMax(deepest, depth.at(i));
    }
    return deepest;
}

qint64 parseId(const QString &text, const QString &command)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 0)
        throw UsageError(command, QStringLiteral("ID must be a number (0 for the root): ") + text);
    return id;
}

// ---- info --------------------------------------------------------------------

int cmdInfo(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("info"), args, {}, {QStringLiteral("--catalogue")});
    if (p.help)
        return printUsage(console, QStringLiteral("info"));
    p.requireCount(1, 1);
    const QString path = p.positional.at(0);
    auto db = openCheatDatabase(path);
    const QString catalogue = p.options.value(QStringLiteral("--catalogue"), AppPaths::catalogueFile());

    const qint64 items = scalar(*db, QStringLiteral("select count(*) from codeitems")).toLongLong();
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

QStringList engineCheck(Database &db)
{
    QStringList lines;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
        lines << QString::fromUtf8(sqlite3_errmsg(db.handle()));
        return lines;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    if (rc != SQLITE_DONE)
        lines << QString::fromUtf8(sqlite3_errmsg(db.handle()));
    sqlite3_finalize(stmt);
    return lines;
}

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
    int problems = 0;
    const auto problem = [&](const QString &text) {
        ++problems;
        out(console, QStringLiteral("  PROBLEM: ") + text);
    };
    out(console, QStringLiteral("Checking ") + path);
    auto db = openCheatDatabase(path);

    const QStringList engine = engineCheck(*db);
    if (engine == QStringList{QStringLiteral("ok")}) {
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
        auto rs = db->OpenRecordset(QStringLiteral("select ID, ParentID, Description from codeitems"), {},
                                    RecordsetType::Snapshot);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            const qint64 id = rs->Field(0).toLongLong();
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
        if (parent != 0 && !parentOf.contains(parent)) {
            missingParent << it.key();
            continue;
        }
        QSet<qint64> seen{it.key()};
        for (qint64 up = parent; up != 0 && parentOf.contains(up); up = parentOf.value(up)) {
            if (seen.contains(up)) {
                inLoop << it.key();
                break;
            }
            seen.insert(up);
        }
    }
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

int cmdCheck(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("check"), args, {QStringLiteral("--repair")}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("check"));
    p.requireCount(1, 1);
    const QString path = p.positional.at(0);
    if (p.flags.contains(QStringLiteral("--repair"))) {
        openCheatDatabase(path)->Close();
        // The report the database window shows, line by line.
        RepairReport report;
        try {
            report = Database::RepairDatabase(path);
        } catch (const KovaError &e) {
            if (e.number() == DbErr::InUse)
                throw CliFailure(e.description());
            throw;
        }
        for (const QString &line : report.text().split(QStringLiteral("\r\n")))
            out(console, line);
    }
    const int problems = checkReport(path, console);
    if (problems > 0)
        throw CliFailure(QStringLiteral("%1 problem(s) found in ").arg(problems) + path);
    return Success;
}

// ---- search ------------------------------------------------------------------

int cmdSearch(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("search"), args,
                                           {QStringLiteral("--exact"), QStringLiteral("--first")}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("search"));
    p.requireCount(2, 2);
    const QString text = p.positional.at(1);
    const bool exact = p.flags.contains(QStringLiteral("--exact"));
    if (!exact && !LikePattern(QLatin1Char('*') + text + QLatin1Char('*')).valid())
        throw CliFailure(QStringLiteral("Invalid pattern string: ") + text);
    auto db = openCheatDatabase(p.positional.at(0));
    const CodeTreeLayout layout = BuildCodeTree(*db);
    if (!layout.opened)
        throw CliFailure(QStringLiteral("the code tree cannot be read: ") + layout.failure);
    // The window's node order: the root, then the items as the fill added them.
    const qsizetype count = layout.nodes.size() + 1;
    const auto label = [&](qsizetype i) { return i == 0 ? RootText : layout.nodes.at(i - 1).text; };
    int found = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString one = label(i);
        if (FindTextIndex(
                1, [&](qsizetype) { return one; }, text, exact) != 0)
            continue;
        ++found;
        if (i == 0)
            out(console, QStringLiteral("ROOT\t") + RootText);
        else
            out(console, layout.nodes.at(i - 1).key() + QLatin1Char('\t') + nodePath(layout, int(i - 1)));
        if (p.flags.contains(QStringLiteral("--first")))
            break;
    }
    if (found == 0)
        throw CliFailure(text + QStringLiteral("Not found"));
    return Success;
}

// ---- export and import -------------------------------------------------------

int cmdExport(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("export"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("export"));
    p.requireCount(3, 3);
    const qint64 id = parseId(p.positional.at(1), QStringLiteral("export"));
    const QString target = p.positional.at(2);
    auto db = openCheatDatabase(p.positional.at(0));
    const CodeTreeLayout layout = requireTree(*db);
    int start = -1; // -1: the root
    if (id != 0) {
        for (int i = 0; i < layout.nodes.size() && start < 0; ++i)
            if (layout.nodes.at(i).id == id)
                start = i;
        if (start < 0)
            throw CliFailure(QStringLiteral("no item with ID ") + QString::number(id));
    }
    const auto childrenOf = [&](int node) -> const QVector<int> & {
        return node < 0 ? layout.rootChildren : layout.nodes.at(node).children;
    };
    // Pre-order in the tree's displayed order, the selected node first.
    QVector<int> order;
    {
        QVector<int> stack{start};
        while (!stack.isEmpty()) {
            const int node = stack.takeLast();
            if (node >= 0)
                order.append(node);
            const QVector<int> &children = childrenOf(node);
            for (auto it = children.crbegin(); it != children.crend(); ++it)
                stack.append(*it);
        }
    }
    const qint32 N = qint32(order.size());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw CliFailure(QStringLiteral("cannot write ") + target + QStringLiteral(": ") +
                         file.errorString());
    Progress progress(console, QStringLiteral("Exporting Code Items...."), N);
    KvdExporter exporter(*db, &file);
    exporter.writeCount(N);
    // One read transaction: every row comes from the same state of the file.
    db->BeginTrans();
    try {
        for (qint32 i = 0; i < N; ++i) {
            const CodeTreeNode &node = layout.nodes.at(order.at(i));
            const QString parentKey =
                node.parent < 0 ? QStringLiteral("ROOT") : layout.nodes.at(node.parent).key();
            exporter.writeItem(QString::number(node.id), parentKey);
            progress.set(i + 1);
        }
        db->CommitTrans();
    } catch (...) {
        db->Rollback();
        throw;
    }
    progress.finish();
    if (!file.commit())
        throw CliFailure(QStringLiteral("cannot write ") + target + QStringLiteral(": ") +
                         file.errorString());
    out(console,
        QStringLiteral("Exported ") + QString::number(N) + QStringLiteral(" Code snippets to ") + target);
    return Success;
}

int cmdImport(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("import"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("import"));
    p.requireCount(3, 3);
    const qint64 id = parseId(p.positional.at(1), QStringLiteral("import"));
    const QString source = p.positional.at(2);
    auto db = openCheatDatabase(p.positional.at(0));
    // What the program does whenever it opens a database.
    SetupVersionTable(*db);
    SetupCodeFilesTable(*db);
    if (id != 0 && !itemExists(*db, id))
        throw CliFailure(QStringLiteral("no item with ID ") + QString::number(id));
    qint32 imported = 0;
    try {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            throw KovaError(53, QStringLiteral("File not found: ") + source, QStringLiteral("KOVA"));
        std::unique_ptr<Progress> progress;
        KvdImportCallbacks callbacks;
        callbacks.onCount = [&](qint32 count) {
            progress = std::make_unique<Progress>(console, QStringLiteral("Importing Items...."), count);
        };
        callbacks.onProgress = [&](qint32 i) {
            if (progress)
                progress->set(i);
        };
        imported = ImportKvd(*db, &file, QString::number(id), callbacks);
        if (progress)
            progress->finish();
    } catch (const KovaError &e) {
        // The window's message, on one line.
        throw CliFailure(standardErrorText(e, kovaContext(QStringLiteral("ImportCodeItems"))));
    }
    out(console, QStringLiteral("Successfully imported ") + QString::number(imported) +
                     QStringLiteral(" Code snippets."));
    return Success;
}

// ---- trash -------------------------------------------------------------------

int cmdDelete(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("delete"), args, {}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("delete"));
    p.requireCount(2, 2);
    const qint64 id = parseId(p.positional.at(1), QStringLiteral("delete"));
    auto db = openCheatDatabase(p.positional.at(0));
    if (id == 0 || !ItemExists(*db, id))
        throw CliFailure(QStringLiteral("no item with ID ") + QString::number(id));
    const qint64 trashId = TrashSubtree(*db, id);
    for (const TrashEntry &e : ListTrash(*db))
        if (e.trashId == trashId)
            out(console, QStringLiteral("Moved \"%1\" (%2 items, %3 attached files) to the trash as entry %4")
                             .arg(e.description)
                             .arg(e.items)
                             .arg(e.files)
                             .arg(trashId));
    return Success;
}

QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

int cmdTrash(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("trash"), args, {QStringLiteral("--tsv")}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("trash"));
    p.requireCount(1, 1);
    auto db = openCheatDatabase(p.positional.at(0));
    const QList<TrashEntry> entries = ListTrash(*db);
    const bool tsv = p.flags.contains(QStringLiteral("--tsv"));
    for (const TrashEntry &e : entries) {
        if (tsv) {
            out(console,
                QStringList{QString::number(e.trashId), TrashTimestamp(e.deletedAt), QString::number(e.topId),
                            oneLine(e.description), QString::number(e.items), QString::number(e.files)}
                    .join(QLatin1Char('\t')));
        } else {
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
    if (p.options.contains(QStringLiteral("--older-than"))) {
        bool ok = false;
        const int days = p.options.value(QStringLiteral("--older-than")).toInt(&ok);
        if (!ok || days < 0)
            throw UsageError(QStringLiteral("empty-trash"),
                             QStringLiteral("DAYS must be a number of days: ") +
                                 p.options.value(QStringLiteral("--older-than")));
        auto db = openCheatDatabase(p.positional.at(0));
        removed = EmptyTrashBefore(*db, QDateTime::currentDateTimeUtc().addDays(-days));
    } else {
        auto db = openCheatDatabase(p.positional.at(0));
        removed = EmptyTrash(*db);
    }
    out(console,
        QStringLiteral("Deleted %1 trash entries for good; compact the database to give the space back.")
            .arg(removed));
    return Success;
}

struct Command {
    const char *name;
    int (*run)(const QStringList &, Console &);
};

const Command Commands[] = {
    {"info", cmdInfo},
    {"convert", cmdConvert},
    {"compact", cmdCompact},
    {"check", cmdCheck},
    {"search", cmdSearch},
    {"export", cmdExport},
    {"import", cmdImport},
    {"site", cmdSite},
    {"find", cmdFind},
    {"delete", cmdDelete},
    {"trash", cmdTrash},
    {"restore", cmdRestore},
    {"empty-trash", cmdEmptyTrash},
    {"new", cmdNew},
    {"import-cht", cmdImportCht},
    {"export-cht", cmdExportCht},
};

} // namespace

int Run(const QStringList &arguments, Console &console)
{
    QStringList args = arguments;
    if (args.removeAll(QStringLiteral("--yes")) > 0)
        console.assumeYes = true;
    if (args.isEmpty())
        return usageFailure(console, QString(), QStringLiteral("no command given"));
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return printUsage(console, args.isEmpty() ? QString() : args.first());
    for (const Command &command : Commands) {
        if (name != QLatin1String(command.name))
            continue;
        try {
            return command.run(args, console);
        } catch (const UsageError &e) {
            return usageFailure(console, e.command, e.reason);
        } catch (const CliFailure &e) {
            return failure(console, e.reason);
        } catch (const KovaError &e) {
            return failure(console, e.description() + QStringLiteral(" (error ") +
                                        QString::number(e.number()) + QLatin1Char(')'));
        }
    }
    return usageFailure(console, QString(), QStringLiteral("unknown command: ") + name);
}

} // namespace kova::kovadb
