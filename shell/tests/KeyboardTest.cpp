// The keyboard in the real main window with the real database window: the
// desktop's standard keys, shown in the menus and working from the control
// that has the focus; the list bar by keys alone; the attached-files pane's
// columns at the window's first size.
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/ctlFileDetails.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TabWalk.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/axButton.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"
#include "shell/tests/MainWindowProgram.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmMiniBrowser.h"
#include "shell/ui/frmOptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::shell;
using kova::cheatdb::ctlFileDetails;
using kova::cheatdb::frmDatabase;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// With KOVA_SHOT_DIR set, pictures of what the tests see are saved there.
void shot(QWidget *w, const QString &name)
{
    // Read on every call, so the variable can be set per run. When it is unset or empty, or the
    // widget pointer is null, nothing is grabbed. Otherwise the widget as currently painted is
    // saved as <folder>/<name>.png.
    const QString folder = qEnvironmentVariable("KOVA_SHOT_DIR");
    if (!folder.isEmpty() && w)
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// What a menu draws for an entry: its caption, a tab and its key.
struct MenuPeek : QMenu {
    // QMenu::initStyleOption is protected, hence the subclass. The action sits in this throwaway
    // menu only while the option is filled, and is removed before returning, so the menu keeps no
    // entry for it. option.text is what the menu would paint: the caption, a tab, then the
    // shortcut's native text.
    QString shownText(QAction *a)
    {
        addAction(a);
        QStyleOptionMenuItem option;
        initStyleOption(&option, a);
        removeAction(a);
        return option.text;
    }
};

// The main window (main), the database window accessor window(), the prompter that records and
// answers questions, the desktop shell object (shell) and the folders libs, dir and program are
// not declared here, so they come from MainWindowProgram. Every test builds its own main window,
// and TearDown destroys it.
class Keys : public ::testing::Test, public kova::test::MainWindowProgram
{
public:
    void SetUp() override
    {
        // The settings list one cheat database, Sys in sys.mdb, and that file is then created
        // under libs with three code items. The third column is the Description that description()
        // reads, so row 2 starts as "Level 1". The tests reach rows through tree keys such as C2,
        // which the delete prompt in WorkFromTheControlWithTheFocus ties to "Level 1".
        layOutWithDatabases("[CheatDatabases]\r\nSys=sys.mdb\r\n");
        // Kept for description(). It must name the same file as the Sys entry above, or the
        // queries would read a different database than the window shows.
        dbPath = libs + QStringLiteral("/sys.mdb");
        makeCheatDb(dbPath,
                    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Zelda', 'zc', 'zn', 'ze');"
                                   "INSERT INTO codeitems VALUES (2, 1, 'Level 1', 'lc', 'ln', 'le');"
                                   "INSERT INTO codeitems VALUES (3, 0, 'Mario', 'mc', 'mn', 'me');"));
    }
    // Resetting main destroys the main window after each test, so no window or focus from one test
    // is left for the next.
    void TearDown() override { main.reset(); }

    // The main window at its own first size, with the database window opened from the list bar.
    void start()
    {
        // Opens the Cheat Databases item of the list bar. The ASSERT stops only this helper, and
        // expandAll runs only when a database window exists.
        showMain();
        clickCheatDatabases(false);
        ASSERT_TRUE(window());
        // Expanding every node gives each one a real rectangle. clickNode clicks the centre of
        // visualItemRect, which is empty for a node hidden under a collapsed parent.
        window()->tvCodeItems->expandAll();
    }
    QTreeWidgetItem *node(const char *key) const
    {
        // Looks the node up by its key text, converted from Latin-1. A null result makes
        // clickNode's ASSERT fail.
        return window()->tvCodeItems->Node(QString::fromLatin1(key));
    }
    void clickNode(const char *key)
    {
        // visualItemRect is in viewport coordinates, so the click is sent to the viewport and not
        // to the tree widget itself. The final check matters because key() sends to whatever has
        // the focus: if the click left the focus elsewhere, the following keys would test the
        // wrong control.
        QTreeWidgetItem *n = node(key);
        ASSERT_TRUE(n);
        QTest::mouseClick(window()->tvCodeItems->viewport(), Qt::LeftButton, {},
                          window()->tvCodeItems->visualItemRect(n).center());
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), window()->tvCodeItems);
    }
    void clickTab(int index)
    {
        // tabRect is in the bar's own coordinates, so the click goes to the bar. processEvents
        // lets the page switch before the caller looks at it. Index 3 is the page on which the
        // attached-files list becomes visible.
        QTabBar *bar = window()->ctlCodeItemDetails->tbsTabs->bar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    // The cheat text box of the selected node, with the caret in it.
    details::RichTextBox *clickIntoText()
    {
        // A click 4 pixels in from the top-left corner lands in the first line, so the caret
        // starts near the beginning of the text. The box is returned whether or not it took the
        // focus; callers that depend on the focus assert it themselves.
        details::RichTextBox *box = window()->ctlCodeItemDetails->txtcode;
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
        return box;
    }
    // A key as a user presses it: to the control that has the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        // Reading the focus widget at press time, instead of keeping a fixed target, lets a test
        // follow the focus as keys move it. processEvents afterwards runs queued events and slots
        // before the caller checks results.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, k, modifiers);
        QApplication::processEvents();
    }
    QString description(int id) const
    {
        // Reads the database file itself, not the tree, so a rename or undo is seen only once it
        // has been written. The id goes into the query through %1.
        return queryText(dbPath, QStringLiteral("select Description from codeitems where ID = %1").arg(id));
    }

    QString dbPath;
};

