// The main window with the real database window, opened from the list bar:
// whatever way the user leaves the text typed into the editor (the caret
// still in the box), it is in the database file afterwards.
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "cheatdb/ui/frmTrash.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"
#include "shell/tests/MainWindowProgram.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QSessionManager>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::shell;
using kova::cheatdb::frmDatabase;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// Fixture for the database window's edit tests; main, context, prompter, dir, libs and window(),
// used here without a declaration, come from the MainWindowProgram base.
class LastEdit : public ::testing::Test, public kova::test::MainWindowProgram
{
public:
    // The two settings entries name sys.mdb and other.mdb, the file names that freshDatabases
    // writes into libs before each round.
    void SetUp() override { layOutWithDatabases("[CheatDatabases]\r\nSys=sys.mdb\r\nOther=other.mdb\r\n"); }

    // Called at the top of every round, before start(), so each round rebuilds the settings and
    // both database files instead of seeing what the last round wrote.
    void freshDatabases()
    {
        // Every round starts from the same settings (no last system chosen).
        freshSettings();
        notFirstRun(libs);
        dbPath = libs + QStringLiteral("/sys.mdb");
        otherPath = libs + QStringLiteral("/other.mdb");
        // The expectations below read 'ln' as row 2's Notes, which strategy() returns, and 'mn' as
        // what the details show once row 3 (key C3) is selected.
        makeCheatDb(dbPath,
                    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Zelda', 'zc', 'zn', 'ze');"
                                   "INSERT INTO codeitems VALUES (2, 1, 'Level 1', 'lc', 'ln', 'le');"
                                   "INSERT INTO codeitems VALUES (3, 0, 'Mario', 'mc', 'mn', 'me');"));
        // A second database with a single row; the File > Open way chooses this file.
        makeCheatDb(otherPath, QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Other', 'o', '', '');"));
    }

    // The main window, as the program starts it, and the database window
    // opened with a click on the list bar.
    void start()
    {
        // If the main window comes up with the database window already open, the list bar is not
        // clicked; the assert that follows covers both paths.
        showMain(QSize(1200, 800));
        if (!window())
            clickCheatDatabases();
        ASSERT_TRUE(window());
        sizeDatabaseFrame();
        // Expanding every node keeps the child C2 visible, so clickNode gets a real visualItemRect
        // for it rather than an empty one.
        window()->tvCodeItems->expandAll();
    }

    QMdiSubWindow *frame() const
    {
        // Null when no frame is registered under that name or it is not a QMdiSubWindow; the
        // close-button way dereferences the result without a check.
        return qobject_cast<QMdiSubWindow *>(main->windows().frame(QStringLiteral("frmDatabase")));
    }

    // Clicks the row's centre in the viewport, so selection and focus pass through the tree's own
    // mouse handling; processEvents lets the details pane follow before the caller checks it.
    void clickNode(const char *key)
    {
        QTreeWidgetItem *n = window()->tvCodeItems->Node(QString::fromLatin1(key));
        ASSERT_TRUE(n);
        QTest::mouseClick(window()->tvCodeItems->viewport(), Qt::LeftButton, {},
                          window()->tvCodeItems->visualItemRect(n).center());
        QApplication::processEvents();
    }
    // Strategy of "Level 1", typed into with the caret left in the box.
    void typeIntoStrategy(const QString &text)
    {
        // Selects "Level 1" and then the details tab at index 1; the focus assert below fails if
        // that tab does not put txtcode on screen.
        clickNode("C2");
        QTabBar *bar = window()->ctlCodeItemDetails->tbsTabs->bar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        details::RichTextBox *box = window()->ctlCodeItemDetails->txtcode;
        // A click just inside the viewport's corner puts the caret in the box; without focus there
        // the typed keys would go to another widget, hence the assert.
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), box);
        // Ctrl+End moves the caret to the end, so " kept" is appended to 'ln', giving "ln kept",
        // and is not inserted at the click point.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        // The text is only typed and never committed here; each way out has to get it into the
        // file.
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    QString strategy(int id = 2) const
    {
        // Reads the database file directly, so it sees what was stored there, not the editor's
        // text.
        return queryText(dbPath, QStringLiteral("select Notes from codeitems where ID = %1").arg(id));
    }
    // Returns null for names the main window lacks; the compact and repair ways check for that and
    // use the tray's actions instead.
    QAction *action(const char *name) const { return main->action(QString::fromLatin1(name)); }

    QString dbPath, otherPath;
};

