/*
 * Runs the import-cht and export-cht commands of kovadb. Each reads its arguments with ParsedArgs,
 * answers --help with its usage and opens the database with openCheatDatabase. It then checks that
 * the item it names exists (ID 0, the root, is not checked), leaves the work to ImportCht or
 * ExportCht and writes their report to the error stream. Bad arguments are thrown as UsageError
 * and failed checks as CliFailure; a report with skipped files, or with no game written, ends in
 * exit code 1.
 */
#include "kovadb/ChtCommand.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/ChtImport.h"
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "common/KovaError.h"
#include "kovadb/CliSupport.h"
#include "kovadb/DbAccess.h"

#include <QFileInfo>
#include <cstdio>

namespace kova::kovadb
{

using namespace kova::cheatdb;

namespace
{

// Reads an item ID: text that is no whole number, or a negative number, is a usage error of the
// command; 0 stands for the root.
qint64 idArgument(const QString &text, const QString &command)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 0)
        throw UsageError(command, QStringLiteral("ID must be a number (0 for the root): ") + text);
    return id;
}

// Writes the text as it is, without adding a line break, and flushes so the report appears before
// any failure line that follows.
void report(Console &console, const QString &text)
{
    std::fprintf(console.err, "%s", text.toLocal8Bit().constData());
    std::fflush(console.err);
}

} // namespace

int cmdImportCht(const QStringList &args, Console &console)
{
    const QString name = QStringLiteral("import-cht");
    const ParsedArgs p =
        ParsedArgs::parse(name, args, {QStringLiteral("--match")}, {QStringLiteral("--under")});
    if (p.help)
        return printUsage(console, name);
    p.requireCount(2, 2);
    // Without --under the games go below the root (0).
    const qint64 under = p.options.contains(QStringLiteral("--under"))
                             ? idArgument(p.options.value(QStringLiteral("--under")), name)
                             : 0;
    const QString source = p.positional.at(1);
    // Checked before the database is opened.
    if (!QFileInfo::exists(source))
        throw CliFailure(QStringLiteral("no such file or folder: ") + source);
    auto db = openCheatDatabase(p.positional.at(0));
    // What the program does whenever it opens a database.
    SetupVersionTable(*db);
    SetupCodeFilesTable(*db);
    if (under != 0 && !ItemExists(*db, under))
        throw CliFailure(QStringLiteral("no item with ID ") + QString::number(under));
    ChtImportOptions options;
    options.parentId = under;
    options.match = p.flags.contains(QStringLiteral("--match"));
    // The bar is made on the first progress call, the first point at which the total is known;
    // every call returns true.
    std::unique_ptr<Progress> progress;
    options.progress = [&](int done, int total, const QString &) {
        if (!progress)
            progress =
                std::make_unique<Progress>(console, QStringLiteral("Importing cheat files...."), total);
        progress->set(done);
        return true;
    };
    const ChtImportReport result = ImportCht(*db, {source}, options);
    // No bar exists when the import never reported progress.
    if (progress)
        progress->finish();
    report(console, result.text());
    if (!result.complete())
        return failure(console,
                       QStringLiteral("%1 file(s) skipped (reasons above)").arg(result.skipped.size()));
    return Success;
}

int cmdExportCht(const QStringList &args, Console &console)
{
    const QString name = QStringLiteral("export-cht");
    const ParsedArgs p = ParsedArgs::parse(name, args, {}, {});
    if (p.help)
        return printUsage(console, name);
    p.requireCount(3, 3);
    const qint64 id = idArgument(p.positional.at(1), name);
    const QString target = p.positional.at(2);
    auto db = openCheatDatabase(p.positional.at(0));
    if (id != 0 && !ItemExists(*db, id))
        throw CliFailure(QStringLiteral("no item with ID ") + QString::number(id));
    const ChtExportReport result = ExportCht(*db, id, target);
    QString text =
        QStringLiteral("Wrote %1 file(s) with %2 entries:\n").arg(result.files.size()).arg(result.entries);
    for (const QString &f : result.files)
        text += QStringLiteral("  ") + f + QLatin1Char('\n');
    if (!result.leftOut.isEmpty()) {
        text += QStringLiteral("Left out (items that are no games):\n");
        for (const QString &f : result.leftOut)
            text += QStringLiteral("  ") + f + QLatin1Char('\n');
    }
    report(console, text);
    // The report is printed even when it lists no file; only then does the command end with exit
    // code 1.
    if (result.files.isEmpty())
        return failure(console, QStringLiteral("nothing to export: the item holds no game"));
    return Success;
}

} // namespace kova::kovadb
