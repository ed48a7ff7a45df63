/*
 * Carries out the HTML export commands on what the database window lends through PublishHost: a
 * single page from the editor's text, or a whole static site built by WebsiteGenerator. Each
 * optional hook (caption, progress bar, blocks, nodes, node display) is checked before use, so a
 * host with only some of them filled in still works. The context must be set for the save
 * commands. The site run keeps the window repainting while user input is held back, and ends with
 * a message about its outcome.
 */
#include "details/ui/HtmlPublisher.h"

#include "cheatdb/Database.h"
#include "common/AppContext.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"
#include "details/SiteTexts.h"
#include "details/ui/CheatDocument.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>

namespace kova::details
{

using namespace HtmlExport;

QString CurrentPageTemplate(const AppContext &context)
{
    return PageTemplate(context.options.HTMLFormat);
}

PageBlocks CurrentPageBlocks(const PublishHost &host)
{
    // A host-supplied blocks function wins, so the output follows the settings dialog as it stands
    // now. Otherwise the defaults come from the settings store, or from none when there is no
    // context.
    if (host.blocks)
        return host.blocks();
    return DefaultPageBlocks(host.context ? host.context->settings : nullptr);
}

namespace
{
void caption(PublishHost &host, const QString &text)
{
    if (host.setCaption)
        host.setCaption(text);
}

// The page is written at once; the bar only says that it happened.
void showConverting(PublishHost &host)
{
    // No events are processed between the two values, so the bar may not visibly move at all; the
    // caption is cleared again at the end.
    caption(host, QStringLiteral("Converting..."));
    if (host.progress)
        host.progress->setValue(100);
    if (host.progress)
        host.progress->setValue(0);
    caption(host, QString());
}
} // namespace

QString SaveGameAsHTML(PublishHost &host, const QString &pageTemplate, const QString &converted)
{
    AppContext &ctx = *host.context;
    FileDialogOptions dialog;
    dialog.filter = QStringLiteral("HTML Files (*.htm)|*.htm|HTML Files (*.html)|*.html");
    dialog.fileName = ctx.CurrentTitle;
    const QString file = ctx.prompter->saveFileName(dialog);
    // An empty name means the dialog was cancelled; nothing is written.
    if (file.isEmpty())
        return QString();
    CWaitCursor wait;
    const QString expanded =
        ExpandTemplate(pageTemplate, PageValues(ctx.CurrentTitle, ctx.CurrentTitle, host.system, converted));
    showConverting(host);
    const QString page = SingleGamePage(expanded, CurrentPageBlocks(host));
    QString error;
    // A failed write is reported with WriteTextFile's reason and then ends like a cancel, with an
    // empty result.
    if (!WriteTextFile(file, page, &error)) {
        ReportNotSaved(*ctx.prompter, file, error);
        return QString();
    }
    return page;
}

void SaveAsHTML_Click(PublishHost &host)
{
    if (!host.editor)
        return;
    // SaveHTML is called before the temporary box is read; when the editor has no temporary box,
    // its own text is exported instead.
    host.editor->SaveHTML();
    RichTextBox *temp = host.editor->temptxtcode();
    const QString text = temp ? temp->Text() : host.editor->text();
    SaveGameAsHTML(host, CurrentPageTemplate(*host.context), ConvertLineBreaks(text));
}

void SaveWebsite(PublishHost &host)
{
    AppContext &ctx = *host.context;
    const Answer answer = ctx.prompter->message(
        QStringLiteral("Are you sure you want to save all games as html. It can take up to 30 minutes. "
                       "Also, files with : or , in them cannot be saved."),
        QStringLiteral("KOVA"), Buttons::YesNo);
    if (answer != Answer::Yes)
        return;
    // A missing nodes hook or an empty tree ends the command silently after the confirmation.
    const QVector<SiteNode> nodes = host.nodes ? host.nodes() : QVector<SiteNode>();
    if (nodes.isEmpty())
        return;

    WebsiteGenerator::Options options;
    options.folder = host.htmlFolder;
    options.pageTemplate = CurrentPageTemplate(ctx);
    options.system = host.system;
    options.blocks = CurrentPageBlocks(host);
    options.emptyStateText = ctlCodeDetails::WelcomeText();
    WebsiteGenerator generator(options, nodes);

    CWaitCursor wait;
    const bool barWasVisible = host.progress && host.progress->isVisible();
    // The range holds three steps per node, one for each of the three site phases; 40 nodes give a
    // range of 0 to 120.
    const int total = int(nodes.size()) * 3;
    if (host.progress) {
        host.progress->setRange(0, total);
        host.progress->setValue(0);
        host.progress->show();
    }
    // Two clocks throttle the feedback. The tree selection and editor save follow at most every
    // 250 ms, and the bar and event processing every 50 ms. Both also fire on the last page of a
    // phase.
    QElapsedTimer sinceEvents;
    QElapsedTimer sinceSelection;
    sinceEvents.start();
    sinceSelection.start();
    auto letEventsRun = [] {
        // Repaints and timers, but no clicks or keys: nothing may change the
        // tree or the database under the generation.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    WebsiteGenerator::Observer observer;
    observer.phaseStarted = [&](SitePhase phase) {
        caption(host, phase == SitePhase::Cheats     ? QStringLiteral("Saving cheats and making index")
                      : phase == SitePhase::Strategy ? QStringLiteral("Saving strategy guides")
                                                     : QStringLiteral("Saving tips and hints"));
        letEventsRun();
    };
    observer.pageDone = [&](SitePhase phase, int node, int done, int count) {
        if (sinceSelection.elapsed() >= 250 || done == count) {
            sinceSelection.restart();
            if (host.showNode)
                host.showNode(nodes.at(node).key);
            if (host.editor && phase == SitePhase::Strategy)
                host.editor->SaveStrat();
            else if (host.editor && phase == SitePhase::Tips)
                host.editor->SaveTips();
        }
        if (sinceEvents.elapsed() >= 50 || done == count) {
            sinceEvents.restart();
            if (host.progress)
                host.progress->setValue(int(phase) * count + done);
            letEventsRun();
        }
    };

    // The texts come from the database a row at a time while the pages are
    // written; no user input is handled meanwhile, so nothing changes them.
    WebsiteGenerator::Result result = WebsiteGenerator::Result::Done;
    bool failed = false;
    try {
        WebsiteGenerator::Texts texts;
        // Without a database the phase callback does nothing, so no texts reach the generator.
        if (host.database)
            texts = SiteTexts(*host.database); // each read finds nothing once it is closed
        else
            texts.phase = [](SitePhase, const WebsiteGenerator::TextSink &) {};
        result = generator.Run(texts, observer);
    } catch (const KovaError &e) {
        failed = true;
        if (host.progress) {
            host.progress->setValue(0);
            host.progress->setVisible(barWasVisible);
        }
        caption(host, QStringLiteral("Web site not saved"));
        showStandardError(*ctx.prompter, e, kovaContext(QStringLiteral("SaveWebsite")));
    }
    if (failed)
        return;

    if (host.progress) {
        host.progress->setValue(0);
        host.progress->setVisible(barWasVisible);
    }
    // The editor shows the last node's item in the selected tab's view again,
    // not the text of the last page written.
    if (host.showNode)
        host.showNode(nodes.constLast().key);
    // An unwritten index ends with its own warning instead of the usual report.
    if (result == WebsiteGenerator::Result::IndexNotWritten) {
        caption(host, QStringLiteral("Web site not saved"));
        ctx.prompter->message(QStringLiteral("The index page could not be written to ") +
                                  QDir::toNativeSeparators(generator.indexPath()) +
                                  QStringLiteral(". The web site was not saved."),
                              QStringLiteral("KOVA"), Buttons::Ok, Icon::Exclamation);
        return;
    }
    const SiteReport &report = generator.report();
    // The report's icon becomes a warning when pages are missing or when entries remain in
    // notRemoved.
    caption(host, report.pagesMissing() ? QStringLiteral("Web Site Saved, Some Pages Missing")
                                        : QStringLiteral("Web Site Save Sucessfull!"));
    // Every run ends by saying what it wrote, kept and removed, and what it
    // could not do.
    ctx.prompter->message(report.text(host.htmlFolder), QStringLiteral("KOVA"), Buttons::Ok,
                          report.pagesMissing() || !report.notRemoved.isEmpty() ? Icon::Exclamation
                                                                                : Icon::Information);
}

} // namespace kova::details