// Every way runs in its own round from fresh files; SCOPED_TRACE puts the way's name on any
// failure.
TEST_F(LastEdit, IsStoredOnEveryWayOut)
{
    const QString newDb = dir.path() + QStringLiteral("/new.mdb");
    const QString kvd = dir.path() + QStringLiteral("/out.kvd");
    struct Way {
        const char *name;
        std::function<void(LastEdit &)> run;
    };
    const Way ways[] = {
        {"the window's close button",
         [](LastEdit &t) {
             QMdiSubWindow *sub = t.frame();
             // Builds the title-bar style option the frame paints with, so subControlRect gives
             // the close button's place under the current style.
             QStyleOptionTitleBar opt;
             opt.initFrom(sub);
             opt.subControls = QStyle::SC_All;
             opt.titleBarFlags = sub->windowFlags();
             opt.titleBarState = int(sub->windowState());
             opt.text = sub->windowTitle();
             const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
             // The rect spans the frame's width at title-bar height from its top-left corner, in
             // the frame's coordinates that the mouse events below use.
             opt.rect = QRect(0, 0, sub->width(), height);
             const QRect close =
                 sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub);
             ASSERT_FALSE(close.isEmpty());
             // The frame tracks the control under the mouse as it moves.
             QTest::mouseMove(sub, close.center());
             QTest::mouseClick(sub, Qt::LeftButton, {}, close.center());
             QApplication::processEvents();
             EXPECT_FALSE(t.window()) << "the click did not close the window";
         }},
        {"Ctrl+F4",
         [](LastEdit &t) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
             QApplication::processEvents();
             EXPECT_FALSE(t.window());
         }},
        {"the window menu's Close",
         [](LastEdit &t) {
             QAction *close = nullptr;
             // Compares with '&' removed, so "&Close" matches; if several entries match, the last
             // one is used.
             for (QAction *a : t.frame()->systemMenu()->actions())
                 if (a->text().remove(QLatin1Char('&')) == QLatin1String("Close"))
                     close = a;
             ASSERT_TRUE(close);
             close->trigger();
             QApplication::processEvents();
             EXPECT_FALSE(t.window());
         }},
        {"File > Exit", [](LastEdit &t) { t.action("mnuExit")->trigger(); }},
        {"the tray's Close", [](LastEdit &t) { t.action("mnuSysClose")->trigger(); }},
        {"the desktop session ending",
         [](LastEdit &t) {
             // The session manager's request, as the platform sends it; the
             // manager itself is not used by the program.
             alignas(8) char manager[64] = {};
             // Invoking the signal with DirectConnection runs every slot connected to
             // commitDataRequest before invoke returns; invoke returns false if the argument type
             // name does not match, and the assert then fails.
             const QMetaMethod request = QMetaMethod::fromSignal(&QGuiApplication::commitDataRequest);
             ASSERT_TRUE(
                 request.invoke(qApp, Qt::DirectConnection, QGenericArgument("QSessionManager&", manager)));
         }},
        {"the program quitting",
         [](LastEdit &t) {
             // The quit is queued, so it runs only once exec has started its loop, and exec
             // returns after the program's quit handling.
             QTimer::singleShot(0, qApp, &QCoreApplication::quit);
             QApplication::exec();
         }},
        {"another system in the list",
         [](LastEdit &t) {
             // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a
             // user's pick from the list would emit it.
             t.window()->List->setCurrentIndex(1);
             Q_EMIT t.window()->List->activated(1);
         }},
        {"File > Open > KOVA Database",
         [](LastEdit &t) {
             // Queued before the trigger so the file name is ready when the action asks the
             // prompter.
             t.prompter.queueFile(t.otherPath);
             t.action("mnuOpenDatabase")->trigger();
         }},
        {"File > New > KOVA Database",
         [&newDb](LastEdit &t) {
             t.prompter.queueFile(newDb);
             t.action("mnuNewDatabase")->trigger();
         }},
        {"Data > Import",
         [](LastEdit &t) {
             t.prompter.queueFile(QString());
             t.action("mnuImport")->trigger();
         }},
        {"Data > Export",
         [&kvd](LastEdit &t) {
             t.prompter.queueFile(kvd);
             t.action("mnuExport")->trigger();
         }},
        {"File > Save As > Website",
         [](LastEdit &t) {
             t.prompter.queueAnswer(Answer::No);
             t.action("mnuFileSaveWebsite")->trigger();
         }},
        {"View > Compact Database",
         [](LastEdit &t) {
             // Uses the View menu's action when it exists, otherwise the tray's; the fallback is
             // not checked for null.
             QAction *compact =
                 t.action("mnuViewCompact") ? t.action("mnuViewCompact") : t.action("mnuSysCompact");
             compact->trigger();
         }},
        {"View > Repair Database",
         [](LastEdit &t) {
             QAction *repair =
                 t.action("mnuViewRepair") ? t.action("mnuViewRepair") : t.action("mnuSysRepair");
             repair->trigger();
         }},
        {"the tray's Compact Database", [](LastEdit &t) { t.action("mnuSysCompact")->trigger(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Each round: fresh files and prompter, start, type " kept", leave by the way, then
        // require "ln kept" in the file and no message mentioning "Object invalid".
        freshDatabases();
        prompter.clear();
        start();
        typeIntoStrategy(QStringLiteral(" kept"));
        way.run(*this);
        QApplication::processEvents();
        EXPECT_EQ(strategy(), QStringLiteral("ln kept"));
        for (const auto &m : prompter.messages())
            EXPECT_FALSE(m.text.contains(QStringLiteral("Object invalid"))) << m.text.toStdString();
        // Destroying the main window ends the round, so the next start() builds a new one.
        main.reset();
    }
}

// Two start-up jobs driven by options and three menu or tray actions; after each, the database
// must still be open and edits must still reach the file.
TEST_F(LastEdit, EditsWorkAfterCompactionOrRepairFromTheMenuTrayOrStartUp)
{
    struct Job {
        const char *name;
        const char *action; // empty: the start-up job
        bool compact;
    } jobs[] = {{"start-up compaction", "", true},
                {"start-up repair", "", false},
                {"View > Compact Database", "mnuViewCompact", true},
                {"tray Compact Database", "mnuSysCompact", true},
                {"tray Repair Database", "mnuSysRepair", false}};
    for (const Job &job : jobs) {
        SCOPED_TRACE(job.name);
        freshDatabases();
        prompter.clear();
        // Only start-up jobs set an option, one per job; for example "start-up repair" gives
        // CompactData false and RepairData true, and every menu job sets both false.
        context.options.CompactData = !*job.action && job.compact;
        context.options.RepairData = !*job.action && !job.compact;
        start();
        if (*job.action) {
            // C3 is selected first so the test can check that the selection survives the
            // compaction or repair.
            clickNode("C3");
            QAction *a = action(job.action);
            // Only mnuViewCompact has a fallback, to the tray's compact, when the View menu lacks
            // it.
            if (!a && QByteArray(job.action) == "mnuViewCompact")
                a = action("mnuSysCompact");
            ASSERT_TRUE(a);
            a->trigger();
            QApplication::processEvents();
            ASSERT_TRUE(window()->tvCodeItems->currentItem());
            EXPECT_EQ(cheatdb::CodeTreeWidget::Key(window()->tvCodeItems->currentItem()),
                      QStringLiteral("C3"));
        }
        ASSERT_TRUE(window()->database());
        EXPECT_TRUE(window()->database()->IsOpen());
        typeIntoStrategy(QStringLiteral(" after"));
        // Clicking another node moves away from the box; by then the text must be in the file and
        // the details must show Mario's 'mn'.
        clickNode("C3");
        EXPECT_EQ(strategy(), QStringLiteral("ln after"));
        EXPECT_EQ(window()->ctlCodeItemDetails->text(), QStringLiteral("mn"));
        // Any message from the prompter fails the job.
        EXPECT_TRUE(prompter.messages().isEmpty());
        main.reset();
    }
    context.options.CompactData = context.options.RepairData = false;
}

} // namespace

