// HTML export and site generation through the real database window, against
// pages written by hand.
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/CodePage.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "details/HtmlExport.h"
#include "details/tests/QStringPrint.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details;

namespace
{

// Three top-level rows and one child of the first. The first row's code holds markup characters, a
// CR LF and apostrophes, and its tips hold a bare LF. Two rows share a title, one title holds a
// colon, and the child's Notes is NULL. SQL doubles apostrophes inside literals, and char(13, 10)
// inserts CR LF.
const QString Items = QStringLiteral(
    "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES"
    " (1, 0, 'Metal Gear', 'Hold <L1> & press X' || char(13, 10) || 'Say \"don''t\" then it''s done', '',"
    "  'Tip one' || char(10) || 'Tip two'),"
    " (2, 0, 'Zelda', 'first', 'strat A', ''),"
    " (4, 0, 'Half: Life', 'x', 'y', 'z'),"
    " (3, 1, 'Zelda', 'second', NULL, 'tips B');");

// The fixture lays out a program folder whose ini maps one system to its database, its cheat
// folder and its review file. program, context, prompter, settings and dir come from
// test::TestProgram.
class Publish : public ::testing::Test, public test::TestProgram
{
protected:
    void SetUp() override
    {
        layOut({QStringLiteral("CheatLibs")});
        notFirstRun(program + "/CheatLibs");
        cheatdb::test::fillProgramFolder(
            program, "[CheatDatabases]\r\nPlaystation=Playstation.mdb\r\n[CheatFilesPaths]\r\n"
                     "Playstation=Psx\r\n[Reviews]\r\nPlaystation=psx.txt\r\n");
    }
    std::unique_ptr<cheatdb::frmDatabase> open(const QString &sql)
    {
        // The database file is rebuilt from the given SQL for each window, and an empty string
        // leaves only the root. EXPECT rather than ASSERT means a failed load is reported while
        // the window is still returned.
        cheatdb::test::makeCheatDb(program + "/CheatLibs/Playstation.mdb", sql);
        auto w = std::make_unique<cheatdb::frmDatabase>(context);
        w->resize(900, 500);
        EXPECT_TRUE(w->Load());
        return w;
    }
    // The folder where SaveWebsite writes the site in these tests.
    QString html() const { return program + QStringLiteral("/html"); }
    // Every file of the folder equals the hand-written one of the same name,
    // and no file is missing or extra.
    void expectSameFiles(const QString &goldenFolder)
    {
        const QString expected = test::sourceDir() + "/details/tests/golden/" + goldenFolder;
        // The sorted name lists are compared first, so an extra or missing file fails before the
        // byte-for-byte comparison of each expected file.
        const QStringList want = QDir(expected).entryList(QDir::Files, QDir::Name);
        const QStringList got = QDir(html()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(got, want);
        for (const QString &name : want)
            EXPECT_EQ(test::readAll(html() + "/" + name), test::readAll(expected + "/" + name))
                << name.toStdString();
    }
};

TEST_F(Publish, SiteAsWrittenByHand)
{
    auto w = open(Items);
    // Five nodes: the root and the four rows.
    ASSERT_EQ(w->tvCodeItems->NodeCount(), 5);
    QDir().mkpath(html());
    prompter.queueAnswer(Answer::Yes);
    w->SaveWebsite();
    // The first prompt is the Yes/No confirmation, and the second is the closing report.
    ASSERT_FALSE(prompter.calls().isEmpty());
    EXPECT_EQ(
        prompter.calls().first().text,
        QString("Are you sure you want to save all games as html. It can take up to 30 minutes. Also, files "
                "with : or , in them cannot be saved."));
    EXPECT_EQ(prompter.calls().first().caption, QString("KOVA"));
    EXPECT_EQ(prompter.calls().first().buttons, Buttons::YesNo);
    // The run ends by naming the node that got no pages and the two nodes
    // that share one set of pages.
    ASSERT_EQ(prompter.calls().size(), 2);
    // Nine pages means three each for the root and the two writable titles. The colon title gets
    // none, and the two rows with a shared title write one set.
    EXPECT_EQ(
        prompter.last().text,
        "The web site was saved in " + QDir::toNativeSeparators(html()) +
            ", but some pages are missing.\r\n\r\n"
            "Not saved, because the title cannot be a file name (it holds one of \\ / : * ? \" < > | or a "
            "control character):\r\n    Half: Life\r\n\r\n"
            "Saved on one page for several entries of the same title (the page shows the last of them):"
            "\r\n    Zelda\r\n\r\n"
            "9 pages written, 0 kept, 0 removed; index.html written. Every page was written: the folder has "
            "no "
            "manifest of an earlier run.");
    EXPECT_EQ(prompter.last().caption, QString("KOVA"));
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    expectSameFiles("site");
    EXPECT_EQ(w->windowTitle(), QString("Cheat Database - Web Site Saved, Some Pages Missing"));
    // The last node is selected and the editor shows its cheats again, not
    // the tips page just written; its record is unchanged.
    ASSERT_TRUE(w->tvCodeItems->currentItem());
    // "C3" is the key of the child row. Its Notes are still NULL, so the export did not write an
    // empty string back into the record.
    EXPECT_EQ(cheatdb::CodeTreeWidget::Key(w->tvCodeItems->currentItem()), QString("C3"));
    EXPECT_EQ(w->ctlCodeItemDetails->text(), QString("second"));
    EXPECT_EQ(
        cheatdb::test::queryText(program + "/CheatLibs/Playstation.mdb",
                                 "select Code || '|' || ifnull(Notes, 'null') from codeitems where ID = 3"),
        QString("second|null"));
}

TEST_F(Publish, RootOnlyDatabaseAndMissingFolder)
{
    auto w = open(QString());
    prompter.queueAnswer(Answer::Yes);
    // An empty SQL string exports only the root.
    w->SaveWebsite(); // the html folder is made when it is missing
    expectSameFiles("root_only");
}

TEST_F(Publish, AnsweringNoWritesNothing)
{
    auto w = open(Items);
    QDir().mkpath(html());
    prompter.queueAnswer(Answer::No);
    // Answering No stops the export before any file reaches the existing folder.
    w->SaveWebsite();
    EXPECT_TRUE(QDir(html()).entryList(QDir::Files).isEmpty());
}

TEST_F(Publish, IndexThatCannotBeWrittenIsReported)
{
    auto w = open(Items);
    // A folder at the index path makes the index unwritable. The report starts with that failure,
    // the success title is not shown, and no tips page for the shared title is left.
    QDir().mkpath(html() + "/index.html"); // a folder where the index goes
    prompter.queueAnswer(Answer::Yes);
    w->SaveWebsite();
    ASSERT_EQ(prompter.calls().size(), 2);
    EXPECT_TRUE(prompter.last().text.startsWith("The index page could not be written to "));
    EXPECT_NE(w->windowTitle(), QString("Cheat Database - Web Site Save Sucessfull!"));
    EXPECT_FALSE(QFileInfo::exists(html() + "/Zelda-tips.htm"));
}

TEST_F(Publish, SingleGamePageAsWrittenByHand)
{
    auto w = open(Items);
    w->SelectCodeItem("C1");
    context.CurrentTitle = "Metal Gear";
    const QString file = dir.path() + "/out.htm";
    prompter.queueFile(file);
    // The save dialog offers two HTML filters and suggests the current title as the file name. The
    // page bytes must equal the same golden file the page-builder test uses.
    w->SaveAsHTML_Click();
    EXPECT_EQ(prompter.last().kind, QString("save"));
    EXPECT_EQ(prompter.last().file.filter, QString("HTML Files (*.htm)|*.htm|HTML Files (*.html)|*.html"));
    EXPECT_EQ(prompter.last().file.fileName, QString("Metal Gear"));
    EXPECT_EQ(test::readAll(file),
              test::readAll(test::sourceDir() + "/details/tests/golden/single_game.htm"));

    // Cancelling writes nothing and says nothing.
    QFile::remove(file);
    // An empty file name from the prompter stands for a cancelled dialog.
    prompter.queueFile(QString());
    w->SaveAsHTML_Click();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(PublishBoxText, SameAsTheRichTextBox)
{
    RichTextBox box;
    const QString texts[] = {
        "",          "a",
        "a\r\nb",    "a\rb",
        "a\nb",      "a\r\n",
        "\r\n\r\n",  "x\r\r\ny",
        "\n\r",      QString("p") + QChar::ParagraphSeparator + "q" + QChar::LineSeparator + "r",
        "tab\there", "caf\u00e9 \u20ac"};
    for (const QString &t : texts) {
        box.setText(t);
        // For each text, BoxText must match what the box's Text() returns after setText. The texts
        // cover lone CR, lone LF, "\n\r", both Unicode separators, tabs and non-ASCII characters.
        EXPECT_EQ(HtmlExport::BoxText(t), box.Text()) << t.toStdString();
    }
}

TEST(PublishBoxText, AsWrittenByHand)
{
    // Every kind of line break becomes CR LF; nothing else changes.
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\r\n", "a\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"x\r\r\ny", "x\r\n\r\ny"},
        {"\n\r", "\r\n\r\n"},
        {QString("p") + QChar::ParagraphSeparator + "q" + QChar::LineSeparator + "r", "p\r\nq\r\nr"},
        {"tab\there", "tab\there"},
        {"caf\u00e9 \u20ac <b>&amp;", "caf\u00e9 \u20ac <b>&amp;"},
        // After lines that need nothing, one that does.
        {"a\r\nb\r\nc\n", "a\r\nb\r\nc\r\n"},
        {"a\r\nb\r", "a\r\nb\r\n"},
        {QString("a\r\nb") + QChar(0xFDD0) + "c" + QChar(0xFDD1), "a\r\nbc"},
        {QString("\u3042\r\n") + QChar(0x2029), "\u3042\r\n\r\n"},
    };
    // Beyond line breaks, one case shows the noncharacters U+FDD0 and U+FDD1 being dropped. Markup
    // characters are kept as typed.
    for (const auto &c : cases)
        EXPECT_EQ(HtmlExport::BoxText(c.in), c.out) << c.in.toStdString();
}

// A page that cannot be written is named at the end, and the index links
// only to pages that are there; a clean run says nothing more than before.
TEST_F(Publish, SiteReportsPagesThatCouldNotBeWritten)
{
    auto w = open("INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES"
                  " (1, 0, 'Metal Gear', 'a', 'b', 'c'), (2, 0, 'Zelda', 'z', 'y', 'x');");
    // Folders put in place of two page files make those files unwritable. The report lists each
    // one with its error after a colon and has no shared-title part.
    QDir().mkpath(html() + "/Zelda.htm");           // a folder where a cheat page goes
    QDir().mkpath(html() + "/Metal_Gear-tips.htm"); // and one where a tips page goes
    prompter.queueAnswer(Answer::Yes);
    w->SaveWebsite();
    ASSERT_EQ(prompter.calls().size(), 2);
    const QString report = prompter.last().text;
    EXPECT_TRUE(
        report.startsWith("The web site was saved in " + QDir::toNativeSeparators(html()) +
                          ", but some pages are missing.\r\n\r\nNot saved, because the file could not be "
                          "written:\r\n    Zelda.htm: "))
        << report.toStdString();
    EXPECT_TRUE(report.contains("\r\n    Metal_Gear-tips.htm: ")) << report.toStdString();
    EXPECT_FALSE(report.contains("same title"));
    EXPECT_EQ(w->windowTitle(), QString("Cheat Database - Web Site Saved, Some Pages Missing"));
    // The index links only to pages that exist: the root's page and the first title. The second
    // title's cheat page could not be written, while its tips page was.
    EXPECT_EQ(test::readAll(html() + "/index.html"),
              QByteArray("\r\n<a href=\"Cheat_Library.htm\">Cheat Library</a><br>\r\n"
                         "<a href=\"Metal_Gear.htm\">Metal Gear</a><br>\r\n"));
    EXPECT_TRUE(QFileInfo(html() + "/Zelda-tips.htm").isFile());

    // The same site into a clean folder: only what was written.
    QDir(html()).removeRecursively();
    prompter.clear();
    prompter.queueAnswer(Answer::Yes);
    w->SaveWebsite();
    ASSERT_EQ(prompter.calls().size(), 2);
    EXPECT_EQ(prompter.last().text,
              "The web site was saved in " + QDir::toNativeSeparators(html()) +
                  ".\r\n\r\n9 pages written, 0 kept, 0 removed; index.html written. Every "
                  "page was written: the folder has no manifest of an earlier run.");
    EXPECT_EQ(prompter.last().icon, Icon::Information);
    EXPECT_EQ(w->windowTitle(), QString("Cheat Database - Web Site Save Sucessfull!"));

    // Again: nothing has changed, nothing is written.
    prompter.clear();
    prompter.queueAnswer(Answer::Yes);
    w->SaveWebsite();
    ASSERT_EQ(prompter.calls().size(), 2);
    // The manifest left by the previous run lets all nine unchanged pages stay, and the index is
    // left unchanged too.
    EXPECT_EQ(prompter.last().text, "The web site was saved in " + QDir::toNativeSeparators(html()) +
                                        ".\r\n\r\n0 pages written, 9 kept, 0 removed; index.html unchanged.");
    EXPECT_EQ(w->windowTitle(), QString("Cheat Database - Web Site Save Sucessfull!"));
}

// Titles, texts and the system name beyond the code page and with markup
// characters: numeric references instead of "?", and each value escaped for
// where it stands; the page file keeps the title's characters.
TEST_F(Publish, PagesKeepEveryCharacterAndEscapeEveryValue)
{
    // The system name written into the ini holds quotes and angle brackets. The home page setting
    // holds a blank, a quote and a script tag, and the title and code hold characters beyond the
    // code page.
    test::writeAll(program + "/CheatDB.ini",
                   "[CheatDatabases]\r\nPlay \"Station\" <2>=Playstation.mdb\r\n[CheatFilesPaths]\r\n"
                   "[Reviews]\r\n");
    settings->setValue("Settings", "HomePage", "http://home.test/a b\"><script>x</script>");
    const QString title = QString::fromUtf8("\u65e5\u672c C# 100%");
    auto w = open(
        QString::fromUtf8("INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES"
                          " (1, 0, '\u65e5\u672c C# 100%', '\u65e5\u672c\u8a9e <b> & \u20ac', '', '');"));
    prompter.queueAnswer(Answer::Yes);
    w->SaveWebsite();
    EXPECT_EQ(prompter.calls().size(), 2) << prompter.last().text.toStdString();
    const QString pageName = QString::fromUtf8("\u65e5\u672c_C#_100%");
    ASSERT_TRUE(QFileInfo::exists(html() + "/" + pageName + ".htm"));
    const QByteArray page = test::readAll(html() + "/" + pageName + ".htm");
    // No "?" anywhere means no character was replaced. Characters beyond the code page appear as
    // numeric references.
    EXPECT_FALSE(page.contains('?')) << page.toStdString();
    EXPECT_TRUE(
        page.contains("<h1 align=\"center\"><font color=\"#FF3333\">&#26085;&#26412; C# 100%</font></h1>"));
    EXPECT_TRUE(page.contains("&#26085;&#26412;&#35486; &lt;b&gt; &amp; \x80<br>"));
    // In link targets "#" becomes %23 and "%" becomes %25, while the file name keeps the
    // characters with blanks turned into underscores.
    EXPECT_TRUE(page.contains("<a href=\"&#26085;&#26412;_C%23_100%25-strategy.htm\">Strategy</a>"));
    EXPECT_TRUE(
        page.contains("Cheats for &#26085;&#26412; C# 100%, Play &quot;Station&quot; &lt;2&gt;, kovador"));
    // The blank is percent-encoded and the quote and brackets become entities, so no script
    // element reaches the page.
    EXPECT_TRUE(page.contains("<a href=\"http://home.test/a%20b&quot;&gt;&lt;script&gt;x&lt;/script&gt;\">"));
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_TRUE(
        test::readAll(html() + "/index.html")
            .contains("<a href=\"&#26085;&#26412;_C%23_100%25.htm\">&#26085;&#26412; C# 100%</a><br>"));

    // The single page: the title keeps its blanks in the file name, which
    // the links percent-encode.
    w->SelectCodeItem("C1");
    context.CurrentTitle = title;
    const QString file = dir.path() + "/single.htm";
    prompter.queueFile(file);
    w->SaveAsHTML_Click();
    const QByteArray single = test::readAll(file);
    EXPECT_TRUE(single.contains("<title>&#26085;&#26412; C# 100% - Made By Kovador!</title>"));
    EXPECT_TRUE(single.contains("&#26085;&#26412;&#35486; &lt;b&gt; &amp; \x80<br>"));
    // The single page takes the title itself as its page name, so its links carry the blanks as
    // %20 instead of underscores.
    EXPECT_TRUE(single.contains("<a href=\"&#26085;&#26412;%20C%23%20100%25-tips.htm\">"));
    EXPECT_FALSE(single.contains('?'));
}

TEST_F(Publish, SingleGamePageThatCannotBeWrittenIsReported)
{
    auto w = open(Items);
    w->SelectCodeItem("C1");
    context.CurrentTitle = "Metal Gear";
    // The path lies inside a folder that does not exist, so the write fails. Exactly one message
    // names the native path, gives the error after "could not be saved:" and uses an exclamation
    // icon.
    const QString file = dir.path() + "/missing folder/out.htm";
    prompter.queueFile(file);
    w->SaveAsHTML_Click();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.startsWith("The file " + QDir::toNativeSeparators(file) +
                                                       " could not be saved: "))
        << prompter.messages()[0].text.toStdString();
    EXPECT_EQ(prompter.messages()[0].icon, Icon::Exclamation);
}

} // namespace
