/*
 * Tests the ctlCodeDetails editor, the tabbed view of one code item, in a real shown window
 * against a SQLite database seeded with two items. Item 1 has cheat code with a link and strategy
 * notes, and item 2 is empty. The tests check when text typed in the box is stored into the item:
 * on a change of tab or on focus loss, but not on a click of the already selected tab, not on the
 * files pane and not after an export. They also check the empty and no-database states, tab
 * captions, clipboard and undo commands, link hover and click through the recording shell, and
 * document commands that use the shown tab's text. A line edit next to the editor gives focus a
 * place to go, and a CountingItem shows how often the item was committed.
 */
#include "cheatdb/CCodeItem.h"
#include "cheatdb/Database.h"
#include "common/AppContext.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "details/tests/QStringPrint.h"
#include "details/ui/FileDetailsPane.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kova;
using namespace kova::details;
using kova::cheatdb::CCodeItem;

namespace
{

// A record that counts its commits.
class CountingItem : public CCodeItem
{
public:
    // Counts the Commit calls on this one object; the record's own Commit still runs after the
    // count.
    int commits = 0;
    void Commit() override
    {
        ++commits;
        CCodeItem::Commit();
    }
};

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database starts empty from the shipped schema, and the INSERT adds the two items the
        // tests look up by ID.
        path = dir.filePath("Test.mdb");
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        const QByteArray sql =
            test::readAll(test::sourceDir() + "/shipped/schema/Empty.sql") +
            "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES"
            " (1, 0, 'Metal Gear', 'Up Down www.x.com', 'strat', ''),"
            " (2, 0, 'Zelda', '', '', '');";
        ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The raw handle only seeds the file and is closed before Database::Open reads it.
        sqlite3_close(raw);
        db = cheatdb::Database::Open(path);

