/*
 * Builds the feature list bar at the left of the main window and turns each item click into an
 * action on the main window. An action shows or re-creates a document window through the main
 * window's registry, loads a section into the sections window, opens the mini browser or starts an
 * outside program. The constructor fills four groups of captions, and the click handler picks its
 * action by comparing the clicked caption with those same strings, so a caption changed in one
 * place must change in the other. Errors from an action are reported through the context's
 * prompter when one is set.
 */
#include "shell/ui/frmMenu.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/KovaError.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"

#include <QVBoxLayout>

namespace kova::shell
{

frmMenu::frmMenu(MdiMain &main, QWidget *parent) : QWidget(parent), m_main(main), m_bar(new ListBar(this))
{
    setObjectName(QStringLiteral("frmMenu"));
    m_bar->setObjectName(QStringLiteral("SSListBar1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    m_bar->addGroup(QStringLiteral("Cheats"),
                    {QStringLiteral("Cheat Files"), QStringLiteral("Cheat Databases"),
                     QStringLiteral("Download Cheats"), QStringLiteral("Chat")});
    m_bar->addGroup(QStringLiteral("Game Info"),
                    {QStringLiteral("Game Reviews"), QStringLiteral("Game Companys")});
    m_bar->addGroup(QStringLiteral("Game Files"),
                    {QStringLiteral("UHS Files"), QStringLiteral("Game Cracks"),
                     QStringLiteral("Game Trainers"), QStringLiteral("Game Patches")});
    m_bar->addGroup(QStringLiteral("Tools"), {QStringLiteral("KOVA Updater"), QStringLiteral("Music Player"),
                                              QStringLiteral("Mini Browser")});
    // As narrow as the captions allow (1335 twips cut most of them).
    setFixedWidth(qMax(100, m_bar->minimumWidth()));
    // Clicks arrive with the item's caption text, which the handler matches literally.
    connect(m_bar, &ListBar::ListItemClick, this, &frmMenu::SSListBar1_ListItemClick);
}

QWidget *frmMenu::showDocument(const QString &name)
{
    WindowRegistry &windows = m_main.windows();
    QWidget *w = windows.window(name);
    // When the registry gives no window for the name, nothing is placed or shown and null comes
    // back; the Cheat Files branch tests for that before going on.
    if (!w)
        return nullptr;
    // The window is placed at its launch position before its frame and window are shown, and again
    // after.
    m_main.placeAtLaunchPosition(name);
    // The frame, when the registry has one for the name, is shown, raised and repainted along with
    // the window.
    if (QWidget *f = windows.frame(name)) {
        f->show();
        f->raise();
        f->update();
    }
    w->show();
    m_main.placeAtLaunchPosition(name);
    return w;
}

void frmMenu::recreateDocument(const QString &name)
{
    WindowRegistry &windows = m_main.windows();
    // A window that refuses to close stays as it is and is shown again.
    windows.close(name);
    showDocument(name);
}

void frmMenu::sectionSteps(const QString &section)
{
    // Every step runs on when one fails.
    WindowRegistry &windows = m_main.windows();
    // Exceptions from each step are swallowed here, so section items never reach the click
    // handler's error reports; LoadSection is called only if a sections window is open after the
    // show step.
    try {
        windows.close(QStringLiteral("frmSections"));
    } catch (...) {
    }
    try {
        showDocument(QStringLiteral("frmSections"));
    } catch (...) {
    }
    try {
        windows.callIfOpen(&SectionsCommands::LoadSection, section);
    } catch (...) {
    }
}

void frmMenu::SSListBar1_ListItemClick(const QString &item)
{
    AppContext &ctx = m_main.context();
    WindowRegistry &windows = m_main.windows();
    try {
        // A caption that matches no branch does nothing.
        if (item == QLatin1String("Chat")) {
            showDocument(QStringLiteral("frmChat"));
        } else if (item == QLatin1String("Mini Browser")) {
            m_main.ShowBrowser();
        } else if (item == QLatin1String("Game Patches")) {
            sectionSteps(QStringLiteral("Patches"));
        } else if (item == QLatin1String("Game Trainers")) {
            sectionSteps(QStringLiteral("Trainers"));
        } else if (item == QLatin1String("Game Cracks")) {
            sectionSteps(QStringLiteral("Cracks"));
        } else if (item == QLatin1String("UHS Files")) {
            sectionSteps(QStringLiteral("UhsHints"));
        } else if (item == QLatin1String("Cheat Files")) {
            if (showDocument(QStringLiteral("frmCheatfiles"))) {
                windows.callIfOpen(&CheatFilesCommands::ActivateCheats);
                m_main.FixMenu(QStringLiteral("CheatFiles"));
            }
        } else if (item == QLatin1String("Cheat Databases")) {
            recreateDocument(QStringLiteral("frmDatabase"));
            if (windows.existing(QStringLiteral("frmDatabase")))
                m_main.FixMenu(QStringLiteral("CheatDatabase"));
        } else if (item == QLatin1String("Game Reviews")) {
            recreateDocument(QStringLiteral("frmReviews"));
        } else if (item == QLatin1String("Game Companys")) {
            recreateDocument(QStringLiteral("frmCompany"));
            windows.callIfOpen(&CompanyCommands::Activate);
        } else if (item == QLatin1String("Download Cheats") || item == QLatin1String("KOVA Updater")) {
            m_main.RunProgram(AppPaths::updaterProgram());
        } else if (item == QLatin1String("Music Player")) {
            m_main.RunProgram(AppPaths::musicPlayerProgram());
        }
    } catch (const KovaError &e) {
        // Without a prompter the error is dropped silently; exceptions of other types are not
        // caught here and leave the handler.
        if (ctx.prompter)
            showStandardError(*ctx.prompter, e,
                              kovaContext(QStringLiteral("FrmMenu::SSListBar1_ListItemClick")));
    } catch (const std::exception &e) {
        // A standard exception is wrapped as an object error carrying its message, read in the
        // local 8-bit encoding.
        if (ctx.prompter)
            showStandardError(
                *ctx.prompter,
                KovaError(Err::ObjectErrorBase, QString::fromLocal8Bit(e.what()), QStringLiteral("KOVA")),
                kovaContext(QStringLiteral("FrmMenu::SSListBar1_ListItemClick")));
    }
}

} // namespace kova::shell