namespace
{

bool waitUntil(const std::function<bool()> &done)
{
    // Polls up to 50 times at 100 ms, about five seconds, then calls done once more so the result
    // reflects the final state.
    for (int i = 0; i < 50 && !done(); ++i)
        QTest::qWait(100);
    return done();
}

// Opens a menu of the menu bar with a click, as a user does.
QMenu *openMenu(MdiMain &main, const char *name)
{
    QMenuBar *bar = main.menuBar();
    auto *menu = bar->findChild<QMenu *>(QString::fromLatin1(name));
    if (!menu)
        return nullptr;
    // Clicks the menu's title in the bar; returns null if no menu has that object name or it does
    // not show within the wait.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    return waitUntil([menu] { return menu->isVisible(); }) ? menu : nullptr;
}

void clickEntry(MdiMain &main, QMenu *menu, QAction *entry)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    // The menu closing shows that the click on the entry was taken.
    EXPECT_TRUE(waitUntil([menu] { return !menu->isVisible(); }));
    // A window system gives the activation back to the main window when the
    // menu closes; the offscreen platform has none to do it.
    QTest::qWait(300);
    // Up to 20 tries at 20 ms; stops early once main is active or a modal widget is up, since the
    // entry may have opened one.
    for (int i = 0; i < 20 && QApplication::activeWindow() != &main && !QApplication::activeModalWidget();
         ++i) {
        QApplication::setActiveWindow(&main);
        QTest::qWait(20);
    }
}

} // namespace

