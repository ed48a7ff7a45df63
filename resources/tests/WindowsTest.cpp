/*
 * Widget tests for the resources windows: the download-section window, the reviews window with its
 * add dialog, and the companies window with its add dialog. Each window is placed in a shown MDI
 * area and driven through its named child widgets, by simulated mouse and key input or by direct
 * calls. Each test lays out its own program folder and wires an AppContext to a scripted prompter,
 * a recording shell and the folder's settings. Messages and opened links are therefore recorded
 * and checked afterwards. Dialogs and windows removed with deferred deletion are flushed before
 * QPointer guards are read.
 */
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/CodePage.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "resources/ui/CompanyAdd.h"
#include "resources/ui/ReviewAdd.h"
#include "resources/ui/frmCompany.h"
#include "resources/ui/frmReviews.h"
#include "resources/ui/frmSections.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::resources;

namespace
{

// Item texts in row order, so that a whole list can be compared in one check.
QStringList texts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Runs the deletions posted by deleteLater so that QPointer guards read null afterwards, then lets
// any events those deletions post be handled as well.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A program folder of its own per test, with the windows in an MDI area as
// the main window holds them.
class ResourcesWindows : public ::testing::Test, public test::ProgramFolder
{
protected:
    void SetUp() override
    {
        // The program folder gets a data subfolder, and its path carries a non-ASCII letter, so
        // every path the windows build and quote in messages carries it too.
        layOut({QStringLiteral("data")}, dir.path() + QStringLiteral("/Kovad\u00f6r"));
        ctx.prompter = &prompter;
        ctx.shell = &shell;
        ctx.settings = settings.get();
        // A fixed size and a shown area give the list items real geometry for the mouse clicks
        // that the tests aim at item rectangles.
        area.resize(1200, 800);
        area.show();
    }
    // Any scripted answer that was never asked for fails the test.
    void TearDown() override { EXPECT_TRUE(prompter.allAnswersUsed()); }

