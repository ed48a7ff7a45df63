// Emulator cheat files in the main window with the real database window:
// Data > Import > Emulator Cheat Files... and Data > Export > Emulator Cheat
// File... clicked in the shown menus, files dropped on the tree, and the
// whole import taken back by Edit > Undo.
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "shell/tests/MainWindowProgram.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::shell;
using kova::cheatdb::frmDatabase;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// Polls up to 100 times at 50 ms, about five seconds, and qWait keeps events flowing between
// polls. The final call counts a condition that became true during the last wait.
bool waitUntil(const std::function<bool()> &done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        QTest::qWait(50);
    return done();
}

// Members used here but not declared here, such as main, prompter, dir, libs and window(), come
// from MainWindowProgram.
class ChtMenu : public ::testing::Test, public kova::test::MainWindowProgram
{
public:
    void SetUp() override
    {
        // A single system, "Sys", whose database holds the top-level games 1 "Air Buster" and 3
        // "Mario", with item 2 "Infinite Ships" under game 1. ParentID 0 marks a top-level game,
        // and tree keys take the form "C" plus the ID, as in "C1".
        layOutWithDatabases("[CheatDatabases]\r\nSys=sys.mdb\r\n");
        dbPath = libs + QStringLiteral("/sys.mdb");
        makeCheatDb(dbPath,
                    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Air Buster', '', '', '');"
                                   "INSERT INTO codeitems VALUES (2, 1, 'Infinite Ships', 'FFC016:03', "
                                   "'', '');"
                                   "INSERT INTO codeitems VALUES (3, 0, 'Mario', 'mc', '', '');"));
    }

    void start()
    {
        // The window size is fixed so menu and tree geometry stay the same from run to run.
        // ASSERT_TRUE in a void helper only leaves start(), which is why each test checks window()
        // again.
        showMain(QSize(1200, 800));
        clickCheatDatabases();
        ASSERT_TRUE(window());
        sizeDatabaseFrame();
        // Every node is expanded so that it has a visual rectangle that clickNode can hit.
        window()->tvCodeItems->expandAll();
    }

    void clickNode(const QString &key)
    {
        QTreeWidgetItem *n = window()->tvCodeItems->Node(key);
        ASSERT_TRUE(n);
        // Scrolled into view first, since the rectangle of an off-screen item lies outside the
        // viewport and the click would miss it. The click also moves focus to the tree.
        window()->tvCodeItems->scrollToItem(n);
        QTest::mouseClick(window()->tvCodeItems->viewport(), Qt::LeftButton, {},
                          window()->tvCodeItems->visualItemRect(n).center());
        QApplication::processEvents();
    }

    // Opens a menu of the menu bar with a click, as a user does.
    QMenu *openMenu(const char *name)
    {
        QMenuBar *bar = main->menuBar();
        // Finds the menu by object name and clicks its title in the bar. Returns nullptr when the
        // menu is missing or does not open within waitUntil's time.
        auto *menu = bar->findChild<QMenu *>(QString::fromLatin1(name));
        if (!menu)
            return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        return waitUntil([menu] { return menu->isVisible(); }) ? menu : nullptr;
    }

    // Opens a sub-menu of an open menu with a click on its entry.
    QMenu *openSubMenu(QMenu *menu, const char *name)
    {
        auto *sub = menu->findChild<QMenu *>(QString::fromLatin1(name));
        if (!sub)
            return nullptr;
        // The pointer hovers before the click, as a user's does, so the entry is already active
        // when it is pressed.
        QTest::mouseMove(menu, menu->actionGeometry(sub->menuAction()).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(sub->menuAction()).center());
        return waitUntil([sub] { return sub->isVisible(); }) ? sub : nullptr;
    }

    void clickEntry(QMenu *menu, QAction *entry)
    {
        QTest::mouseMove(menu, menu->actionGeometry(entry).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        // After the menu closes, 200 ms lets the triggered action start. Then the main window is
        // made active again, up to 20 times at 20 ms each, stopping early once it is active or a
        // modal widget has taken over, so later clicks and focus checks act on the main window.
        EXPECT_TRUE(waitUntil([menu] { return !menu->isVisible(); }));
        QTest::qWait(200);
        for (int i = 0;
             i < 20 && QApplication::activeWindow() != main.get() && !QApplication::activeModalWidget();
             ++i) {
            QApplication::setActiveWindow(main.get());
            QTest::qWait(20);
        }
    }

    QDialog *report() const { return window()->findChild<QDialog *>(QStringLiteral("frmChtReport")); }
    QString items() const
    {
        // Every row as "ID:ParentID:Description", in ID order, joined by "|". For the seeded
        // database this gives "1:0:Air Buster|2:1:Infinite Ships|3:0:Mario".
        return queryText(dbPath,
                         QStringLiteral("select group_concat(ID || ':' || ParentID || ':' || Description, "
                                        "'|') from (select * from codeitems order by ID)"));
    }
    qint64 count(const QString &where) const
    {
        // The condition is appended verbatim after "where".
        return queryText(dbPath, QStringLiteral("select count(*) from codeitems where ") + where)
            .toLongLong();
    }

    QString dbPath;
};