// Edit > Undo names the tree change while the tree has the focus; the trash
// window (Data > Trash...) lists what was deleted and brings it back.
TEST_F(LastEdit, EditMenuUndoesTreeChangesAndTheTrashWindowRestores)
{
    freshDatabases();
    start();
    frmDatabase *w = window();
    ASSERT_TRUE(w);
    const auto node = [&](const char *key) { return w->tvCodeItems->Node(QString::fromLatin1(key)); };
    clickNode("C3");
    ASSERT_EQ(QApplication::focusWidget(), w->tvCodeItems);
    // The Yes answers the prompt that the Delete key raises; the node's removal is asserted just
    // after.
    prompter.queueAnswer(kova::Answer::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_FALSE(node("C3"));

    QMenu *edit = openMenu(*main, "mnuEdit");
    ASSERT_TRUE(edit);
    QAction *undo = main->action(QStringLiteral("mnuEditUndo"));
    QAction *redo = main->action(QStringLiteral("mnuEditRedo"));
    // Undo names the deleted item's description, while Redo keeps its bare text and stays disabled
    // until something is undone.
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Delete 'Mario'"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo"));
    EXPECT_FALSE(redo->isEnabled());
    clickEntry(*main, edit, undo);
    ASSERT_TRUE(node("C3"));
    // The undo reaches the file: row 3's Description reads 'Mario' again.
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select Description from codeitems where ID = 3")),
              QStringLiteral("Mario"));
    edit = openMenu(*main, "mnuEdit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo Delete 'Mario'"));
    clickEntry(*main, edit, redo);
    EXPECT_FALSE(node("C3"));

    // With the caret in the text box the entries are the text box's.
    clickNode("C1");
    QTest::mouseClick(w->ctlCodeItemDetails->txtcode->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), w->ctlCodeItemDetails->txtcode);
    edit = openMenu(*main, "mnuEdit");
    ASSERT_TRUE(edit);
    // With focus in the text box, Undo shows its bare text but stays enabled.
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo"));
    EXPECT_TRUE(undo->isEnabled());
    // Closed without picking an entry, so the next openMenu starts with no popup on screen.
    edit->close();
    EXPECT_TRUE(waitUntil([edit] { return !edit->isVisible(); }));

    // The trash window: one entry, restored with a click.
    QMenu *data = openMenu(*main, "mnuData");
    ASSERT_TRUE(data);
    clickEntry(*main, data, main->action(QStringLiteral("mnuTrash")));
    // The trash window is found by object name among the database window's children.
    auto *trash = w->findChild<kova::cheatdb::frmTrash *>(QStringLiteral("frmTrash"));
    ASSERT_TRUE(trash);
    EXPECT_TRUE(waitUntil([trash] { return trash->isVisible(); }));
    ASSERT_EQ(trash->lvTrash->topLevelItemCount(), 1);
    EXPECT_EQ(trash->lvTrash->topLevelItem(0)->text(1), QStringLiteral("Mario"));
    EXPECT_EQ(trash->lvTrash->topLevelItem(0)->text(2), QStringLiteral("1"));
    QTest::mouseClick(trash->cmdRestore, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(trash->lvTrash->topLevelItemCount(), 0);
    ASSERT_TRUE(node("C3"));
    // Restoring also selects the restored node in the tree.
    EXPECT_EQ(w->tvCodeItems->currentItem(), node("C3"));
    trash->close();

    // The delete's step finds its entry gone from the trash: refused, dropped.
    prompter.clear();
    clickNode("C3");
    ASSERT_EQ(QApplication::focusWidget(), w->tvCodeItems);
    // Ctrl+Z in the tree undoes the redone delete, whose trash entry the restore has already used
    // up: the test expects exactly one message and C3 still present.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("it is no longer in the trash")))
        << prompter.last().text.toStdString();
    EXPECT_TRUE(node("C3"));
}