    // Paths are relative to the program folder; a failed write is recorded as a test failure, but
    // the path is still returned to the caller.
    QString put(const QString &rel, const QByteArray &bytes)
    {
        const QString path = program + "/" + rel;
        EXPECT_TRUE(test::writeAll(path, bytes));
        return path;
    }
    // Each window is wrapped in its own sub-window and shown as the main window would show it; the
    // widget itself is returned with its own type.
    template <class W> W *add(W *w)
    {
        QMdiSubWindow *sub = area.addSubWindow(w);
        sub->show();
        return w;
    }
    // findChild searches all descendants by object name; a name that is not found fails the test
    // and reports that name.
    template <class T> T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    ScriptedPrompter prompter;
    RecordingShell shell;
    AppContext ctx;
    // Declared last so it is destroyed first, which means the windows it holds, each built from
    // ctx, go while ctx, the shell and the prompter still exist.
    QMdiArea area;
};

// ---- download sections ----

TEST_F(ResourcesWindows, SectionShowsItsCaptionsAndEntries)
{
    // FileFirst layout: each line is the file name and then the display name, and the list shows
    // only the names, in file order.
    put("data/cracks.kova", "f1.zip|Half-Life Fix\r\nf2.zip|Hardball\r\nf3.zip|Zed\r\n");
    auto *w = add(new frmSections(ctx));
    // Before any section is loaded, the window shows its placeholder texts.
    EXPECT_EQ(w->windowTitle(), "Loading.........");
    auto *list = child<QListWidget>(w, "lstEntries");
    EXPECT_EQ(texts(list), QStringList({"Loading......"}));
    EXPECT_EQ(child<QComboBox>(w, "SearchBox")->currentText(), "Search.....");
    EXPECT_EQ(child<QPushButton>(w, "cmdSelect")->text(), "Select a category....");

    // An unknown identifier leaves the window as it was, and the final check shows that it raises
    // no prompt either.
    w->LoadSection("NoSuchSection");
    EXPECT_EQ(w->windowTitle(), "Loading.........");

    w->LoadSection("Cracks");
    EXPECT_EQ(w->windowTitle(), "Game Cracks");
    EXPECT_EQ(child<QLabel>(w, "lblHeading")->text(), "The Cracks");
    EXPECT_EQ(child<QPushButton>(w, "cmdSelect")->text(), "Select this Crack....");
    EXPECT_EQ(texts(list), QStringList({"Half-Life Fix", "Hardball", "Zed"}));
    // Loading selects nothing, which is reported as -1.
    EXPECT_EQ(w->selectedIndex(), -1);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(ResourcesWindows, SearchBoxSelectsByPrefixWithoutCase)
{
    // NameFirst layout; rows stay in file order, so "half hints" is row 1 and "HAlo Hints" is row
    // 2.
    put("data/uhsfiles.kova", "Zork Hints|z.uhs\r\nhalf hints|h1.uhs\r\nHAlo Hints|h2.uhs\r\n");
    auto *w = add(new frmSections(ctx));
    w->LoadSection("UhsHints");
    auto *search = child<QComboBox>(w, "SearchBox");
    auto *list = child<QListWidget>(w, "lstEntries");
    struct Case {
        const char *typed;
        int selected;
    } cases[] = {{"ha", 1}, {"HAL", 1}, {"hal", 1}, {"halo", 2}, {"z", 0}, {"nothing", -1}, {"ZORK H", 0}};
    // The first row whose name starts with the typed text, ignoring case, is selected: "ha" and
    // "hal" both stop at row 1 before row 2, "halo" fits only row 2, and "ZORK H" shows that the
    // space counts; with no match the index is -1.
    for (const Case &c : cases) {
        // Cleared each time so every case is typed from an empty box.
        search->lineEdit()->clear();
        QTest::keyClicks(search->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(w->selectedIndex(), c.selected) << c.typed;
        if (c.selected >= 0)
            EXPECT_EQ(list->currentRow(), c.selected) << c.typed;
    }
}

TEST_F(ResourcesWindows, DoubleClickWritesThePageAndAsksForTheBrowser)
{
    // A file name with & and a display name with < and > check the escaping on the path from the
    // window to the file; the mirrors are set before the window is made.
    put("data/cracks.kova", "a.zip|First\r\nb&c.zip|Second <One>\r\n");
    settings->setValue("Downloads", "MirrorURL1", "http://one.test/");
    settings->setValue("Downloads", "MirrorURL2", "http://two.test/");
    auto *w = add(new frmSections(ctx));
    QSignalSpy shown(w, &frmSections::ShowInMiniBrowser);
    w->LoadSection("Cracks");
    auto *list = child<QListWidget>(w, "lstEntries");
    // No page folder exists until a page is written.
    ASSERT_FALSE(QDir(program + "/mini").exists());

    // A single click selects row 1 first, then the double-click on the same row writes the page.
    const QRect r = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());

    // The crack section's page file inside the mini folder below the program folder.
    const QString page = program + "/mini/DownloadCrack.htm";
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), page);
    const QByteArray bytes = test::readAll(page);
    EXPECT_TRUE(
        bytes.contains("<a href=\"http://one.test/pcfixes/b&amp;c.zip\"><b>Download Crack Mirror 1</b>"));
    EXPECT_TRUE(
        bytes.contains("<a href=\"http://two.test/pcfixes/b&amp;c.zip\"><b>Download Crack Mirror 2</b>"));
    EXPECT_TRUE(bytes.contains("Second &lt;One&gt;"));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(ResourcesWindows, ButtonNeedsASelectedEntry)
{
    // Four-field patch lines, with the file name second.
    put("data/patches.kova", "P1|p1.zip|1 MB|01/01/2000\r\nP2|p2.zip|2 MB|02/02/2000\r\n");
    auto *w = add(new frmSections(ctx));
    QSignalSpy shown(w, &frmSections::ShowInMiniBrowser);
    w->LoadSection("Patches");
    auto *button = child<QPushButton>(w, "cmdSelect");
    // With nothing selected the button does nothing: no signal is emitted and no file is written.
    button->click();
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(program + "/mini/DownloadPatch.htm"));

