/*
 * Exports a subtree of code items to a .kvd file and imports one under a chosen item. Both
 * commands take exactly three positionals (database, ID, file), where ID 0 means the root. Export
 * finds the starting node in the code tree, collects its subtree with KvdSubtree and streams it
 * through ExportKvd into a QSaveFile, so the target is replaced only when the commit succeeds.
 * Import first prepares the tables the program expects, checks the parent ID and then hands the
 * open source file to ImportKvd. The progress bar is created only once ImportKvd reports how many
 * items are coming.
 */
#include "kovadb/KvdCommand.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "common/KovaError.h"
#include "kovadb/CliSupport.h"
#include "kovadb/DbAccess.h"

#include <QFile>
#include <QSaveFile>
#include <memory>

namespace kova::kovadb
{

using namespace kova::cheatdb;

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
    // For a nonzero ID, the layout is scanned linearly for that item and the first matching index
    // is kept. If no node matches, the export is refused.
    int start = -1; // -1: the root
    if (id != 0) {
        for (int i = 0; i < layout.nodes.size() && start < 0; ++i)
            if (layout.nodes.at(i).id == id)
                start = i;
        if (start < 0)
            throw CliFailure(QStringLiteral("no item with ID ") + QString::number(id));
    }
    const QVector<KvdSubtreeItem> items = KvdSubtree(layout, start);
    // The item count both sizes the progress bar and is quoted in the final message.
    const qint32 N = qint32(items.size());
    // QSaveFile writes to a temporary file. If ExportKvd throws before commit, the file is
    // discarded and an existing target is left untouched.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw CliFailure(QStringLiteral("cannot write ") + target + QStringLiteral(": ") +
                         file.errorString());
    Progress progress(console, QStringLiteral("Exporting Code Items...."), N);
    ExportKvd(*db, &file, items, [&](qint32 i) { progress.set(i); });
    progress.finish();
    // Commit can still fail after every byte has been written, for example when the temporary file
    // cannot replace the target, so its result is checked.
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
    // The parent is checked before the source file is opened, so a wrong ID fails without reading
    // anything. ID 0, the root, is never looked up.
    if (id != 0 && !itemExists(*db, id))
        throw CliFailure(QStringLiteral("no item with ID ") + QString::number(id));
    qint32 imported = 0;
    try {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            throw KovaError(53, QStringLiteral("File not found: ") + source, QStringLiteral("KOVA"));
        std::unique_ptr<Progress> progress;
        KvdImportCallbacks callbacks;
        // ImportKvd reports the total count only after it has read the file. Progress calls that
        // arrive before then find no bar and are ignored.
        callbacks.onCount = [&](qint32 count) {
            progress = std::make_unique<Progress>(console, QStringLiteral("Importing Items...."), count);
        };
        callbacks.onProgress = [&](qint32 i) {
            if (progress)
                progress->set(i);
        };
        // The parent ID is passed as text, so the root is passed as "0".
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

} // namespace kova::kovadb
