// Shows the community resource windows in an MDI area, for looking at them
// by hand: resources_preview <program folder> [sections|reviews|companies|add-review|add-company] [section]
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/ui/DesktopShell.h"
#include "common/ui/QtPrompter.h"
#include "resources/ui/CompanyAdd.h"
#include "resources/ui/ReviewAdd.h"
#include "resources/ui/frmCompany.h"
#include "resources/ui/frmReviews.h"
#include "resources/ui/frmSections.h"

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEngineView>
using PageView = QWebEngineView;

using namespace kova;
using namespace kova::resources;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is the program folder, which defaults to the executable's own folder; the
    // catalogue and INI paths resolve against it.
    AppPaths::setProgramFolder(args.value(1, QApplication::applicationDirPath()));
    // The second argument picks the window, defaulting to "sections". Any value that is not
    // "sections" and does not start with "review" falls through to the companies branch.
    const QString what = args.value(2, QStringLiteral("sections"));

    QtPrompter prompter;
    DesktopShell shell;
    SettingsStore settings;
    // The context holds pointers to the stack objects above, which stay alive because app.exec()
    // runs inside main.
    AppContext ctx;
    ctx.prompter = &prompter;
    ctx.shell = &shell;
    ctx.settings = &settings;

    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1240, 780);
    main.show();
    const Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

    if (what == QLatin1String("sections")) {
        auto *w = new frmSections(ctx);
        {
            auto *sub = area->addSubWindow(w, flags);
            sub->adjustSize();
            sub->show();
        }
        // A bare web view receives the pages that frmSections sends to its mini browser and loads
        // each path as a local file.
        auto *view = new PageView;
        QObject::connect(w, &frmSections::ShowInMiniBrowser, view,
                         [view](const QString &path) { view->load(QUrl::fromLocalFile(path)); });
        area->addSubWindow(view)->setGeometry(460, 0, 560, 460);
        view->show();
        // The optional third argument names the section and defaults to "Patches".
        w->LoadSection(args.value(3, QStringLiteral("Patches")));
        auto *list = w->findChild<QListWidget *>(QStringLiteral("lstEntries"));
        // Row 1 is selected and HTMLGen called only when the list has at least two entries.
        if (list && list->count() > 1) {
            list->setCurrentRow(1);
            w->HTMLGen();
        }
    } else if (what.startsWith(QLatin1String("review")) || what == QLatin1String("add-review")) {
        auto *w = new frmReviews(ctx);
        {
            auto *sub = area->addSubWindow(w, flags);
            sub->adjustSize();
            sub->show();
        }
        // This is the same load that the registered frmReviews factory performs, done before the
        // first game is selected.
        w->OpenINI2(AppPaths::catalogueFile());
        if (auto *list = w->findChild<QListWidget *>(QStringLiteral("lstGames")); list && list->count())
            list->setCurrentRow(0);
        if (what == QLatin1String("add-review"))
            w->AddReviewClick();
    } else {
        auto *w = new frmCompany(ctx);
        {
            auto *sub = area->addSubWindow(w, flags);
            sub->adjustSize();
            sub->show();
        }
        // Activate is what CompanyAdd calls after a write to reload the company list, so it must
        // run before a row can be selected.
        w->Activate();
        if (auto *list = w->findChild<QListWidget *>(QStringLiteral("lstCompanys")); list && list->count())
            list->setCurrentRow(0);
        if (what == QLatin1String("add-company"))
            w->AddCompanyClick();
    }
    return app.exec();
}
