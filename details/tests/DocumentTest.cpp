#include "AppContext.h"
#include "CheatDocument.h"
#include "QStringPrint.h"
#include "RichTextBox.h"
#include "ScriptedPrompter.h"
#include "TestUtil.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details;

namespace
{

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.prompter = &prompter;
        context.CurrentTitle = "My Game";
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    const ScriptedPrompter::Call &lastFileDialog()
    {
        for (qsizetype i = prompter.calls().size() - 1; i >= 0; --i)
            if (prompter.calls()[i].kind == "open" || prompter.calls()[i].kind == "save")
                return prompter.calls()[i];
        return prompter.last();
    }
    QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start("pdftotext", {pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    AppContext context;
    RichTextBox box;
    CheatDocument doc{context};
};

TEST_F(DocumentTest, KvxRoundTrip)
{
    box.setText("abc");
    prompter.queueFile(path("abc.kvx"));
    doc.SaveKVX(box);
    EXPECT_EQ(lastFileDialog().kind, "save");
    EXPECT_EQ(lastFileDialog().file.filter, "KOVA Files (*.kvx)|*.kvx");
    EXPECT_EQ(lastFileDialog().file.fileName, "My Game");
    EXPECT_EQ(test::readAll(path("abc.kvx")), QByteArray("abc\r\n"));

    box.setText("other");
    prompter.queueFile(path("abc.kvx"));
    doc.OpenKVXFile(box);
    EXPECT_EQ(lastFileDialog().kind, "open");
    EXPECT_EQ(lastFileDialog().file.filter, "KOVA Files (*.kvx)|*.kvx");
    EXPECT_EQ(box.Text(), "abc\r\n");
}

TEST_F(DocumentTest, TextFilesAreInTheCodePage)
{
    box.setText(QString::fromUtf8("Café € 5\r\nline 2 日"));
    prompter.queueFile(path("My Game"));
    doc.SaveText(box);
    EXPECT_EQ(lastFileDialog().file.filter, "Text Files (*.txt)|*.txt");
    EXPECT_EQ(test::readAll(path("My Game")), QByteArray("Caf\xE9 \x80 5\r\nline 2 ?\r\n"));
    prompter.queueFile(path("My Game"));
    doc.OpenTextFile(box);
    EXPECT_EQ(lastFileDialog().file.fileName, "");
    EXPECT_EQ(box.Text(), QString::fromUtf8("Café € 5\r\nline 2 ?\r\n"));
}

TEST_F(DocumentTest, FailedOrCancelledOpenLeavesTheBox)
{
    box.setText("kept");
    prompter.queueFile(path("missing.txt"));
    doc.OpenTextFile(box);
    prompter.queueFile(QString());
    doc.OpenKVXFile(box);
    prompter.queueFile(QString());
    doc.OpenRTFFile(box);
    EXPECT_EQ(box.Text(), "kept");
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(DocumentTest, SaveCurrentNeedsANewCheatFile)
{
    const QString message =
        "Um, You must create a new file before you can save. Click file then click new cheat file.";
    box.setText("first");
    doc.SaveCurrent(box);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].text, message);
    EXPECT_EQ(prompter.messages()[0].caption, "KOVA");

    prompter.queueFile(QString()); // cancelled
    doc.NewCheat();
    doc.SaveCurrent(box);
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    prompter.queueFile(path("MyCheat"));
    doc.NewCheat();
    EXPECT_EQ(lastFileDialog().file.title, "Select File Type and Location");
    EXPECT_EQ(lastFileDialog().file.filter, "Text Files (*.txt)|*.txt|KOVA Files (*.kvx)|*.kvx");
    EXPECT_EQ(lastFileDialog().file.fileName, "MyCheat");
    EXPECT_TRUE(QDir(dir.path()).isEmpty()); // choosing the file writes nothing yet
    doc.SaveCurrent(box);
    EXPECT_EQ(test::readAll(path("MyCheat")), QByteArray("first\r\n"));
    box.setText("second, longer");
    doc.SaveCurrent(box);
    EXPECT_EQ(test::readAll(path("MyCheat")), QByteArray("second, longer\r\n"));
    // A later cancelled NewCheat keeps the target; save-as does not change it.
    prompter.queueFile(QString());
    doc.NewCheat();
    prompter.queueFile(path("other.txt"));
    doc.SaveText(box);
    EXPECT_EQ(doc.targetFile(), path("MyCheat"));
    EXPECT_EQ(prompter.messages().size(), 2);
}

TEST_F(DocumentTest, RtfSaveAndOpen)
{
    box.setText(QString::fromUtf8("Blue www.x.com and € text"));
    box.setSelStart(5);
    box.setSelLength(9);
    box.setSelColor(QColor(0, 0, 255));
    box.setSelUnderline(true);
    prompter.queueFile(path("cheat.rtf"));
    doc.SaveRTF(box);
    EXPECT_EQ(lastFileDialog().file.filter, "RTF Files (*.rtf)|*.rtf");
    EXPECT_EQ(lastFileDialog().file.fileName, "My Game");
    const QByteArray bytes = test::readAll(path("cheat.rtf"));
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    EXPECT_TRUE(bytes.endsWith("}\r\n"));

    RichTextBox other;
    prompter.queueFile(path("cheat.rtf"));
    doc.OpenRTFFile(other);
    EXPECT_EQ(lastFileDialog().file.filter, "Rich Text Files (*.rtf)|*.rtf");
    EXPECT_EQ(other.Text(), box.Text());
    other.setSelStart(6);
    EXPECT_EQ(other.SelColor(), QColor(0, 0, 255));
    EXPECT_TRUE(other.SelUnderline());
}

TEST_F(DocumentTest, PrintingAnEmptyBoxSaysSoAndAsksNothingElse)
{
    box.setText("");
    doc.PrintText(box);
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].kind, "message");
    EXPECT_EQ(prompter.calls()[0].text,
              "What the heck are you trying to print. There is nothing to print in this box.");
    EXPECT_EQ(prompter.calls()[0].caption, "KOVA");
}

TEST_F(DocumentTest, PrintingGoesThroughTheDialogToPaper)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (scripts/deps.sh installs it)";
    box.setText("Endless lives\r\nPress L1 + R1\r\nLevel select");
    prompter.queuePrint(false);
    doc.PrintText(box); // cancelled: nothing printed, nothing asked

    prompter.queuePrint(true, path("all.pdf"));
    doc.PrintText(box);
    QString text = pdfText(path("all.pdf"));
    EXPECT_TRUE(text.contains("Endless lives"));
    EXPECT_TRUE(text.contains("Level select"));

    box.setSelStart(int(box.Text().indexOf("Press")));
    box.setSelLength(13);
    prompter.queuePrint(true, path("selection.pdf"), true);
    doc.PrintText(box);
    text = pdfText(path("selection.pdf"));
    EXPECT_TRUE(text.contains("Press L1 + R1"));
    EXPECT_FALSE(text.contains("Endless"));

    // A selection, but all pages chosen: the selection goes, everything prints.
    prompter.queuePrint(true, path("chosen-all.pdf"), false);
    doc.PrintText(box);
    EXPECT_EQ(box.SelLength(), 0);
    text = pdfText(path("chosen-all.pdf"));
    EXPECT_TRUE(text.contains("Endless lives"));
    EXPECT_TRUE(text.contains("Level select"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

} // namespace