        context.prompter = &prompter;
        context.shell = &shell;
        // The layout and both widgets are parented to window, which deletes them.
        auto *layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        editor = new ctlCodeDetails(context, &window);
        layout->addWidget(editor, 1);
        window.resize(700, 500);
        window.show();
        // Focus changes and mouse clicks only reach a window that is really shown, so the tests
        // stop here if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Each call makes a new record object, so commits counts only what was done through that
    // object.
    std::shared_ptr<CountingItem> item(const char *id)
    {
        auto it = std::make_shared<CountingItem>();
        it->Initialise(db, id);
        return it;
    }
    // What the database holds now, read through a fresh record.
    QString stored(const char *id, QString (CCodeItem::*getter)())
    {
        CCodeItem fresh;
        fresh.Initialise(db, id);
        return (fresh.*getter)();
    }
    void focusBox()
    {
        editor->txtcode->setFocus();
        // Delivers the pending focus events, so the editor's focus handlers have run before the
        // test checks anything.
        QApplication::processEvents();
    }
    void focusAway()
    {
        other->setFocus();
        QApplication::processEvents();
    }
    // Clicks the centre of the tab's rectangle, so the tab change goes through the same mouse path
    // a user takes.
    void clickTab(int index)
    {
        QTabBar *bar = editor->tbsTabs->bar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    bool isLinkAt(int textPos)
    {
        QTextCursor c(editor->txtcode->document());
        // A cursor's charFormat is that of the character before it, so the extra 1 reads the
        // character at textPos itself.
        c.setPosition(editor->txtcode->toDocumentPosition(textPos) + 1);
        // A link is drawn underlined in pure blue (0, 0, 255); both must hold.
        return c.charFormat().fontUnderline() && c.charFormat().foreground().color() == QColor(0, 0, 255);
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<cheatdb::Database> db;
    ScriptedPrompter prompter;
    RecordingShell shell;
    AppContext context;
    QWidget window;
    QLineEdit *other = nullptr;
    ctlCodeDetails *editor = nullptr;
};

TEST_F(EditorTest, TabsAndEmptyState)
{
    struct Tab {
        const char *key, *caption, *tip;
    } tabs[] = {{"CODE", "&Cheats", "Show/Add Cheat"},
                {"NOTES", "&Strategy/Faq", "Show / Add Strategy \\ Faq"},
                {"USAGE", "&Tips/Other", "Show / Add Other \\ Tips"},
                {"FILES", "Fil&es", "Show / Add / Files"}};
    ASSERT_EQ(editor->tbsTabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(editor->tbsTabs->key(i), tabs[i].key);
        EXPECT_EQ(editor->tbsTabs->caption(i), tabs[i].caption);
        EXPECT_EQ(editor->tbsTabs->toolTip(i), tabs[i].tip);
    }
    EXPECT_EQ(editor->txtcode->RightMargin(), 14050);

    // Both a missing database and a missing item give the welcome page with the tabs hidden and
    // disabled.
    for (auto dbArg : {std::shared_ptr<cheatdb::Database>(), db}) {
        editor->Initialise(dbArg, dbArg ? nullptr : item("1"));
        EXPECT_EQ(editor->text(), "Welcome to Kovador! Have Fun!!");
        EXPECT_EQ(editor->heading(), "Welcome to Kovador!");
        EXPECT_TRUE(editor->tbsTabs->isHidden());
        EXPECT_FALSE(editor->tbsTabs->isEnabled());
        EXPECT_FALSE(editor->txtcode->isEnabled());
        EXPECT_TRUE(editor->ctlFileDetails1->isHidden());
    }
    // This replaces the text with the no-database note, which has a CRLF inside it.
    editor->ThisDoesNotExist();
    EXPECT_EQ(editor->text(), "There is no database for this system. Please \r\nDownload them using the "
                              "cheat downloader on the left");
    EXPECT_TRUE(editor->tbsTabs->isHidden());
}

TEST_F(EditorTest, ItemIsShownWithItsLinks)
{
    editor->Initialise(db, item("1"));
    // The heading is the description with a leading space.
    EXPECT_EQ(editor->heading(), " Metal Gear");
    EXPECT_EQ(editor->text(), "Up Down www.x.com");
    EXPECT_FALSE(editor->tbsTabs->isHidden());
    EXPECT_TRUE(editor->txtcode->isEnabled());
    EXPECT_TRUE(isLinkAt(8));
    EXPECT_FALSE(isLinkAt(0));
    // The box sits inside the tab strip's client area.
    const QRect client = editor->tbsTabs->clientRect().translated(editor->tbsTabs->pos());
    // Two pixels of slack at the bottom are allowed.
    EXPECT_TRUE(client.adjusted(0, 0, 0, 2).contains(editor->txtcode->geometry()))
        << client.top() << " " << editor->txtcode->y();
}

TEST_F(EditorTest, FirstTabChangeStoresIntoCodeAndReclickStoresNothing)
{
    auto it = item("1");
    editor->Initialise(db, it);
    QSignalSpy views(editor, &ctlCodeDetails::ViewChanged);
    editor->txtcode->setText("edited cheat");
    // Clicking the tab already selected stores nothing and commits nothing.
    clickTab(0); // the tab already selected
    EXPECT_EQ(it->commits, 0);
    EXPECT_EQ(stored("1", &CCodeItem::code), "Up Down www.x.com");

    // Leaving the Cheats tab stores the box into the item's code and commits; the Notes text then
    // shows.
    clickTab(1);
    EXPECT_EQ(stored("1", &CCodeItem::code), "edited cheat");
    EXPECT_GE(it->commits, 1);
    EXPECT_EQ(editor->text(), "strat");
    EXPECT_EQ(editor->shownTabKey(), "NOTES");
    ASSERT_EQ(views.count(), 1);
    // ViewChanged carries a number one more than the tab's index: 2 for tab 1.
    EXPECT_EQ(views[0][0].toLongLong(), 2);

    const int commits = it->commits;
    // Clicking the selected tab again adds no commit.
    clickTab(1);
    EXPECT_EQ(it->commits, commits);

    editor->txtcode->setText("new strat");
    clickTab(2);
    // The edit goes into Notes, the tab being left, and code keeps its earlier edit.
    EXPECT_EQ(stored("1", &CCodeItem::Notes), "new strat");
    EXPECT_EQ(stored("1", &CCodeItem::code), "edited cheat");
    EXPECT_EQ(views.last()[0].toLongLong(), 3);
}

TEST_F(EditorTest, FocusLossStoresIntoTheSelectedTabAndNextItemKeepsTheTab)
{
    editor->Initialise(db, item("1"));
    clickTab(1);
    focusBox();
    editor->txtcode->setSelStart(editor->txtcode->TextLength());
    QTest::keyClicks(editor->txtcode, " more");
    // Losing focus stores the box into the selected tab's field with no tab change.
    focusAway(); // as a click on the tree does, before the node click
    EXPECT_EQ(stored("1", &CCodeItem::Notes), "strat more");

    editor->Initialise(db, item("2"));
    // A new item keeps the selected tab and shows that tab's empty text, and nothing is stored
    // into item 2.
    EXPECT_EQ(editor->tbsTabs->selectedKey(), "NOTES");
    EXPECT_EQ(editor->heading(), " Zelda");
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(stored("2", &CCodeItem::Notes), "");
}

TEST_F(EditorTest, FilesTab)
{
    auto it = item("1");
    editor->Initialise(db, it);
    auto *pane = qobject_cast<PlaceholderFileDetails *>(editor->ctlFileDetails1);
    ASSERT_NE(pane, nullptr);
    QSignalSpy views(editor, &ctlCodeDetails::ViewChanged);
    // The Files tab shows the pane and hands it the item, reported as view 4.
    clickTab(3);
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(views.last()[0].toLongLong(), 4);
    EXPECT_EQ(pane->item(), it);
    EXPECT_EQ(editor->text(), "Up Down www.x.com"); // the old text stays behind the pane

    // Text typed while the files pane is shown is never stored, neither on focus loss nor on
    // leaving the tab.
    editor->txtcode->setText("never stored");
    focusBox();
    focusAway();
    clickTab(0);
    EXPECT_TRUE(pane->isHidden());
    // Leaving the Files tab hides the pane and clears its item.
    EXPECT_EQ(pane->item(), nullptr); // the pane was terminated
    EXPECT_EQ(stored("1", &CCodeItem::code), "Up Down www.x.com");
    EXPECT_EQ(stored("1", &CCodeItem::Notes), "strat");
    EXPECT_EQ(editor->text(), "Up Down www.x.com");

    // The pane's file-name requests reach the database window unchanged.
    QObject::connect(editor, &ctlCodeDetails::RequestFileName, editor,
                     [](int type, QString &name, const QString &title) {
                         // name arrives by reference, so the connected handler changes the
                         // caller's string, e.g. "0:in:Select A File To Import".
                         name = QString("%1:%2:%3").arg(type).arg(name, title);
                     });
    QString name = "in";
    Q_EMIT pane->RequestFileName(0, name, "Select A File To Import");
    EXPECT_EQ(name, "0:in:Select A File To Import");
}

TEST_F(EditorTest, TabCaptions)
{
    editor->Initialise(db, item("1"));
    // Tabs with text get asterisks; item 1 has code and notes but its third tab has none, and
    // CheckTabs also changes the caption wording.
    editor->CheckTabs();
    EXPECT_EQ(editor->tbsTabs->caption(0), "*&Cheats*");
    EXPECT_EQ(editor->tbsTabs->caption(1), "*&Strategy*");
    EXPECT_EQ(editor->tbsTabs->caption(2), "&Tips n' Hints");
    EXPECT_EQ(editor->tbsTabs->caption(3), "Fil&es");
    // HasFiles doubles the asterisks on the Files tab, and DisableTabs takes them off again.
    editor->HasFiles();
    EXPECT_EQ(editor->tbsTabs->caption(3), "**&Files**");
    editor->DisableTabs();
    EXPECT_EQ(editor->tbsTabs->caption(3), "&Files");

    editor->Initialise(db, item("2"));
    editor->CheckTabs();
    EXPECT_EQ(editor->tbsTabs->caption(0), "&Cheats");
    EXPECT_EQ(editor->tbsTabs->caption(1), "&Strategy");
    EXPECT_EQ(editor->tbsTabs->caption(2), "&Tips n' Hints");
    // Filling the cheat and changing tab does not refresh the captions.
    editor->txtcode->setText("now filled");
    // Captions are only refreshed by CheckTabs, so the Cheats tab stays plain after its text is
    // filled.
    clickTab(1);
    EXPECT_EQ(editor->tbsTabs->caption(0), "&Cheats");
    // With no item, CheckTabs changes nothing.
    editor->Initialise(db, nullptr);
    editor->CheckTabs();
    EXPECT_EQ(editor->tbsTabs->caption(0), "&Cheats");
}

TEST_F(EditorTest, ExportTextIsNeverStored)
{
    auto it = item("1");
    editor->Initialise(db, it);
    QSignalSpy views(editor, &ctlCodeDetails::ViewChanged);
    RichTextBox temp;
    // With a temporary box set, SaveHTML copies the shown text into it.
    editor->setTemptxtcode(&temp);
    editor->SaveHTML();
    EXPECT_EQ(temp.Text(), "Up Down www.x.com");
    editor->SaveStrat();
    EXPECT_EQ(editor->text(), "strat");
    EXPECT_EQ(views.last()[0].toLongLong(), 2);
    editor->SaveHTML();
    EXPECT_EQ(temp.Text(), "strat");
    editor->SaveTips();
    // SaveTips reports view 3, yet the selected tab stays CODE and no tab counts as shown.
    EXPECT_EQ(views.last()[0].toLongLong(), 3);
    EXPECT_EQ(editor->tbsTabs->selectedKey(), "CODE");
    EXPECT_EQ(editor->shownTabKey(), "");
    // Showing the exports' texts committed nothing.
    EXPECT_EQ(it->commits, 0);
    // When focus returns, the selected tab's text is put back in the box before any typing.
    focusBox(); // the user comes back: the shown tab's text is put back first
    EXPECT_EQ(editor->text(), "Up Down www.x.com");
    EXPECT_EQ(it->commits, 0);
    focusAway(); // nothing was typed: leaving the box has nothing to store
    EXPECT_EQ(it->commits, 0);
    editor->SaveStrat();
    // A tab change right after an export has no typed text to store, so the record's fields and
    // the commit count are unchanged.
    clickTab(2); // a tab change right after an export stores nothing of it
    EXPECT_EQ(stored("1", &CCodeItem::code), "Up Down www.x.com");
    EXPECT_EQ(stored("1", &CCodeItem::Notes), "strat");
    EXPECT_EQ(it->commits, 0);

    editor->Initialise(db, nullptr);
    // With no item, showing the strategy text leaves the box empty.
    editor->SaveStrat();
    EXPECT_EQ(editor->text(), "");
}

TEST_F(EditorTest, EditCommandsUseTheClipboardAsPlainText)
{
    editor->Initialise(db, item("1"));
    RichTextBox *box = editor->txtcode;
    box->setText("one\r\ntwo");
    editor->SelectAll();
    EXPECT_EQ(box->SelStart(), 0);
    // The CRLF counts as two characters, so "one\r\ntwo" is 8 long.
    EXPECT_EQ(box->SelLength(), 8);
    editor->CopyText();
    EXPECT_EQ(QApplication::clipboard()->text(), "one\r\ntwo");
    box->setSelStart(0);
    box->setSelLength(3);
    editor->CutText();
    EXPECT_EQ(QApplication::clipboard()->text(), "one");
    EXPECT_EQ(box->Text(), "\r\ntwo");
    // Position 5 is the end of "\r\ntwo", so the paste appends "one".
    box->setSelStart(5);
    editor->PasteText();
    EXPECT_EQ(box->Text(), "\r\ntwoone");
    box->setSelStart(0);
    box->setSelLength(2);
    // The first two characters are the CRLF, which the delete removes.
    editor->DeleteText();
    EXPECT_EQ(box->Text(), "twoone");
    editor->UndoText();
    EXPECT_EQ(box->Text(), "\r\ntwoone");
    // Undoing until CanUndo is false goes back to the text setText put there.
    while (box->CanUndo())
        editor->UndoText();
    editor->UndoText(); // nothing left to undo: nothing happens
    EXPECT_EQ(box->Text(), "one\r\ntwo");
}

TEST_F(EditorTest, KeysAndMouse)
{
    editor->Initialise(db, item("2"));
    focusBox();
    QTest::keyClicks(editor->txtcode, "a");
    // The Tab key inserts a tab character and keeps focus in the box.
    QTest::keyClick(editor->txtcode, Qt::Key_Tab);
    QTest::keyClicks(editor->txtcode, "b mail bob@x.com ");
    EXPECT_EQ(editor->text(), "a\tb mail bob@x.com ");
    EXPECT_TRUE(editor->txtcode->hasFocus());
    EXPECT_TRUE(isLinkAt(int(editor->text().indexOf("bob"))));

    // Hover and click open the address.
    QTextCursor c(editor->txtcode->document());
    c.setPosition(editor->txtcode->toDocumentPosition(int(editor->text().indexOf("bob")) + 1));
    // The point is two pixels right of the caret before the second character, so the mouse is over
    // the address's own glyphs.
    const QPoint at = editor->txtcode->cursorRect(c).center() + QPoint(2, 0);
    QTest::mouseMove(editor->txtcode->viewport(), at);
    QApplication::processEvents();
    // Hovering over the link records the address in the context and sets the matching tooltip.
    EXPECT_EQ(context.CurrentLink, "bob@x.com");
    EXPECT_EQ(editor->txtcode->ToolTipText(), "Click here to send mail to bob@x.com");
    QTest::mouseClick(editor->txtcode->viewport(), Qt::LeftButton, {}, at);
    // A click opens the address as a mailto: URL through the shell.
    EXPECT_EQ(shell.opened, QStringList{"mailto:bob@x.com"});

    // A right click pops up the edit menu.
    QMenu menu;
    menu.addAction("&Undo");
    // A right click shows whatever menu was set here.
    editor->setEditMenu(&menu);
    QTest::mouseClick(editor->txtcode->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(menu.isVisible());
    // The menu is closed so it does not stay open after the test.
    menu.close();
}

TEST_F(EditorTest, DocumentCommandsWorkOnTheShownText)
{
    editor->Initialise(db, item("1"));
    clickTab(1);
    context.CurrentTitle = "Metal Gear";
    prompter.queueFile(dir.filePath("Metal Gear"));
    // The KVX save writes the shown tab's text, strat from Notes, and suggests the title as the
    // file name.
    editor->SaveKVX();
    EXPECT_EQ(prompter.last().file.fileName, "Metal Gear");
    EXPECT_EQ(test::readAll(dir.filePath("Metal Gear")), QByteArray("strat\r\n"));
    test::writeAll(dir.filePath("other.txt"), "loaded text");
    prompter.queueFile(dir.filePath("other.txt"));
    // Opening a text file only fills the box; the record changes once the box loses focus.
    editor->OpenTextFile();
    EXPECT_EQ(editor->text(), "loaded text");
    EXPECT_EQ(stored("1", &CCodeItem::Notes), "strat"); // only storing the box changes the record
    focusBox();
    focusAway();
    EXPECT_EQ(stored("1", &CCodeItem::Notes), "loaded text");
}

} // namespace