TEST_F(Keys, MenusShowTheDesktopKeys)
{
    start();
    // All checks below run in the menu mode the database window sets.
    ASSERT_EQ(main->menuMode(), QStringLiteral("CheatDatabase"));
    // Redo has no single key across desktops (Ctrl+Y on some, Ctrl+Shift+Z on others). Its
    // expected text is therefore taken from the platform's own standard key instead of a literal.
    const auto text = [](QKeySequence::StandardKey k) {
        return QKeySequence(k).toString(QKeySequence::NativeText);
    };
    // Each row names an action by its object name and gives the native text its primary shortcut
    // must produce. Two pairs share a key: both print entries use Ctrl+P, and both delete entries
    // use Del. WorkFromTheControlWithTheFocus checks what these keys do from a given control.
    const struct {
        const char *entry;
        QString key;
    } cases[] = {
        {"mnuNewDatabase", QStringLiteral("Ctrl+N")},   {"mnuOpenDatabase", QStringLiteral("Ctrl+O")},
        {"mnuSave", QStringLiteral("Ctrl+S")},          {"mnuFilePrint", QStringLiteral("Ctrl+P")},
        {"mnuExit", QStringLiteral("Ctrl+Q")},          {"mnuEditUndo", QStringLiteral("Ctrl+Z")},
        {"mnuEditRedo", text(QKeySequence::Redo)},      {"mnuEditPrint", QStringLiteral("Ctrl+P")},
        {"mnuEditCut", QStringLiteral("Ctrl+X")},       {"mnuEditCopy", QStringLiteral("Ctrl+C")},
        {"mnuEditPaste", QStringLiteral("Ctrl+V")},     {"mnuEditDelete", QStringLiteral("Del")},
        {"mnuEditSelectAll", QStringLiteral("Ctrl+A")}, {"mnuAddCode", QStringLiteral("Ins")},
        {"mnuDeleteCode", QStringLiteral("Del")},       {"mnuRename", QStringLiteral("F2")},
        {"mnuHelpContents", QStringLiteral("F1")},      {"mnuWindowClose", QStringLiteral("Ctrl+W")},
        {"mnuWindowNext", QStringLiteral("Ctrl+F6")},
    };
    // NativeText is compared with plain-word literals such as "Ctrl+N", so these rows expect a
    // desktop whose native text spells the modifier names out. The ASSERT ends the test at the
    // first action that does not exist.
    for (const auto &c : cases) {
        QAction *a = main->action(QString::fromLatin1(c.entry));
        ASSERT_TRUE(a) << c.entry;
        EXPECT_EQ(a->shortcut().toString(QKeySequence::NativeText), c.key) << c.entry;
        // A menu draws it after the caption.
        MenuPeek menu;
        // A new MenuPeek each time, so the menu holds no entry except the one being measured.
        const QString shown = menu.shownText(a);
        // Only the end of the drawn text is compared; the caption before the tab may be anything.
        // For mnuSave, for example, the text must end in a tab followed by "Ctrl+S".
        EXPECT_TRUE(shown.endsWith(QLatin1Char('\t') + c.key)) << c.entry << " shows " << shown.toStdString();
    }
    // Both desktop schemes' keys work; the menu names the first.
    EXPECT_TRUE(main->action(QStringLiteral("mnuWindowClose"))
                    ->shortcuts()
                    .contains(QKeySequence(QStringLiteral("Ctrl+F4"))));
    // shortcuts() lists every key bound to the action, with the primary one first. The table above
    // already checked that Ctrl+F6 is the one shown.
    EXPECT_TRUE(main->action(QStringLiteral("mnuWindowNext"))
                    ->shortcuts()
                    .contains(QKeySequence(QStringLiteral("Ctrl+Tab"))));
    // Ctrl+F is on the database window's menu too.
    QAction *find = main->action(QStringLiteral("mnuFind"));
    // mnuFind must exist, be visible and draw Ctrl+F after its caption. isVisible here is the
    // action's own flag, not whether a menu is open.
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->isVisible());
    EXPECT_TRUE(MenuPeek().shownText(find).endsWith(QStringLiteral("\tCtrl+F")));
    // Only for pictures when KOVA_SHOT_DIR is set; nothing is asserted. Each menu pops up at a
    // fixed point near the main window's corner and is closed before the next, so at most one
    // popup is open at a time.
    for (const char *name : {"mnuFile", "mnuEdit", "mnuData", "mnuWindow"}) {
        auto *menu = main->menuBar()->findChild<QMenu *>(QString::fromLatin1(name));
        menu->popup(main->mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        shot(menu, QStringLiteral("keys-menu-") + QString::fromLatin1(name));
        menu->close();
    }
}

TEST_F(Keys, WorkFromTheControlWithTheFocus)
{
    start();
    // Kept to check, after each case, that the keys did not replace or close the database window.
    frmDatabase *w = window();
    // run takes the fixture by reference, so the lambdas need no captures and share the one window
    // and prompter.
    struct Case {
        const char *name;
        std::function<void(Keys &)> run;
    };
    const Case cases[] = {
        {"Ctrl+F in the tree puts the caret into the search box, its text selected",
         [](Keys &t) {
             // Most cases click C2 first, so each starts from the same selection with the tree
             // focused, whatever the previous case left.
             t.clickNode("C2");
             t.key(Qt::Key_F, Qt::ControlModifier);
             QComboBox *box = t.window()->SearchBox;
             EXPECT_TRUE(box->hasFocus());
             // The search box holds "Search..." as real text, and Ctrl+F selects all of it, so the
             // first typed character replaces it. EverythingWithTheKeyboardAlone relies on this
             // when it types a name straight after Ctrl+F.
             EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("Search..."));
         }},
        {"Ctrl+F in the text box as well",
         [](Keys &t) {
             t.clickNode("C2");
             t.clickIntoText();
             t.key(Qt::Key_F, Qt::ControlModifier);
             // Even when the text box had the focus, the search box ends up with it.
             EXPECT_TRUE(t.window()->SearchBox->hasFocus());
         }},
        {"F2 renames the selected node; Ctrl+Z in the tree takes it back",
         [](Keys &t) {
             t.clickNode("C2");
             t.key(Qt::Key_F2);
             // The label editor is the control that has the focus after F2. The cast fails, and
             // the case stops, if F2 did nothing or opened some other kind of editor.
             auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
             ASSERT_TRUE(editor) << "F2 started no label edit";
             // Selecting first makes the typed name replace the old one instead of being added to
             // it.
             editor->selectAll();
             QTest::keyClicks(editor, QStringLiteral("Level One"));
             QTest::keyClick(editor, Qt::Key_Return);
             QApplication::processEvents();
             // The database holds the new name once Return commits the edit.
             EXPECT_EQ(t.description(2), QStringLiteral("Level One"));
             // The focus must be back on the tree, so the next Ctrl+Z goes to the tree's undo and
             // not to a line editor's own.
             ASSERT_EQ(QApplication::focusWidget(), t.window()->tvCodeItems);
             t.key(Qt::Key_Z, Qt::ControlModifier);
             // The row reads "Level 1" again only if the tree's undo reverted the stored rename.
             EXPECT_EQ(t.description(2), QStringLiteral("Level 1")) << "Ctrl+Z in the tree undid nothing";
         }},
        {"Delete in the tree asks before deleting the node",
         [](Keys &t) {
             t.clickNode("C2");
             // The answer is queued before the key because the question is asked while the key is
             // handled. No leaves the node in place, which the last check looks for.
             t.prompter.queueAnswer(Answer::No);
             t.key(Qt::Key_Delete);
             // Exactly one question, and its text names the node's description, so Del reached the
             // delete command for the selected node.
             ASSERT_EQ(t.prompter.messages().size(), 1);
             EXPECT_TRUE(t.prompter.last().text.startsWith(QStringLiteral("Delete \"Level 1\"")))
                 << t.prompter.last().text.toStdString();
             EXPECT_TRUE(t.node("C2"));
         }},
        {"Delete, Ctrl+A, Ctrl+C and Ctrl+V in the text box edit its text, never the tree",
         [](Keys &t) {
             t.clickNode("C2");
             details::RichTextBox *box = t.clickIntoText();
             ASSERT_EQ(QApplication::focusWidget(), box);
             // Worked example with C2's cheat text "lc": Ctrl+Home puts the caret before "l", and
             // Delete removes it, leaving "c". Ctrl+A and Ctrl+C copy "c". Ctrl+End clears the
             // selection, so Ctrl+V appends instead of replacing, giving "cc". Ctrl+Z removes the
             // paste, leaving "c" again.
             t.key(Qt::Key_Home, Qt::ControlModifier);
             t.key(Qt::Key_Delete);
             EXPECT_EQ(box->toPlainText(), QStringLiteral("c"));
             t.key(Qt::Key_A, Qt::ControlModifier);
             t.key(Qt::Key_C, Qt::ControlModifier);
             EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("c"));
             t.key(Qt::Key_End, Qt::ControlModifier);
             t.key(Qt::Key_V, Qt::ControlModifier);
             EXPECT_EQ(box->toPlainText(), QStringLiteral("cc"));
             t.key(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(box->toPlainText(), QStringLiteral("c"));
             // No prompt and the node still present show that none of these keys reached the
             // tree's delete command, which asks first.
             EXPECT_TRUE(t.prompter.messages().isEmpty());
             EXPECT_TRUE(t.node("C2"));
         }},
        {"Ctrl+S saves the cheat file (none is open: it says so)",
         [](Keys &t) {
             t.clickNode("C2");
             // With no cheat file open, the save only reports that one must be created; exactly
             // one message is expected.
             t.key(Qt::Key_S, Qt::ControlModifier);
             ASSERT_EQ(t.prompter.messages().size(), 1);
             EXPECT_TRUE(t.prompter.last().text.startsWith(QStringLiteral("Um, You must create a new file")));
         }},
        {"Ctrl+O opens a database",
         [](Keys &t) {
             t.clickNode("C2");
             // The prompter gets a file answer before the key. allAnswersUsed in the loop then
             // proves a file prompt took it, and the title tells the open prompt apart from the
             // new-database prompt.
             t.prompter.queueFile(QString());
             t.key(Qt::Key_O, Qt::ControlModifier);
             ASSERT_FALSE(t.prompter.calls().isEmpty());
             EXPECT_EQ(t.prompter.last().kind, QStringLiteral("open"));
             EXPECT_EQ(t.prompter.last().file.title, QStringLiteral("Select a KOVA Database"));
         }},
        {"Ctrl+N makes a new database",
         [](Keys &t) {
             t.clickNode("C2");
             // Like Ctrl+O, but the title must be the new-database one, so Ctrl+N did not reach
             // the open command.
             t.prompter.queueFile(QString());
             t.key(Qt::Key_N, Qt::ControlModifier);
             ASSERT_FALSE(t.prompter.calls().isEmpty());
             EXPECT_EQ(t.prompter.last().file.title, QStringLiteral("Select Database Name and Location."));
         }},
        {"Ctrl+P prints",
         [](Keys &t) {
             t.clickNode("C2");
             // Printed from the text box rather than the tree. The queued false answers the print
             // prompt, and the last call must be of kind "print".
             t.clickIntoText();
             t.prompter.queuePrint(false);
             t.key(Qt::Key_P, Qt::ControlModifier);
             ASSERT_FALSE(t.prompter.calls().isEmpty());
             EXPECT_EQ(t.prompter.last().kind, QStringLiteral("print"));
         }},
    };
    // The cases run in order on one window. Each one clears the prompter first, so message and
    // call counts belong to that case alone. allAnswersUsed fails if a queued answer was never
    // asked for, that is, if the key did not reach its command.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        c.run(*this);
        EXPECT_TRUE(prompter.allAnswersUsed());
        ASSERT_EQ(window(), w) << "the database window changed";
    }
}

