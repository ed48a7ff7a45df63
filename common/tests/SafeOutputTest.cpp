// What leaves the program safely: values escaped for where they stand in a
// page, characters the code page cannot hold, links that never start a
// program, INI entries that read back as written, and the print dialog.
#include "common/CodePage.h"
#include "common/HtmlText.h"
#include "common/INIFunctions.h"
#include "common/ProfileFile.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/DesktopShell.h"
#include "common/ui/QtPrompter.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kova;

namespace
{

// Each value goes through all four escapers; the columns of a row give the expected text,
// attribute, address and fileAddress results, in that order.
TEST(HtmlRulesTest, EachPlaceHasItsEscaping)
{
    // Reading the rows: text escapes &, < and > but leaves quotes; attribute also turns quotes
    // into &quot;; address and fileAddress add %20 and %09 for space and tab on top of that, and
    // only fileAddress escapes #, % and ?, so an existing %41 stays in an address but becomes
    // %2541 in a file address.
    struct Case {
        QString value, text, attribute, address, fileAddress;
    } cases[] = {
        {"Plain", "Plain", "Plain", "Plain", "Plain"},
        {"Tom & \"Jerry\" <1>", "Tom &amp; \"Jerry\" &lt;1&gt;", "Tom &amp; &quot;Jerry&quot; &lt;1&gt;",
         "Tom%20&amp;%20&quot;Jerry&quot;%20&lt;1&gt;", "Tom%20&amp;%20&quot;Jerry&quot;%20&lt;1&gt;"},
        {"C#_100%_Fun?", "C#_100%_Fun?", "C#_100%_Fun?", "C#_100%_Fun?", "C%23_100%25_Fun%3F"},
        {"http://x.test/a b\t\"q\"", "http://x.test/a b\t\"q\"", "http://x.test/a b\t&quot;q&quot;",
         "http://x.test/a%20b%09&quot;q&quot;", "http://x.test/a%20b%09&quot;q&quot;"},
        {"http://x.test/%41", "http://x.test/%41", "http://x.test/%41", "http://x.test/%41",
         "http://x.test/%2541"},
        // A file name beyond the code page stays as it is; the page write makes
        // references of its characters.
        {QString::fromUtf8("\u65e5\u672c"), QString::fromUtf8("\u65e5\u672c"),
         QString::fromUtf8("\u65e5\u672c"), QString::fromUtf8("\u65e5\u672c"),
         QString::fromUtf8("\u65e5\u672c")},
    };
    // The value is streamed after each check so a failure names its row.
    for (const Case &c : cases) {
        EXPECT_EQ(Html::text(c.value), c.text) << c.value.toStdString();
        EXPECT_EQ(Html::attribute(c.value), c.attribute) << c.value.toStdString();
        EXPECT_EQ(Html::address(c.value), c.address) << c.value.toStdString();
        EXPECT_EQ(Html::fileAddress(c.value), c.fileAddress) << c.value.toStdString();
    }
}

TEST(HtmlRulesTest, CharactersBeyondTheCodePageBecomeReferences)
{
    // Japanese, a character outside the basic plane, the euro sign (which the
    // code page holds as 0x80) and a Latin-1 letter.
    const QString page = QString::fromUtf8("<p>\u65e5\u672c \U0001F600 \u20ac caf\u00e9</p>");
    // Each reference is the decimal code point: U+65E5 gives 26085, and the emoji, a surrogate
    // pair inside the QString, becomes the single reference 128512 rather than two.
    EXPECT_EQ(Html::encode(page), QByteArray("<p>&#26085;&#26412; &#128512; \x80 caf\xe9</p>"));
    // No character may fall back to a question mark in page output.
    EXPECT_FALSE(Html::encode(page).contains('?'));
    EXPECT_EQ(Html::encode(QStringLiteral("plain")), QByteArray("plain"));
    // Text files keep their rule: "?" for what the code page cannot hold.
    EXPECT_EQ(CodePage::encode(page), QByteArray("<p>?? ? \x80 caf\xe9</p>"));
}

TEST(CodePageTest, TellsWhichCharactersCannotBeKept)
{
    // Accented letters, the euro and the trade mark sign are all held, so the result is empty.
    EXPECT_EQ(CodePage::unheldCharacters(QString::fromUtf8("caf\u00e9 \u20ac \u2122")), QString());
    // Each unheld character is listed once, in the order first seen: the second U+65E5 is dropped,
    // the emoji counts as one character, and the ASCII letters between are left out.
    EXPECT_EQ(CodePage::unheldCharacters(QString::fromUtf8("\u65e5a\u65e5\U0001F600b\u0416")),
              QString::fromUtf8("\u65e5\U0001F600\u0416"));
    EXPECT_TRUE(CodePage::holds(0x20AC));
    EXPECT_FALSE(CodePage::holds(0x65E5));
}

class LinkTest : public ::testing::Test
{
protected:
    // Writes the content to a file in the temporary folder and, when asked, adds owner execute
    // permission so the file is a real program; returns its full path.
    QString file(const QString &name, const QByteArray &content, bool executable)
    {
        const QString path = dir.filePath(name);
        test::writeAll(path, content);
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
        return path;
    }
    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir dir;
};

TEST_F(LinkTest, OnlyAddressesAndDocumentsOpen)
{
    const QString text = file("notes.txt", "notes", false);
    const QString program = file("tool", "#!/bin/sh\nexit 0\n", true);
    const QString launcher = file("run.desktop", "[Desktop Entry]\nExec=xterm\n", false);
    const QString script = file("setup.sh", "echo hi\n", false);
    // A symlink with a document's name that points at the executable; the table expects it
    // refused, so the decision cannot rest on the name alone.
    QFile::link(program, dir.filePath("innocent.txt"));
    struct Case {
        QString target;
        QString address; // empty: refused
    } cases[] = {
        {"http://www.kova.net/a b", "http://www.kova.net/a b"},
        {"HTTPS://x.test/", "https://x.test/"},
        {"www.kova.net", "http://www.kova.net"},
        {"ftp.kova.net/pub", "ftp://ftp.kova.net/pub"},
        {"ftp://ftp.kova.net/pub", "ftp://ftp.kova.net/pub"},
        {"mailto:bob@x.com", "mailto:bob@x.com"},
        {text, QUrl::fromLocalFile(text).toString()},
        {QUrl::fromLocalFile(text).toString(), QUrl::fromLocalFile(text).toString()},
        {program, ""},
        {QUrl::fromLocalFile(program).toString(), ""},
        {dir.filePath("innocent.txt"), ""},
        {launcher, ""},
        {script, ""},
        {dir.path(), ""},
        {dir.filePath("missing.txt"), ""},
        {"/bin/sh", ""},
        {"http:/bin/sh", ""},
        {"mailto:", ""},
        {"javascript:alert(1)", ""},
        {"smb://host/share/tool.exe", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        const QUrl url = Shell::linkAddress(c.target);
        // A refused target is checked for an invalid URL rather than an empty string; the message
        // shows what was produced instead.
        if (c.address.isEmpty())
            EXPECT_FALSE(url.isValid()) << c.target.toStdString() << " -> " << url.toString().toStdString();
        else
            EXPECT_EQ(url.toString(), c.address) << c.target.toStdString();
    }
}

TEST_F(LinkTest, TheDesktopNeverRunsWhatALinkNames)
{
    // A program that leaves a mark when it runs.
    const QString mark = dir.filePath("ran");
    const QString program = file("www.tool", ("#!/bin/sh\ntouch '" + mark + "'\n").toUtf8(), true);
    DesktopShell shell;
    EXPECT_FALSE(shell.openLink(program));
    EXPECT_FALSE(shell.openLink(QUrl::fromLocalFile(program).toString()));
    // The suite's own programs are still started when asked for as programs.
    EXPECT_TRUE(shell.runProgram(program));
    // runProgram may return before the program has run, so this polls up to 100 times 20 ms, two
    // seconds, for the mark to appear.
    for (int i = 0; i < 100 && !QFile::exists(mark); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(mark));
    // Removing the mark lets the next check see whether openLink starts the program again.
    QFile::remove(mark);
    // A link never did run it.
    EXPECT_FALSE(shell.openLink(program));
    // A fixed 300 ms pause gives a wrongly started program time to leave its mark.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(mark));
    // A missing program makes runProgram report false.
    EXPECT_FALSE(shell.runProgram(dir.filePath("missing")));
}

class IniWriteTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Declared after prompter so prompter is constructed first; ini takes the prompter at
    // construction, and declaration order sets construction order.
    INIFunctions ini{prompter};
};

TEST_F(IniWriteTest, EntriesThatWouldNotReadBackAreRefused)
{
    const QString path = dir.filePath("reviews.ini");
    // The file's bytes before any write; every refused call must leave them exactly so.
    const QByteArray before = "[Game]\r\nCompany=Acme\r\n";
    test::writeAll(path, before);
    ini.CurrentIniFile = path;
    // Each row is a refused entry with the sentence expected in the prompt; in that sentence a
    // line break, CR LF included, shows as one space, and the key " ;note" counts as beginning
    // with ";" despite its leading space.
    struct Case {
        QString section, key, value;
        QString reason;
    } cases[] = {
        {"Game\r\n[Injected]", "Company", "x", "The section name \"Game [Injected]\" holds a line break."},
        {"Game", "Com\npany", "x", "The key name \"Com pany\" holds a line break."},
        {"Game", "Company", "Acme\r\nOverallRate=10", "The value of the key \"Company\" holds a line break."},
        {"Game", "Company", "Acme\rX", "The value of the key \"Company\" holds a line break."},
        {"Game", "Rate=10", "x", "The key name \"Rate=10\" holds \"=\"."},
        {"Game", "[Other]", "x", "The key name \"[Other]\" begins with \"[\"."},
        {"Game", " ;note", "x", "The key name \" ;note\" begins with \";\"."},
    };
    for (const Case &c : cases) {
        // Clearing per row makes the count check below see only this row's prompt.
        prompter.clear();
        // A refused write returns 0 and shows exactly one critical prompt that names the file.
        EXPECT_EQ(ini.WriteCurrentValue(c.value, c.section, c.key), 0) << c.reason.toStdString();
        ASSERT_EQ(prompter.calls().size(), 1) << c.reason.toStdString();
        EXPECT_EQ(prompter.last().text, c.reason + " Nothing was written to " + path + ".");
        EXPECT_EQ(prompter.last().caption, "Cannot Write");
        EXPECT_EQ(prompter.last().icon, Icon::Critical);
        EXPECT_EQ(test::readAll(path), before) << c.reason.toStdString();
        // Profile::write refuses the same entry by itself, returning false and leaving the file
        // unchanged.
        EXPECT_FALSE(Profile::write(path, c.section, c.key, c.value));
        EXPECT_EQ(test::readAll(path), before);
    }
    // Renaming to such a name is refused the same way.
    prompter.clear();
    // Both renames return 0 with one message each; the prompter is cleared once beforehand so the
    // count of 2 covers both.
    EXPECT_EQ(ini.RenameKey(path, "Game", "Company", "Maker=1"), 0);
    EXPECT_EQ(ini.RenameSection(path, "Game", "New\r\nGame"), 0);
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(test::readAll(path), before);

    // Ordinary entries, "=" and brackets in values included, still go in.
    prompter.clear();
    // Returns 1 on success; "=" and "[" are refused in key names but accepted inside a value, and
    // no prompt is shown.
    EXPECT_EQ(ini.WriteCurrentValue("a=b [c]", "Game", "Note"), 1);
    EXPECT_EQ(ini.ReadValue(path, "Game", "Note"), "a=b [c]");
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST(PrintDialogTest, OffersNoPageRange)
{
    QPrinter printer;
    for (const bool selection : {false, true}) {
        bool seen = false;
        // Each flag starts at the value that would fail its check, so a callback that never ran
        // cannot pass by default.
        bool pageRange = true, currentPage = true, selectionOffered = !selection;
        // A zero-delay single shot fires once the modal dialog's event loop is running; it reads
        // the options the dialog was opened with, then rejects it so printSetup returns.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            pageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
            currentPage = dialog->testOption(QAbstractPrintDialog::PrintCurrentPage);
            selectionOffered = dialog->testOption(QAbstractPrintDialog::PrintSelection);
            dialog->reject();
        });
        // Closes the dialog should the check above not find it.
        QTimer guard;
        // If the dialog is not found, this repeating 2 s timer closes whatever modal widget is
        // open so the test ends, and seen stays false.
        guard.setInterval(2000);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        guard.start();
        QtPrompter prompter;
        PrintRequest request;
        request.printer = &printer;
        request.selectionAvailable = selection;
        // printSetup returns false when the dialog is rejected.
        EXPECT_FALSE(prompter.printSetup(request)); // rejected
        ASSERT_TRUE(seen);
        EXPECT_FALSE(pageRange);
        EXPECT_FALSE(currentPage);
        // Selection is offered exactly when the request says a selection is available.
        EXPECT_EQ(selectionOffered, selection);
    }
}

} // namespace