    child<QListWidget>(w, "lstEntries")->setCurrentRow(0); // the first entry counts
    button->click();
    ASSERT_EQ(shown.count(), 1);
    const QByteArray bytes = test::readAll(program + "/mini/DownloadPatch.htm");
    EXPECT_TRUE(
        bytes.contains("<b>File Size:</b>&nbsp;&nbsp;<font size=\"4\" color=\"#FF3333\"><b>1 MB</b>"));
    // Patch pages end with a <br> line after </html>, unlike crack pages.
    EXPECT_TRUE(bytes.endsWith("</html>\r\n<br>\r\n"));
}

TEST_F(ResourcesWindows, TheUserPicksAnEntryAndTheButtonWithTheMouse)
{
    put("data/patches.kova", "P1|p1.zip|1 MB|01/01/2000\r\nP2|p2.zip|2 MB|02/02/2000\r\n");
    auto *w = add(new frmSections(ctx));
    QSignalSpy shown(w, &frmSections::ShowInMiniBrowser);
    w->LoadSection("Patches");
    auto *list = child<QListWidget>(w, "lstEntries");
    ASSERT_EQ(list->count(), 2);
    // A real click on row 1 and then on the button, so the page must carry only row 1's size.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(list->currentRow(), 1);
    QTest::mouseClick(child<QPushButton>(w, "cmdSelect"), Qt::LeftButton);
    ASSERT_EQ(shown.count(), 1);
    const QByteArray bytes = test::readAll(program + "/mini/DownloadPatch.htm");
    EXPECT_TRUE(bytes.contains("<b>2 MB</b>"));
    EXPECT_FALSE(bytes.contains("<b>1 MB</b>"));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(ResourcesWindows, PageThatCannotBeWrittenIsReported)
{
    put("data/trainers.kova", "t.zip|T\r\n");
    // A plain file named "mini" stands where the page folder would go, so the page cannot be
    // written.
    put("mini", "a file where the folder should be");
    auto *w = add(new frmSections(ctx));
    QSignalSpy shown(w, &frmSections::ShowInMiniBrowser);
    w->LoadSection("Trainers");
    child<QListWidget>(w, "lstEntries")->setCurrentRow(0);
    // Called directly, which takes the same path as the button, with row 0 selected.
    w->HTMLGen();
    EXPECT_EQ(shown.count(), 0);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text,
              "The page " + program + "/mini/DownloadTrainer.htm could not be written.");
}

TEST_F(ResourcesWindows, CorruptListClosesTheWindowButPatchesStay)
{
    put("data/cracks.kova", "a.zip|A\r\nbroken\r\n");
    auto *w = add(new frmSections(ctx));
    // Taken before LoadSection, because a faulty list may delete the window.
    QMdiSubWindow *sub = area.subWindowList().last();
    QPointer<QMdiSubWindow> guard(sub);
    w->LoadSection("Cracks");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "The file " + program + "/data/cracks.kova is missing or corupt.");
    EXPECT_EQ(prompter.last().caption, "KOVA");
    flushDeletes();
    // Both outcomes are accepted: the sub-window is gone, or it still exists but is hidden.
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());

    prompter.clear();
    put("data/patches.kova", "P1|p1.zip|1|2\r\n\r\nP3|p3.zip|3|4\r\n");
    auto *p = add(new frmSections(ctx));
    p->LoadSection("Patches");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "The file " + program + "/data/patches.kova is missing or corupt.");
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(texts(child<QListWidget>(p, "lstEntries")), QStringList({"P1"}));

    prompter.clear();
    auto *m = add(new frmSections(ctx));
    // A list file that cannot be opened gets the same message.
    m->LoadSection("UhsHints"); // no list file at all
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "The file " + program + "/data/uhsfiles.kova is missing or corupt.");
}

