/*
 * Tests CheatDocument's open, save, new-cheat and print commands against a RichTextBox, with a
 * ScriptedPrompter standing in for every dialog and message box. Each test queues the file names,
 * answers or print choices it expects to be asked for, runs a command, then checks the recorded
 * calls and the bytes on disk in a temporary folder. Text and KVX files are checked as
 * Windows-1252 with a CRLF added at the end. RTF files are checked to keep colour, underline and
 * characters outside that code page. Failed saves, files over 64 MB and characters the code page
 * cannot hold are checked to produce a message or question instead of a silent result.
 */
#include "common/AppContext.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "details/CheatText.h"
#include "details/tests/QStringPrint.h"
#include "details/ui/CheatDocument.h"
#include "details/ui/RichTextBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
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
        // Walks the recorded calls from the newest back and stops at the first file dialog, so
        // message boxes recorded after it do not hide it.
        for (qsizetype i = prompter.calls().size() - 1; i >= 0; --i)
            if (prompter.calls()[i].kind == "open" || prompter.calls()[i].kind == "save")
                return prompter.calls()[i];
        // With no file dialog recorded at all, the newest call of any kind is returned, so the
        // checks on it fail instead of reading out of range.
        return prompter.last();
    }
    QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start("pdftotext", {pdf, "-"});
        // Waits up to 30 seconds; whatever pdftotext wrote by then is returned, and an empty
        // string means no text was found.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    AppContext context;
    RichTextBox box;
    // Fields are built in declaration order, so context exists before doc takes it, and SetUp
    // fills in its prompter before any command runs.
    CheatDocument doc{context};
};

TEST_F(DocumentTest, KvxRoundTrip)
{
    box.setText("abc");
    prompter.queueFile(path("abc.kvx"));
    // The save dialog offers the game title as its default name, and the written file gets a CRLF
    // after the text.
    doc.SaveKVX(box);
    EXPECT_EQ(lastFileDialog().kind, "save");
    EXPECT_EQ(lastFileDialog().file.filter, "KOVA Files (*.kvx)|*.kvx");
    EXPECT_EQ(lastFileDialog().file.fileName, "My Game");
    EXPECT_EQ(test::readAll(path("abc.kvx")), QByteArray("abc\r\n"));

    box.setText("other");
    prompter.queueFile(path("abc.kvx"));
    // Opening reads the file back as it is on disk, trailing CRLF included, and replaces the box's
    // "other".
    doc.OpenKVXFile(box);
    EXPECT_EQ(lastFileDialog().kind, "open");
    EXPECT_EQ(lastFileDialog().file.filter, "KOVA Files (*.kvx)|*.kvx");
    EXPECT_EQ(box.Text(), "abc\r\n");
}

TEST_F(DocumentTest, TextFilesAreInTheCodePage)
{
    box.setText(QString::fromUtf8("Café € 5\r\nline 2 日"));
    // The text holds 日, which Windows-1252 cannot store, so the save first asks; the queued No
    // chooses the plain-text save.
    prompter.queueAnswer(Answer::No); // save as text anyway
    prompter.queueFile(path("My Game"));
    doc.SaveText(box);
    EXPECT_EQ(lastFileDialog().file.filter, "Text Files (*.txt)|*.txt");
    // In Windows-1252, é is byte 0xE9 and € is 0x80, while 日 has no byte and becomes "?"; a final
    // CRLF is added.
    EXPECT_EQ(test::readAll(path("My Game")), QByteArray("Caf\xE9 \x80 5\r\nline 2 ?\r\n"));
    prompter.queueFile(path("My Game"));
    doc.OpenTextFile(box);
    // Unlike the save dialogs, the open dialog suggests no file name.
    EXPECT_EQ(lastFileDialog().file.fileName, "");
    EXPECT_EQ(box.Text(), QString::fromUtf8("Café € 5\r\nline 2 ?\r\n"));
}

