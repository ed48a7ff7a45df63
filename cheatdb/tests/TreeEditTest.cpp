// Tree editing, drag and drop, search and data-update files through the
// database window, offscreen, with a scripted prompter.
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::dumpAll;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// Zelda (1) > Level 1 (2) > Secret (3); Mario (4) > World 1 (5); Metroid (6).
const char *const Items =
    "INSERT INTO codeitems VALUES (1, 0, 'Zelda', 'zc', 'zn', 'ze');"
    "INSERT INTO codeitems VALUES (2, 1, 'Level 1', 'lc', 'ln', 'le');"
    "INSERT INTO codeitems VALUES (3, 2, 'Secret', 'sc', 'sn', 'se');"
    "INSERT INTO codeitems VALUES (4, 0, 'Mario', 'mc', '', '');"
    "INSERT INTO codeitems VALUES (5, 4, 'World 1', 'wc', '', '');"
    "INSERT INTO codeitems VALUES (6, 0, 'Metroid', '', '', '');"
    "INSERT INTO bookmarks (CodeID, Description) VALUES (2, 'b2'), (3, 'b3'), (5, 'b5');";

// Fixture that gives each test its own temporary program folder: an empty template database, a
// library database seeded from Items, a settings file and a CheatDB.ini that names the library.
// The window is built only when a test calls open(), so a test can first call prepare() again with
// its own SQL and have the window load that database instead.
class TreeEdit : public ::testing::Test
{
protected:
    // Seeds the plain library; tests that need extra rows or a trigger call prepare() themselves
    // before open().
    void SetUp() override { prepare(); }

    // The settings point the cheat database folder at CheatLibs, and CheatDB.ini lists sys.mdb
    // under that folder, so the window finds the library that was just created there.
    void prepare(const QString &extraSql = QString())
    {
        program = dir.path() + QStringLiteral("/Kovador");
        QDir().mkpath(program + QStringLiteral("/CheatLibs"));
        // The program folder is set before any window exists, so paths the window resolves land
        // inside the temporary folder.
        AppPaths::setProgramFolder(program);
        settings = std::make_unique<SettingsStore>(dir.path() + QStringLiteral("/settings.ini"));
        settings->setValue(QStringLiteral("Settings"), QStringLiteral("Times"), QStringLiteral("1"));
        settings->setValue(QStringLiteral("Folders"), QStringLiteral("CheatDatabases"),
                           program + QStringLiteral("/CheatLibs"));
        // The context hands the window the scripted prompter, so every question is answered from
        // the queue and every message is recorded for the checks.
        context.prompter = &prompter;
        context.shell = &shell;
        context.settings = settings.get();
        makeCheatDb(program + QStringLiteral("/Empty.mdb"));
        dbPath = program + QStringLiteral("/CheatLibs/sys.mdb");
        // extraSql runs after the Items rows, so a trigger or extra games sit on top of the seeded
        // hierarchy.
        makeCheatDb(dbPath, QString::fromLatin1(Items) + extraSql);
        // The ini text is written with CRLF line ends.
        kova::test::writeAll(program + QStringLiteral("/CheatDB.ini"),
                             QByteArray("[CheatDatabases]\r\nSys=sys.mdb\r\n"));
    }

    // Builds and shows the window, then attaches files to the seeded items; it must come after
    // prepare(), and any prepare() call after it does not reach this window.
    void open()
    {
        w = std::make_unique<frmDatabase>(context);
        w->resize(900, 600);
        ASSERT_TRUE(w->Load());
        w->show();
        // Every node is expanded so each one has a visible rectangle; at() on a hidden child would
        // give an empty rectangle and send clicks to the wrong place.
        tree()->expandAll();
        QApplication::processEvents();
        // A null database here would stop the test before the codefiles insert is attempted.
        ASSERT_TRUE(w->database());
        // Files are attached once the table exists (the window creates it).
        kova::test::writeAll(dir.path() + QStringLiteral("/f.bin"), QByteArray("xyz"));
        // One file on Secret (3) and one on World 1 (5): the delete tests count these as the
        // "attached file" in their prompts.
        w->database()->Execute(
            QStringLiteral("insert into codefiles (CodeID, Description, File) values (3, 'a', x'01'), "
                           "(5, 'b', x'02')"));
        // Messages raised while loading are dropped, so each test sees only the prompts its own
        // steps cause.
        prompter.clear();
    }

    CodeTreeWidget *tree() const { return w->tvCodeItems; }
    // Node keys are "C" followed by the item ID, with "ROOT" for the root, as every test uses
    // them.
    QTreeWidgetItem *node(const char *key) const { return tree()->Node(QString::fromLatin1(key)); }
    void select(const char *key) { tree()->setCurrentItem(node(key)); }
    // The centre of the node's row in viewport coordinates, which is what mouse events on the
    // viewport and the drag handlers take.
    QPoint at(const char *key) const { return tree()->visualItemRect(node(key)).center(); }
    // Reads the database file through a separate query, so it sees only what the window has
    // already written.
    QString q(const QString &sql) const { return queryText(dbPath, sql); }
    // Default format is the one the window accepts; tests pass "text/plain" to show other data is
    // refused. The node that moves is named by w->DragNode in each test.
    static std::unique_ptr<QMimeData> dragData(const QString &format = QStringLiteral("Kovador!"))
    {
        auto data = std::make_unique<QMimeData>();
        // The literal is split because "\0" followed directly by "1" would read as the octal
        // escape "\01"; the explicit length 4 keeps both embedded NUL bytes.
        data->setData(format, QByteArray("C\0"
                                         "1\0",
                                         4));
        return data;
    }
    // Descriptions of a subtree, indented by depth: the hierarchy as text.
    static QString shape(QTreeWidgetItem *item, int depth = 0)
    {
        // Two spaces of indent per level, then the label: for Zelda's subtree this gives "Zelda",
        // "  Level 1", "    Secret".
        QString out = QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char('\n');
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << shape(item->child(i), depth + 1);
        // Siblings are sorted, so two subtrees compare equal whatever order their children are
        // shown in, which lets an imported copy be compared with the original.
        children.sort();
        return out + children.join(QString());
    }

    // Members are destroyed in reverse order, so the window goes first, then the context and
    // settings, and the temporary folder is removed last.
    QTemporaryDir dir;
    QString program;
    QString dbPath;
    // The prompter and shell are declared before the context that points at them and outlive the
    // window that uses it.
    ScriptedPrompter prompter;
    RecordingShell shell;
    std::unique_ptr<SettingsStore> settings;
    AppContext context;
    std::unique_ptr<frmDatabase> w;
};