TEST_F(ResourcesWindows, FocusSetsTheMenusForOther)
{
    put("data/cracks.kova", "a.zip|A\r\n");
    auto *w = add(new frmSections(ctx));
    QSignalSpy menus(w, &frmSections::FixMenu);
    ctx.DatabaseIsActiveDocument = true;
    ctx.CheatFilesIsActiveDocument = true;
    // Focus clears both active-document flags and asks for the "Other" menus; losing focus emits
    // the signal again.
    w->GotFocus();
    EXPECT_FALSE(ctx.DatabaseIsActiveDocument);
    EXPECT_FALSE(ctx.CheatFilesIsActiveDocument);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus.at(0).at(0).toString(), "Other");
    w->LostFocus();
    EXPECT_EQ(menus.count(), 2);

    // The real focus moving in reaches the same place.
    QApplication::setActiveWindow(&area);
    area.setFocus();
    menus.clear();
    child<QListWidget>(w, "lstEntries")->setFocus();
    QCoreApplication::processEvents();
    // The check runs only when the list actually received focus, so a run in which the activation
    // does not take hold does not fail.
    if (QApplication::focusWidget() == w->findChild<QListWidget *>("lstEntries"))
        EXPECT_GE(menus.count(), 1);
}

// ---- reviews ----

class ReviewsWindow : public ResourcesWindows
{
protected:
    void SetUp() override
    {
        ResourcesWindows::SetUp();
        // Three review systems; Playstation and PsOne name the same psx.ini, and the file for Pc
        // is never written.
        put("CheatDB.ini",
            "[CheatDatabases]\r\nPlaystation=psx.mdb\r\nPc=pc.mdb\r\n[CheatFilesPaths]\r\nPlaystation=Psx\r\n"
            "[Reviews]\r\nPlaystation=psx.ini\r\nPsOne=psx.ini\r\nPc=missing.ini\r\n");
        // The games appear in the file in an unsorted order, with mixed case, to test the sorted
        // list.
        put("Reviews/psx.ini",
            "[zeta Run]\r\nCompany=Z Co\r\nReviewLine1=Only line\r\n"
            "[Alpha Quest]\r\nCompany=A Co\r\nOverallRate=8/10\r\nGraphics=7\r\nSound=6\r\n"
            "Gameplay=5\r\nControl=4\r\nHighs=Good\r\nLows=Bad\r\nFinalVerdict=Fine\r\n"
            "ReviewLine1=L1\r\nReviewLine2=L2\r\nReviewLine3=L3\r\nReviewLine4=L4\r\nReviewLine5=L5\r\n"
            "[beta]\r\nCompany=B\r\n");
    }
    // Given the catalogue path from AppPaths; the tests expect it to read the CheatDB.ini written
    // above.
    frmReviews *open()
    {
        auto *w = add(new frmReviews(ctx));
        w->OpenINI2(AppPaths::catalogueFile());
        return w;
    }
};