TEST_F(DocumentTest, FailedOrCancelledOpenLeavesTheBox)
{
    box.setText("kept");
    prompter.queueFile(path("missing.txt"));
    // A file that does not exist, and two cancelled dialogs, all leave the box alone and show no
    // message.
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
    // With no target chosen yet, saving only shows the message.
    doc.SaveCurrent(box);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].text, message);
    EXPECT_EQ(prompter.messages()[0].caption, "KOVA");

    prompter.queueFile(QString()); // cancelled
    // A cancelled NewCheat chooses no target, so the next SaveCurrent shows the same message again
    // and writes nothing.
    doc.NewCheat();
    doc.SaveCurrent(box);
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    prompter.queueFile(path("MyCheat"));
    doc.NewCheat();
    // NewCheat offers both text and KVX types in one dialog and suggests the name it is given.
    EXPECT_EQ(lastFileDialog().file.title, "Select File Type and Location");
    EXPECT_EQ(lastFileDialog().file.filter, "Text Files (*.txt)|*.txt|KOVA Files (*.kvx)|*.kvx");
    EXPECT_EQ(lastFileDialog().file.fileName, "MyCheat");
    EXPECT_TRUE(QDir(dir.path()).isEmpty()); // choosing the file writes nothing yet
    doc.SaveCurrent(box);
    EXPECT_EQ(test::readAll(path("MyCheat")), QByteArray("first\r\n"));
    box.setText("second, longer");
    // Each SaveCurrent rewrites the same target in full, and the longer text replaces the shorter
    // one.
    doc.SaveCurrent(box);
    EXPECT_EQ(test::readAll(path("MyCheat")), QByteArray("second, longer\r\n"));
    // A later cancelled NewCheat keeps the target; save-as does not change it.
    prompter.queueFile(QString());
    doc.NewCheat();
    prompter.queueFile(path("other.txt"));
    doc.SaveText(box);
    // Neither a cancelled NewCheat nor a save-as with SaveText moves the target, and neither asks
    // anything.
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
    // The open dialog's filter wording differs from the save dialog's, though both match *.rtf.
    EXPECT_EQ(lastFileDialog().file.filter, "Rich Text Files (*.rtf)|*.rtf");
    EXPECT_EQ(other.Text(), box.Text());
    // A caret at 6 sits inside the formatted link, so the Sel getters report that run's format as
    // loaded from the file.
    other.setSelStart(6);
    EXPECT_EQ(other.SelColor(), QColor(0, 0, 255));
    EXPECT_TRUE(other.SelUnderline());
}

