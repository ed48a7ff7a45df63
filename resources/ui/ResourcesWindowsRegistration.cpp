#include "resources/ui/ResourcesWindowsRegistration.h"

#include "common/AppPaths.h"
#include "resources/ui/CompanyAdd.h"
#include "resources/ui/ReviewAdd.h"
#include "resources/ui/frmCompany.h"
#include "resources/ui/frmReviews.h"
#include "resources/ui/frmSections.h"
#include "shell/ui/WindowRegistry.h"

#include <QPointer>

namespace kova::resources
{

void registerResourcesWindows(shell::WindowRegistry &windows)
{
    // The hooks reach the main window only while its registry lives.
    const QPointer<shell::WindowRegistry> registry(&windows);
    // The host is looked up on every call rather than captured, so a host set after registration
    // is still reached, and a null host is skipped.
    auto fixMenu = [registry](const QString &mode) {
        if (shell::WindowHost *h = registry ? registry->host() : nullptr)
            h->FixMenu(mode);
    };
    // Reviews, companies and the download sections are fixed tool windows: a title with a
    // close box, no minimise or maximise.
    const Qt::WindowFlags fixedTool = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

    shell::WindowType reviews;
    reviews.name = QStringLiteral("frmReviews");
    reviews.subWindowFlags = fixedTool;
    reviews.create = [fixMenu](AppContext &ctx, QWidget *) -> QWidget * {
        auto *w = new frmReviews(ctx);
        w->setObjectName(QStringLiteral("frmReviews"));
        // The window itself is the connection's context object, so the connection ends when the
        // window is destroyed.
        QObject::connect(w, &frmReviews::FixMenu, w, fixMenu);
        // The window's load: the systems of the catalogue, and the games
        // of the first.
        w->OpenINI2(AppPaths::catalogueFile());
        return w;
    };
    windows.registerWindow(std::move(reviews));

    shell::WindowType company;
    // The companies and sections types are named by their command structs' window constants, so
    // commands aimed at those windows find these types; reviews uses a literal name.
    company.name = QString::fromLatin1(shell::CompanyCommands::window);
    company.subWindowFlags = fixedTool;
    company.create = [fixMenu](AppContext &ctx, QWidget *) -> QWidget * {
        auto *w = new frmCompany(ctx);
        w->setObjectName(QStringLiteral("frmCompany"));
        QObject::connect(w, &frmCompany::FixMenu, w, fixMenu);
        return w;
    };
    shell::CompanyCommands companyCommands;
    // Registers member-function pointers that the shell invokes on the created window; the
    // sections type does the same with LoadSection.
    companyCommands.Activate = &frmCompany::Activate;
    company.commands = std::move(companyCommands);
    windows.registerWindow(std::move(company));

    shell::WindowType sections;
    sections.name = QString::fromLatin1(shell::SectionsCommands::window);
    sections.subWindowFlags = fixedTool;
    sections.create = [fixMenu, registry](AppContext &ctx, QWidget *) -> QWidget * {
        auto *w = new frmSections(ctx);
        w->setObjectName(QStringLiteral("frmSections"));
        QObject::connect(w, &frmSections::FixMenu, w, fixMenu);
        // Its pages are shown in the mini browser.
        QObject::connect(w, &frmSections::ShowInMiniBrowser, w, [registry](const QString &address) {
            if (shell::WindowHost *h = registry ? registry->host() : nullptr)
                h->showInMiniBrowser(address);
        });
        return w;
    };
    shell::SectionsCommands sectionsCommands;
    sectionsCommands.LoadSection = &frmSections::LoadSection;
    sections.commands = std::move(sectionsCommands);
    windows.registerWindow(std::move(sections));
}

} // namespace kova::resources
