/*
 * Dispatches one kovadb command line to the function that handles it, and holds the helpers the
 * commands share: opening and vetting a cheat database, building its code tree, finding the
 * catalogue systems that name a database, reading one value, testing whether an item exists,
 * spelling a node's path and parsing an ID. Run removes --yes, takes the first word and looks it
 * up in the Commands table. Helpers and commands report refusals by throwing UsageError,
 * CliFailure or KovaError instead of returning codes. Run catches these and turns each into a
 * message and its returned result, so a command can let them propagate.
 */
#include "kovadb/Kovadb.h"
#include "kovadb/CliSupport.h"
#include "kovadb/ConsolePrompter.h"

#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/KovaError.h"
#include "kovadb/ChtCommand.h"
#include "kovadb/DbAccess.h"
#include "kovadb/FindCommand.h"
#include "kovadb/KvdCommand.h"
#include "kovadb/MaintenanceCommand.h"
#include "kovadb/SearchCommand.h"
#include "kovadb/SiteCommand.h"
#include "kovadb/TrashCommand.h"

#include <QFileInfo>

namespace kova::kovadb
{

using namespace kova::cheatdb;

// Refuses every file kind except SQLite before opening anything. A Jet file is sent to the convert
// command, and because convertJet is false, opening never changes a Jet file itself.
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
    // A readable SQLite file without the codeitems table is some other database, so it is refused
    // only after it has been opened.
    if (!db->TableExists(QStringLiteral("codeitems")))
        throw CliFailure(path + QStringLiteral(" is not a cheat database (it has no table codeitems)"));
    return db;
}

// Callers get either a usable layout or a CliFailure that carries the layout's own failure text,
// so they never need to test layout.failed themselves.
CodeTreeLayout requireTree(Database &db, ChildOrder order)
{
    CodeTreeLayout layout = BuildCodeTree(db, order);
    if (layout.failed)
        throw CliFailure(QStringLiteral("the code tree cannot be built: ") + layout.failure);
    return layout;
}

// Gives every key of the CheatDatabases section whose value, passed through AppPaths::insideFolder
// with the database's folder, ends in the same file name as dbPath. A catalogue that does not
// exist gives an empty list.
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
        // Only the file-name part is compared, without regard to case. With dbPath "/data/ps2.db",
        // an entry PS2=PS2.DB matches. Several keys can name the same file, and all of them are
        // returned in key order.
        if (QFileInfo(value).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            systems << key;
    }
    return systems;
}

// Returns the first column of the first row, or fallback when the query yields no rows at all.
QVariant scalar(Database &db, const QString &sql, const QVariantList &params, const QVariant &fallback)
{
    auto rs = db.OpenRecordset(sql, params, RecordsetType::Snapshot);
    if (rs->IsEOF())
        return fallback;
    return rs->Field(0);
}

// An item exists exactly when the query finds a row, because scalar then returns a valid value
// instead of the fallback.
bool itemExists(Database &db, qint64 id)
{
    return scalar(db, QStringLiteral("select ID from codeitems where ID = ?"), {id}).isValid();
}

// Walks the parent links from index up to a negative parent, prepending each label, then puts
// RootText in front. A node "Codes" under the top-level "Game" comes out as RootText/Game/Codes.
QString nodePath(const CodeTreeLayout &layout, int index)
{
    QStringList parts;
    for (int i = index; i >= 0; i = layout.nodes.at(i).parent)
        parts.prepend(layout.nodes.at(i).text);
    parts.prepend(RootText);
    return parts.join(QLatin1Char('/'));
}

// Accepts any non-negative whole number, where 0 names the root. Text such as "-3" or "abc" throws
// a UsageError tagged with the command, so Run prints that command's usage.
qint64 parseId(const QString &text, const QString &command)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 0)
        throw UsageError(command, QStringLiteral("ID must be a number (0 for the root): ") + text);
    return id;
}

namespace
{

// One row of the dispatch table: the exact word typed, and the function that receives the
// remaining arguments.
struct Command {
    const char *name;
    int (*run)(const QStringList &, Console &);
};

// Searched in order with a case-sensitive comparison of the whole name. A command is reachable
// from Run only if it is listed here.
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
    // Every --yes is removed wherever it stands, so it may come before or after the command word
    // and no command ever sees it.
    if (args.removeAll(QStringLiteral("--yes")) > 0)
        console.assumeYes = true;
    if (args.isEmpty())
        return usageFailure(console, QString(), QStringLiteral("no command given"));
    const QString name = args.takeFirst();
    // A word after the help form selects the usage of that one command.
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return printUsage(console, args.isEmpty() ? QString() : args.first());
    for (const Command &command : Commands) {
        if (name != QLatin1String(command.name))
            continue;
        // A UsageError prints the named command's usage. A CliFailure prints its reason. A
        // KovaError from the database layer is printed with its number, as in "File not found: x
        // (error 53)". Any other exception leaves Run.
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