TEST_F(DocumentTest, PrintingAnEmptyBoxSaysSoAndAsksNothingElse)
{
    box.setText("");
    doc.PrintText(box);
    // Only the message is recorded; no print dialog follows for an empty box.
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
    // The queued false cancels the print dialog, so this call produces no file and asks nothing
    // more.
    prompter.queuePrint(false);
    doc.PrintText(box); // cancelled: nothing printed, nothing asked

    prompter.queuePrint(true, path("all.pdf"));
    doc.PrintText(box);
    QString text = pdfText(path("all.pdf"));
    EXPECT_TRUE(text.contains("Endless lives"));
    EXPECT_TRUE(text.contains("Level select"));

    box.setSelStart(int(box.Text().indexOf("Press")));
    box.setSelLength(13);
    // The third argument picks selection-only printing, so the PDF holds the 13 selected
    // characters "Press L1 + R1" and not the other lines.
    prompter.queuePrint(true, path("selection.pdf"), true);
    doc.PrintText(box);
    text = pdfText(path("selection.pdf"));
    EXPECT_TRUE(text.contains("Press L1 + R1"));
    EXPECT_FALSE(text.contains("Endless"));

    // A selection, but all pages chosen: the selection goes, everything prints.
    prompter.queuePrint(true, path("chosen-all.pdf"), false);
    doc.PrintText(box);
    // With all pages chosen while text was selected, the print clears the selection before
    // printing the whole box.
    EXPECT_EQ(box.SelLength(), 0);
    text = pdfText(path("chosen-all.pdf"));
    EXPECT_TRUE(text.contains("Endless lives"));
    EXPECT_TRUE(text.contains("Level select"));
    // Each queued print answer was used, so no call above skipped its dialog.
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// Text and KVX files hold Windows-1252 only: a text with other characters
// asks first and offers rich text, which keeps them.
TEST_F(DocumentTest, TextBeyondTheCodePageAsksBeforeSaving)
{
    const QString text = QString::fromUtf8("Ryu \u65e5\u672c \u65e5 caf\u00e9 \u20ac");
    // 日 appears twice in the text but is listed once in the question, in order of first
    // appearance, next to 本.
    const QString question = QString::fromUtf8(
        "This text holds characters that a text or KVX file cannot keep (\u65e5 \u672c). Saved as text, each "
        "of them becomes \"?\".\r\n\r\nSave it as an RTF file instead, which keeps them?\r\n\r\n"
        "Yes: save as RTF. No: save as text anyway. Cancel: do not save.");
    box.setText(text);
    using Save = void (CheatDocument::*)(const RichTextBox &);
    // The same three answers are run through both SaveText and SaveKVX by calling each through a
    // member pointer.
    for (const Save save : {Save(&CheatDocument::SaveText), Save(&CheatDocument::SaveKVX)}) {
        // Cancel: no dialog, no file.
        prompter.clear();
        prompter.queueAnswer(Answer::Cancel);
        (doc.*save)(box);
        // The question is the only call, so Cancel opens no file dialog.
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.last().text, question);
        EXPECT_EQ(prompter.last().caption, "KOVA");
        EXPECT_EQ(prompter.last().buttons, Buttons::YesNoCancel);
        EXPECT_EQ(prompter.last().icon, Icon::Question);

        // Yes: the RTF save, and the characters come back from the file.
        prompter.queueAnswer(Answer::Yes);
        prompter.queueFile(path("kept.rtf"));
        (doc.*save)(box);
        EXPECT_EQ(lastFileDialog().file.filter, "RTF Files (*.rtf)|*.rtf");
        RichTextBox reread;
        ASSERT_TRUE(reread.LoadFile(path("kept.rtf")));
        // Read back through a fresh box, the RTF file gives the same characters, with no CRLF
        // added.
        EXPECT_EQ(reread.Text(), text);

        // No: the text file as asked, "?" where a character could not be kept.
        prompter.queueAnswer(Answer::No);
        prompter.queueFile(path("plain.txt"));
        (doc.*save)(box);
        EXPECT_EQ(test::readAll(path("plain.txt")), QByteArray("Ryu ?? ? caf\xe9 \x80\r\n"));
        EXPECT_TRUE(prompter.allAnswersUsed());
        // Both files are removed so the next loop round writes them afresh.
        QFile::remove(path("kept.rtf"));
        QFile::remove(path("plain.txt"));
    }

    // The new cheat file asks the same before every save.
    prompter.clear();
    prompter.queueFile(path("new.kvx"));
    doc.NewCheat();
    prompter.queueAnswer(Answer::Cancel);
    doc.SaveCurrent(box);
    // Cancel on the question writes nothing, and the file's absence also shows that NewCheat
    // created no file.
    EXPECT_FALSE(QFile::exists(path("new.kvx")));
    prompter.queueAnswer(Answer::No);
    doc.SaveCurrent(box);
    EXPECT_EQ(test::readAll(path("new.kvx")), QByteArray("Ryu ?? ? caf\xe9 \x80\r\n"));

    // A text the code page holds is saved without a question.
    prompter.clear();
    // ™ has a Windows-1252 byte (0x99), as do é and €, so this text needs no question.
    box.setText(QString::fromUtf8("caf\u00e9 \u20ac \u2122"));
    prompter.queueFile(path("fine.txt"));
    doc.SaveText(box);
    // The single call is the file dialog.
    EXPECT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(test::readAll(path("fine.txt")), QByteArray("caf\xe9 \x80 \x99\r\n"));
}

