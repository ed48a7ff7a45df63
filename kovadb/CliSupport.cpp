/*
 * Holds the plumbing shared by the kovadb commands. The Help table supplies both the usage of one
 * command and the list of every command, which usageFailure and printUsage write out.
 * ParsedArgs::parse sorts a command's arguments into positional values, flags and options by the
 * names the command passes in, and throws UsageError for anything else; requireCount then checks
 * the positional count. Each output helper writes to one of the Console's streams and flushes it,
 * and Progress draws a bar on the error stream while a long step runs.
 */
#include "kovadb/CliSupport.h"

#include <QRegularExpression>

namespace kova::kovadb
{

namespace
{

// One command's help: name is the command word findHelp matches, synopsis the usage line after
// "kovadb ", and details the text that 'kovadb COMMAND --help' shows, each of its lines ending in
// a line break.
struct CommandHelp {
    const char *name;
    const char *synopsis;
    const char *details;
};

// The order of this table is the order of the command list that Usage prints when no known command
// is given.
const CommandHelp Help[] = {
    {"info", "info DB [--catalogue CheatDB.ini]",
     "Shows the game system the catalogue gives the database, its version stamp, the number of items\n"
     "and of top-level items, the depth of the code tree, and the attached files with their total size.\n"
     "The catalogue is CheatDB.ini beside the program unless --catalogue names another.\n"},
    {"new", "new DB",
     "Makes a new, empty cheat database DB from the program's template (Empty.mdb), as File > New\n"
     "Database does. DB must not exist yet.\n"},
    {"convert", "convert JET.mdb [OUT]",
     "Converts a Jet (Access) cheat database into this program's format. With OUT the converted copy\n"
     "is written there (OUT must not exist yet) and JET.mdb is left as it is; without OUT the file is\n"
     "converted in place, as the program does when it opens it, and the original is kept beside it.\n"},
    {"compact", "compact DB",
     "Compacts the database in place, in one transaction under the database's own locks: programs\n"
     "that have it open (the database window) go on working with the compacted file. While another\n"
     "program is writing to it, waits a few seconds and then refuses with exit code 1.\n"},
    {"check", "check DB [--repair]",
     "Checks the database file and its contents: the engine's integrity check, the tables, items\n"
     "without a description, items whose parent is missing or that lie below themselves, attached\n"
     "files and bookmarks of missing items, and the trash (every entry whole, its counts right, no\n"
     "rows without an entry). Exit code 1 when a problem is found. --repair first\n"
     "rebuilds a damaged file from every row that can still be read (the original is kept as\n"
     "DB.damaged) and writes the result into the file the same way as compact; no ID is given twice\n"
     "afterwards, also not one held in the trash.\n"},
    {"search", "search DB PATTERN [--exact] [--first]",
     "Prints the key and path of every node of the code tree whose label contains PATTERN, in the\n"
     "tree's node order (the root first). Letters match without regard to case; PATTERN may hold\n"
     "the wildcards * (any text), ? (any one character), # (any one digit), [list] and [!list].\n"
     "--exact matches whole labels instead, without wildcards; --first prints only the first match,\n"
     "the node the database window's Go! button selects. Exit code 1 when nothing matches.\n"},
    {"find", "find DB|--all WORDS... [--catalogue FILE] [--limit N] [--tsv]",
     "Finds the items whose description, cheat, strategy and tips texts hold every one of WORDS, best\n"
     "first: words match whole words without regard to case or accents, in any order and in any of the\n"
     "four texts; word* matches every word that begins so; \"two words\" matches a phrase; -word leaves\n"
     "out the items that hold it. --all searches every database the catalogue names (CheatDB.ini beside\n"
     "the program unless --catalogue names another; the databases lie in the folder set in the program's\n"
     "options, or in CheatLibs beside the catalogue). A database searched for the first time gets its\n"
     "search index. --limit gives the most items shown (50). Each item is shown as system, path in the\n"
     "tree and the text where it matched, with an excerpt; --tsv prints one line per item instead:\n"
     "system, ID, path, field (description, code, notes or example) and excerpt, separated by tabs.\n"
     "Exit code 1 when nothing is found.\n"},
    {"export", "export DB ID OUT.kvd",
     "Writes the item ID and everything below it to a data-update file, in the tree's displayed\n"
     "order. ID 0 is the root: every item of the database.\n"},
    {"import", "import DB ID IN.kvd",
     "Adds the items of a data-update file below the item ID (0 for the root), keeping their\n"
     "hierarchy, all or nothing: after a failure nothing of the file is in the database.\n"},
    {"delete", "delete DB ID",
     "Moves the item ID with everything below it (its items, their attached files and bookmarks)\n"
     "into the database's trash, in one step. Exit code 1 when there is no item ID.\n"},
    {"trash", "trash DB [--tsv]",
     "Lists the trash, newest first: each entry's trash ID, when it was deleted, the top item, its\n"
     "description and how many items and attached files it holds. --tsv prints one line per entry:\n"
     "trash ID, deletion time (ISO 8601, UTC), top item ID, description, items, files, separated by\n"
     "tabs. An attached file deleted on its own is an entry of 0 items and 1 file whose top item is\n"
     "the item it belonged to.\n"},
    {"restore", "restore DB TRASHID",
     "Puts a trash entry back: under its old parent with its old IDs; at the top level when the\n"
     "parent is gone; with new IDs only where another item took an old ID meanwhile (it says which).\n"},
    {"empty-trash", "empty-trash DB [--older-than DAYS]",
     "Deletes the entries of the trash for good: all of them, or those deleted more than DAYS days\n"
     "ago. Compact the database afterwards to give the space back to the disk.\n"},
    {"import-cht", "import-cht DB FILE|FOLDER [--under ID] [--match]",
     "Imports emulator cheat files (\".cht\"): a file, or every cheat file below a folder (sub-folders\n"
     "included; recognised by their content, whatever their extension). Each file becomes a game below\n"
     "the item ID of --under (the root without it), named after the file; each entry a cheat. A game of\n"
     "the same title is merged into: entries already there are not added again. --match also merges\n"
     "into a game whose title matches the file's base title (tags in brackets, case, punctuation and\n"
     "\"The\" set aside). All or nothing in one transaction. The report goes to stderr; exit code 1\n"
     "when a file was skipped (the reasons are listed).\n"},
    {"export-cht", "export-cht DB ID OUT",
     "Writes the game ID as the emulator cheat file OUT. When ID is a folder of games (0: the root),\n"
     "OUT is a folder that gets one \".cht\" file per game, named after it, and a sub-folder per\n"
     "folder. Entries imported from a cheat file are written back with every field they had.\n"},
    {"site", "site DB OUTDIR [--template FILE] [--system NAME] [--full]",
     "Generates the web site of the database into OUTDIR, the same files as the program's File >\n"
     "Save As > Website: three pages per node of the code tree and index.html. --template names the\n"
     "page template (default: the template set in the program's options); --system names the game\n"
     "system the pages show (default: the system the catalogue gives the database).\n"
     "OUTDIR keeps a manifest (.kovasite) of what was written: a later run writes only the pages\n"
     "whose content changed and removes the pages of entries that are gone (only pages the manifest\n"
     "lists). --full writes every page whatever the manifest says. Prints how many pages were\n"
     "written, kept and removed.\n"},
};

// Linear search by exact, case-sensitive name; the first entry wins, and an unknown command gives
// nullptr.
const CommandHelp *findHelp(const QString &command)
{
    for (const CommandHelp &h : Help)
        if (command == QLatin1String(h.name))
            return &h;
    return nullptr;
}

// Converts to the local 8-bit encoding, adds the line break and flushes, so lines written to both
// streams keep their order.
void writeLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace

QString Usage(const QString &command)
{
    // A known command gets its synopsis, its details and the exit codes; any other text, an empty
    // one included, falls through to the list of every command.
    if (const CommandHelp *h = findHelp(command))
        return QStringLiteral("Usage: kovadb ") + QLatin1String(h->synopsis) + QStringLiteral("\n\n") +
               QLatin1String(h->details) +
               QStringLiteral("\nExit codes: 0 success, 1 failure (reason on stderr), 2 bad usage.\n");
    QString text = QStringLiteral("Usage: kovadb [--yes] COMMAND ARGUMENTS\n\nCommands:\n");
    for (const CommandHelp &h : Help)
        text += QStringLiteral("  kovadb ") + QLatin1String(h.synopsis) + QLatin1Char('\n');
    text +=
        QStringLiteral("\n'kovadb COMMAND --help' describes one command. --yes answers Yes to the questions\n"
                       "the program would ask (otherwise they get the safe answer).\n"
                       "Exit codes: 0 success, 1 failure (reason on stderr), 2 bad usage.\n");
    return text;
}

// Reads the arguments left to right. Anything not beginning with "-", a lone "-", a negative
// number and everything after "--" is positional; --help and -h set help. A flag must come without
// "="; an option takes its value after "=" or from the next argument, whatever that holds, and a
// repeated option keeps its last value. Example: DB --under=5 --match -3 -- --x gives positional
// DB, -3 and --x, option --under with 5 and flag --match.
ParsedArgs ParsedArgs::parse(const QString &command, const QStringList &args, const QSet<QString> &flagNames,
                             const QSet<QString> &optionNames)
{
    ParsedArgs p;
    p.command = command;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // A negative number is a value (an ID the command then refuses), not an option.
        static const QRegularExpression number(QStringLiteral("^-[0-9]+$"));
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") ||
            number.match(arg).hasMatch()) {
            p.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            p.help = true;
            continue;
        }
        // eq > 0 keeps an argument such as "=x", whose "=" comes first, whole as its name, so it
        // ends as an unknown option.
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? arg.left(eq) : arg;
        // A flag given with "=value" is no flag: unless its name is also an option name, it is
        // refused as unknown.
        if (flagNames.contains(name) && eq < 0) {
            p.flags.insert(name);
        } else if (optionNames.contains(name)) {
            if (eq > 0)
                p.options.insert(name, arg.mid(eq + 1));
            else if (i + 1 < args.size())
                p.options.insert(name, args.at(++i));
            else
                throw UsageError(command, name + QStringLiteral(" needs a value"));
        } else {
            throw UsageError(command, QStringLiteral("unknown option: ") + arg);
        }
    }
    return p;
}