TEST_F(Keys, HiddenEntriesKeepNoKeys)
{
    // Only Exit is on the menus after start-up: Ctrl+S, Ctrl+O and Ctrl+P do
    // nothing (they would open the database window), Ctrl+Q still closes.
    showMain();
    // The focus goes on a list bar header, so keys pass through the main window while no database
    // window is open.
    QWidget *header = main->listBarWindow()->SSListBar1()->groupButton(QStringLiteral("Cheats"));
    header->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), header);
    // Ctrl+N is pressed as well; none of the four keys may open a window or ask anything.
    for (Qt::Key k : {Qt::Key_S, Qt::Key_O, Qt::Key_P, Qt::Key_N})
        key(k, Qt::ControlModifier);
    EXPECT_FALSE(window());
    EXPECT_TRUE(prompter.calls().isEmpty());
    // Ctrl+Q still works from the same focus. A hidden main window is the sign that it closed.
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(Keys, ListBarByKeysAlone)
{
    showMain();
    ListBar *bar = main->listBarWindow()->SSListBar1();
    // Tab reaches the bar: its first group's header.
    QPushButton *cheats = bar->groupButton(QStringLiteral("Cheats"));
    // Up to 40 Tabs, starting from wherever the focus is, or from the main window when nothing has
    // it. The bound turns a Tab round that never reaches the header into a failed assertion
    // instead of an endless loop.
    for (int i = 0; i < 40 && QApplication::focusWidget() != cheats; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cheats);

    // Down walks every header and the open group's items; Space or Enter on a
    // header opens its group; the focus is always drawn.
    const QStringList groups = bar->groups();
    // One continuous walk of Down keys. Each pass starts on a group's header and goes through that
    // group's items. It then ends with a Down that must land on the next group's header.
    for (int g = 0; g < groups.size(); ++g) {
        QPushButton *header = bar->groupButton(groups[g]);
        ASSERT_EQ(QApplication::focusWidget(), header) << groups[g].toStdString();
        // Group 0 is not pressed: its items must follow its header straight away, so it has to be
        // the open group after start-up. Later groups alternate, odd ones with Space and even ones
        // with Return, so both keys are tested.
        if (g > 0) {
            if (g == 2)
                shot(main.get(), QStringLiteral("keys-listbar-header-focus"));
            key(g % 2 ? Qt::Key_Space : Qt::Key_Return);
            EXPECT_EQ(bar->currentGroup(), g);
        }
        for (const QString &item : bar->items(groups[g])) {
            QToolButton *b = bar->itemButton(item);
            // The button is grabbed before and after it takes the focus. Equal pictures would mean
            // the focus is invisible to a keyboard user.
            const QImage unfocused = b->grab().toImage();
            key(Qt::Key_Down);
            ASSERT_EQ(QApplication::focusWidget(), b) << item.toStdString();
            EXPECT_NE(b->grab().toImage(), unfocused) << item.toStdString() << ": the focus is not drawn";
            if (item == QLatin1String("Game Reviews"))
                shot(main.get(), QStringLiteral("keys-listbar-focus"));
            // The accessible name must be the item's caption, so assistive tools read the same
            // words the bar shows.
            EXPECT_EQ(b->accessibleName(), item);
        }
        // Past the last item, Down must reach the next header, which the next pass asserts first.
        key(Qt::Key_Down);
    }
    // Up goes back; Home and End jump.
    key(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), cheats);
    key(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), bar->itemButton(QStringLiteral("Mini Browser")));
    key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), bar->itemButton(QStringLiteral("Music Player")));
    // Space starts an item, once.
    key(Qt::Key_Space);
    // A second entry would mean that one press started the item twice.
    EXPECT_EQ(shell.programs.size(), 1);

    // Enter opens the database window from the Cheats group.
    key(Qt::Key_Home);
    // Home and Return reopen the Cheats group. Its second item, two Downs below the header, is
    // Cheat Databases.
    key(Qt::Key_Return);
    ASSERT_EQ(bar->currentGroup(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), bar->itemButton(QStringLiteral("Cheat Databases")));
    key(Qt::Key_Return);
    EXPECT_TRUE(window());
    EXPECT_EQ(main->menuMode(), QStringLiteral("CheatDatabase"));
}