// Every save that fails says so, with the file and the reason; the file that
// was there before stays as it was.
TEST_F(DocumentTest, FailedSavesAreReported)
{
    box.setText("cheat text");
    const QString folder = path("a folder");
    QDir().mkpath(folder);                                // a folder where the file should go
    const QString missing = path("no such folder/x.txt"); // a folder that is not there
    const QString kept = path("kept.txt");
    test::writeAll(kept, "old");
    // Without write permission on the folder, no new file can be made there, while the folder made
    // just before stays in place.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner); // no new files here
    // The probe tells whether permissions stop this user at all; when they do not, the case that
    // depends on them is skipped.
    const bool readOnlyFolder = !QFile(path("probe")).open(QIODevice::WriteOnly);
    struct Case {
        const char *name;
        std::function<void()> save;
        QString file;
    } cases[] = {
        {"text", [&] { doc.SaveText(box); }, folder},
        {"kvx", [&] { doc.SaveKVX(box); }, missing},
        {"rtf", [&] { doc.SaveRTF(box); }, folder},
        {"rtf into missing folder", [&] { doc.SaveRTF(box); }, missing},
        {"text over a file in a read-only folder", [&] { doc.SaveText(box); }, kept},
    };
    // Each case chooses a path that cannot be written, either a folder or a file inside a folder
    // that does not exist, and expects exactly one message for it.
    for (const Case &c : cases) {
        if (c.file == kept && !readOnlyFolder)
            continue; // run as a user whom permissions do not stop
        prompter.clear();
        prompter.queueFile(c.file);
        c.save();
        const auto messages = prompter.messages();
        ASSERT_EQ(messages.size(), 1) << c.name;
        // The message shows the path with the platform's separators and adds the reason after the
        // colon.
        EXPECT_TRUE(messages[0].text.startsWith("The file " + QDir::toNativeSeparators(c.file) +
                                                " could not be saved: "))
            << c.name << ": " << messages[0].text.toStdString();
        // The length check needs a reason after the colon; the path is compared unconverted
        // because swapping separators keeps its length.
        EXPECT_GT(messages[0].text.size(), ("The file " + c.file + " could not be saved: ").size()) << c.name;
        EXPECT_EQ(messages[0].caption, "KOVA");
        EXPECT_EQ(messages[0].icon, Icon::Exclamation);
    }
    // The failed save over kept.txt left its old content in place.
    EXPECT_EQ(test::readAll(kept), QByteArray("old"));

    // The new cheat file: chosen, then its save fails.
    prompter.clear();
    prompter.queueFile(folder);
    // Choosing a folder as the new cheat file is accepted at once; only the save reports it.
    doc.NewCheat();
    doc.SaveCurrent(box);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.startsWith("The file " + QDir::toNativeSeparators(folder) +
                                                       " could not be saved: "));
    // Write permission is given back so the temporary folder can delete what it holds.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A wrongly chosen huge file is refused before it is read.
TEST_F(DocumentTest, DocumentsLargerThan64MBAreRefused)
{
    const QString big = path("huge.kvx");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 64 MiB plus one byte is 67108865, the size the refusal message reports.
        ASSERT_TRUE(f.resize(64 * 1024 * 1024 + 1)); // sparse: no disk space taken
    }
    const QString limit = path("limit.txt");
    {
        QFile f(limit);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 * 1024 * 1024));
    }
    using Open = void (CheatDocument::*)(RichTextBox &);
    for (const Open open : {Open(&CheatDocument::OpenTextFile), Open(&CheatDocument::OpenKVXFile),
                            Open(&CheatDocument::OpenRTFFile)}) {
        box.setText("kept");
        prompter.clear();
        prompter.queueFile(big);
        (doc.*open)(box);
        EXPECT_EQ(box.Text(), "kept");
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.messages()[0].text,
                  "The file " + QDir::toNativeSeparators(big) +
                      " is too large to open (67108865 bytes). Documents of up to 64 MB can be opened.");
        EXPECT_EQ(prompter.messages()[0].icon, Icon::Exclamation);
    }
    // The rich text box refuses it on its own too.
    EXPECT_FALSE(box.LoadFile(big));
    EXPECT_EQ(box.Text(), "kept");
    // Exactly 64 MB is still a document.
    EXPECT_FALSE(CheatText::tooLarge(limit));
    QString text;
    EXPECT_TRUE(CheatText::read(limit, &text));
    // Each of the file's zero bytes comes back as one character.
    EXPECT_EQ(text.size(), 64 * 1024 * 1024);
}

} // namespace