TEST_F(ReviewsWindow, SystemsAndSortedGames)
{
    auto *w = open();
    EXPECT_EQ(w->windowTitle(), "Game Reviews");
    auto *systems = child<QComboBox>(w, "cboSystems");
    // Systems appear in file order, and the first is selected when the window opens.
    ASSERT_EQ(systems->count(), 3);
    EXPECT_EQ(systems->itemText(1), "PsOne");
    EXPECT_EQ(w->selectedSystem(), "Playstation");
    EXPECT_EQ(w->reviewFile(), program + "/Reviews/psx.ini");
    EXPECT_EQ(texts(child<QListWidget>(w, "lstGames")), QStringList({"Alpha Quest", "beta", "zeta Run"}));
    // Before any game is picked, the design texts are shown.
    EXPECT_EQ(child<QLabel>(w, "lblCompany")->text(), "Company");
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtReview")->toPlainText(), "Game Review");
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(ReviewsWindow, GameShowsItsReview)
{
    auto *w = open();
    auto *games = child<QListWidget>(w, "lstGames");
    games->setCurrentRow(0);
    EXPECT_EQ(child<QLabel>(w, "lblCompany")->text(), "A Co");
    EXPECT_EQ(child<QLabel>(w, "lblOverallRate")->text(), "8/10");
    EXPECT_EQ(child<QLabel>(w, "lblControl")->text(), "4");
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtHighs")->toPlainText(), "Good");
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtFinalVerdict")->toPlainText(), "Fine");
    // The five lines are joined by empty lines, as in the logic test, but the text box shows LF
    // where the review text has CR LF.
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtReview")->toPlainText(), "L1\n\nL2\n\nL3\n\nL4\n\nL5");
    games->setCurrentRow(2);
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtReview")->toPlainText(), "Only line\n\n\n\n\n\n\n\n");
    // A key absent from the file shows as empty text.
    EXPECT_EQ(child<QLabel>(w, "lblSound")->text(), "");
}

TEST_F(ReviewsWindow, MissingReviewFileIsReported)
{
    auto *w = open();
    auto *systems = child<QComboBox>(w, "cboSystems");
    // Row 2 is the system whose review file does not exist.
    systems->setCurrentIndex(2);
    // Loads the chosen system's file; the missing file produces the not-found message, and the
    // empty result then produces the no-items message.
    w->ClickThis();
    const auto msgs = prompter.messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0].text, program + "/Reviews/missing.ini not found.");
    EXPECT_EQ(msgs[0].caption, "File Not Found");
    EXPECT_EQ(msgs[1].text, "No Items To Select.");
    EXPECT_EQ(msgs[1].caption, "Error");
    EXPECT_EQ(msgs[1].icon, Icon::Critical);
    EXPECT_EQ(child<QListWidget>(w, "lstGames")->count(), 0);
}

TEST_F(ReviewsWindow, AddReviewNeedsASystem)
{
    // A catalogue with an empty [Reviews] section, so no system can be chosen.
    put("CheatDB.ini", "[CheatDatabases]\r\n[CheatFilesPaths]\r\n[Reviews]\r\n");
    auto *w = open();
    child<QPushButton>(w, "cmdAddReview")->click();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "You must select a system first");
    EXPECT_EQ(prompter.last().caption, "KOVA");
    EXPECT_EQ(w->addDialog(), nullptr);
}

TEST_F(ReviewsWindow, AddingOverAnExistingReviewListsItOnce)
{
    auto *w = open();
    child<QComboBox>(w, "cboSystems")->setCurrentIndex(1); // PsOne: the same review file
    // Loads psx.ini again, now under the name PsOne.
    w->ClickThis();
    child<QPushButton>(w, "cmdAddReview")->click();
    QPointer<ReviewAdd> dlg = w->addDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    // The dialog shows the system name, while its file comes from the catalogue entry shared with
    // Playstation.
    EXPECT_EQ(child<QLabel>(dlg, "lblSystem")->text(), "PsOne");
    EXPECT_EQ(dlg->reviewFile(), program + "/Reviews/psx.ini");
    child<QLineEdit>(dlg, "txtGameName")->setText("beta");
    child<QLineEdit>(dlg, "txtCompany")->setText("Beta Soft");
    child<QLineEdit>(dlg, "txtReviewLine2")->setText("Second");
    // "beta" already exists, so the add must overwrite it and the list must still show it once.
    child<QPushButton>(dlg, "cmdAdd")->click();

    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "Review Added!");
    EXPECT_EQ(prompter.last().caption, "KOVA");
    EXPECT_EQ(prompter.last().icon, Icon::Information);
    flushDeletes();
    EXPECT_TRUE(dlg.isNull());
    auto *games = child<QListWidget>(w, "lstGames");
    EXPECT_EQ(texts(games), QStringList({"Alpha Quest", "beta", "zeta Run"}));
    games->setCurrentRow(1);
    EXPECT_EQ(child<QLabel>(w, "lblCompany")->text(), "Beta Soft");
    // Fields left untouched are saved with their design text as it stands.
    EXPECT_EQ(child<QLabel>(w, "lblOverallRate")->text(), "Text1");
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtReview")->toPlainText(), "\n\nSecond\n\n\n\n\n\n");
}

