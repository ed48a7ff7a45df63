#include "kovadb/SiteCommand.h"
#include "kovadb/CliSupport.h"

#include "cheatdb/Database.h"
#include "common/AppPaths.h"
#include "common/CodePage.h"
#include "common/SettingsStore.h"
#include "details/HtmlExport.h"
#include "details/SiteTexts.h"
#include "details/WebsiteGenerator.h"
#include "kovadb/DbAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace kova::kovadb
{

using namespace kova::details;

// What the details editor shows for the root node, which has no record;
// the root's cheat page carries it.
static const char *const EmptyStateText = "Welcome to Kovador! Have Fun!!";

int cmdSite(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("site"), args, {QStringLiteral("--full")},
                                           {QStringLiteral("--template"), QStringLiteral("--system")});
    if (p.help)
        return printUsage(console, QStringLiteral("site"));
    p.requireCount(2, 2);
    const QString path = p.positional.at(0);
    const QString folder = p.positional.at(1);
    auto db = openCheatDatabase(path);
    MapForSiteReading(*db);
    // The tree's nodes in the order it added them: the root, then the fill's
    // order (no sorting needed). The tree itself is not kept for the run.
    // The texts' hashes come in the same pass over the table: a run over an
    // earlier site compares them with its manifest without reading the
    // table again.
    QVector<SiteNode> nodes;
    std::vector<WebsiteGenerator::RowHashes> hashes;
    {
        // (Only worth it over an earlier site: a full run reads every text anyway.)
        const bool earlier = !p.flags.contains(QStringLiteral("--full")) &&
                             QFileInfo::exists(folder + QLatin1Char('/') + WebsiteGenerator::ManifestName());
        const cheatdb::CodeNodeList tree = earlier ? ReadSiteTree(*db, hashes) : cheatdb::ReadCodeNodes(*db);
        if (tree.failed)
            throw CliFailure(QStringLiteral("the code tree cannot be built: ") + tree.failure);
        nodes.reserve(qsizetype(tree.ids.size()) + 1);
        nodes.append({QStringLiteral("ROOT"), QStringLiteral("Cheat Library")});
        for (size_t i = 0; i < tree.ids.size(); ++i)
            nodes.append({QLatin1Char('C') + QString::number(tree.ids[i]), tree.texts.at(qsizetype(i))});
    }

    // The program's settings give the template and the credit block's links.
    SettingsStore settings;
    QString pageTemplate;
    if (p.options.contains(QStringLiteral("--template"))) {
        QFile file(p.options.value(QStringLiteral("--template")));
        if (!file.open(QIODevice::ReadOnly))
            throw CliFailure(QStringLiteral("cannot read the template ") + file.fileName());
        pageTemplate = CodePage::decode(file.readAll());
        if (pageTemplate.isEmpty())
            throw CliFailure(QStringLiteral("the template ") + file.fileName() + QStringLiteral(" is empty"));
    } else {
        pageTemplate = settings.value(QStringLiteral("Settings"), QStringLiteral("HTMLFormat"));
    }
    const QString system = p.options.contains(QStringLiteral("--system"))
                               ? p.options.value(QStringLiteral("--system"))
                               : catalogueSystems(path, AppPaths::catalogueFile()).value(0);

    if (!QDir().mkpath(folder))
        throw CliFailure(QStringLiteral("cannot make the folder ") + folder);
    WebsiteGenerator::Options options;
    options.folder = folder;
    options.pageTemplate = HtmlExport::PageTemplate(pageTemplate);
    options.system = system;
    options.blocks = HtmlExport::DefaultPageBlocks(&settings);
    options.emptyStateText = QString::fromLatin1(EmptyStateText);
    options.full = p.flags.contains(QStringLiteral("--full"));
    const qint64 nodeCount = nodes.size();
    WebsiteGenerator generator(options, std::move(nodes));

    // The texts come from the database a row at a time while the pages are
    // written: a large database is never held in memory.
    Progress progress(console, QStringLiteral("Saving the web site"), nodeCount * 3);
    WebsiteGenerator::Observer observer;
    observer.pageDone = [&](SitePhase phase, int, int done, int count) {
        progress.set(qint64(phase) * count + done);
    };
    WebsiteGenerator::Texts texts = SiteTexts(*db);
    texts.hashes = hashes.empty() ? nullptr : &hashes;
    const WebsiteGenerator::Result result = generator.Run(texts, observer);
    db->Close();
    progress.finish();
    if (result == WebsiteGenerator::Result::IndexNotWritten)
        throw CliFailure(QStringLiteral("The index page could not be written to ") +
                         QDir::toNativeSeparators(generator.indexPath()) +
                         QStringLiteral(". The web site was not saved."));
    // What was written, kept and removed; then, as in the window's message,
    // pages skipped, pages not written, entries sharing a page.
    const SiteReport &report = generator.report();
    out(console, QStringLiteral("Saved the web site of %1 nodes to %2: %3")
                     .arg(nodeCount)
                     .arg(folder, report.counts()));
    if (!report.clean()) {
        const QStringList lines = report.text(folder).split(QStringLiteral("\r\n"));
        for (const QString &line : lines)
            std::fprintf(console.err, "%s\n", line.toLocal8Bit().constData());
        std::fflush(console.err);
    }
    return report.notWritten.isEmpty() && report.notRemoved.isEmpty() ? Success : Failure;
}

} // namespace kova::kovadb