// Insert on the root adds a top-level row named "New Code item" and opens its label for typing.
TEST_F(TreeEdit, InsertAddsBelowTheSelectedNodeAndStartsRenaming)
{
    open();
    select("ROOT");
    w->tvCodeItems_KeyUp(Qt::Key_Insert);
    // The new row is taken to be the one with the highest ID.
    const QString top = q(QStringLiteral("select max(ID) from codeitems"));
    EXPECT_EQ(q(QStringLiteral("select ParentID || '/' || Description from codeitems where ID = ") + top),
              QStringLiteral("0/New Code item"));
    // Its node is found by the same "C" + ID key the tree uses for every item.
    QTreeWidgetItem *added = tree()->Node(QStringLiteral("C") + top);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->parent(), node("ROOT"));
    // A node without children shows the "CHILD" icon.
    EXPECT_EQ(CodeTreeWidget::IconKey(added), QStringLiteral("CHILD"));
    EXPECT_EQ(tree()->currentItem(), added);
    EXPECT_TRUE(tree()->IsEditingLabel());
    auto *edit = tree()->findChild<QLineEdit *>(QStringLiteral("tvCodeItemsLabelEdit"));
    ASSERT_TRUE(edit);
    // The edit box limits a name to 50 characters.
    EXPECT_EQ(edit->maxLength(), 50);
    // Typing a name and Enter renames it in the database.
    edit->setText(QStringLiteral("Castlevania"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents(); // the edit box commits on the next turn
    EXPECT_EQ(added->text(0), QStringLiteral("Castlevania"));
    EXPECT_EQ(q(QStringLiteral("select Description from codeitems where ID = ") + top),
              QStringLiteral("Castlevania"));

    // Metroid (6) has no children; adding under it must switch its icon to "FOLDER" and open it so
    // the new child is visible.
    select("C6");
    w->AddCode();
    const QString child = q(QStringLiteral("select max(ID) from codeitems"));
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where ID = ") + child), QStringLiteral("6"));
    EXPECT_EQ(CodeTreeWidget::IconKey(node("C6")), QStringLiteral("FOLDER"));
    EXPECT_TRUE(node("C6")->isExpanded());
    // Neither add shows any message.
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The same paths as a user takes them: clicks where the things are shown
// (a click takes the focus) and keys to whatever has the focus.
TEST_F(TreeEdit, TheUserBrowsesEditsSearchesAddsAndDeletesWithMouseAndKeys)
{
    open();
    // The window must be active, or key clicks sent to the focus widget would not reach the tree
    // or the text box.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWidget *vp = tree()->viewport();
    // Keys go to whatever holds the focus, as a user's would; processEvents lets the handlers the
    // key queues run before the next check.
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
        QApplication::processEvents();
    };

    // A click on a game shows its cheats.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at("C2"));
    EXPECT_EQ(tree()->currentItem(), node("C2"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - Level 1"));
    EXPECT_EQ(w->ctlCodeItemDetails->text(), QStringLiteral("lc"));

    // Typed into the cheat box, stored when the user clicks the next game.
    details::RichTextBox *box = w->ctlCodeItemDetails->txtcode;
    // A click inside the text box's viewport gives it the focus, which the keys below need.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(box->viewport()->width() - 5, 5));
    ASSERT_EQ(QApplication::focusWidget(), box);
    // Ctrl+End puts the cursor at the end, so " more" is appended to "lc".
    key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" more"));
    // Clicking another node is what stores the typing: the next check reads "lc more" from the row
    // of the node just left.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at("C4"));
    EXPECT_EQ(QApplication::focusWidget(), tree());
    EXPECT_EQ(q(QStringLiteral("select Code from codeitems where ID = 2")), QStringLiteral("lc more"));
    EXPECT_EQ(w->ctlCodeItemDetails->text(), QStringLiteral("mc"));

    // The search box: typed, then Enter.
    QTest::mouseClick(w->SearchBox->lineEdit(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), w->SearchBox); // it passes the keys to its edit line
    key(Qt::Key_A, Qt::ControlModifier);                  // over the box's "Search..."
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secr"));
    key(Qt::Key_Return);
    // "secr" matches Secret, which becomes the current node and sets the title.
    EXPECT_EQ(tree()->currentItem(), node("C3"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - Secret"));

    // Insert on a game adds an item under it and opens its name for typing.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at("C6"));
    ASSERT_EQ(QApplication::focusWidget(), tree());
    key(Qt::Key_Insert);
    const QString added = q(QStringLiteral("select max(ID) from codeitems"));
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where ID = ") + added), QStringLiteral("6"));
    ASSERT_TRUE(tree()->IsEditingLabel());
    // Ctrl+A selects the default name so the typed text replaces it.
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bonus"));
    key(Qt::Key_Return);
    QApplication::processEvents(); // the edit box commits on the next turn
    EXPECT_EQ(q(QStringLiteral("select Description from codeitems where ID = ") + added),
              QStringLiteral("Bonus"));

    // Delete on it asks first; Yes removes it.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at(("C" + added.toLatin1()).constData()));
    ASSERT_EQ(QApplication::focusWidget(), tree());
    // The queued Yes answers the Yes/No question the Delete key raises.
    prompter.queueAnswer(Answer::Yes);
    key(Qt::Key_Delete);
    ASSERT_FALSE(prompter.messages().isEmpty());
    EXPECT_EQ(prompter.messages().last().buttons, Buttons::YesNo);
    EXPECT_EQ(q(QStringLiteral("select count(*) from codeitems where ID = ") + added), QStringLiteral("0"));
    EXPECT_FALSE(tree()->Node(QStringLiteral("C") + added));
    // All queued answers used proves the question was actually asked.
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(TreeEdit, DeleteRemovesTheSubtreeWithBookmarksAndFiles)
{
    open();
    select("C1");
    // With No, the prompt counts Zelda, Level 1 and Secret as 3 items and the file on Secret as 1,
    // and all 6 rows stay.
    prompter.queueAnswer(Answer::No);
    // The key path and the direct call below both reach the same confirmation.
    w->tvCodeItems_KeyUp(Qt::Key_Delete);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text,
              QStringLiteral("Delete \"Zelda\" and all child records?\r\n\r\n3 items and 1 "
                             "attached file will be moved to the trash."));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("Delete Code Record"));
    EXPECT_EQ(prompter.last().buttons, Buttons::YesNo);
    EXPECT_EQ(q(QStringLiteral("select count(*) from codeitems")), QStringLiteral("6"));

    prompter.queueAnswer(Answer::Yes);
    w->DeleteCodeItem();
    // The ordered subquery makes group_concat list the remaining IDs in order.
    EXPECT_EQ(q(QStringLiteral("select group_concat(ID) from (select ID from codeitems order by ID)")),
              QStringLiteral("4,5,6"));
    // The bookmarks on 2 and 3 and the file on 3 went with the subtree; only those on World 1 (5)
    // remain.
    EXPECT_EQ(q(QStringLiteral("select group_concat(CodeID) from bookmarks")), QStringLiteral("5"));
    EXPECT_EQ(q(QStringLiteral("select group_concat(CodeID) from codefiles")), QStringLiteral("5"));
    EXPECT_FALSE(node("C1"));
    EXPECT_FALSE(node("C3"));
    // The count includes the root: root, Mario, World 1 and Metroid make 4.
    EXPECT_EQ(tree()->NodeCount(), 4);

    // A leaf: the parent that loses its last child shows "CHILD", closed.
    select("C5");
    // World 1 carries one file and bookmark b5, so the prompt uses the singular "1 item and 1
    // attached file".
    prompter.queueAnswer(Answer::Yes);
    w->DeleteCodeItem();
    EXPECT_EQ(
        prompter.messages().at(prompter.messages().size() - 1).text,
        QStringLiteral("Delete \"World 1\"?\r\n\r\n1 item and 1 attached file will be moved to the trash."));
    EXPECT_EQ(CodeTreeWidget::IconKey(node("C4")), QStringLiteral("CHILD"));
    EXPECT_FALSE(node("C4")->isExpanded());
    // Its bookmark went with it, leaving none.
    EXPECT_EQ(q(QStringLiteral("select count(*) from bookmarks")), QStringLiteral("0"));

    // The root is never deleted, and asks nothing.
    prompter.clear();
    select("ROOT");
    w->tvCodeItems_KeyUp(Qt::Key_Delete);
    w->DeleteCodeItem();
    // Neither the Delete key nor the direct call reaches the prompter when the root is selected.
    EXPECT_TRUE(prompter.calls().isEmpty());
}

// The trigger aborts only the delete of ID 3, so Zelda's subtree can be started but not finished.
TEST_F(TreeEdit, FailedDeleteLeavesDatabaseAndTreeAsTheyWere)
{
    // The second-level child cannot be deleted: the parent's row goes first,
    // then the failure must bring it back.
    prepare(QStringLiteral("CREATE TRIGGER stop BEFORE DELETE ON codeitems WHEN old.ID = 3 "
                           "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END;"));
    open();
    // A full dump taken before the delete; the database must match it byte for byte afterwards.
    const QString before = dumpAll(dbPath);
    select("C1");
    prompter.queueAnswer(Answer::Yes);
    w->DeleteCodeItem();
    // Two messages: the confirmation and the error that follows it.
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("disk on fire")));
    // Error messages end with the name of the failing step after "KOVA::"; the refusal messages
    // checked elsewhere lack it.
    EXPECT_TRUE(prompter.last().text.endsWith(QStringLiteral(" KOVA::DeleteCodeItem")));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("KOVA"));
    EXPECT_EQ(dumpAll(dbPath), before);
    // No transaction is left open after the failure.
    EXPECT_EQ(w->database()->TransactionDepth(), 0);
    ASSERT_TRUE(node("C1"));
    EXPECT_EQ(node("C3")->parent(), node("C2"));
    // The tree is restored too: root plus all six items, with Secret back under Level 1.
    EXPECT_EQ(tree()->NodeCount(), 7);
}