TEST_F(ChtMenu, ImportFromTheDataMenuShowsTheReportAndUndoTakesItAllBack)
{
    start();
    frmDatabase *w = window();
    ASSERT_TRUE(w);
    const QString before = items();
    clickNode(QStringLiteral("ROOT"));

    // A whole folder, matching on: one file goes under "Air Buster".
    prompter.queueAnswer(Answer::Yes);
    prompter.queueFolder(kova::test::fixture(QStringLiteral("cht")));
    prompter.queueAnswer(Answer::Yes);
    QMenu *data = openMenu("mnuData");
    ASSERT_TRUE(data);
    QMenu *import = openSubMenu(data, "mnuImportMenu");
    ASSERT_TRUE(import);
    QAction *entry = main->action(QStringLiteral("mnuImportCht"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("&Emulator Cheat Files…"));
    clickEntry(import, entry);
    EXPECT_TRUE(prompter.allAnswersUsed());

    ASSERT_TRUE(waitUntil([this] { return report() && report()->isVisible(); }));
    auto *text = report()->findChild<QPlainTextEdit *>(QStringLiteral("txtReport"));
    ASSERT_TRUE(text);
    // The report text is streamed into the failure message so a mismatch shows the whole report.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Games added: 11")))
        << text->toPlainText().toStdString();
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Entries already present: 1")));
    EXPECT_TRUE(
        text->toPlainText().contains(QStringLiteral("Air Buster (USA) (Action Replay).cht -> Air Buster")));
    // Five children of game 1 means the seeded cheat plus four from the matched file. Thirteen
    // top-level games means the two seeded games plus the 11 added.
    EXPECT_EQ(count(QStringLiteral("ParentID = 1")), 5);
    EXPECT_EQ(count(QStringLiteral("ParentID = 0")), 13);
    ASSERT_TRUE(w->tvCodeItems->Node(QStringLiteral("C1")));
    QTest::mouseClick(report()->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return !report(); }));

    // Edit > Undo, with the tree in focus, takes the whole import back.
    QApplication::setActiveWindow(main.get());
    clickNode(QStringLiteral("ROOT"));
    ASSERT_EQ(QApplication::focusWidget(), w->tvCodeItems);
    QMenu *edit = openMenu("mnuEdit");
    ASSERT_TRUE(edit);
    QAction *undo = main->action(QStringLiteral("mnuEditUndo"));
    // The Undo entry names the imported folder, which shows that the whole import was recorded as
    // a single step.
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Import 'cht'"));
    clickEntry(edit, undo);
    // One undo restores every row exactly as it was, and the seeded node C1 survives while C4, an
    // ID beyond the seeded ones, is gone.
    EXPECT_EQ(items(), before);
    EXPECT_TRUE(w->tvCodeItems->Node(QStringLiteral("C1")));
    EXPECT_FALSE(w->tvCodeItems->Node(QStringLiteral("C4")));
}

TEST_F(ChtMenu, CancelInTheProgressWindowImportsNothing)
{
    start();
    frmDatabase *w = window();
    ASSERT_TRUE(w);
    const QString before = kova::cheatdb::test::dumpAll(dbPath);
    const QString folder = dir.filePath(QStringLiteral("many"));
    QDir().mkpath(folder);
    // Forty files keep the import running long enough for its progress window to appear.
    for (int i = 0; i < 40; ++i)
        kova::test::writeAll(folder + QStringLiteral("/Game %1.cht").arg(i),
                             "cheats = 1\ncheat0_desc = \"Lives\"\ncheat0_code = \"8000+0001\"\n");
    clickNode(QStringLiteral("ROOT"));
    prompter.queueAnswer(Answer::Yes);
    prompter.queueFolder(folder);
    // The third prompt is answered No here, while the first test answered it Yes.
    prompter.queueAnswer(Answer::No);
    // Cancel is clicked as soon as the progress window shows.
    bool clicked = false;
    QTimer watch;
    // An interval of 0 fires on every pass of the event loop, including the nested loops run by
    // the menu clicks. The clicked flag keeps it to a single Cancel click.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *progress = w->findChild<QProgressDialog *>(QStringLiteral("dlgChtProgress"));
        if (!clicked && progress && progress->isVisible()) {
            if (auto *cancel = progress->findChild<QPushButton *>()) {
                clicked = true;
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        }
    });
    watch.start();
    QMenu *data = openMenu("mnuData");
    ASSERT_TRUE(data);
    QMenu *import = openSubMenu(data, "mnuImportMenu");
    ASSERT_TRUE(import);
    clickEntry(import, main->action(QStringLiteral("mnuImportCht")));
    watch.stop();
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(waitUntil([this] { return report() && report()->isVisible(); }));
    EXPECT_TRUE(report()->findChild<QPlainTextEdit *>()->toPlainText().contains(QStringLiteral("cancelled")));
    // The whole database dump is compared, not just the row count, so no partial write from before
    // the cancel goes unnoticed.
    EXPECT_EQ(kova::cheatdb::test::dumpAll(dbPath), before);
    EXPECT_FALSE(w->history().canUndo()); // nothing to take back
}

