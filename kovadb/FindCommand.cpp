/*
 * Runs the find command. Its arguments are read here rather than by ParsedArgs, since a word left
 * out begins with "-". The words are joined into one query text for ParseTextQuery. Then either
 * every database the catalogue names is searched with SearchDatabases, or one database gets its
 * text index and is searched with SearchTexts. A progress bar runs while a search index is built,
 * and each hit is printed as two readable lines or as one tab-separated line.
 */
#include "kovadb/FindCommand.h"
#include "cheatdb/Database.h"
#include "cheatdb/TextSearch.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"
#include "kovadb/CliSupport.h"
#include "kovadb/ConsolePrompter.h"
#include "kovadb/DbAccess.h"

#include <QFileInfo>
#include <memory>

namespace kova::kovadb
{

using namespace kova::cheatdb;

namespace
{

// Used when --limit is not given.
constexpr int DefaultLimit = 50;

// The databases of the catalogue: in the folder set in the program's options,
// or in CheatLibs beside the catalogue when none is set.
QList<SearchTarget> catalogueTargets(const QString &catalogue)
{
    // A missing catalogue stops the command before the settings are read.
    if (!QFileInfo::exists(catalogue))
        throw CliFailure(QStringLiteral("no such catalogue: ") + catalogue);
    SettingsStore settings;
    QString folder = settings.value(QStringLiteral("Folders"), QStringLiteral("CheatDatabases"));
    if (folder.isEmpty())
        folder = QFileInfo(catalogue).absolutePath() + QStringLiteral("/CheatLibs");
    // INIFunctions needs a Prompter; this one prints any message to stderr and gives it the safe
    // answer.
    ConsolePrompter prompter;
    INIFunctions ini(prompter);
    const QString section = QStringLiteral("CheatDatabases");
    QList<SearchTarget> targets;
    // Each key of the section is a system, and its value is that system's database file.
    const int keys = ini.NumKeys(catalogue, section);
    for (int i = 0; i < keys; ++i) {
        const QString system = ini.GetKey(catalogue, section, i);
        // An entry that leaves the databases' folder is never searched.
        const QString path = AppPaths::insideFolder(folder, ini.ReadValue(catalogue, section, system));
        // An empty result from insideFolder drops the entry without a message.
        if (!path.isEmpty())
            targets.append({system, path});
    }
    return targets;
}

} // namespace

int cmdFind(const QStringList &args, Console &console)
{
    // Words may begin with "-" (a word left out), so only the command's own
    // options are options here.
    bool all = false, tsv = false;
    QString catalogue = AppPaths::catalogueFile();
    int limit = DefaultLimit;
    QStringList positional;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Only arguments beginning with "--" can be options, so "-word" is a word; "-h" is help
        // only before "--".
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            if (!optionsEnded && (arg == QLatin1String("-h")))
                return printUsage(console, QStringLiteral("find"));
            positional << arg;
            continue;
        }
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? arg.left(eq) : arg;
        // Takes the value after "=" or consumes the next argument; it is called only for options
        // that take a value.
        const auto value = [&]() -> QString {
            if (eq > 0)
                return arg.mid(eq + 1);
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("find"), name + QStringLiteral(" needs a value"));
            return args.at(++i);
        };
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help")) {
            return printUsage(console, QStringLiteral("find"));
        } else if (arg == QLatin1String("--all")) {
            all = true;
        } else if (arg == QLatin1String("--tsv")) {
            tsv = true;
        } else if (name == QLatin1String("--catalogue")) {
            catalogue = value();
        } else if (name == QLatin1String("--limit")) {
            const QString text = value();
            bool ok = false;
            limit = text.toInt(&ok);
            if (!ok || limit < 1)
                throw UsageError(QStringLiteral("find"),
                                 QStringLiteral("--limit must be a number above 0: ") + text);
        } else {
            throw UsageError(QStringLiteral("find"), QStringLiteral("unknown option: ") + arg);
        }
    }
    QList<SearchTarget> targets;
    // Without --all the first positional argument is the database. Its system is the first
    // catalogue system naming that file, or else the file's name up to its last dot: libs/NES.kdb
    // gives NES.
    if (!all) {
        if (positional.isEmpty())
            throw UsageError(QStringLiteral("find"), QStringLiteral("missing arguments"));
        const QString path = positional.takeFirst();
        const QString system = catalogueSystems(path, catalogue).value(0, QFileInfo(path).completeBaseName());
        targets.append({system, path});
    }
    if (positional.isEmpty())
        throw UsageError(QStringLiteral("find"), QStringLiteral("no words to find"));
    // The words are joined by single spaces and parsed as one query text.
    const QString words = positional.join(QLatin1Char(' '));
    const TextQuery query = ParseTextQuery(words);
    // A query that ParseTextQuery cannot read fails with exit code 1, not as bad usage.
    if (!query.error.isEmpty())
        throw CliFailure(query.error);
    if (query.isEmpty())
        throw UsageError(QStringLiteral("find"), QStringLiteral("no words to find"));

    std::unique_ptr<Progress> progress;
    // A report with done 0 starts a new bar for that database; reaching the total drops the bar,
    // whose destructor ends the line. Reports that come while no bar exists are ignored.
    const auto building = [&](const QString &system, qint64 done, qint64 total) {
        if (done == 0)
            progress = std::make_unique<Progress>(
                console, QStringLiteral("Building the search index of ") + system, total);
        if (progress)
            progress->set(done);
        if (done >= total)
            progress.reset();
    };
    CatalogueSearch result;
    if (all) {
        result = SearchDatabases(catalogueTargets(catalogue), query, limit, building);
        // Databases that were not searched are named on stderr but do not fail the command.
        for (const QString &why : std::as_const(result.skipped))
            std::fprintf(console.err, "kovadb: not searched: %s\n", oneLine(why).toLocal8Bit().constData());
    } else {
        // One database: the same refusals as every other command.
        auto db = openCheatDatabase(targets.first().path);
        // A KovaError while the index is built becomes a one-line failure naming the database.
        try {
            EnsureTextIndex(
                *db, [&](qint64 done, qint64 total) { building(targets.first().system, done, total); });
        } catch (const KovaError &e) {
            throw CliFailure(QStringLiteral("the search index of ") + targets.first().path +
                             QStringLiteral(" cannot be built: ") + e.description());
        }
        result.hits = SearchTexts(*db, query, limit);
        // Hits of one database get its system and path here.
        for (TextHit &h : result.hits) {
            h.system = targets.first().system;
            h.database = targets.first().path;
        }
        result.searched = 1;
    }
    // No hit is a failure, exit code 1.
    if (result.hits.isEmpty())
        throw CliFailure(QStringLiteral("nothing found for ") + words);
    for (const TextHit &hit : std::as_const(result.hits)) {
        if (tsv) {
            // Texts from the database go through oneLine so that a tab inside one cannot shift the
            // columns.
            out(console, oneLine(hit.system) + QLatin1Char('\t') + QString::number(hit.id) +
                             QLatin1Char('\t') + oneLine(hit.path) + QLatin1Char('\t') +
                             TextFieldName(hit.field) + QLatin1Char('\t') + oneLine(hit.excerpt));
        } else {
            out(console, hit.system + QStringLiteral(": ") + hit.path + QStringLiteral(" (") +
                             TextFieldName(hit.field) + QLatin1Char(')'));
            out(console, QStringLiteral("    ") + ExcerptMarked(hit));
        }
    }
    return Success;
}

} // namespace kova::kovadb