TEST_F(ReviewsWindow, UnchangedDialogWritesItsDesignTexts)
{
    auto *w = open();
    child<QPushButton>(w, "cmdAddReview")->click();
    // Adding with every field untouched writes a game under the design name, which is then sorted
    // into the list.
    child<QPushButton>(w->addDialog(), "cmdAdd")->click();
    EXPECT_EQ(texts(child<QListWidget>(w, "lstGames")),
              QStringList({"Alpha Quest", "beta", "Game Name Here", "zeta Run"}));
    const QByteArray file = test::readAll(program + "/Reviews/psx.ini");
    // The design texts are saved as the values, starting with the first two keys of the fixed
    // order.
    EXPECT_TRUE(file.contains("[Game Name Here]\r\nCompany=Text1\r\nOverallRate=Text1\r\n"));
}

TEST_F(ReviewsWindow, CancelWritesNothing)
{
    auto *w = open();
    // The file's bytes are kept so the test can show that Cancel wrote nothing.
    const QByteArray before = test::readAll(program + "/Reviews/psx.ini");
    child<QPushButton>(w, "cmdAddReview")->click();
    QPointer<ReviewAdd> dlg = w->addDialog();
    child<QLineEdit>(dlg, "txtGameName")->setText("Never");
    child<QPushButton>(dlg, "cmdCancel")->click();
    flushDeletes();
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(test::readAll(program + "/Reviews/psx.ini"), before);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(ReviewsWindow, ReviewFolderFromTheLiveOptions)
{
    const QString other = dir.path() + "/OtherReviews";
    QDir().mkpath(other);
    test::writeAll(other + "/psx.ini", "[Only Here]\r\nCompany=O\r\n");
    // Set before the window opens, so the review folder is taken from the context options rather
    // than from the program folder.
    ctx.options.Reviews = other;
    auto *w = open();
    EXPECT_EQ(texts(child<QListWidget>(w, "lstGames")), QStringList({"Only Here"}));
}

// ---- companies ----

class CompanyWindow : public ResourcesWindows
{
protected:
    void SetUp() override
    {
        ResourcesWindows::SetUp();
        // The companies appear in the file in unsorted order; one has only its middle address
        // line, and one has all three.
        put("Companys.ini",
            "[zeta Games]\r\nWWW=www.zeta.example\r\nFTP=ftp.zeta.example\r\nTelephone=555-1\r\n"
            "Address2=Only the middle\r\nEmail1=a@zeta.example\r\nEmail7=g@zeta.example\r\n"
            "[Acme]\r\nWWW=http://acme.example\r\nFTP=ftp.acme.example\r\nAddress1=L1\r\n"
            "Address2=L2\r\nAddress3=L3\r\nGames=G\r\nOther=O\r\n");
    }
    frmCompany *open()
    {
        auto *w = add(new frmCompany(ctx));
        // Fills the company list; the tests call it once per window.
        w->Activate();
        return w;
    }
};

TEST_F(CompanyWindow, SortedListAndFields)
{
    auto *w = open();
    EXPECT_EQ(w->windowTitle(), "Game Company's");
    auto *list = child<QListWidget>(w, "lstCompanys");
    EXPECT_EQ(texts(list), QStringList({"Acme", "zeta Games"}));
    // Before a company is picked, the link label keeps its design text.
    EXPECT_EQ(child<QLabel>(w, "lblWWW")->text(), "Hyperlink1");
    list->setCurrentRow(1);
    EXPECT_EQ(child<QLabel>(w, "lblWWW")->text(), "www.zeta.example");
    EXPECT_EQ(child<QLabel>(w, "lblFTP")->text(), "ftp.zeta.example");
    EXPECT_EQ(child<QLabel>(w, "lblTelephone")->text(), "555-1");
    EXPECT_EQ(child<QLabel>(w, "lblFax")->text(), "");
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtAddress")->toPlainText(), "\nOnly the middle\n");
    EXPECT_EQ(child<QLabel>(w, "lblEmail7")->text(), "g@zeta.example");
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(CompanyWindow, LinksOpenThroughTheShell)
{
    auto *w = open();
    auto clickOn = [&](const char *name) {
        auto *l = child<QLabel>(w, name);
        QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
    };
    clickOn("lblWWW"); // no company chosen yet: nothing to open
    EXPECT_TRUE(shell.opened.isEmpty());

    child<QListWidget>(w, "lstCompanys")->setCurrentRow(1);
    clickOn("lblWWW");
    clickOn("lblFTP");
    clickOn("lblEmail1");
    clickOn("lblEmail2"); // empty: nothing
    clickOn("lblEmail7");
    EXPECT_EQ(shell.opened, QStringList({"www.zeta.example", "ftp://ftp.zeta.example",
                                         "mailto:a@zeta.example", "mailto:g@zeta.example"}));
    shell.opened.clear();
    child<QListWidget>(w, "lstCompanys")->setCurrentRow(0);
    clickOn("lblWWW");
    EXPECT_EQ(shell.opened, QStringList({"http://acme.example"}));
}

TEST_F(CompanyWindow, TheUserPicksCompaniesWithMouseAndKeys)
{
    auto *w = open();
    area.activateWindow();
    // Keys reach the list only once the area is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    auto *list = child<QListWidget>(w, "lstCompanys");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(child<QLabel>(w, "lblWWW")->text(), "www.zeta.example");
    ASSERT_EQ(QApplication::focusWidget(), list);
    // Up moves from row 1 to row 0, and the fields follow the new current row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(child<QLabel>(w, "lblWWW")->text(), "http://acme.example");
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtAddress")->toPlainText(), "L1\nL2\nL3");
    auto *www = child<QLabel>(w, "lblWWW");
    QTest::mouseClick(www, Qt::LeftButton, {}, www->rect().center());
    EXPECT_EQ(shell.opened, QStringList({"http://acme.example"}));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

// A company's web or FTP entry that names a program on this machine is a
// link like any other: it is never started.
TEST_F(CompanyWindow, LinksNeverStartAProgram)
{
    // An executable script inside the program folder, named as a company's web address.
    const QString tool = put("tools/setup", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner | QFile::ExeUser);
    const QString notes = put("notes.txt", "notes");
    // Encoded with CodePage because the paths carry the non-ASCII folder letter and the INI file
    // is read in the code page.
    put("Companys.ini",
        CodePage::encode("[Bad]\r\nWWW=" + tool + "\r\nFTP=x\r\n[Docs]\r\nWWW=" + notes + "\r\n"));
    auto *w = open();
    auto clickOn = [&](const char *name) {
        auto *l = child<QLabel>(w, name);
        QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
    };
    child<QListWidget>(w, "lstCompanys")->setCurrentRow(0); // "Bad"
    clickOn("lblWWW");
    EXPECT_TRUE(shell.opened.isEmpty());
    // The shell records the executable as refused and opens nothing.
    EXPECT_EQ(shell.refused, QStringList{tool});
    // A document named there opens, as an address of a file.
    child<QListWidget>(w, "lstCompanys")->setCurrentRow(1); // "Docs"
    clickOn("lblWWW");
    // The document is opened as a file address, and no program entry is recorded.
    EXPECT_EQ(shell.addresses, QList<QUrl>{QUrl::fromLocalFile(notes)});
    EXPECT_TRUE(shell.programs.isEmpty());
}

TEST_F(CompanyWindow, EmptyOrMissingFile)
{
    // An empty file gives only the no-items message, not the not-found one.
    put("Companys.ini", "");
    open();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, "No Items To Select.");
    EXPECT_EQ(prompter.last().caption, "Error");

    prompter.clear();
    // A folder with no Companys.ini in it: not-found is reported first, then no items.
    ctx.options.Companys = dir.path() + "/nowhere";
    open();
    const auto msgs = prompter.messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0].text, dir.path() + "/nowhere/Companys.ini not found.");
    EXPECT_EQ(msgs[1].text, "No Items To Select.");
}