TEST_F(TreeEdit, RenameRules)
{
    open();
    select("C4");
    const QString caption = w->windowTitle();
    // A false result refuses the new label; the information message is captioned with the window
    // title captured just before.
    EXPECT_FALSE(w->tvCodeItems_AfterLabelEdit(node("C4"), QString()));
    EXPECT_EQ(prompter.last().text, QStringLiteral("You must enter some text for a description"));
    EXPECT_EQ(prompter.last().caption, caption);
    EXPECT_EQ(prompter.last().icon, Icon::Information);
    EXPECT_EQ(q(QStringLiteral("select Description from codeitems where ID = 4")), QStringLiteral("Mario"));

    // Through the edit box: emptied and Enter keeps the old label.
    w->Rename_Click();
    auto *edit = tree()->findChild<QLineEdit *>(QStringLiteral("tvCodeItemsLabelEdit"));
    ASSERT_TRUE(edit);
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(prompter.last().text, QStringLiteral("You must enter some text for a description"));
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(node("C4")->text(0), QStringLiteral("Mario"));

    // Only Description changes: the concatenation shows Code still "mc" after the new name.
    EXPECT_TRUE(w->tvCodeItems_AfterLabelEdit(node("C4"), QStringLiteral("Super Mario")));
    EXPECT_EQ(q(QStringLiteral("select Description || Code from codeitems where ID = 4")),
              QStringLiteral("Super Mariomc"));
    // The title follows the rename because Mario is the selected node.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - Super Mario"));

    // The root's label is not edited.
    select("ROOT");
    // Rename on the root opens no editor.
    w->Rename_Click();
    EXPECT_FALSE(tree()->IsEditingLabel());
}