TEST_F(Keys, AttachedFilesShowTheirColumnsWhole)
{
    // Files added to an item that had none (the columns were sized to the
    // headers then), at the window's first size.
    start();
    // C2 has no attached files, and tab 3 is the page that shows lvFiles.
    clickNode("C2");
    clickTab(3);
    auto *pane = window()->findChild<ctlFileDetails *>();
    ASSERT_TRUE(pane);
    QTreeWidget *list = pane->lvFiles;
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->topLevelItemCount(), 0);
    const auto drop = [&](const QString &name, qsizetype bytes) {
        // Writes a file of the given size, filled with 'x', into dir. It then sends a drag-enter
        // and a drop straight to the viewport's centre, in the order a real drag delivers them.
        // processEvents lets the list add the row before it is counted.
        const QString file = dir.path() + QLatin1Char('/') + name;
        kova::test::writeAll(file, QByteArray(bytes, 'x'));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = list->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &dropped);
        QApplication::processEvents();
    };
    // The delegate elides what does not fit between its margins.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // margins is the text room an item view's delegate loses in a column: the focus-frame margin
    // plus one pixel on each side. With a metric of 2 that is 2*(2+1) = 6 pixels.
    const QFontMetrics fm(list->font());
    // A column counts as whole when every row's text fits in its width less the margins, and the
    // header's caption fits too. With width 80 and margins 6, a text 75 pixels wide is cut.
    const auto whole = [&](int column) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->columnWidth(column) - margins <
                fm.horizontalAdvance(list->topLevelItem(i)->text(column)))
                return false;
        return list->columnWidth(column) >= list->header()->sectionSizeHint(column);
    };
    // The widths of the three columns (name, date and size) are summed to compare with the
    // viewport.
    const auto used = [&] { return list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2); };

    // A short name: the date's width depends on the hour (10:00 is one digit
    // wider than 9:00), and at this narrow size a longer name rightly gives
    // way to it by a few pixels.
    drop(QStringLiteral("cheats.txt"), 1536);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("cheats.txt"));
    // 1536 bytes show as "1,536", grouped by thousands. After this row, every column must be whole
    // and the three must fill the viewport exactly, with no gap on the right.
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("1,536"));
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_TRUE(whole(c)) << "column " << c << " is cut: " << list->columnWidth(c);
    // All three in sight, the last one reaching the right edge.
    EXPECT_EQ(used(), list->viewport()->width());
    shot(main.get(), QStringLiteral("keys-attached-files"));

    // A name too long for the pane gives way; the date and size stay whole,
    // the name is whole under the pointer.
    drop(QStringLiteral("a-much-longer-attachment-name-for-this-pane.txt"), 1536 * 1000);
    // 1536 * 1000 = 1,536,000 bytes. With the long name, the name column may be elided, so only
    // date and size must be whole. The sum must also not exceed the viewport width.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_TRUE(whole(1));
    EXPECT_TRUE(whole(2));
    EXPECT_LE(used(), list->viewport()->width());
    // The new file is the second row. Its name cell's tool tip carries the full name the cell may
    // elide.
    EXPECT_EQ(list->topLevelItem(1)->toolTip(0),
              QStringLiteral("a-much-longer-attachment-name-for-this-pane.txt"));
    // Room again: everything whole.
    QWidget *frame = main->windows().frame(QStringLiteral("frmDatabase"));
    // frame is the database window's frame inside the main window. Both are enlarged so the pane
    // widens, every column fits again and the columns fill the width exactly.
    main->resize(1400, 700);
    frame->resize(1300, 600);
    QApplication::processEvents();
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_TRUE(whole(c)) << "column " << c << " is cut after widening";
    EXPECT_EQ(used(), list->viewport()->width());
}

// Keys as a user presses them: to the open menu when one is open, else to
// the control with the focus.
void press(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    // An open popup, such as a menu opened with Alt and a letter, gets the keys while it is open,
    // so it is preferred over the focus widget.
    QWidget *to = QApplication::activePopupWidget();
    if (!to)
        to = QApplication::focusWidget();
    ASSERT_TRUE(to) << "no control has the focus";
    QTest::keyClick(to, k, modifiers);
    QApplication::processEvents();
}

void type(const QString &text)
{
    // Each character is sent as its own key click to the focus widget, which is read once before
    // the first.
    QWidget *to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QTest::keyClicks(to, text);
    QApplication::processEvents();
}

QString describe(QWidget *w)
{
    // Used only in failure messages, to name a control.
    return kova::test::describeWidget(w);
}

TEST_F(Keys, DocumentWindowsByKeys)
{
    start();
    ListBar *bar = main->listBarWindow()->SSListBar1();
    // The group is chosen directly rather than by keys, since this test is about the document
    // windows.
    bar->setCurrentGroup(1);
    QTest::mouseClick(bar->itemButton(QStringLiteral("Game Reviews")), Qt::LeftButton);
    QApplication::processEvents();
    QMdiArea *area = main->mdiArea();
    // Two document windows: the database window from start(), and the reviews window, which
    // becomes the active one.
    ASSERT_EQ(area->subWindowList().size(), 2);
    QMdiSubWindow *reviews = area->activeSubWindow();
    ASSERT_TRUE(reviews);
    ASSERT_EQ(reviews->widget()->objectName(), QStringLiteral("frmReviews"));
    // The database frame is looked up by name and set to null if it turns out to be the reviews
    // frame, so the ASSERT fails rather than the steps comparing a window with itself.
    // qobject_cast also gives null if the frame is not a subwindow.
    QMdiSubWindow *database =
        main->windows().frame(QStringLiteral("frmDatabase")) == reviews
            ? nullptr
            : qobject_cast<QMdiSubWindow *>(main->windows().frame(QStringLiteral("frmDatabase")));
    ASSERT_TRUE(database);
    prompter.clear();
    // Ctrl+F6 and Ctrl+Tab go to the other window, Ctrl+Shift+F6 back;
    // the focus goes with it.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QMdiSubWindow *to;
    } steps[] = {{Qt::Key_F6, Qt::ControlModifier, database},
                 {Qt::Key_F6, Qt::ControlModifier, reviews},
                 {Qt::Key_Tab, Qt::ControlModifier, database},
                 {Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, reviews}};
    // With two windows, next and previous both reach the other one, so each step's target simply
    // alternates. The last step proves the backward key acts at all, not its direction.
    for (const auto &s : steps) {
        press(s.key, s.modifiers);
        EXPECT_EQ(area->activeSubWindow(), s.to)
            << "after " << QKeySequence(s.key | s.modifiers).toString().toStdString();
        QWidget *focus = QApplication::focusWidget();
        // The focus must be inside the window just activated, not left in the previous one.
        EXPECT_TRUE(focus && s.to->isAncestorOf(focus)) << describe(focus).toStdString();
    }
    // Ctrl+W closes the active one, Ctrl+F4 the other.
    QPointer<QMdiSubWindow> first = area->activeSubWindow();
    // QPointer becomes null once the subwindow is deleted; the wait allows the close to finish
    // after the key is handled.
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 10000));
    ASSERT_EQ(area->subWindowList().size(), 1);
    // After the active window closes, some control must still have the focus; otherwise press()
    // would find no target for the next key.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "closing a window left the focus nowhere";
    // The remaining window is the database window, so after Ctrl+F4 window() is null and the menus
    // return to the "Other" mode.
    press(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().isEmpty(); }, 10000));
    EXPECT_FALSE(window());
    EXPECT_EQ(main->menuMode(), QStringLiteral("Other"));
}