TEST_F(CompanyWindow, AddingOverAnExistingCompanyListsItOnce)
{
    auto *w = open();
    child<QPushButton>(w, "cmdAddCompany")->click();
    QPointer<CompanyAdd> dlg = w->addDialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->targetFile(), program + "/Companys.ini");
    // The dialog opens with its design texts.
    EXPECT_EQ(child<QLineEdit>(dlg, "txtCompanyName")->text(), "Company Name Here");
    EXPECT_EQ(child<QLineEdit>(dlg, "txtWWW")->text(), "http://");
    EXPECT_EQ(child<QLineEdit>(dlg, "txtFTP")->text(), "ftp.");
    child<QLineEdit>(dlg, "txtCompanyName")->setText("Acme");
    child<QLineEdit>(dlg, "txtWWW")->setText("http://new.acme.example");
    child<QLineEdit>(dlg, "txtEmail3")->setText("c@acme.example");
    // Overwriting an existing company asks for no confirmation.
    child<QPushButton>(dlg, "cmdAddNow")->click();
    EXPECT_TRUE(prompter.calls().isEmpty()); // no confirmation
    flushDeletes();
    EXPECT_TRUE(dlg.isNull());

    auto *list = child<QListWidget>(w, "lstCompanys");
    EXPECT_EQ(texts(list), QStringList({"Acme", "zeta Games"}));
    list->setCurrentRow(0);
    EXPECT_EQ(child<QLabel>(w, "lblWWW")->text(), "http://new.acme.example");
    EXPECT_EQ(child<QLabel>(w, "lblEmail3")->text(), "c@acme.example");
    // The address lines were left as the dialog's design texts, and these replace the old values.
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtAddress")->toPlainText(), "Line 1\nLine 2\nLine 3");

    // A new name is in the list right after "&Add Now!".
    child<QPushButton>(w, "cmdAddCompany")->click();
    // A fresh dialog, taken from the window after the previous one was deleted.
    child<QLineEdit>(w->addDialog(), "txtCompanyName")->setText("Mid Co");
    child<QPushButton>(w->addDialog(), "cmdAddNow")->click();
    EXPECT_EQ(texts(list), QStringList({"Acme", "Mid Co", "zeta Games"}));
}