// Counts only positional arguments; commands check help first so that --help alone is not refused
// as missing arguments.
void ParsedArgs::requireCount(int min, int max) const
{
    if (positional.size() < min)
        throw UsageError(command, QStringLiteral("missing arguments"));
    if (positional.size() > max)
        throw UsageError(command, QStringLiteral("too many arguments"));
}

void out(Console &console, const QString &line)
{
    writeLine(console.out, line);
}

// Line breaks become spaces so the reason stays on one line after "kovadb: "; "\r\n" is replaced
// first so it turns into one space, not two. Returns Failure for the command to use as its exit
// code.
int failure(Console &console, const QString &reason)
{
    QString line = reason;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    writeLine(console.err, QStringLiteral("kovadb: ") + line);
    return Failure;
}

// Writes the reason, then the usage of the command (the command list when the command is unknown),
// both to the error stream; returns BadUsage.
int usageFailure(Console &console, const QString &command, const QString &reason)
{
    writeLine(console.err, QStringLiteral("kovadb: ") + reason);
    std::fprintf(console.err, "%s", Usage(command).toLocal8Bit().constData());
    std::fflush(console.err);
    return BadUsage;
}

// Asking for help is no failure: the usage goes to the output stream and the exit code is Success.
int printUsage(Console &console, const QString &command)
{
    std::fprintf(console.out, "%s", Usage(command).toLocal8Bit().constData());
    std::fflush(console.out);
    return Success;
}

