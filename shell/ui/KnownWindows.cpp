#include "shell/ui/KnownWindows.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/ui/axButton.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMiniBrowser.h"
#include "shell/ui/frmOptions.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#ifdef KOVA_HAVE_CHEATDB_UI
#include "cheatdb/Database.h"
#include "cheatdb/ui/frmDatabase.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"
#endif
#ifdef KOVA_HAVE_DETAILS_UI
#include "details/ui/frmCheatfiles.h"
#endif
#ifdef KOVA_HAVE_CHAT_UI
#include "chat/ui/frmChat.h"
#endif
#ifdef KOVA_HAVE_RESOURCES_UI
#include "resources/ui/CompanyAdd.h"
#include "resources/ui/ReviewAdd.h"
#include "resources/ui/frmCompany.h"
#include "resources/ui/frmReviews.h"
#include "resources/ui/frmSections.h"
#endif

namespace kova::shell
{

namespace
{

// An operation without argument, by member function.
template <typename W, typename R> WindowOperation op(R (W::*member)())
{
    return [member](QWidget *w, const QString &) {
        if (auto *window = qobject_cast<W *>(w))
            (window->*member)();
        else
            qCWarning(lcWindows, "An operation of %s was addressed to %s", W::staticMetaObject.className(),
                      w ? w->metaObject()->className() : "no window");
    };
}

[[maybe_unused]] frmOptions *settingsDialog(MdiMain &main)
{
    return main.findChild<frmOptions *>(QStringLiteral("frmOptions"));
}

} // namespace

void registerKnownWindows(MdiMain &main)
{
    // Windows whose libraries are not part of this build stay unregistered:
    // their list bar items and menu commands then do nothing.
    [[maybe_unused]] QPointer<MdiMain> mainWindow(&main);

#ifdef KOVA_HAVE_CHEATDB_UI
    // A new database is opened with the engine once and released again.
    main.openDatabaseOnce = [](const QString &path) {
        try {
            cheatdb::Database::Open(path);
        } catch (const std::exception &) {
            // The copy stays as it is; opening it later reports any fault.
        }
    };
#endif

    // The shared button's ShowAbout shows this program's about box.
    axButton::aboutBoxHandler() = [mainWindow](QWidget *) {
        if (mainWindow)
            mainWindow->ShowAbout();
    };

#ifdef KOVA_HAVE_CHEATDB_UI
    {
        using cheatdb::frmDatabase;
        WindowType t;
        t.name = QStringLiteral("frmDatabase");
        t.create = [mainWindow](AppContext &ctx, QWidget *) -> QWidget * {
            auto *w = new frmDatabase(ctx);
            w->setObjectName(QStringLiteral("frmDatabase"));
            w->FixMenu = [mainWindow](const QString &mode) {
                if (mainWindow)
                    mainWindow->FixMenu(mode);
            };
            w->CloseCheatFilesWindow = [mainWindow] {
                if (mainWindow)
                    mainWindow->windows().close(QStringLiteral("frmCheatfiles"));
            };
            w->PopupDataMenu = [mainWindow](const QPoint &at) {
                if (!mainWindow)
                    return;
                if (auto *data = mainWindow->menuBar()->findChild<QMenu *>(QStringLiteral("mnuData")))
                    data->popup(at);
            };
            w->CreditBlock = [mainWindow]() -> QString {
                frmOptions *o = mainWindow ? settingsDialog(*mainWindow) : nullptr;
                return o ? o->creditBlock() : QString();
            };
            w->ClosingBlock = [mainWindow]() -> QString {
                frmOptions *o = mainWindow ? settingsDialog(*mainWindow) : nullptr;
                return o ? o->closingBlock() : QString();
            };
            if (mainWindow) {
                // The exporters take the text from the main window's hidden box;
                // a right click in the editor pops up the main Edit menu.
                auto *temp = mainWindow->findChild<details::RichTextBox *>(QStringLiteral("TemptxtcodeBox"));
                if (!temp) {
                    temp = new details::RichTextBox(mainWindow);
                    temp->setObjectName(QStringLiteral("TemptxtcodeBox"));
                    temp->hide();
                }
                w->ctlCodeItemDetails->setTemptxtcode(temp);
                if (auto *edit = mainWindow->menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit"))) {
                    w->ctlCodeItemDetails->setEditMenu(edit);
                    w->setMainEditMenu(edit);
                }
            }
            // The window's load; it closes itself when the user would rather
            // download cheats first.
            if (!w->Load()) {
                w->deleteLater();
                return nullptr;
            }
            return w;
        };
        for (const auto &[name, member] :
             std::initializer_list<std::pair<const char *, void (frmDatabase::*)()>>{
                 {"NewTextFile_Click", &frmDatabase::NewTextFile_Click},
                 {"SelectDataBase", &frmDatabase::SelectDataBase},
                 {"OpenTextFile_Click", &frmDatabase::OpenTextFile_Click},
                 {"OpenKVXFile_Click", &frmDatabase::OpenKVXFile_Click},
                 {"OpenRTFFile_Click", &frmDatabase::OpenRTFFile_Click},
                 {"Save_Click", &frmDatabase::Save_Click},
                 {"SaveAsHTML_Click", &frmDatabase::SaveAsHTML_Click},
                 {"SaveAsKVX_Click", &frmDatabase::SaveAsKVX_Click},
                 {"SaveAsText_Click", &frmDatabase::SaveAsText_Click},
                 {"SaveAsRTF_Click", &frmDatabase::SaveAsRTF_Click},
                 {"SaveWebsite", &frmDatabase::SaveWebsite},
                 {"FilePrint", &frmDatabase::FilePrint},
                 {"EditUndo_Click", &frmDatabase::EditUndo_Click},
                 {"EditRedo_Click", &frmDatabase::EditRedo_Click},
                 {"ShowTrash", &frmDatabase::ShowTrash},
                 {"EditCut_Click", &frmDatabase::EditCut_Click},
                 {"EditCopy_Click", &frmDatabase::EditCopy_Click},
                 {"EditPaste_Click", &frmDatabase::EditPaste_Click},
                 {"EditDelete_Click", &frmDatabase::EditDelete_Click},
                 {"EditSelectAll_Click", &frmDatabase::EditSelectAll_Click},
                 {"AddCode", &frmDatabase::AddCode},
                 {"ExportCodeItems", &frmDatabase::ExportCodeItems},
                 {"ImportCodeItems", &frmDatabase::ImportCodeItems},
                 {"ImportChtFiles", &frmDatabase::ImportChtFiles},
                 {"ExportChtFile", &frmDatabase::ExportChtFile},
                 {"DeleteCodeItem", &frmDatabase::DeleteCodeItem},
                 {"Rename_Click", &frmDatabase::Rename_Click},
             })
            t.operations.insert(QString::fromLatin1(name), op(member));
        t.operations.insert(QStringLiteral("CompactDatabase"), op(&frmDatabase::CompactDatabase));
        t.operations.insert(QStringLiteral("RepairDatabase"), op(&frmDatabase::RepairDatabase));
        t.operations.insert(QStringLiteral("StoreLastEdit"), op(&frmDatabase::StoreLastEdit));
        main.registerWindow(std::move(t));
    }
#endif

#ifdef KOVA_HAVE_DETAILS_UI
    {
        using details::frmCheatfiles;
        WindowType t;
        t.name = QStringLiteral("frmCheatfiles");
        t.create = [mainWindow](AppContext &ctx, QWidget *) -> QWidget * {
            auto *w = new frmCheatfiles(ctx);
            w->setObjectName(QStringLiteral("frmCheatfiles"));
            w->FixMenu = [mainWindow](const QString &mode) {
                if (mainWindow)
                    mainWindow->FixMenu(mode);
            };
            w->CloseDatabaseWindow = [mainWindow] {
                if (mainWindow)
                    mainWindow->windows().close(QStringLiteral("frmDatabase"));
            };
            if (mainWindow)
                if (auto *edit = mainWindow->menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit")))
                    w->setEditMenu(edit);
            if (!w->Load()) {
                w->deleteLater();
                return nullptr;
            }
            return w;
        };
        t.operations.insert(QStringLiteral("PrintCheatFile"), op(&frmCheatfiles::PrintCheatFile));
        t.operations.insert(QStringLiteral("EditCopy_Click"), op(&frmCheatfiles::EditCopy_Click));
        t.operations.insert(QStringLiteral("EditSelectAll_Click"), op(&frmCheatfiles::EditSelectAll_Click));
        t.operations.insert(QStringLiteral("ActivateCheats"), op(&frmCheatfiles::ActivateCheats));
        main.registerWindow(std::move(t));
    }
#endif

#ifdef KOVA_HAVE_CHAT_UI
    {
        WindowType t;
        t.name = QStringLiteral("frmChat");
        t.subWindowFlags = frmChat::SubWindowFlags();
        t.create = [mainWindow](AppContext &ctx, QWidget *) -> QWidget * {
            auto *w = new frmChat(ctx);
            w->setObjectName(QStringLiteral("frmChat"));
            QObject::connect(w, &frmChat::NickNameChanged, w, [mainWindow](const QString &nick) {
                if (frmOptions *o = mainWindow ? settingsDialog(*mainWindow) : nullptr)
                    o->setNickName(nick);
            });
            return w;
        };
        main.registerWindow(std::move(t));
    }
#endif

#ifdef KOVA_HAVE_RESOURCES_UI
    {
        using namespace kova::resources;
        auto fixMenu = [mainWindow](const QString &mode) {
            if (mainWindow)
                mainWindow->FixMenu(mode);
        };
        // Reviews, companies and the download sections are fixed tool windows: a title with a
        // close box, no minimise or maximise.
        const Qt::WindowFlags fixedTool = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        WindowType reviews;
        reviews.name = QStringLiteral("frmReviews");
        reviews.subWindowFlags = fixedTool;
        reviews.create = [fixMenu](AppContext &ctx, QWidget *) -> QWidget * {
            auto *w = new frmReviews(ctx);
            w->setObjectName(QStringLiteral("frmReviews"));
            QObject::connect(w, &frmReviews::FixMenu, w, fixMenu);
            // The window's load: the systems of the catalogue, and the games
            // of the first.
            w->OpenINI2(AppPaths::catalogueFile());
            return w;
        };
        main.registerWindow(std::move(reviews));

        WindowType company;
        company.name = QStringLiteral("frmCompany");
        company.subWindowFlags = fixedTool;
        company.create = [fixMenu](AppContext &ctx, QWidget *) -> QWidget * {
            auto *w = new frmCompany(ctx);
            w->setObjectName(QStringLiteral("frmCompany"));
            QObject::connect(w, &frmCompany::FixMenu, w, fixMenu);
            return w;
        };
        company.operations.insert(QStringLiteral("Activate"), op(&frmCompany::Activate));
        main.registerWindow(std::move(company));

        WindowType sections;
        sections.name = QStringLiteral("frmSections");
        sections.subWindowFlags = fixedTool;
        sections.create = [fixMenu, mainWindow](AppContext &ctx, QWidget *) -> QWidget * {
            auto *w = new frmSections(ctx);
            w->setObjectName(QStringLiteral("frmSections"));
            QObject::connect(w, &frmSections::FixMenu, w, fixMenu);
            // Its pages are shown in the mini browser (made first when needed).
            QObject::connect(w, &frmSections::ShowInMiniBrowser, w, [mainWindow](const QString &address) {
                if (!mainWindow)
                    return;
                mainWindow->ShowBrowser();
                if (auto *b = qobject_cast<frmMiniBrowser *>(
                        mainWindow->windows().existing(QStringLiteral("frmMiniBrowser"))))
                    b->Navigate(QUrl::fromLocalFile(address).toString());
            });
            return w;
        };
        sections.operations.insert(QStringLiteral("LoadSection"), [](QWidget *w, const QString &section) {
            if (auto *s = qobject_cast<frmSections *>(w))
                s->LoadSection(section);
            else
                qCWarning(lcWindows, "LoadSection was addressed to %s",
                          w ? w->metaObject()->className() : "no window");
        });
        main.registerWindow(std::move(sections));
    }
#endif
}

} // namespace kova::shell