TEST_F(CompanyWindow, WriteFailureKeepsTheDialogOpen)
{
    auto *w = open();
    // Changed after the window opened and before the dialog was made, so the dialog targets a file
    // inside a plain file, and the write fails.
    ctx.options.Companys = put("blocker", "a file, not a folder");
    child<QPushButton>(w, "cmdAddCompany")->click();
    QPointer<CompanyAdd> dlg = w->addDialog();
    // On failure the dialog shows one message ending with its own tag, and it stays open and
    // visible after deletions are flushed.
    child<QPushButton>(dlg, "cmdAddNow")->click();
    flushDeletes();
    ASSERT_FALSE(dlg.isNull());
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.last().text.endsWith(" CompanyAdd KOVA::CompanyADD::addcomp"))
        << prompter.last().text.toStdString();
    EXPECT_EQ(prompter.last().caption, "KOVA");
}

TEST_F(CompanyWindow, EachWindowKeepsItsOwnFile)
{
    // A reviews window and a companies window open together, each reading its own INI file.
    put("CheatDB.ini", "[CheatDatabases]\r\n[CheatFilesPaths]\r\n[Reviews]\r\nPlaystation=psx.ini\r\n");
    put("Reviews/psx.ini", "[Game]\r\nCompany=From the review\r\n");
    auto *reviews = add(new frmReviews(ctx));
    reviews->OpenINI2(AppPaths::catalogueFile());
    auto *companies = open();
    // Picking in one window must not disturb what the other reads.
    child<QListWidget>(reviews, "lstGames")->setCurrentRow(0);
    EXPECT_EQ(child<QLabel>(reviews, "lblCompany")->text(), "From the review");
    child<QListWidget>(companies, "lstCompanys")->setCurrentRow(0);
    EXPECT_EQ(child<QLabel>(companies, "lblWWW")->text(), "http://acme.example");
    EXPECT_TRUE(prompter.calls().isEmpty());
}

} // namespace