// Each tab, carriage return or line feed becomes one space of its own, so "a\r\nb" gives "a  b"
// with two spaces; nothing is merged or trimmed here, unlike in failure and
// ConsolePrompter::oneLine.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

// A maximum below 1 is raised to 1, so draw never divides by zero; the constructor shows the bar
// at 0 straight away.
Progress::Progress(Console &console, const QString &label, qint64 maximum)
    : m_console(console), m_label(label), m_maximum(qMax<qint64>(1, maximum))
{
    m_sinceDraw.start();
    draw();
}

// Ends the bar's line even when a caller never called finish.
Progress::~Progress()
{
    finish();
}

// Values above the maximum are cut to it. A redraw waits until 100 ms have passed since the last
// draw, except when the maximum is reached, so the full bar is shown whenever drawing is on.
void Progress::set(qint64 value)
{
    m_value = qMin(value, m_maximum);
    if (m_sinceDraw.elapsed() >= 100 || m_value == m_maximum)
        draw();
}

// Runs once: later calls, the destructor's included, do nothing. The closing line break is written
// only when a bar was drawn, so no empty line appears when progress output is off.
void Progress::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_drawn) {
        std::fprintf(m_console.err, "\n");
        std::fflush(m_console.err);
    }
}

// Nothing is drawn when the console has progress output off, or after finish. The leading "\r"
// makes each draw overwrite the last one. Example: value 5 of 10 gives 5 × 30 / 10 = 15 '#', 15
// '-' and 50%.
void Progress::draw()
{
    if (!m_console.progress || m_finished)
        return;
    m_sinceDraw.restart();
    constexpr int width = 30;
    const int filled = int(m_value * width / m_maximum);
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
    std::fprintf(m_console.err, "\r%s [%s] %3d%% %lld/%lld", m_label.toLocal8Bit().constData(),
                 bar.toLatin1().constData(), int(m_value * 100 / m_maximum), m_value, m_maximum);
    std::fflush(m_console.err);
    m_drawn = true;
}

} // namespace kova::kovadb