TEST_F(Keys, HelpAlwaysOpens)
{
    // The help page is written where F1 is expected to find it, with a title and a body, so a
    // browser has a real page to load.
    const QString help = AppPaths::installFolder() + QStringLiteral("/help/HelpCheat.html");
    QDir().mkpath(QFileInfo(help).absolutePath());
    kova::test::writeAll(help, "<html><head><title>Help</title></head><body>Help</body></html>");
    showMain();
    QWidget *header = main->listBarWindow()->SSListBar1()->groupButton(QStringLiteral("Cheats"));
    // The focus goes on a list bar header, away from any document window.
    header->setFocus(Qt::TabFocusReason);

    // The desktop's browser where there is one.
    press(Qt::Key_F1);
    // Exactly this one path is handed to the desktop, and no browser window of the program
    // appears.
    EXPECT_EQ(shell.opened, QStringList{help});
    EXPECT_FALSE(main->windows().existing(QStringLiteral("frmMiniBrowser")));

    // None: the program's own browser window shows the page.
    shell.opened.clear();
    // With result false, the desktop reports that it could not open the page. The desktop must
    // still be tried first, and then the program's own browser shows the page.
    shell.result = false;
    press(Qt::Key_F1);
    EXPECT_EQ(shell.opened, QStringList{help}) << "the desktop was not asked first";
    auto *browser =
        qobject_cast<frmMiniBrowser *>(main->windows().existing(QStringLiteral("frmMiniBrowser")));
    ASSERT_TRUE(browser) << "F1 showed nothing";
    EXPECT_TRUE(browser->isVisible());
    // The page loads asynchronously, so the URL is polled for up to 20 seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return browser->WebBrowser1()->url() == QUrl::fromLocalFile(help); }, 20000))
        << browser->WebBrowser1()->url().toString().toStdString();
    // No message: the fallback worked without telling the user anything.
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The help menu does the same.
    browser->close();
    QApplication::processEvents();
    // Triggering the menu action directly must reach the same fallback, since the desktop still
    // reports failure.
    main->action(QStringLiteral("mnuHelpContents"))->trigger();
    browser = qobject_cast<frmMiniBrowser *>(main->windows().existing(QStringLiteral("frmMiniBrowser")));
    ASSERT_TRUE(browser);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return browser->WebBrowser1()->url() == QUrl::fromLocalFile(help); }, 20000))
        << browser->WebBrowser1()->url().toString().toStdString();

    // Neither: the user is told, never nothing.
    browser->close();
    QApplication::processEvents();
    // The closed browser window had been active, so the main window is activated again and the
    // header refocused before F1.
    QApplication::setActiveWindow(main.get());
    header->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), header);
    // An empty viewer leaves the program no browser of its own. With the desktop failing too, the
    // user must get the message naming the file.
    shell.setPageViewer({});
    press(Qt::Key_F1);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, QStringLiteral("The help could not be opened: ") + help);
    // And a missing help file is told too.
    QFile::remove(help);
    // With the desktop reporting success, the second message can only come from the program
    // noticing the missing file.
    shell.result = true;
    press(Qt::Key_F1);
    EXPECT_EQ(prompter.messages().size(), 2);
}

TEST_F(Keys, TabOrderOfTheDatabaseWindow)
{
    start();
    frmDatabase *w = window();
    // Clicking C1 puts the focus on the tree, which becomes the first stop of the recorded round.
    clickNode("C1");
    // Tab walks every control of the window once, in reading order, and
    // comes back; the focus is always on a control the user can see.
    QList<QWidget *> order{QApplication::focusWidget()};
    // Up to 40 steps. The round ends when the focus is back on the first control recorded.
    for (int i = 0; i < 40; ++i) {
        // A text box takes Tab as a character; Ctrl+Tab leaves it.
        auto *text = qobject_cast<QTextEdit *>(QApplication::focusWidget());
        // The code presses Ctrl+Tab in an editable text edit, where plain Tab inserts a character,
        // and plain Tab everywhere else.
        press(Qt::Key_Tab, text && !text->isReadOnly() ? Qt::ControlModifier : Qt::NoModifier);
        QWidget *f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        // A focused control must be visible and not scrolled or covered out of sight, so a
        // keyboard user always sees where the focus is.
        ASSERT_TRUE(f->isVisible()) << describe(f).toStdString() << " has the focus but is hidden";
        ASSERT_FALSE(f->visibleRegion().isEmpty())
            << describe(f).toStdString() << " has the focus out of sight";
        if (f == order.first())
            break;
        // A control met twice before the round closes means Tab is caught in a loop. The failure
        // lists the route so far.
        if (order.contains(f)) {
            QStringList walked;
            for (QWidget *o : order)
                walked << describe(o);
            FAIL() << describe(f).toStdString() << " twice, after "
                   << walked.join(QStringLiteral(", ")).toStdString();
        }
        order << f;
    }
    QStringList names;
    for (QWidget *f : order)
        names << describe(f);
    SCOPED_TRACE(names.join(QStringLiteral(", ")).toStdString());
    // Ending on the first control, and not at the 40-step bound, shows that the round closed.
    ASSERT_EQ(QApplication::focusWidget(), order.first()) << "Tab did not come back";
    // The window's own controls in reading order: the system list, the tree,
    // the search box and Go!, then the editor.
    // Starting from the system list: the search row, the search option
    // under it, the tree, then the editor beside them.
    const qsizetype list = order.indexOf(w->List);
    ASSERT_GE(list, 0);
    // The round is rotated to start at the system list, so positions count from it. For [tree, x,
    // List, y], List is at index 2 and the result is [List, y, tree, x].
    order = order.mid(list) + order.mid(0, list);
    const auto at = [&](QWidget *c) { return int(order.indexOf(c)); };
    QWidget *allTexts = w->findChild<QWidget *>(QStringLiteral("chkSearchAllTexts"));
    ASSERT_TRUE(allTexts);
    EXPECT_EQ(at(w->SearchBox), 1);
    EXPECT_EQ(at(w->cmdGo), 2);
    EXPECT_EQ(at(allTexts), 3);
    EXPECT_EQ(at(w->tvCodeItems), 4);
    EXPECT_EQ(at(w->ctlCodeItemDetails->tbsTabs->bar()), 5);
    EXPECT_GT(at(w->ctlCodeItemDetails->txtcode), 5);
    // The step after Go! shows where the focus is.
    QWidget *afterGo = order.value(at(w->cmdGo) + 1, order.first());
    // The focus is parked on the control after Go! and then moved to Go!, both by mouse reason, so
    // the picture grabbed next shows that control without the focus. Tab must then change how it
    // looks.
    afterGo->setFocus(Qt::MouseFocusReason);
    w->cmdGo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const QImage unfocused = afterGo->grab().toImage();
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), afterGo);
    EXPECT_NE(afterGo->grab().toImage(), unfocused)
        << describe(afterGo).toStdString() << ": the focus is not drawn";
    // Go! itself draws its focus when Tab reaches it.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab comes back one step to Go!, whose focused look is saved as a picture.
    ASSERT_EQ(QApplication::focusWidget(), w->cmdGo);
    shot(w, QStringLiteral("keys-go-focus"));

    // In the text box Tab is a character; Shift+Tab and Ctrl+Shift+Tab go
    // back out of it, Ctrl+Tab on, never to another document window.
    details::RichTextBox *box = clickIntoText();
    ASSERT_EQ(QApplication::focusWidget(), box);
    // Tab in the text box keeps the focus there and adds exactly one character, a tab.
    const QString before = box->toPlainText();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->toPlainText().size(), before.size() + 1);
    EXPECT_TRUE(box->toPlainText().contains(QLatin1Char('\t')));
    // Shift+Tab and Ctrl+Shift+Tab, each sent as Backtab the way a keyboard does, must both move
    // from the box to the control just before it in the round. The caret is clicked back in before
    // each.
    for (const Qt::KeyboardModifiers back :
         {Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)}) {
        clickIntoText();
        press(Qt::Key_Backtab, back);
        EXPECT_NE(QApplication::focusWidget(), box);
        EXPECT_EQ(order.indexOf(QApplication::focusWidget()), order.indexOf(box) - 1)
            << describe(QApplication::focusWidget()).toStdString();
    }
    clickIntoText();
    // Ctrl+Tab goes to the control after the box; the modulo wraps to the first control when the
    // box is last.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(order.indexOf(QApplication::focusWidget()), (order.indexOf(box) + 1) % order.size())
        << describe(QApplication::focusWidget()).toStdString();
    // Ctrl+Tab is also bound to mnuWindowNext. The same database window still being active shows
    // that the box's Ctrl+Tab moved the focus instead of switching windows.
    EXPECT_EQ(window(), w);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), w);
}