TEST_F(ChtMenu, ExportFromTheDataMenuWritesTheSelectedGame)
{
    start();
    frmDatabase *w = window();
    ASSERT_TRUE(w);
    // Selecting game C1 makes the export write its one child, "Infinite Ships", as entry cheat0.
    clickNode(QStringLiteral("C1"));
    const QString out = dir.filePath(QStringLiteral("Air Buster.cht"));
    // The queued file name answers the save prompt.
    prompter.queueFile(out);
    QMenu *data = openMenu("mnuData");
    ASSERT_TRUE(data);
    QMenu *exportMenu = openSubMenu(data, "mnuExportMenu");
    ASSERT_TRUE(exportMenu);
    QAction *entry = main->action(QStringLiteral("mnuExportCht"));
    EXPECT_EQ(entry->text(), QStringLiteral("&Emulator Cheat File…"));
    clickEntry(exportMenu, entry);
    EXPECT_TRUE(prompter.allAnswersUsed());
    // The expected bytes include the blank line after the count and cheat0_enable = false, so any
    // change to the writer's layout fails here.
    EXPECT_EQ(kova::test::readAll(out),
              QByteArray("cheats = 1\n\ncheat0_desc = \"Infinite Ships\"\ncheat0_code = \"FFC016:03\"\n"
                         "cheat0_enable = false\n"));
    // last() is the final message shown, which reports what was written.
    EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("1 emulator cheat file(s) with 1 entries")));
}

TEST_F(ChtMenu, CheatFilesDroppedOnTheTreeComeInBelowTheNode)
{
    start();
    frmDatabase *w = window();
    ASSERT_TRUE(w);
    QTreeWidgetItem *mario = w->tvCodeItems->Node(QStringLiteral("C3"));
    ASSERT_TRUE(mario);
    // The drag events are built and sent directly to the viewport, aiming at the centre of Mario's
    // row.
    const QPoint at = w->tvCodeItems->visualItemRect(mario).center();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(kova::test::fixture(QStringLiteral("cht/Sega - Saturn/Bug.cht"))),
                  QUrl::fromLocalFile(
                      kova::test::fixture(QStringLiteral("cht/Nintendo - Nintendo 64/AEROGAUGE.cht")))});
    QWidget *viewport = w->tvCodeItems->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    // Both dropped files become games under Mario (ID 3), and their cheats, one level further
    // down, total 21.
    EXPECT_EQ(count(QStringLiteral("ParentID = 3")), 2);
    EXPECT_EQ(
        queryText(dbPath, QStringLiteral("select count(*) from codeitems where ParentID in (select ID from "
                                         "codeitems where ParentID = 3)")),
        QStringLiteral("21"));
    ASSERT_TRUE(waitUntil([this] { return report() && report()->isVisible(); }));

    // Other files are none of the tree's business.
    QMimeData other;
    const QString txt = dir.filePath(QStringLiteral("notes.txt"));
    kova::test::writeAll(txt, "cheats = 1\n");
    other.setUrls({QUrl::fromLocalFile(txt)});
    QDragEnterEvent enterOther(at, Qt::CopyAction, &other, Qt::LeftButton, {});
    // The event is set to accepted beforehand, so the false result shows that the tree rejected it
    // itself. The file's cheat-like content shows the rejection does not depend on what the file
    // contains.
    enterOther.setAccepted(true);
    QApplication::sendEvent(viewport, &enterOther);
    EXPECT_FALSE(enterOther.isAccepted());
}

} // namespace
