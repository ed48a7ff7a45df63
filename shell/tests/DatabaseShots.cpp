// Not a test: the database window's questions on a real display, each
// captured while it is shown (import -window root), for looking at them.
// Usage: database_shots OUTPUT_FOLDER   (under xvfb-run)
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/QtPrompter.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/KovaProgram.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kova;

namespace
{

// Captures the whole screen into folder/name.png with the external import command and waits for it
// to finish; its exit code is ignored.
void shot(const QString &folder, const QString &name)
{
    QProcess::execute(QStringLiteral("import"), {"-window", "root", QDir(folder).filePath(name + ".png")});
}

// Takes a picture of the message box that the next step shows, then answers it.
void answerNextQuestion(const QString &folder, const QString &name, QMessageBox::StandardButton answer)
{
    // The capture is scheduled 1200 ms ahead because the step that follows blocks inside the
    // message box. This must therefore be called before that step. Without the expected button,
    // the box is rejected.
    QTimer::singleShot(1200, [folder, name, answer] {
        shot(folder, name);
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (QAbstractButton *b = box->button(answer))
                b->click();
            else
                box->reject();
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    // This attribute must be set before the QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Pictures go to the first argument, or to the current folder when none is given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    test::ProgramFolder folder;
    folder.layOut();
    folder.linkShipped();
    // The first system's database is an old Access file.
    QTemporaryDir libs;
    QFile::copy(QStringLiteral(KOVA_FIXTURES_DIR "/mdb/jet4_memo_ole_v2003.mdb"), libs.filePath("3do.mdb"));
    // Owner read and write are set explicitly so the database copy can be opened and changed.
    QFile::setPermissions(libs.filePath("3do.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    SettingsStore &store = *folder.settings;
    store.setValue("Settings", "Times", "1");
    // Every folder points to the program folder except CheatDatabases, which points to the
    // temporary database folder.
    for (const char *key : {"DataFiles", "CheatFiles", "Reviews", "Companys"})
        store.setValue("Folders", key, folder.program);
    store.setValue("Folders", "CheatDatabases", libs.path());
    QtPrompter prompter;
    RecordingShell shell;
    AppContext ctx;
    ctx.prompter = &prompter;
    ctx.shell = &shell;
    ctx.settings = &store;

    shell::KovaProgram program(ctx, [](shell::MdiMain &main) { shell::registerKnownWindows(main); });
    // Each failing step returns its own exit code, 1 to 5, so a failed run tells which step
    // stopped it.
    if (!program.Main())
        return 1;
    // Waits up to ten seconds for the main window to show.
    for (int i = 0; i < 100 && !(program.mainWindow() && program.mainWindow()->isVisible()); ++i)
        QTest::qWait(100);
    shell::MdiMain *main = program.mainWindow();
    if (!main)
        return 2;

    answerNextQuestion(out, "db-1-jet-question", QMessageBox::No);
    // Opening the Cheat Databases window loads the first system's old database, which asks the
    // question scheduled just before.
    main->listBarWindow()->SSListBar1_ListItemClick("Cheat Databases");
    QTest::qWait(800);
    shot(out, "db-2-jet-declined");

    auto *w = qobject_cast<cheatdb::frmDatabase *>(main->windows().existing("frmDatabase"));
    if (!w)
        return 3;
    // A damaged old file: the conversion says why it failed.
    QFile damaged(libs.filePath("damaged.mdb"));
    if (damaged.open(QIODevice::WriteOnly))
        damaged.write(
            test::readAll(QStringLiteral(KOVA_FIXTURES_DIR "/mdb/jet4_memo_ole_v2003.mdb")).left(4096));
    damaged.close();
    answerNextQuestion(out, "db-3-jet-question-damaged", QMessageBox::Yes);
    // Two timers are lined up: the question is answered Yes at 1200 ms, and the failure message
    // that follows is captured and closed at 3000 ms, while OpenDatabase stays blocked inside
    // these boxes.
    QTimer::singleShot(3000, [&] {
        shot(out, "db-4-jet-conversion-failed");
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    w->OpenDatabase(libs.filePath("damaged.mdb"));
    QTest::qWait(800);
    shot(out, "db-5-jet-failed-tree");

    // A shipped sample database: deleting a game asks about it.
    QFile::copy(folder.program + "/CheatLibs/psx.mdb", libs.filePath("psx.mdb"));
    QFile::setPermissions(libs.filePath("psx.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    w->OpenDatabase(libs.filePath("psx.mdb"));
    QTreeWidgetItem *root = w->tvCodeItems->Root();
    QTreeWidgetItem *game = nullptr;
    // Takes the first top-level node that has children, so the game deleted below has cheats under
    // it.
    for (int i = 0; root && i < root->childCount() && !game; ++i)
        if (root->child(i)->childCount() > 0)
            game = root->child(i);
    if (!game)
        return 4;
    w->tvCodeItems->setCurrentItem(game);
    game->setExpanded(true);
    QTest::qWait(500);
    answerNextQuestion(out, "db-6-delete-question", QMessageBox::No);
    w->DeleteCodeItem();
    QTest::qWait(500);

    // Deleted after all: the Edit menu offers to undo it while the tree has
    // the focus, and the trash window lists it.
    w->tvCodeItems->setFocus();
    answerNextQuestion(out, "db-7-delete-question-yes", QMessageBox::Yes);
    w->DeleteCodeItem();
    QTest::qWait(500);
    w->tvCodeItems->setFocus();
    QTest::qWait(200);
    if (auto *edit = main->menuBar()->findChild<QMenu *>("mnuEdit")) {
        // The Edit menu is opened through setActiveAction rather than a click, while the tree
        // still has focus.
        main->menuBar()->setActiveAction(edit->menuAction());
        QTest::qWait(800);
        shot(out, "db-8-edit-menu-undo");
        edit->close();
        main->menuBar()->setActiveAction(nullptr);
    }
    QTest::qWait(300);
    w->ShowTrash();
    QTest::qWait(800);
    shot(out, "db-9-trash-window");

    // kovadb deletes the game whose cheats are being typed: the text is
    // kept, and the user is told where.
    root = w->tvCodeItems->Root();
    // The root is read again because the deletes changed the tree.
    QTreeWidgetItem *typed = root && root->childCount() > 0 ? root->child(0) : nullptr;
    if (!typed)
        return 5;
    main->activateWindow();
    w->RevealCodeItem(cheatdb::CodeTreeWidget::Key(typed));
    w->ctlCodeItemDetails->txtcode->setFocus();
    QTest::keyClick(w->ctlCodeItemDetails->txtcode, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w->ctlCodeItemDetails->txtcode, " - my own note, typed just now");
    QTest::qWait(300);
    // kovadb receives the key without its first character, so "C12" becomes "12". It changes the
    // database from outside the program while the typed text is still unsaved.
    QProcess::execute(folder.program + "/kovadb",
                      {"delete", w->DatabasePath, cheatdb::CodeTreeWidget::Key(typed).mid(1)});
    // Captured 3500 ms later, once the program has reacted to the outside change; the message box
    // is then accepted.
    QTimer::singleShot(3500, [out] {
        shot(out, "db-10-kept-text");
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    // Waiting five seconds keeps the event loop running through the scheduled capture and the
    // program's reaction before the trash window is opened.
    QTest::qWait(5000);
    w->ShowTrash();
    QTest::qWait(800);
    shot(out, "db-11-trash-window-after");
    return 0;
}