TEST_F(Keys, EveryWindowTabsRoundItsControls)
{
    showMain();
    ListBar *bar = main->listBarWindow()->SSListBar1();
    const struct {
        int group;
        const char *item, *window;
    } windows[] = {{0, "Cheat Databases", "frmDatabase"},
                   {1, "Game Reviews", "frmReviews"},
                   {1, "Game Companys", "frmCompany"},
                   {0, "Cheat Files", "frmCheatfiles"}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.item);
        // Each window opens by a click on its item, after its group is chosen directly. Earlier
        // windows stay open.
        bar->setCurrentGroup(w.group);
        QTest::mouseClick(bar->itemButton(QString::fromLatin1(w.item)), Qt::LeftButton);
        QApplication::processEvents();
        QWidget *window = main->windows().existing(QString::fromLatin1(w.window));
        ASSERT_TRUE(window);
        // Into the window as a user gets there: its first control.
        if (!window->isAncestorOf(QApplication::focusWidget()))
            window->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        // walkTabOrder returns the problems it finds while tabbing round the window; an empty list
        // passes.
        const QStringList problems = kova::test::walkTabOrder(window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
    }
    // The about box, a dialog: round its controls, and Escape closes it.
    main->ShowAbout();
    QWidget *about = main->windows().existing(QStringLiteral("frmAbout"));
    ASSERT_TRUE(about);
    // The about box is activated and waited for, since its controls get the application focus only
    // once it is the active window.
    QApplication::setActiveWindow(about);
    ASSERT_TRUE(QTest::qWaitFor([&] { return about->isAncestorOf(QApplication::focusWidget()); }, 10000));
    const QStringList problems = kova::test::walkTabOrder(about);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
    // Escape may delete the box or only hide it; QPointer lets both outcomes count.
    QPointer<QWidget> aboutBox = about;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aboutBox.isNull() || !aboutBox->isVisible(); }, 10000));
}

// Where in a Tab round the named control (or a part of it) has the focus;
// -1 when never.
int stepOf(const QList<QWidget *> &order, QWidget *window, const QString &name)
{
    // Each step's focus widget and its parents, up to but not including the window, are compared
    // with the name. A part inside a named control, such as a combo box's line edit, therefore
    // counts as that control. The first matching step is returned.
    for (int i = 0; i < order.size(); ++i)
        for (QWidget *w = order[i]; w && w != window; w = w->parentWidget())
            if (w->objectName() == name)
                return i;
    return -1;
}

// Tab round a window, and the named controls come in this order, counted
// from the first of them. Controls hidden or disabled are left out.
QStringList checkRound(QWidget *window, const QStringList &names)
{
    // walkTabOrder also fills order with the focus widget of each step.
    QList<QWidget *> order;
    QStringList problems = kova::test::walkTabOrder(window, &order);
    if (order.isEmpty())
        return problems;
    // first is the step of the earliest name in the list that the round reaches at all; names
    // never reached are passed over here.
    int first = -1;
    for (const QString &name : names)
        if (first < 0)
            first = stepOf(order, window, name);
    int previous = -1;
    for (const QString &name : names) {
        auto *control = window->findChild<QWidget *>(name);
        if (!control)
            problems << name + QStringLiteral(" is not in the window");
        // A missing name is reported and then skipped. Hidden or disabled controls are also
        // skipped, since Tab is not expected to reach them.
        if (!control || !control->isVisible() || !control->isEnabled())
            continue;
        const int at = stepOf(order, window, name);
        // Without first, no distances can be taken, so every remaining shown name is reported as
        // unreached.
        if (at < 0 || first < 0) {
            problems << name + QStringLiteral(" is never reached");
            continue;
        }
        // The distance from first around the round. With 10 steps, first at 7 and the name at 2,
        // the step is (2-7+10)%10 = 5.
        const int step = int((at - first + order.size()) % order.size());
        if (step <= previous)
            problems << name + QStringLiteral(" comes out of reading order");
        // previous keeps the largest step so far. A name that comes too early is reported without
        // lowering the bar for the names after it.
        previous = std::max(previous, step);
    }
    if (!problems.isEmpty()) {
        QStringList walked;
        for (QWidget *o : order)
            walked << describe(o);
        // On any problem, the whole round is appended, control by control, to show where the focus
        // went.
        problems << QStringLiteral("the round: ") + walked.join(QStringLiteral(", "));
    }
    return problems;
}

// A window just opened has the focus on one of its controls.
bool focusIn(QWidget *window)
{
    // The window is made active first, because a control in an inactive window does not get the
    // application focus. The focus must then land on the window or inside it within 10 seconds.
    QApplication::setActiveWindow(window);
    return QTest::qWaitFor(
        [&] {
            QWidget *f = QApplication::focusWidget();
            return f && (f == window || window->isAncestorOf(f));
        },
        10000);
}

// Escape, to the control with the focus, closes the window.
bool escapeCloses(QWidget *window)
{
    QPointer<QWidget> w = window;
    // Escape goes to the focus widget. The window counts as closed once it is deleted or hidden,
    // within 10 seconds.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    return QTest::qWaitFor([&] { return w.isNull() || !w->isVisible(); }, 10000);
}

