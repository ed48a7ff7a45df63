// The database window's "Search all texts" mode and Go!'s find-next, used
// as a person does: clicks on the shown controls, keys to the focused one.
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/TextSearchPane.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/axButton.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::fillProgramFolder;
using kova::cheatdb::test::makeCheatDb;

namespace
{

class SearchWindow : public ::testing::Test, public kova::test::TestProgram
{
protected:
    void SetUp() override
    {
        layOut({QStringLiteral("CheatLibs")});
        notFirstRun(program + QStringLiteral("/CheatLibs"));
        makeCheatDb(program + QStringLiteral("/CheatLibs/psx.mdb"),
                    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Doom', '', '', '');"
                                   "INSERT INTO codeitems VALUES (2, 1, 'All Weapons', "
                                   "'Type IDKFA for all weapons', '', '');"
                                   "INSERT INTO codeitems VALUES (3, 0, 'Crash', '', "
                                   "'Line one' || char(10) || 'Infinite lives: spin the crates', '');"
                                   "INSERT INTO codeitems VALUES (4, 0, 'Zelda', '', '', '');"
                                   "INSERT INTO codeitems VALUES (5, 1, 'Zelda clone', '', '', '');"
                                   "INSERT INTO codeitems VALUES (6, 3, 'Not zelda', '', '', '');"));
        makeCheatDb(program + QStringLiteral("/CheatLibs/n64.mdb"),
                    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Mario 64', '', '', '');"
                                   "INSERT INTO codeitems VALUES (2, 1, 'Coins', 'No code', "
                                   "'Collect 50 coins' || char(13) || char(10) || "
                                   "'for infinite lives in the castle', '');"));
        fillProgramFolder(program, "[CheatDatabases]\r\nPlaystation=psx.mdb\r\nNintendo 64=n64.mdb\r\n"
                                   "[CheatFilesPaths]\r\n[Reviews]\r\n");
        // The window reads the catalogue and databases written above, so it is built only after
        // they exist; Load must succeed before it is shown.
        w = std::make_unique<frmDatabase>(context);
        w->resize(1000, 650);
        ASSERT_TRUE(w->Load());
        w->show();
        // Clicks and keys reach only a window that is on screen, so the fixture waits for it to be
        // exposed before any test runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        pane = w->textSearch();
        ASSERT_TRUE(pane);
    }

    // Sends a real left click to the widget. A null point means no point was given and clicks the
    // centre, so this helper cannot ask for a click at the widget's own (0,0).
    void click(QWidget *widget, QPoint pos = QPoint())
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, pos.isNull() ? widget->rect().center() : pos);
    }

    // Types into the search box as a user does, replacing its text.
    void type(const QString &text)
    {
        click(w->SearchBox->lineEdit());
        // The editable box takes the focus for its line edit.
        ASSERT_TRUE(QApplication::focusWidget() == w->SearchBox ||
                    QApplication::focusWidget() == w->SearchBox->lineEdit());
        // Ctrl+A then Delete empties the box first, so the new text replaces the old instead of
        // being appended; each key goes to whichever widget holds the focus, as a user's would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    bool waitForResults(const QString &text)
    {
        // Passes only once the pane is idle and its shown results belong to exactly this text, so
        // results left from an earlier text never count; it gives false after ten seconds.
        return QTest::qWaitFor([&] { return !pane->searching() && pane->shownText() == text; }, 10000);
    }

    int rowOf(const QString &system, const QString &path) const
    {
        // Matches column 0 (system) and column 1 (item path, parents joined by " / "); -1 when no
        // row matches, which callers assert against.
        for (int i = 0; i < pane->lvResults->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = pane->lvResults->topLevelItem(i);
            if (row->text(0) == system && row->text(1) == path)
                return i;
        }
        return -1;
    }

    void clickRow(int row)
    {
        QTreeWidgetItem *item = pane->lvResults->topLevelItem(row);
        ASSERT_TRUE(item);
        // Item rectangles are in viewport coordinates, so the click goes to the viewport, not to
        // the tree widget itself.
        click(pane->lvResults->viewport(), pane->lvResults->visualItemRect(item).center());
    }

    QString selectedKey() const
    {
        // Empty when no tree item is current, so a key comparison fails instead of dereferencing
        // null.
        return w->tvCodeItems->currentItem() ? CodeTreeWidget::Key(w->tvCodeItems->currentItem()) : QString();
    }

    std::unique_ptr<frmDatabase> w;
    TextSearchPane *pane = nullptr;
};

