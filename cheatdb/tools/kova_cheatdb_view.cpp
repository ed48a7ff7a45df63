// Shows the cheat database window on its own, for looking at it by hand:
//   kova_cheatdb_view [program folder] [screenshot.png] [edit | search WORDS | cht PATH]
// With "edit" it shows the editing parts at work instead: a drop target
// marked, the progress bar, the tree's menu and the attached-files pane
// (on a copy of the database), and the screenshot is of the whole screen.
// Settings go to a temporary file, never the user's own.
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/TextSearchPane.h"
#include "cheatdb/ui/ctlFileDetails.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/ui/DesktopShell.h"
#include "common/ui/QtPrompter.h"

#include <QFile>
#include <QProcess>
#include <QProgressBar>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString program =
        args.size() > 1 ? args.at(1) : QDir(app.applicationDirPath()).filePath(QStringLiteral("../Kovador"));
    kova::AppPaths::setProgramFolder(QDir(program).absolutePath());

    QTemporaryDir settingsDir;
    kova::SettingsStore settings(settingsDir.filePath(QStringLiteral("Kovador!.ini")));
    settings.setValue(QStringLiteral("Settings"), QStringLiteral("Times"), QStringLiteral("1"));
    settings.setValue(QStringLiteral("Folders"), QStringLiteral("CheatDatabases"),
                      kova::AppPaths::join(kova::AppPaths::programFolder(), QStringLiteral("CheatLibs")));
    settings.setValue(QStringLiteral("Settings"), QStringLiteral("LastCheatSystem"), QStringLiteral("33"));
    kova::QtPrompter prompter;
    kova::DesktopShell shell;
    kova::AppContext context;
    context.prompter = &prompter;
    context.shell = &shell;
    context.settings = &settings;

    kova::cheatdb::frmDatabase window(context);
    if (!window.Load())
        return 0;
    window.resize(1000, 600);
    window.show();
    std::unique_ptr<kova::cheatdb::ctlFileDetails> files;
    if (args.size() > 3 && args.at(3) == QLatin1String("edit")) {
        QTimer::singleShot(300, [&] {
            auto *tree = window.tvCodeItems;
            auto *root = tree->Root();
            if (!root || root->childCount() < 3)
                return;
            root->child(0)->setExpanded(true);
            tree->setCurrentItem(root->child(0));
            tree->SetDropHighlight(root->child(2));
            window.prgBar->setRange(1, 100);
            window.ShowProgressInStatusBar(true);
            window.prgBar->setValue(40);
            window.setWindowTitle(QStringLiteral("Cheat Database - Importing Items...."));
            // The pane on a copy, so nothing is added to the real file.
            const QString copy = settingsDir.filePath(QStringLiteral("copy.mdb"));
            QFile::copy(window.DatabasePath, copy);
            auto db = kova::cheatdb::Database::Open(copy);
            files = std::make_unique<kova::cheatdb::ctlFileDetails>(context);
            auto item = std::make_shared<kova::cheatdb::CCodeItem>();
            item->Initialise(db, kova::cheatdb::CodeTreeWidget::Key(root->child(0)).mid(1));
            kova::cheatdb::SetupCodeFilesTable(*db);
            files->Initialise(db, item);
            for (const QString &f : {QStringLiteral("CheatDB.ini"), QStringLiteral("Empty.mdb")})
                files->AddCodeFile(kova::AppPaths::join(kova::AppPaths::programFolder(), f));
            files->RefreshFileList();
            files->AutoSizeColumns(true);
            files->setWindowTitle(QStringLiteral("ctlFileDetails"));
            files->resize(520, 220);
            files->move(window.x() + 460, window.y() + 380);
            files->show();
            files->lvFiles->setCurrentItem(files->lvFiles->topLevelItem(0));
            window.tvCodeItems_MouseDown(Qt::RightButton, tree->visualItemRect(root->child(1)).center());
        });
        if (args.size() > 2)
            QTimer::singleShot(1500, [&] {
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"), args.at(2)});
                app.quit();
            });
    } else if (args.size() > 4 && args.at(3) == QLatin1String("search")) {
        // "search WORDS": the full-text search over every database, its
        // second result opened, and a screenshot of the whole screen.
        QTimer::singleShot(300, [&] {
            kova::cheatdb::TextSearchPane *pane = window.textSearch();
            pane->chkAllTexts->setChecked(true);
            pane->cboScope->setCurrentIndex(1);
            window.SearchBox->setEditText(args.at(4));
            pane->searchNow();
        });
        QTimer::singleShot(4000, [&] { window.textSearch()->openResult(1); });
        QTimer::singleShot(5000, [&] {
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), args.at(2)});
            app.quit();
        });
    } else if (args.size() > 4 && args.at(3) == QLatin1String("cht")) {
        // "cht PATH": emulator cheat files imported (matching on) into the
        // database shown, and a screenshot of the whole screen with the report.
        QTimer::singleShot(300, [&] { window.ImportChtPaths({args.at(4)}, 0, true); });
        QTimer::singleShot(3000, [&] {
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), args.at(2)});
            app.quit();
        });
    } else if (args.size() > 2) {
        QTimer::singleShot(500, [&] {
            if (auto *root = window.tvCodeItems->Root(); root && root->childCount() > 0) {
                auto *game = root->child(0);
                game->setExpanded(true);
                if (game->childCount() > 0) {
                    window.tvCodeItems->setCurrentItem(game->child(0));
                    Q_EMIT window.tvCodeItems->itemClicked(game->child(0), 0);
                }
            }
        });
        QTimer::singleShot(1200, [&] {
            window.grab().save(args.at(2));
            app.quit();
        });
    }
    return app.exec();
}