// Tab (Ctrl+Tab out of a text box that keeps Tab) until the control has the focus.
bool tabTo(QWidget *control)
{
    // At most 80 keys, giving up at once if no control has the focus. A plain text edit that keeps
    // Tab gets Ctrl+Tab instead.
    for (int i = 0; i < 80 && QApplication::focusWidget() != control; ++i) {
        QWidget *at = QApplication::focusWidget();
        if (!at)
            return false;
        auto *plain = qobject_cast<QPlainTextEdit *>(at);
        QTest::keyClick(at, Qt::Key_Tab,
                        plain && !plain->tabChangesFocus() ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::processEvents();
    }
    // True only if the control was reached.
    return QApplication::focusWidget() == control;
}

TEST_F(Keys, TabOrderOfTheSettingsDialog)
{
    // The main window with its settings dialog, as the program makes them.
    auto *dialog = new frmOptions(context);
    // The dialog is made first and handed to the main window's constructor. Passing its own flags
    // to setParent keeps it a separate dialog window; setParent with only a parent resets the
    // flags and makes it a plain child widget.
    main = std::make_unique<MdiMain>(context, dialog);
    dialog->setParent(main.get(), dialog->windowFlags());
    // The set-up the program itself goes through: windows registered, Form_Load, then shown,
    // activated and waited for.
    registerKnownWindows(*main);
    main->Form_Load();
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QWidget *header = main->listBarWindow()->SSListBar1()->groupButton(QStringLiteral("Cheats"));
    header->setFocus(Qt::TabFocusReason);
    // View > Options, by its keys.
    press(Qt::Key_V, Qt::AltModifier);
    // Alt+V must open the View menu as a popup. press() then sends O to that popup, choosing
    // Options.
    ASSERT_TRUE(QApplication::activePopupWidget()) << "Alt+V opened no menu";
    press(Qt::Key_O);
    auto *options = main->findChild<QDialog *>(QStringLiteral("frmOptions"));
    ASSERT_TRUE(options);
    ASSERT_TRUE(options->isVisible());
    // The dialog must hold the focus before any round is walked.
    ASSERT_TRUE(focusIn(options)) << describe(QApplication::focusWidget()).toStdString();
    auto *tabs = options->findChild<QTabBar *>(QStringLiteral("tbsOptions"));
    ASSERT_TRUE(tabs);
    // OK and Cancel end the expected order of every page.
    const QStringList ends{QStringLiteral("cmdOK"), QStringLiteral("cmdCancel")};
    // Of the two search types Tab takes the chosen one.
    auto *exact = options->findChild<QRadioButton *>(QStringLiteral("optSearchType_0"));
    ASSERT_TRUE(exact);
    // In an exclusive pair of radio buttons, Tab stops only at the checked one, so the expected
    // name depends on which is checked at the start.
    const QString searchType =
        exact->isChecked() ? QStringLiteral("optSearchType_0") : QStringLiteral("optSearchType_1");
    const QStringList pages[] = {
        QStringList{QStringLiteral("tbsOptions"), QStringLiteral("LastSystem"), QStringLiteral("CompactData"),
                    QStringLiteral("RepairData"), QStringLiteral("Sort"), QStringLiteral("DetectUrl"),
                    QStringLiteral("LoadMusic"), QStringLiteral("PlayMusic"), QStringLiteral("AutoLoadPls"),
                    QStringLiteral("AutoSavePls"), searchType} +
            ends,
        QStringList{QStringLiteral("tbsOptions"), QStringLiteral("ServerCombo"), QStringLiteral("PortText"),
                    QStringLiteral("NickText"), QStringLiteral("emailaddress"), QStringLiteral("UseTLS"),
                    QStringLiteral("ChatEncoding"), QStringLiteral("HistoryLines"),
                    QStringLiteral("ReconnectAttempts"), QStringLiteral("AutoRejoin"),
                    QStringLiteral("ChatAccount"), QStringLiteral("ChatPassword"),
                    QStringLiteral("LoginWithoutTLS"), QStringLiteral("cmdForgetCertificates")} +
            ends,
        QStringList{QStringLiteral("tbsOptions"), QStringLiteral("HTMLFormat"), QStringLiteral("Text2"),
                    QStringLiteral("Text1")} +
            ends,
        QStringList{QStringLiteral("tbsOptions"), QStringLiteral("DataFiles"), QStringLiteral("CheatFiles"),
                    QStringLiteral("Reviews"), QStringLiteral("CheatDatabases"), QStringLiteral("Companys"),
                    QStringLiteral("cmdDefault")} +
            ends,
    };
    // Four pages. Page 0 is shown first; each later one is reached by tabbing to the page tabs and
    // pressing Right, and then its own round is checked.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(tabs->tabText(page).toStdString());
        if (page > 0) {
            // Tab to the page tabs, Right to the next page.
            ASSERT_TRUE(tabTo(tabs)) << describe(QApplication::focusWidget()).toStdString();
            press(Qt::Key_Right);
            ASSERT_EQ(tabs->currentIndex(), page);
        }
        const QStringList problems = checkRound(options, pages[page]);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
        if (page == 0) {
            // The arrows choose the other search type, and Tab then stops there.
            auto *chosen = options->findChild<QRadioButton *>(searchType);
            auto *other = options->findChild<QRadioButton *>(searchType == QLatin1String("optSearchType_0")
                                                                 ? QStringLiteral("optSearchType_1")
                                                                 : QStringLiteral("optSearchType_0"));
            ASSERT_TRUE(tabTo(chosen));
            // Up goes to exact, the first button, and Down to the second. The arrow both moves the
            // focus and checks the button.
            press(other == exact ? Qt::Key_Up : Qt::Key_Down);
            EXPECT_EQ(QApplication::focusWidget(), other);
            EXPECT_TRUE(other->isChecked());
            // After leaving to the page tabs, Tab must now stop at the newly checked button, not
            // the one chosen at first.
            EXPECT_TRUE(tabTo(tabs));
            EXPECT_TRUE(tabTo(other)) << "Tab no longer stops at the chosen search type";
        }
    }
    // Escape, sent from whatever control has the focus, must close the dialog.
    EXPECT_TRUE(escapeCloses(options));
}