// The first test turns the mode on by mouse, picks "every database", types a prefix phrase and
// opens hits in both systems. It then steps through the results with Go!.
TEST_F(SearchWindow, ResultsAsTheUserTypesAndAHitInAnotherSystemOpensIt)
{
    EXPECT_FALSE(pane->isVisible());
    // Taken before the mode is on, to show that the pane takes its room from the details editor
    // only.
    const int treeTop = w->tvCodeItems->geometry().top();
    click(pane->chkAllTexts);
    ASSERT_TRUE(pane->chkAllTexts->isChecked());
    EXPECT_TRUE(pane->isVisible());
    // The details editor makes room for the pane; the tree keeps its place.
    EXPECT_GE(w->ctlCodeItemDetails->geometry().top(), pane->geometry().bottom());
    EXPECT_EQ(w->tvCodeItems->geometry().top(), treeTop);

    // Every database of the catalogue.
    click(pane->cboScope);
    // Down then Return on the opened list picks entry 1, the every-database scope.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(pane->cboScope->currentIndex(), 1);

    // The quoted phrase with a trailing * matches "infinite lives" in the notes of both databases,
    // one hit in each.
    type(QStringLiteral("\"infinite liv\"*"));
    ASSERT_TRUE(waitForResults(QStringLiteral("\"infinite liv\"*")));
    // The status text is printed on failure, so a parse or build message shows up in the log.
    ASSERT_EQ(pane->lvResults->topLevelItemCount(), 2) << pane->lblStatus->text().toStdString();
    const int crash = rowOf(QStringLiteral("Playstation"), QStringLiteral("Crash"));
    const int coins = rowOf(QStringLiteral("Nintendo 64"), QStringLiteral("Mario 64 / Coins"));
    ASSERT_GE(crash, 0);
    ASSERT_GE(coins, 0);
    // Column 2 names the text the hit is in, and column 3 holds a snippet with the matched words
    // in bold.
    EXPECT_EQ(pane->lvResults->topLevelItem(coins)->text(2), QStringLiteral("Strategy"));
    EXPECT_TRUE(
        pane->lvResults->topLevelItem(coins)->text(3).contains(QStringLiteral("<b>infinite lives</b>")));
    EXPECT_TRUE(pane->lblStatus->text().startsWith(QStringLiteral("2 items in 2 databases")))
        << pane->lblStatus->text().toStdString();

    // The hit in the other system: its database opens, the node is shown
    // and the strategy text holds the first match selected.
    ASSERT_EQ(w->List->currentText(), QStringLiteral("Playstation"));
    // The hit is in the system not shown, so the click must switch the system list and
    // DatabasePath before it can select the item.
    clickRow(coins);
    EXPECT_EQ(w->List->currentText(), QStringLiteral("Nintendo 64"));
    EXPECT_TRUE(w->DatabasePath.endsWith(QStringLiteral("n64.mdb")));
    EXPECT_EQ(selectedKey(), QStringLiteral("C2"));
    EXPECT_TRUE(w->tvCodeItems->currentItem()->parent()->isExpanded());
    // The details editor switches to the tab of the text that matched, and the match in it is
    // selected with its own case.
    EXPECT_EQ(w->ctlCodeItemDetails->tbsTabs->selectedKey().toUpper(), QStringLiteral("NOTES"));
    EXPECT_EQ(w->ctlCodeItemDetails->txtcode->SelText(), QStringLiteral("infinite lives"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - Coins"));

    // And back: a text with bare line feeds still selects the right words.
    clickRow(crash);
    EXPECT_EQ(w->List->currentText(), QStringLiteral("Playstation"));
    EXPECT_EQ(selectedKey(), QStringLiteral("C3"));
    EXPECT_EQ(w->ctlCodeItemDetails->txtcode->SelText(), QStringLiteral("Infinite lives"));

    // Go! with the same words goes to the next result, wrapping.
    click(w->cmdGo);
    // With two results, Go! moves from crash to (crash + 1) % 2: from row 0 it goes to 1, and the
    // next click wraps back to 0.
    EXPECT_EQ(pane->lvResults->indexOfTopLevelItem(pane->lvResults->currentItem()), (crash + 1) % 2);
    click(w->cmdGo);
    EXPECT_EQ(pane->lvResults->indexOfTopLevelItem(pane->lvResults->currentItem()), crash);
    EXPECT_EQ(selectedKey(), QStringLiteral("C3"));
    // No prompt was raised anywhere in the run; every result and error went into the pane.
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(SearchWindow, ThisDatabaseOnlyAndBadWordsGiveAMessageInThePane)
{
    // Recorded before the mode is on, so the end of the test can check that the editor gets back
    // exactly this place.
    const QRect details = w->ctlCodeItemDetails->geometry();
    click(pane->chkAllTexts);
    EXPECT_GT(w->ctlCodeItemDetails->geometry().top(), details.top());
    // Scope 0 searches only the shown database, so only Playstation's Crash matches and Nintendo
    // 64's notes are left out.
    ASSERT_EQ(pane->cboScope->currentIndex(), 0);
    type(QStringLiteral("infinite"));
    ASSERT_TRUE(waitForResults(QStringLiteral("infinite")));
    ASSERT_EQ(pane->lvResults->topLevelItemCount(), 1);
    EXPECT_EQ(pane->lvResults->topLevelItem(0)->text(0), QStringLiteral("Playstation"));

    // An unclosed quote is a parse error: the pane empties its list and says so in its status
    // line, with no prompt.
    type(QStringLiteral("\"infinite"));
    ASSERT_TRUE(waitForResults(QStringLiteral("\"infinite")));
    EXPECT_EQ(pane->lvResults->topLevelItemCount(), 0);
    EXPECT_TRUE(pane->lblStatus->text().startsWith(QStringLiteral("A quotation mark is not closed")));

    // Both words are in item 2, "weapons" in its label and code, "IDKFA" in its code, so the
    // result is a single row.
    type(QStringLiteral("weapons idkfa"));
    ASSERT_TRUE(waitForResults(QStringLiteral("weapons idkfa")));
    ASSERT_EQ(pane->lvResults->topLevelItemCount(), 1);
    // Go! opens the result when none is chosen yet.
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C2"));
    EXPECT_EQ(w->ctlCodeItemDetails->tbsTabs->selectedKey().toUpper(), QStringLiteral("CODE"));
    EXPECT_EQ(w->ctlCodeItemDetails->txtcode->SelText(), QStringLiteral("IDKFA"));
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Turning the mode off: the pane goes, the label search is back.
    click(pane->chkAllTexts);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(w->ctlCodeItemDetails->geometry(), details);
    type(QStringLiteral("crash"));
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C3"));
}

TEST_F(SearchWindow, GoAgainFindsTheNextLabelAndWraps)
{
    // Fill order: the root, then ParentID 0 (Doom, Crash, Zelda), 1 (All
    // Weapons, Zelda clone), 3 (Not zelda).
    type(QStringLiteral("zel"));
    // "zel" matches items 4, 5 and 6 in the fill order given above; each Go! takes the next one,
    // and the fourth click wraps back to 4.
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C4"));
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C5"));
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C6"));
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C4"));
    // Another text starts from the top again.
    type(QStringLiteral("zelda c"));
    // Only "Zelda clone" matches, so Go! again stays on item 5 instead of wrapping elsewhere.
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C5"));
    click(w->cmdGo);
    EXPECT_EQ(selectedKey(), QStringLiteral("C5"));
    // Nothing found still says so.
    type(QStringLiteral("xyz"));
    // The answer is queued before the click, since the click itself raises the not-found prompt
    // that consumes it.
    prompter.queueAnswer(Answer::Ok);
    click(w->cmdGo);
    ASSERT_EQ(prompter.messages().size(), 1);
    // The prompt text is the search text followed directly by "Not found".
    EXPECT_EQ(prompter.messages().first().text, QStringLiteral("xyzNot found"));
}

} // namespace

namespace
{

// The fourth test adds a 40000-item system with no search index and checks that typing in the box
// carries on while that index is being built.
TEST_F(SearchWindow, TypingGoesOnWhileABigDatabaseGetsItsIndex)
{
    // A third system with many items and no index yet.
    makeCheatDb(
        program + QStringLiteral("/CheatLibs/big.mdb"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                       "INSERT INTO codeitems (ParentID, Description, Code, Notes, Example) "
                       "SELECT 0, 'Game ' || i, 'press start then hold select ' || hex(randomblob(60)), "
                       "'walk left past the waterfall and jump twice ' || hex(randomblob(40)), "
                       "'tip ' || i FROM n;"));
    // The catalogue gains the third system. The window built in SetUp read the old catalogue, so
    // it is destroyed and a new one is made and loaded.
    kova::test::writeAll(program + QStringLiteral("/CheatDB.ini"),
                         "[CheatDatabases]\r\nPlaystation=psx.mdb\r\nNintendo 64=n64.mdb\r\nBig=big.mdb\r\n"
                         "[CheatFilesPaths]\r\n[Reviews]\r\n");
    w.reset();
    w = std::make_unique<frmDatabase>(context);
    w->resize(1000, 650);
    ASSERT_TRUE(w->Load());
    w->show();
    // The keyboard-only steps below need focus, so this waits for the window to be active, not
    // merely exposed.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    pane = w->textSearch();

    // The scope by keyboard this time: Tab to it, Down to "Every database".
    click(pane->chkAllTexts);
    // Tab from the checkbox must land on the scope combo; the keyboard path depends on this tab
    // order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pane->cboScope);
    // Down on a closed combo changes its index directly, with no list opened.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(pane->cboScope->currentIndex(), 1);
    type(QStringLiteral("waterfall"));
    // The window shows how far the build is while it runs elsewhere.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pane->lblStatus->text().startsWith(QStringLiteral("Building the search index of Big"));
        },
        20000))
        << pane->lblStatus->text().toStdString();
    // The search is still running and the focus is still in the search box, so the user can keep
    // typing.
    EXPECT_TRUE(pane->searching());
    ASSERT_TRUE(QApplication::focusWidget() == w->SearchBox ||
                QApplication::focusWidget() == w->SearchBox->lineEdit());
    // Appended to "waterfall", since no clearing keys are sent this time.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" jump"));
    EXPECT_EQ(w->SearchBox->currentText(), QStringLiteral("waterfall jump"));
    // Only the newest text answers.
    ASSERT_TRUE(waitForResults(QStringLiteral("waterfall jump")));
    // Every Big row has both words in its notes, so the list stops at the pane's cap, and the
    // first hit comes from Big.
    EXPECT_EQ(pane->lvResults->topLevelItemCount(), TextSearchPane::MaxResults);
    EXPECT_EQ(pane->hits().first().system, QStringLiteral("Big"));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

} // namespace