TEST_F(TreeEdit, DropOntoRootItselfAndDescendant)
{
    open();
    const auto data = dragData();
    // Secret onto the root: a top-level item; Level 1 lost its only child.
    w->DragNode = QStringLiteral("C3");
    // Hovering reports a move and highlights the target; the drop then reparents in both the
    // database and the tree, clears the highlight and disarms DragNode.
    EXPECT_EQ(w->tvCodeItems_OLEDragOver(data.get(), at("ROOT")), Qt::MoveAction);
    EXPECT_EQ(tree()->DropHighlight(), node("ROOT"));
    EXPECT_EQ(w->tvCodeItems_OLEDragDrop(data.get(), at("ROOT")), Qt::MoveAction);
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where ID = 3")), QStringLiteral("0"));
    EXPECT_EQ(node("C3")->parent(), node("ROOT"));
    // Level 1 lost its only child, so both its closed and open icons become "CHILD".
    EXPECT_EQ(CodeTreeWidget::IconKey(node("C2")), QStringLiteral("CHILD"));
    EXPECT_EQ(CodeTreeWidget::ExpandedIconKey(node("C2")), QStringLiteral("CHILD"));
    EXPECT_FALSE(tree()->DropHighlight());
    EXPECT_TRUE(w->DragNode.isEmpty());

    // Onto a game: it becomes the game's last child, the game shows open.
    w->DragNode = QStringLiteral("C3");
    w->tvCodeItems_OLEDragOver(data.get(), at("C6"));
    EXPECT_EQ(w->tvCodeItems_OLEDragDrop(data.get(), at("C6")), Qt::MoveAction);
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where ID = 3")), QStringLiteral("6"));
    // Metroid now has a child and, shown open, uses "OPENFOLDER".
    EXPECT_EQ(CodeTreeWidget::ExpandedIconKey(node("C6")), QStringLiteral("OPENFOLDER"));

    // Onto itself: no drop.
    tree()->expandAll();
    w->DragNode = QStringLiteral("C4");
    // A node dropped on itself is refused already while hovering, with no highlight and no
    // message.
    EXPECT_EQ(w->tvCodeItems_OLEDragOver(data.get(), at("C4")), Qt::IgnoreAction);
    EXPECT_FALSE(tree()->DropHighlight());
    EXPECT_EQ(w->tvCodeItems_OLEDragDrop(data.get(), at("C4")), Qt::IgnoreAction);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Onto its own descendant: refused with a message, nothing changes.
    const QString before = dumpAll(dbPath);
    w->DragNode = QStringLiteral("C4");
    // Hovering over a descendant still reports a move; the check comes at the drop, which refuses
    // with a "KOVA" message without the "KOVA::" step name, and leaves database and tree
    // unchanged.
    EXPECT_EQ(w->tvCodeItems_OLEDragOver(data.get(), at("C5")), Qt::MoveAction);
    EXPECT_EQ(w->tvCodeItems_OLEDragDrop(data.get(), at("C5")), Qt::IgnoreAction);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().caption, QStringLiteral("KOVA"));
    EXPECT_FALSE(prompter.last().text.contains(QStringLiteral("KOVA::")));
    EXPECT_EQ(node("C5")->parent(), node("C4"));
    EXPECT_EQ(node("C4")->parent(), node("ROOT"));
    EXPECT_EQ(dumpAll(dbPath), before);
    EXPECT_TRUE(w->DragNode.isEmpty());

    // Through the widget's own drag events: World 1 leaves Mario for
    // Metroid, which holds Secret already.
    tree()->expandAll();
    const QString marioIcon = CodeTreeWidget::IconKey(node("C4"));
    // The same move through real Qt events on the viewport: the enter is accepted and highlights
    // Metroid, and the drop is accepted as a move.
    w->DragNode = QStringLiteral("C5");
    {
        const QPoint target = at("C6");
        QDragEnterEvent enter(target, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(tree()->DropHighlight(), node("C6"));
        QDropEvent drop(target, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    }
    EXPECT_EQ(node("C5")->parent(), node("C6"));
    EXPECT_EQ(q(QStringLiteral("select ParentID from codeitems where ID = 5")), QStringLiteral("6"));
    // Mario lost its only child: "CHILD"; Metroid keeps its icon with two.
    EXPECT_EQ(CodeTreeWidget::IconKey(node("C4")), QStringLiteral("CHILD"));
    // Mario's icon before the move was not "CHILD", so the check above shows a change.
    EXPECT_NE(marioIcon, QStringLiteral("CHILD"));
    const QString metroidIcon = CodeTreeWidget::IconKey(node("C6"));
    // Metroid held Secret and World 1; moving World 1 back to the root leaves it one child and its
    // icon unchanged.
    w->DragNode = QStringLiteral("C5");
    w->tvCodeItems_OLEDragOver(data.get(), at("ROOT"));
    EXPECT_EQ(w->tvCodeItems_OLEDragDrop(data.get(), at("ROOT")), Qt::MoveAction);
    EXPECT_EQ(CodeTreeWidget::IconKey(node("C6")), metroidIcon); // one of two moved away

    // Other data is not ours.
    w->DragNode = QStringLiteral("C6");
    // Data in another format is refused both hovering and dropping, and Metroid stays at the top
    // level.
    const auto foreign = dragData(QStringLiteral("text/plain"));
    EXPECT_EQ(w->tvCodeItems_OLEDragOver(foreign.get(), at("ROOT")), Qt::IgnoreAction);
    EXPECT_EQ(w->tvCodeItems_OLEDragDrop(foreign.get(), at("ROOT")), Qt::IgnoreAction);
    EXPECT_EQ(node("C6")->parent(), node("ROOT"));
}

TEST_F(TreeEdit, PressingOnANodeArmsTheDrag)
{
    open();
    QWidget *vp = tree()->viewport();
    // A left press on a node arms the drag by storing that node's key.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at("C5"));
    EXPECT_EQ(w->DragNode, QStringLiteral("C5"));
    // A move without the left button disarms it.
    w->tvCodeItems_MouseMove(Qt::NoButton, at("C6"));
    EXPECT_TRUE(w->DragNode.isEmpty());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at("C5"));
    // A right click keeps the selection where it was.
    select("C1");
    // A right press stores the node under the mouse in DragNode but leaves the current item on
    // Zelda, and shows the mnuData menu.
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, at("C6"));
    EXPECT_EQ(tree()->currentItem(), node("C1"));
    EXPECT_EQ(w->DragNode, QStringLiteral("C6"));
    auto *menu = w->findChild<QMenu *>(QStringLiteral("mnuData"));
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << a->text();
    // The empty string in the list is the separator's text.
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("&Add"), QStringLiteral("&Export"), QStringLiteral("&Import"),
                           QStringLiteral("&Delete"), QString(), QStringLiteral("&Rename")}));
    menu->close();
    // With the main window's hook, its menu pops up instead.
    QPoint popped;
    // With PopupDataMenu set, the press hands that hook the global position of the press instead
    // of showing the window's own menu.
    w->PopupDataMenu = [&](const QPoint &p) { popped = p; };
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, at("C6"));
    EXPECT_EQ(popped, vp->mapToGlobal(at("C6")));
}

