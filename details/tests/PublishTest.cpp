// HTML export and site generation through the real database window, against
// pages written by hand.
#include "../../cheatdb/tests/CheatTestUtil.h"
#include "AppContext.h"
#include "AppPaths.h"
#include "CodePage.h"
#include "CodeTreeWidget.h"
#include "HtmlExport.h"
#include "QStringPrint.h"
#include "RecordingShell.h"
#include "RichTextBox.h"
#include "ScriptedPrompter.h"
#include "SettingsStore.h"
#include "TestUtil.h"
#include "ctlCodeDetails.h"
#include "frmDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details;

namespace
{

const QString Items = QStringLiteral(
    "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES"
    " (1, 0, 'Metal Gear', 'Hold <L1> & press X' || char(13, 10) || 'Say \"don''t\" then it''s done', '',"
    "  'Tip one' || char(10) || 'Tip two'),"
    " (2, 0, 'Zelda', 'first', 'strat A', ''),"
    " (4, 0, 'Half: Life', 'x', 'y', 'z'),"
    " (3, 1, 'Zelda', 'second', NULL, 'tips B');");

class Publish : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = dir.path() + QStringLiteral("/Kovador");
        QDir().mkpath(program + QStringLiteral("/CheatLibs"));
        AppPaths::setProgramFolder(program);
        settings = std::make_unique<SettingsStore>(dir.path() + QStringLiteral("/settings.ini"));
        settings->setValue("Settings", "Times", "1");
        settings->setValue("Folders", "CheatDatabases", program + "/CheatLibs");
        context.prompter = &prompter;
        context.shell = &shell;
        context.settings = settings.get();
        cheatdb::test::makeCheatDb(program + "/Empty.mdb");
        test::writeAll(program + "/CheatDB.ini",
                       "[CheatDatabases]\r\nPlaystation=Playstation.mdb\r\n[CheatFilesPaths]\r\n"
                       "Playstation=Psx\r\n[Reviews]\r\nPlaystation=psx.txt\r\n");
    }
    std::unique_ptr<cheatdb::frmDatabase> open(const QString &sql)
    {
        cheatdb::test::makeCheatDb(program + "/CheatLibs/Playstation.mdb", sql);
        auto w = std::make_unique<cheatdb::frmDatabase>(context);
        w->resize(900, 500);
        EXPECT_TRUE(w->Load());
        return w;
    }
    QString html() const { return program + QStringLiteral("/html"); }
    // Every file of the folder equals the hand-written one of the same name,
    // and no file is missing or extra.
    void expectSameFiles(const QString &goldenFolder)
    {
        const QString expected = test::sourceDir() + "/details/tests/golden/" + goldenFolder;
        const QStringList want = QDir(expected).entryList(QDir::Files, QDir::Name);
        const QStringList got = QDir(html()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(got, want);
        for (const QString &name : want)
            EXPECT_EQ(test::readAll(html() + "/" + name), test::readAll(expected + "/" + name))
                << name.toStdString();
    }

    QTemporaryDir dir;
    QString program;
    std::unique_ptr<SettingsStore> settings;
    ScriptedPrompter prompter;
    RecordingShell shell;
    AppContext context;
};

TEST_F(Publish, SiteAsWrittenByHand)
{
    auto w = open(Items);
    ASSERT_EQ(w->tvCodeItems->NodeCount(), 5);
    QDir().mkpath(html());
    prompter.queueAnswer(Answer::Yes);
    w->SaveWebsite();
    ASSERT_FALSE(prompter.calls().isEmpty());
    EXPECT_EQ(
        prompter.calls().first().text,
        QString("Are you sure you want to save all games as html. It can take up to 30 minutes. Also, files "
                "with : or , in them cannot be saved."));
    EXPECT_EQ(prompter.calls().first().caption, QString("KOVA"));
    EXPECT_EQ(prompter.calls().first().buttons, Buttons::YesNo);
    EXPECT_EQ(prompter.calls().size(), 1);
    expectSameFiles("site");
    EXPECT_EQ(w->windowTitle(), QString("Cheat Database - Web Site Save Sucessfull!"));
    // The last node is selected and the editor shows its cheats again, not
    // the tips page just written; its record is unchanged.
    ASSERT_TRUE(w->tvCodeItems->currentItem());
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
    w->SaveWebsite(); // the html folder is made when it is missing
    expectSameFiles("root_only");
}

TEST_F(Publish, AnsweringNoWritesNothing)
{
    auto w = open(Items);
    QDir().mkpath(html());
    prompter.queueAnswer(Answer::No);
    w->SaveWebsite();
    EXPECT_TRUE(QDir(html()).entryList(QDir::Files).isEmpty());
}

TEST_F(Publish, IndexThatCannotBeWrittenIsReported)
{
    auto w = open(Items);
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
    w->SaveAsHTML_Click();
    EXPECT_EQ(prompter.last().kind, QString("save"));
    EXPECT_EQ(prompter.last().file.filter, QString("HTML Files (*.htm)|*.htm|HTML Files (*.html)|*.html"));
    EXPECT_EQ(prompter.last().file.fileName, QString("Metal Gear"));
    EXPECT_EQ(test::readAll(file),
              test::readAll(test::sourceDir() + "/details/tests/golden/single_game.htm"));

    // Cancelling writes nothing and says nothing.
    QFile::remove(file);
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(HtmlExport::BoxText(c.in), c.out) << c.in.toStdString();
}

} // namespace