// "This database" is the one shown: another file opened (File > Open) gets
// its own results at once, named by its system, and a click shows the item
// in it.
TEST_F(SearchWindow, TheResultsFollowTheDatabaseOpenedFromAFile)
{
    // The fifth test opens another database file while "this database" is chosen, and checks that
    // the results follow the newly shown file.
    click(pane->chkAllTexts);
    ASSERT_EQ(pane->cboScope->currentIndex(), 0);
    type(QStringLiteral("infinite"));
    ASSERT_TRUE(waitForResults(QStringLiteral("infinite")));
    ASSERT_EQ(pane->lvResults->topLevelItemCount(), 1);
    EXPECT_EQ(pane->lvResults->topLevelItem(0)->text(0), QStringLiteral("Playstation"));

    // The queued file is what the open prompt hands back when SelectDataBase asks for one.
    prompter.queueFile(program + QStringLiteral("/CheatLibs/n64.mdb"));
    w->SelectDataBase();
    // The pane reruns the search against the newly opened file; its single hit is named by the
    // catalogue's system for n64.mdb.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !pane->searching() && pane->lvResults->topLevelItemCount() == 1 &&
                   pane->lvResults->topLevelItem(0)->text(0) == QStringLiteral("Nintendo 64");
        },
        10000))
        << pane->lblStatus->text().toStdString();
    clickRow(0);
    EXPECT_EQ(selectedKey(), QStringLiteral("C2"));
    EXPECT_TRUE(w->DatabasePath.endsWith(QStringLiteral("n64.mdb")));
    EXPECT_TRUE(prompter.messages().isEmpty());
}