TEST_F(TreeEdit, DragTimerOpensHoveredNodeAndScrollsNearEdges)
{
    open();
    tree()->collapseItem(node("C4"));
    const auto data = dragData();
    w->DragNode = QStringLiteral("C6");
    // Hovering over the closed Mario node highlights it, ready for the timer to open it.
    w->tvCodeItems_OLEDragOver(data.get(), at("C4"));
    EXPECT_EQ(tree()->DropHighlight(), node("C4"));
    // Counting from zero: ten ticks leave Mario closed, the eleventh opens it and resets the count
    // to 0.
    w->DragTickCount = 0;
    for (int i = 0; i < 10; ++i)
        w->tmrDragTimer_Timer();
    EXPECT_FALSE(node("C4")->isExpanded());
    w->tmrDragTimer_Timer();
    EXPECT_TRUE(node("C4")->isExpanded());
    EXPECT_EQ(w->DragTickCount, 0);

    // Within 300 twips of the top scrolls up, within 500 of the bottom down.
    // (Only over a node: elsewhere the direction is left as it was.)
    w->tvCodeItems_OLEDragOver(data.get(), QPoint(10, 2));
    const int topDirection = w->ScrollDirection;
    w->tvCodeItems_OLEDragOver(data.get(), at("C6"));
    const int middleDirection = w->ScrollDirection;
    EXPECT_EQ(topDirection, -1);
    EXPECT_EQ(middleDirection, 0);

    // Without a dragged node the timer stops itself.
    w->tmrDragTimer->start();
    w->DragNode.clear();
    w->tmrDragTimer_Timer();
    EXPECT_FALSE(w->tmrDragTimer->isActive());
}