TEST_F(Keys, TabOrderOfTheToolWindowsAndDialogs)
{
    // The reviews of the system, for the Add Review dialog; a chat server
    // on this machine that is not there.
    kova::test::writeAll(program + QStringLiteral("/CheatDB.ini"),
                         "[CheatDatabases]\r\nSys=sys.mdb\r\n[CheatFilesPaths]\r\nSys=Sys\r\n"
                         "[Reviews]\r\nSys=sys.ini\r\n");
    // The settings file names the chat server and room.
    QDir().mkpath(program + QStringLiteral("/CheatUpdater"));
    kova::test::writeAll(program + QStringLiteral("/CheatUpdater/KOVASettings.ini"),
                         "[MainSettings]\r\nIRCChatServer=127.0.0.1\r\nIRCChatRoom=#kova\r\n");
    // The cracks the download sections window lists.
    QDir().mkpath(program + QStringLiteral("/data"));
    // Each line is a file name and a caption separated by '|'. Two entries give the list something
    // to tab through.
    kova::test::writeAll(program + QStringLiteral("/data/cracks.kova"),
                         "a-nocd.zip|Game A - No-CD Fix\r\nb-fix.zip|Game B - CD Fix\r\n");
    start();
    ListBar *bar = main->listBarWindow()->SSListBar1();
    // Selects the group directly, clicks the item and returns the named window if it exists, else
    // null.
    const auto fromBar = [bar](Keys &t, int group, const char *item, const char *name) -> QWidget * {
        bar->setCurrentGroup(group);
        QTest::mouseClick(bar->itemButton(QString::fromLatin1(item)), Qt::LeftButton);
        QApplication::processEvents();
        return t.main->windows().existing(QString::fromLatin1(name));
    };
    // Opens the window the same way, presses its add button and returns the dialog found by name
    // among the window's children. It returns null at any missing step.
    const auto addDialog = [fromBar](Keys &t, int group, const char *item, const char *name,
                                     const char *button, const char *dialog) -> QWidget * {
        QWidget *w = fromBar(t, group, item, name);
        if (!w)
            return nullptr;
        auto *add = w->findChild<QPushButton *>(QString::fromLatin1(button));
        if (!add)
            return nullptr;
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
        return w->findChild<QWidget *>(QString::fromLatin1(dialog));
    };
    // Splits a space-separated list of control names.
    const auto names = [](const char *list) { return QString::fromLatin1(list).split(QLatin1Char(' ')); };
    struct Case {
        const char *what;
        std::function<QWidget *(Keys &)> open;
        QStringList order;
        bool escapeCloses; // a tool window or dialog; a document window closes with Ctrl+F4
    };
    const Case cases[] = {
        {"the trash, from the Data menu",
         [](Keys &t) -> QWidget * {
             // Deleting node C3, answered Yes, puts something in the trash. Alt+D and then T open
             // the trash from the Data menu.
             t.clickNode("C3");
             t.prompter.queueAnswer(Answer::Yes);
             t.key(Qt::Key_Delete);
             press(Qt::Key_D, Qt::AltModifier);
             press(Qt::Key_T);
             return t.window() ? t.window()->findChild<QWidget *>(QStringLiteral("frmTrash")) : nullptr;
         },
         names("lvTrash cmdRestore cmdDeleteForGood cmdEmpty txtOlderThan cmdClose"), true},
        {"the mini browser, from the list bar",
         [fromBar](Keys &t) { return fromBar(t, 3, "Mini Browser", "frmMiniBrowser"); },
         names("imgBack imgForward imgStop imgReload txtAddress WebBrowser1"), true},
        {"Add Review, from the reviews window",
         [addDialog](Keys &t) {
             return addDialog(t, 1, "Game Reviews", "frmReviews", "cmdAddReview", "ReviewAdd");
         },
         names("txtGameName txtCompany txtOverallRate txtGraphics txtSound txtGameplay txtControl txtHighs "
               "txtLows txtFinalVerdict txtReviewLine1 txtReviewLine2 txtReviewLine3 txtReviewLine4 "
               "txtReviewLine5 cmdAdd cmdCancel"),
         true},
        {"Add Company, from the companies window",
         [addDialog](Keys &t) {
             return addDialog(t, 1, "Game Companys", "frmCompany", "cmdAddCompany", "CompanyAdd");
         },
         names("txtCompanyName txtWWW txtFTP txtTelephone txtFax txtBBS txtAddress1 txtAddress2 txtAddress3 "
               "txtGames txtOther txtEmail1 txtEmail2 txtEmail3 txtEmail4 txtEmail5 txtEmail6 txtEmail7 "
               "cmdAddNow cmdCancel"),
         true},
        {"the chat window, from the list bar",
         [fromBar](Keys &t) { return fromBar(t, 0, "Chat", "frmChat"); }, names("Outgoing NameList"), false},
        {"the download sections window, from the list bar",
         [fromBar](Keys &t) { return fromBar(t, 2, "Game Cracks", "frmSections"); },
         names("lstEntries SearchBox cmdSelect"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // When the window failed to open, the assert shows the last message, which may tell why.
        QWidget *w = c.open(*this);
        ASSERT_TRUE(w) << (prompter.messages().isEmpty() ? std::string("no message")
                                                         : prompter.last().text.toStdString());
        ASSERT_TRUE(w->isVisible());
        // A window that opened without the focus fails here but is still checked: the next lines
        // put the focus on the first control in its focus chain.
        EXPECT_TRUE(focusIn(w)) << "the window opened without the focus: "
                                << describe(QApplication::focusWidget()).toStdString();
        if (!w->isAncestorOf(QApplication::focusWidget()))
            w->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        const QStringList problems = checkRound(w, c.order);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
        shot(w->window(), QStringLiteral("keys-round-") + w->objectName());
        if (c.escapeCloses) {
            // In a browser window, from inside the page.
            if (auto *view = w->findChild<QWebEngineView *>()) {
                // A web view takes the keys through its focus proxy, so Escape is sent from there,
                // inside the page.
                ASSERT_TRUE(view->focusProxy());
                ASSERT_TRUE(tabTo(view->focusProxy())) << describe(QApplication::focusWidget()).toStdString();
            }
            EXPECT_TRUE(escapeCloses(w))
                << "Escape in " << describe(QApplication::focusWidget()).toStdString();
        } else {
            QPointer<QWidget> document = w;
            press(Qt::Key_F4, Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return document.isNull() || !document->isVisible(); }, 10000));
        }
        // The main window is activated again, so the next case's clicks and keys start from it.
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
    }
    // The Yes queued for the trash case must have been used.
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// A user without a mouse: a database opened, a game added, renamed and
// deleted, the search box, the trash, the window closed; every key to the
// control with the focus.
TEST_F(Keys, EverythingWithTheKeyboardAlone)
{
    // A second database with two games, opened later by Ctrl+O.
    const QString other = libs + QStringLiteral("/other.mdb");
    makeCheatDb(other, QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Sonic', 'sc', 'sn', 'se');"
                                      "INSERT INTO codeitems VALUES (2, 0, 'Tails', 'tc', 'tn', 'te');"));
    showMain();
    ListBar *bar = main->listBarWindow()->SSListBar1();
    // Tab to the list bar, down to "Cheat Databases", Enter.
    for (int i = 0; i < 40 && QApplication::focusWidget() != bar->groupButton(QStringLiteral("Cheats")); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bar->groupButton(QStringLiteral("Cheats")));
    // Two Downs from the header reach Cheat Databases, the second item of the Cheats group.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(window());
    frmDatabase *w = window();
    // The new database window must take the focus at once, or the later keys would go elsewhere.
    ASSERT_TRUE(w->isAncestorOf(QApplication::focusWidget()))
        << "the new window did not take the focus: " << describe(QApplication::focusWidget()).toStdString();

    // Ctrl+O opens the other database.
    prompter.queueFile(other);
    press(Qt::Key_O, Qt::ControlModifier);
    // The answer is queued before Ctrl+O. The path the window holds afterwards shows which file it
    // opened.
    ASSERT_EQ(w->DatabasePath, other);
    // Returns the query's result as text, so the checks compare with "1" and "0".
    const auto count = [&](const QString &description) {
        return queryText(
            other,
            QStringLiteral("select count(*) from codeitems where Description = '%1'").arg(description));
    };
    // Tab to the tree, Home to its root, Insert adds a game and opens its name.
    for (int i = 0; i < 40 && QApplication::focusWidget() != w->tvCodeItems; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->tvCodeItems);
    // Home selects the tree's first node. Insert then adds a game and opens the editor for its
    // name, which Ctrl+A selects so the typed name replaces it.
    press(Qt::Key_Home);
    press(Qt::Key_Insert);
    ASSERT_TRUE(w->tvCodeItems->IsEditingLabel());
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Metroid"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    // The new name is in the database once Return commits.
    EXPECT_EQ(count(QStringLiteral("Metroid")), QStringLiteral("1"));
    // F2 renames it.
    ASSERT_EQ(QApplication::focusWidget(), w->tvCodeItems);
    press(Qt::Key_F2);
    ASSERT_TRUE(w->tvCodeItems->IsEditingLabel());
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Super Metroid"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("Super Metroid")), QStringLiteral("1"));
    // Delete deletes it, after asking.
    ASSERT_EQ(QApplication::focusWidget(), w->tvCodeItems);
    // Yes is queued before Delete, and the row count falls to 0 afterwards.
    prompter.queueAnswer(Answer::Yes);
    press(Qt::Key_Delete);
    EXPECT_EQ(count(QStringLiteral("Super Metroid")), QStringLiteral("0"));
    // Ctrl+F, a name, Tab to Go! and Space finds it.
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), w->SearchBox)
        << describe(QApplication::focusWidget()).toStdString();
    // The typed name replaces the selected "Search..." text. Tab must then land on Go!, and Space
    // presses it.
    type(QStringLiteral("Tails"));
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->cmdGo);
    press(Qt::Key_Space);
    // The search selects the matching node, so currentItem is the one found.
    ASSERT_TRUE(w->tvCodeItems->currentItem());
    EXPECT_EQ(w->tvCodeItems->currentItem()->text(0), QStringLiteral("Tails"));
    // Enter in the search box searches too.
    press(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("Sonic"));
    // Return in the search box runs the same search, and the tree's current item changes to Sonic.
    press(Qt::Key_Return);
    EXPECT_EQ(w->tvCodeItems->currentItem()->text(0), QStringLiteral("Sonic"));
    // Alt+D opens the Data menu, T its Trash: the deleted game is there;
    // Escape closes the trash.
    press(Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget()) << "Alt+D opened no menu";
    // press() sends T to the open Data menu popup.
    press(Qt::Key_T);
    QPointer<QWidget> trash = w->findChild<QWidget *>(QStringLiteral("frmTrash"));
    ASSERT_TRUE(trash);
    ASSERT_TRUE(trash->isVisible());
    auto *list = trash->findChild<QTreeWidget *>(QStringLiteral("lvTrash"));
    ASSERT_TRUE(list);
    ASSERT_GE(list->topLevelItemCount(), 1);
    // The first row's second column must hold the deleted game's name.
    EXPECT_TRUE(list->topLevelItem(0)->text(1).contains(QStringLiteral("Super Metroid")))
        << list->topLevelItem(0)->text(1).toStdString();
    // The trash is a window of its own, so it is activated and the focus awaited there before
    // Escape.
    QApplication::setActiveWindow(trash);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return trash->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == trash;
        },
        10000));
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return trash.isNull() || !trash->isVisible(); }, 10000));
    // Back in the main window, Ctrl+F4 closes the database window.
    QApplication::setActiveWindow(main.get());
    // After the trash closes, the main window is active again, and some control must hold the
    // focus before Ctrl+F4 is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 10000));
    press(Qt::Key_F4, Qt::ControlModifier);
    // Ctrl+F4 closes the database window. allAnswersUsed then checks that the Yes for the delete
    // was taken.
    EXPECT_FALSE(window());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

} // namespace