TEST_F(TreeEdit, DraggingNearTheEdgesScrollsTheTree)
{
    // Enough games that the tree scrolls.
    QString games;
    // Sixty extra top-level games, IDs 100 to 159, make the list taller than the window.
    for (int id = 100; id < 160; ++id)
        games += QStringLiteral("INSERT INTO codeitems VALUES (%1, 0, 'Game %1', 'c', '', '');").arg(id);
    prepare(games);
    open();
    QScrollBar *bar = tree()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    // Starting halfway leaves room to scroll both down and up.
    bar->setValue(bar->maximum() / 2);
    QWidget *vp = tree()->viewport();
    const auto data = dragData();
    // The drag the window starts on a mouse move with the button down.
    w->DragNode = QStringLiteral("C6");
    // Started by hand, as the window does when a drag begins.
    w->tmrDragTimer->start();
    // The drag comes into the tree, then moves over it.
    QDragEnterEvent enter(QPoint(30, vp->height() / 2), Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // Sends one drag move and reports whether the tree accepted it.
    auto dragOver = [&](const QPoint &p) {
        QDragMoveEvent move(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        return move.isAccepted();
    };
    // Polls up to 100 times at 20 ms, about two seconds, for the running timer to move the bar.
    auto scrolledTo = [&](const std::function<bool(int)> &reached) {
        for (int i = 0; i < 100 && !reached(bar->value()); ++i)
            QTest::qWait(20);
        return reached(bar->value());
    };
    // 500 twips above the bottom edge: the timer scrolls down, line by line.
    const int twipsPerPixel = 1440 / w->logicalDpiY();
    // 300 twips, 20 pixels at 96 dpi, above the bottom edge, which lies inside the 500-twip band.
    const QPoint nearBottom(30, vp->height() - 300 / twipsPerPixel);
    // The point must be over a node, since only then is the scroll direction set.
    ASSERT_TRUE(tree()->itemAt(nearBottom));
    int start = bar->value();
    EXPECT_TRUE(dragOver(nearBottom));
    EXPECT_EQ(w->ScrollDirection, 1);
    // At least two steps down shows the timer keeps scrolling, not a single jump.
    EXPECT_TRUE(scrolledTo([&](int v) { return v >= start + 2; })) << bar->value() << " from " << start;
    // Near the top: up.
    const QPoint nearTop(30, 100 / twipsPerPixel);
    ASSERT_TRUE(tree()->itemAt(nearTop));
    EXPECT_TRUE(dragOver(nearTop));
    EXPECT_EQ(w->ScrollDirection, -1);
    start = bar->value();
    EXPECT_TRUE(scrolledTo([&](int v) { return v <= start - 2; })) << bar->value() << " from " << start;
    // In the middle: still.
    EXPECT_TRUE(dragOver(QPoint(30, vp->height() / 2)));
    EXPECT_EQ(w->ScrollDirection, 0);
    start = bar->value();
    // Two ticks with direction 0 leave the bar where it was.
    w->tmrDragTimer_Timer();
    w->tmrDragTimer_Timer();
    EXPECT_EQ(bar->value(), start);
    // The drag ends: the timer stops itself.
    w->DragNode.clear();
    for (int i = 0; i < 100 && w->tmrDragTimer->isActive(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(w->tmrDragTimer->isActive());
}

TEST_F(TreeEdit, SearchSelectsRevealsAndReportsNotFound)
{
    open();
    // Everything is closed so the check below shows the search opens the path to the match.
    tree()->collapseAll();
    w->SearchBox->setEditText(QStringLiteral("secr"));
    w->cmdGo_Click();
    EXPECT_EQ(tree()->currentItem(), node("C3"));
    // Secret's parent was opened to show it.
    EXPECT_TRUE(node("C2")->isExpanded());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - Secret"));

    // Both "lib" and "[" select the root without any message.
    w->SearchBox->setEditText(QStringLiteral("lib"));
    w->cmdGo_Click();
    EXPECT_EQ(tree()->currentItem(), node("ROOT"));

    // "w?rld #" finds "World 1", so ? and # act as wildcards and case is ignored.
    w->SearchBox->setEditText(QStringLiteral("w?rld #"));
    w->cmdGo_Click();
    EXPECT_EQ(tree()->currentItem(), node("C5"));

    w->SearchBox->setEditText(QStringLiteral("["));
    w->cmdGo_Click();
    EXPECT_EQ(tree()->currentItem(), node("ROOT"));
    EXPECT_TRUE(prompter.messages().isEmpty());

    // The order of adding, not of display: "Zelda cameo" below Mario shows
    // above the game Zelda, but the game was added first.
    ASSERT_TRUE(w->tvCodeItems_AfterLabelEdit(node("C5"), QStringLiteral("Zelda cameo")));
    node("C5")->setText(0, QStringLiteral("Zelda cameo")); // what the edit box does after the rule
    tree()->expandAll();
    EXPECT_LT(tree()->visualItemRect(node("C5")).top(), tree()->visualItemRect(node("C1")).top());
    w->SearchBox->setEditText(QStringLiteral("zelda"));
    // "zelda" picks the game, the item added first, even though "Zelda cameo" is shown higher;
    // "cameo" then picks World 1.
    w->cmdGo_Click();
    EXPECT_EQ(tree()->currentItem(), node("C1"));
    w->SearchBox->setEditText(QStringLiteral("cameo"));
    w->cmdGo_Click();
    EXPECT_EQ(tree()->currentItem(), node("C5"));
    prompter.clear();

    // The box's own placeholder text is searched like any other and not found.
    w->SearchBox->setEditText(QStringLiteral("Search..."));
    w->cmdGo_Click();
    EXPECT_EQ(prompter.last().text, QStringLiteral("Search...Not found"));
    prompter.clear();

    w->SearchBox->setEditText(QStringLiteral("xyz"));
    w->cmdGo_Click();
    ASSERT_EQ(prompter.messages().size(), 1);
    // The not-found message joins the search text and "Not found" with no space.
    EXPECT_EQ(prompter.last().text, QStringLiteral("xyzNot found"));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("KOVA"));
    // A search leaves no entry in the combo box's list.
    EXPECT_EQ(w->SearchBox->count(), 0);
}

TEST_F(TreeEdit, ExportThenImportReproducesTheSubtreeWithNewIds)
{
    open();
    const QString file = dir.path() + QStringLiteral("/zelda.kvd");
    select("C1");
    // The queued file name answers the save dialog.
    prompter.queueFile(file);
    w->ExportCodeItems();
    EXPECT_EQ(prompter.calls().first().file.title, QStringLiteral("Export Data To File :"));
    // The dialog proposes the selected item's description as the file name.
    EXPECT_EQ(prompter.calls().first().file.fileName, QStringLiteral("Zelda"));
    EXPECT_EQ(prompter.calls().first().file.filter, QStringLiteral("KOVA Update Export *.kvd|*.kvd"));
    // The file starts with the record count as four little-endian bytes: 3 for Zelda's subtree.
    EXPECT_EQ(kova::test::readAll(file).left(4), QByteArray("\x03\x00\x00\x00", 4));
    EXPECT_FALSE(w->prgBar->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - "));

    // A leaf: one record, with its real parent.
    const QString leaf = dir.path() + QStringLiteral("/leaf.kvd");
    select("C3");
    prompter.queueFile(leaf);
    w->ExportCodeItems();
    {
        QFile in(leaf);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // Records are read by index starting at 1; index 2 of a one-record file is refused.
        KvdReader reader(&in);
        EXPECT_EQ(reader.readCount(), 1);
        KvdRecord record;
        ASSERT_TRUE(reader.readRecord(record, 1));
        EXPECT_EQ(record[KvdRecord::Description], QStringLiteral("Secret"));
        EXPECT_EQ(record[KvdRecord::Id], QStringLiteral("3"));
        // A leaf exported alone keeps its real parent ID and parent key.
        EXPECT_EQ(record[KvdRecord::ParentId], QStringLiteral("2"));
        EXPECT_EQ(record[KvdRecord::ParentNodeKey], QStringLiteral("C2"));
        EXPECT_FALSE(reader.readRecord(record, 2));
    }

    select("C6");
    prompter.queueFile(file);
    w->ImportCodeItems();
    // The last prompter call is a message, not another file dialog.
    EXPECT_EQ(prompter.calls().last().kind, QStringLiteral("message"));
    EXPECT_EQ(prompter.last().text, QStringLiteral("Successfully imported 3 Code snippets."));
    EXPECT_EQ(prompter.last().icon, Icon::Information);
    // Three new rows on top of the six.
    EXPECT_EQ(q(QStringLiteral("select count(*) from codeitems")), QStringLiteral("9"));
    EXPECT_EQ(tree()->currentItem(), node("C6"));
    EXPECT_TRUE(node("C6")->isExpanded());
    // Metroid now holds one child, the copy of Zelda with its whole hierarchy but a new key.
    ASSERT_EQ(node("C6")->childCount(), 1);
    EXPECT_EQ(shape(node("C6")->child(0)), shape(node("C1")));
    EXPECT_NE(CodeTreeWidget::Key(node("C6")->child(0)), QStringLiteral("C1"));
    // Three levels down is the copy of Secret; mid(1) drops the "C" to leave its ID.
    const QString copy = CodeTreeWidget::Key(node("C6")->child(0)->child(0)->child(0)).mid(1);
    // Code, Notes and Example are copied too: "sc", "sn", "se".
    EXPECT_EQ(q(QStringLiteral("select Code || Notes || Example from codeitems where ID = ") + copy),
              QStringLiteral("scsnse"));

    // The whole library from the root, back in at the top level.
    const QString all = dir.path() + QStringLiteral("/all.kvd");
    select("ROOT");
    prompter.queueFile(all);
    w->ExportCodeItems();
    // From the root the export holds all 9 rows: six seeded plus the three imported.
    EXPECT_EQ(kova::test::readAll(all).left(4), QByteArray("\x09\x00\x00\x00", 4));
    const QString rootShape = shape(tree()->Root());
    select("ROOT");
    prompter.queueFile(all);
    w->ImportCodeItems();
    EXPECT_EQ(prompter.last().text, QStringLiteral("Successfully imported 9 Code snippets."));
    // Every game now twice, with the same hierarchy below it.
    EXPECT_EQ(tree()->Root()->childCount(), 6);
    // The root's own line is dropped and every other line doubled, since each top-level subtree is
    // now present twice.
    QStringList lines = rootShape.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    lines += lines;
    lines.sort();
    QStringList now = shape(tree()->Root()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    now.sort();
    EXPECT_EQ(now, lines);
    EXPECT_EQ(q(QStringLiteral("select count(*) from codeitems")), QStringLiteral("18"));
}

// The window exports what its tree shows; on a tree as filled from the
// database that is the very file kovadb writes from the same database.
TEST_F(TreeEdit, ExportFromTheWindowIsTheCommandLinesFile)
{
    open();
    // The layout the command-line path builds from the same database; a subtree of it is the
    // reference export.
    const CodeTreeLayout layout = BuildCodeTree(*w->database());
    ASSERT_FALSE(layout.failed);
    for (const char *key : {"ROOT", "C1", "C2", "C3"}) {
        const QString file = dir.path() + QStringLiteral("/window.kvd");
        select(key);
        prompter.queueFile(file);
        w->ExportCodeItems();
        int start = -1;
        // Finds where the selected key sits in the layout, so KvdSubtree exports the same subtree
        // the window exports.
        for (int i = 0; i < layout.nodes.size(); ++i)
            if (layout.nodes.at(i).key() == QLatin1String(key))
                start = i;
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        ExportKvd(*w->database(), &expected, KvdSubtree(layout, start));
        // Compared as spaced hex, so a mismatch shows the differing bytes and the key that
        // produced them.
        EXPECT_EQ(kova::test::readAll(file).toHex(' '), expected.data().toHex(' ')) << key;
    }
}

TEST_F(TreeEdit, DamagedImportShowsTheErrorAndChangesNothing)
{
    open();
    // The record count, 2, as four little-endian bytes.
    QByteArray bytes("\x02\x00\x00\x00", 4);
    for (const char *t : {"Game", "1", "0", "", "ROOT", "c", "n", "e"}) {
        const QByteArray b(t);
        char len[2];
        // Each field is its length as two little-endian bytes followed by its text.
        qToLittleEndian(quint16(b.size()), len);
        bytes.append(len, 2).append(b);
    }
    // Count says 2, one record follows, and half of the next.
    bytes.append("\x04\x00Ga", 4);
    const QString file = dir.path() + QStringLiteral("/cut.kvd");
    kova::test::writeAll(file, bytes);
    const QString before = dumpAll(dbPath);
    select("C4");
    prompter.queueFile(file);
    w->ImportCodeItems();
    // The import fails with a "KOVA" message that starts "62 " and ends with the step name after a
    // blank line.
    EXPECT_EQ(prompter.last().caption, QStringLiteral("KOVA"));
    EXPECT_TRUE(prompter.last().text.startsWith(QStringLiteral("62 ")));
    EXPECT_TRUE(prompter.last().text.endsWith(QStringLiteral("\r\n\r\nKOVA::ImportCodeItems")));
    // Nothing from the one complete record was kept: database and tree are as before, and the
    // progress bar is hidden.
    EXPECT_EQ(dumpAll(dbPath), before);
    EXPECT_EQ(tree()->NodeCount(), 7);
    EXPECT_FALSE(w->prgBar->isVisible());
}

TEST_F(TreeEdit, ExportRefusesTextsTooLongForTheFormat)
{
    open();
    // 70000 characters is more than the 65535 that a two-byte length can hold.
    w->database()->Execute(QStringLiteral("update codeitems set Notes = ? where ID = 3"),
                           {QString(70000, QLatin1Char('x'))});
    const QString file = dir.path() + QStringLiteral("/long.kvd");
    // A file already at that path, which a refused export must leave untouched.
    kova::test::writeAll(file, QByteArray("earlier export"));
    select("C1");
    prompter.queueFile(file);
    w->ExportCodeItems();
    EXPECT_EQ(prompter.last().caption, QStringLiteral("KOVA"));
    // The message names the limit, 65535.
    EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("65535"))) << prompter.last().text.toStdString();
    EXPECT_TRUE(prompter.last().text.endsWith(QStringLiteral(" KOVA::ExportCodeItems")));
    // No damaged file: an earlier file of that name stays as it was.
    EXPECT_EQ(kova::test::readAll(file), QByteArray("earlier export"));
}

} // namespace

namespace
{

// The rows of the tables the program has always had, in ID order.
QString liveRows(const QString &db)
{
    // One line per table, each row joined by ";" in ID order; the trash is not included, so
    // undoing a delete or import compares equal once the rows are back or gone.
    QString out;
    // ifnull is needed because || with a NULL gives NULL and group_concat skips NULLs, so a row
    // written without Code would otherwise vanish from the text.
    for (const char *sql :
         {"select group_concat(ID || '/' || ParentID || '/' || Description || '/' || ifnull(Code, ''), ';') "
          "from (select * from codeitems order by ID)",
          "select group_concat(ID || '/' || CodeID || '/' || hex(File), ';') from (select * from codefiles "
          "order by ID)",
          "select group_concat(ID || '/' || CodeID || '/' || Description, ';') from (select * from bookmarks "
          "order by "
          "ID)"})
        out += queryText(db, QString::fromLatin1(sql)) + QLatin1Char('\n');
    return out;
}

} // namespace

// Every tree change is taken back with Ctrl+Z and made again with Ctrl+Y
// while the tree has the focus; the text box keeps its own undo.
TEST_F(TreeEdit, UndoAndRedoOfEachTreeChangeWithTheKeys)
{
    open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWidget *vp = tree()->viewport();
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
        QApplication::processEvents();
    };
    // Clicking a node must leave the focus on the tree, where Ctrl+Z and Ctrl+Y act on the tree's
    // history.
    auto click = [&](const char *nodeKey) {
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(nodeKey));
        ASSERT_EQ(QApplication::focusWidget(), tree());
    };
    // Each section below undoes its change before the next one starts, so every undo is checked
    // against this same snapshot.
    const QString start = liveRows(dbPath);
    // Undo, check, redo, check, undo again: back at the start.
    auto undoRedo = [&](const QString &undoText, const QString &after,
                        const std::function<void()> &checkUndone, const std::function<void()> &checkRedone) {
        EXPECT_EQ(w->history().undoText(), undoText);
        ASSERT_EQ(QApplication::focusWidget(), tree());
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(liveRows(dbPath), start) << undoText.toStdString();
        checkUndone();
        // "Undo" is four letters: "Undo Delete 'Zelda'" becomes "Redo Delete 'Zelda'".
        EXPECT_EQ(w->history().redoText(), QStringLiteral("Redo") + undoText.mid(4));
        ASSERT_EQ(QApplication::focusWidget(), tree());
        key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(liveRows(dbPath), after) << undoText.toStdString();
        checkRedone();
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(liveRows(dbPath), start);
        // After the final undo nothing is left, so the next section starts with an empty history.
        EXPECT_FALSE(w->history().canUndo());
    };

    // Delete, with its files and bookmarks.
    click("C1");
    prompter.queueAnswer(Answer::Yes);
    key(Qt::Key_Delete);
    EXPECT_FALSE(node("C1"));
    // The after snapshot is taken when the call is made, before the lambda undoes anything.
    undoRedo(
        QStringLiteral("Undo Delete 'Zelda'"), liveRows(dbPath),
        [&] {
            ASSERT_TRUE(node("C3"));
            EXPECT_EQ(node("C3")->parent(), node("C2"));
            // Undoing the delete brings the subtree back and selects Zelda again.
            EXPECT_EQ(tree()->currentItem(), node("C1"));
        },
        [&] { EXPECT_FALSE(node("C1")); });

    // Rename, typed into the label.
    click("C4");
    w->Rename_Click();
    ASSERT_TRUE(tree()->IsEditingLabel());
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mario Bros"));
    key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(q(QStringLiteral("select Description from codeitems where ID = 4")),
              QStringLiteral("Mario Bros"));
    // The focus goes back to the tree so Ctrl+Z reaches the tree's history.
    tree()->setFocus();
    undoRedo(
        QStringLiteral("Undo Rename 'Mario'"), liveRows(dbPath),
        [&] { EXPECT_EQ(node("C4")->text(0), QStringLiteral("Mario")); },
        [&] { EXPECT_EQ(node("C4")->text(0), QStringLiteral("Mario Bros")); });

    // Add with the Insert key.
    click("C6");
    key(Qt::Key_Insert);
    ASSERT_TRUE(tree()->IsEditingLabel());
    // Escape ends the edit with the default name, so the step is named "Add 'New Code item'".
    key(Qt::Key_Escape);
    const QString added = q(QStringLiteral("select max(ID) from codeitems"));
    tree()->setFocus();
    undoRedo(
        QStringLiteral("Undo Add 'New Code item'"), liveRows(dbPath),
        [&] { EXPECT_FALSE(tree()->Node(QStringLiteral("C") + added)); },
        [&] {
            ASSERT_TRUE(tree()->Node(QStringLiteral("C") + added));
            EXPECT_EQ(tree()->Node(QStringLiteral("C") + added)->parent(), node("C6"));
        });

    // Move by dropping World 1 onto Metroid.
    tree()->expandAll();
    const auto data = dragData();
    w->DragNode = QStringLiteral("C5");
    {
        const QPoint target = at("C6");
        QDragEnterEvent enter(target, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDropEvent drop(target, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
    }
    ASSERT_EQ(q(QStringLiteral("select ParentID from codeitems where ID = 5")), QStringLiteral("6"));
    // The drop events were sent directly; the click gives the tree the focus for the keys.
    click("C6");
    undoRedo(
        QStringLiteral("Undo Move 'World 1'"), liveRows(dbPath),
        [&] { EXPECT_EQ(node("C5")->parent(), node("C4")); },
        [&] { EXPECT_EQ(node("C5")->parent(), node("C6")); });

    // Import of a file below Metroid: undone, the imported items go to the trash.
    const QString file = dir.path() + QStringLiteral("/zelda.kvd");
    // Zelda's subtree is exported first, then imported under Metroid as the step to undo.
    click("C1");
    prompter.queueFile(file);
    w->ExportCodeItems();
    click("C6");
    prompter.queueFile(file);
    w->ImportCodeItems();
    ASSERT_EQ(q(QStringLiteral("select count(*) from codeitems")), QStringLiteral("9"));
    tree()->setFocus();
    const QString imported = liveRows(dbPath);
    undoRedo(
        QStringLiteral("Undo Import 'zelda.kvd'"), imported,
        [&] {
            EXPECT_EQ(node("C6")->childCount(), 0);
            // The trash row with a top ID above the seeded 6 is the imported copy, holding its 3
            // items.
            EXPECT_EQ(
                q(QStringLiteral("select sum(Items) from trash where TopID > 6 and Description = 'Zelda'")),
                QStringLiteral("3"));
        },
        [&] { EXPECT_EQ(node("C6")->childCount(), 1); });

    // In the text box Ctrl+Z takes back typing, not a tree change.
    click("C4");
    w->Rename_Click();
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Luigi"));
    key(Qt::Key_Return);
    QApplication::processEvents();
    details::RichTextBox *box = w->ctlCodeItemDetails->txtcode;
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(box->viewport()->width() - 5, 5));
    ASSERT_EQ(QApplication::focusWidget(), box);
    key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
    EXPECT_EQ(w->ctlCodeItemDetails->text(), QStringLiteral("mczz"));
    // Ctrl+Z in the text box removes the typed "zz" and leaves the database name "Luigi".
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->ctlCodeItemDetails->text(), QStringLiteral("mc"));
    EXPECT_EQ(q(QStringLiteral("select Description from codeitems where ID = 4")), QStringLiteral("Luigi"));
    // The tree's top step is still the rename, named by the old label, so the box's undo did not
    // use it.
    EXPECT_EQ(w->history().undoText(), QStringLiteral("Undo Rename 'Mario'"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// Changes made by another program meanwhile: the step is refused with a
// message, nothing is written, and the step leaves the list.
TEST_F(TreeEdit, AnUndoMadeStaleOutsideTheWindowIsDroppedAndChangesNothing)
{
    open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWidget *vp = tree()->viewport();
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
        QApplication::processEvents();
    };
    // A rename, then another program renames the same item.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at("C4"));
    w->Rename_Click();
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mario Bros"));
    key(Qt::Key_Return);
    QApplication::processEvents();
    // Another program renames Mario to Wario behind the window.
    kova::cheatdb::test::runSql(dbPath,
                                QStringLiteral("update codeitems set Description = 'Wario' where ID = 4"));
    // A delete, then another program writes an item with one of its IDs.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at("C2"));
    prompter.queueAnswer(Answer::Yes);
    key(Qt::Key_Delete);
    // Deleting Level 1 removed IDs 2 and 3; the other program then writes a new row with ID 3.
    kova::cheatdb::test::runSql(
        dbPath, QStringLiteral("insert into codeitems (ID, ParentID, Description) values (3, 6, 'Mine')"));
    // Cleared so the counts below start with the undo messages.
    prompter.clear();
    // The snapshot holds both outside changes; neither refused undo may alter it.
    const QString before = liveRows(dbPath);
    tree()->setFocus();

    // The delete is on top, so it is tried first and refused because ID 3 is taken.
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text,
              QStringLiteral(
                  "\"Undo Delete 'Level 1'\" can no longer be done: the ID 3 is used by another item now. "
                  "Nothing was changed, and it has been taken off the undo list."));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("KOVA"));
    EXPECT_EQ(liveRows(dbPath), before);
    EXPECT_EQ(w->history().undoText(), QStringLiteral("Undo Rename 'Mario'"));
    // The refused step is dropped without becoming a redo step.
    EXPECT_FALSE(w->history().canRedo());

    // The rename is refused next, since the name is no longer the one it set.
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(
        prompter.last().text,
        QStringLiteral("\"Undo Rename 'Mario'\" can no longer be done: the item was renamed outside this "
                       "window. Nothing was changed, and it has been taken off the undo list."));
    EXPECT_EQ(liveRows(dbPath), before);
    EXPECT_FALSE(w->history().canUndo());
    // The deleted subtree is still in the trash, for the trash window.
    EXPECT_EQ(q(QStringLiteral("select Description || '/' || Items from trash")),
              QStringLiteral("Level 1/2"));
    // Nothing left to undo: Ctrl+Z does nothing.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(prompter.messages().size(), 2);
}
