// The cheat files browser over a temporary cheat files folder.
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "details/tests/QStringPrint.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/frmCheatfiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details;

namespace
{

// Each test gets its own program folder, with settings, context, prompter, shell and a temporary
// dir from TestProgram, and a cheat files tree that SetUp lays out under program/Cheats.
class CheatFiles : public ::testing::Test, public test::TestProgram
{
protected:
    void SetUp() override
    {
        layOut();
        cheats = program + QStringLiteral("/Cheats");
        // With Times set, Load goes straight to the browser; FirstRunOffersTheDownloader removes
        // it to reach the downloader offer instead.
        settings->setValue("Settings", "Times", "1");
        settings->setValue("Folders", "CheatFiles", cheats);
        // The catalogue: the CheatFilesPaths section gives the systems listed and each one's
        // folder. Vectrex's folder is never created, so its cheat kind lists nothing.
        write("CheatDB.ini",
              "[CheatDatabases]\r\nPlaystation=Playstation.mdb\r\n"
              "[CheatFilesPaths]\r\nAtari ST=Atari ST\r\nPlaystation=Psx\r\nVectrex=Vectrex\r\n"
              "[Reviews]\r\nPlaystation=psx.txt\r\n");
        // Psx holds the Playstation cheats. readme.txt is there to show that only .kvx files are
        // listed; Gggs/3do, Strategy/Psx and the loose file at the top serve the other kinds.
        file("Psx/Crash.kvx", "Crash cheats\r\nsee www.crash.test now\r\n");
        file("Psx/Crash Team.kvx", "Team cheats\r\n");
        file("Psx/Ape.kvx", "Ape cheats\r\n");
        file("Psx/readme.txt", "not a cheat file\r\n");
        file("Gggs/3do/Gex.kvx", "Gex codes\r\n");
        file("Atari ST/Xenon.kvx", "Xenon\r\n");
        file("Strategy/Psx/Guide.kvx", "Guide\r\n");
        file("Loose.kvx", "loose\r\n");
    }
    // Writes bytes to a path relative to the cheat files folder, making any missing parent folders
    // first.
    void file(const QString &relative, const QByteArray &bytes)
    {
        const QString path = cheats + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        test::writeAll(path, bytes);
    }
    // The callbacks only record what the window asks for: each menu mode in order, and how often
    // the database window was closed. Load's result is kept in loaded for the tests to check.
    std::unique_ptr<frmCheatfiles> open()
    {
        auto w = std::make_unique<frmCheatfiles>(context);
        w->FixMenu = [this](const QString &mode) { menuModes << mode; };
        w->CloseDatabaseWindow = [this] { ++databaseCloses; };
        w->resize(800, 500);
        loaded = w->Load();
        return w;
    }
    // The list's texts in row order, which is the order the window sorted them into.
    static QStringList entries(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Sets both combo boxes and then calls the kind handler by hand, so the listing is rebuilt for
    // that system and kind in one step. A system that is not listed gives findText -1 and no
    // selection.
    void choose(frmCheatfiles &w, const QString &system, int kind)
    {
        w.List->setCurrentIndex(w.List->findText(system));
        w.CheatType->setCurrentIndex(kind);
        w.CheatType_Click();
    }

    // The cheat files folder, without a trailing slash; expected paths append "/...".
    QString cheats;
    QStringList menuModes;
    int databaseCloses = 0;
    bool loaded = false;
};

// The saved kind 1 and system index 0 select Atari ST with its second kind, which the catalogue
// maps to Gggs/3do. The open database window is closed exactly once.
TEST_F(CheatFiles, OpensWithTheLastSystemAndKind)
{
    settings->setValue("Settings", "CheatType", "1");
    settings->setValue("Settings", "DatabaseSystem", "0");
    context.DatabaseWindowOpen = true;
    auto w = open();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(databaseCloses, 1);
    EXPECT_EQ(menuModes, QStringList{"CheatFiles"});
    EXPECT_TRUE(context.CheatFilesWindowOpen);
    EXPECT_TRUE(context.CheatFilesIsActiveDocument);
    EXPECT_FALSE(context.DatabaseIsActiveDocument);
    // systems from the catalogue's second section, in file order
    QStringList systems;
    for (int i = 0; i < w->List->count(); ++i)
        systems << w->List->itemText(i);
    EXPECT_EQ(systems, (QStringList{"Atari ST", "Playstation", "Vectrex"}));
    // "Atari ST" with Game Genie-Shark is the 3do folder
    EXPECT_EQ(w->CheatsPath, cheats + "/Gggs/3do/");
    EXPECT_EQ(entries(w->List1), QStringList{"Gex"});
    EXPECT_EQ(w->windowTitle(), QString("Cheat Files - Ready"));

    // Closing clears both window flags and switches the menu back to "Other".
    w->close();
    EXPECT_FALSE(context.CheatFilesWindowOpen);
    EXPECT_FALSE(context.CheatFilesIsActiveDocument);
    EXPECT_EQ(menuModes.last(), QString("Other"));
}

// Without LastSystem the first system is shown, but no kind is selected, so no folder is read and
// the list stays empty.
TEST_F(CheatFiles, WithoutLastSystemNothingIsListed)
{
    context.options.LastSystem = false;
    auto w = open();
    EXPECT_EQ(w->List->currentText(), QString("Atari ST"));
    EXPECT_EQ(w->CheatType->currentIndex(), -1);
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_TRUE(w->CheatsPath.isEmpty());
}

// Each case picks a system and kind, then checks the folder, the files listed and the two saved
// settings. The -9 default makes a setting that was never written fail the check.
TEST_F(CheatFiles, FolderOfEachKind)
{
    context.options.LastSystem = false;
    auto w = open();
    const struct {
        const char *system;
        int kind;
        QString folder;
        QStringList listed;
    } cases[] = {
        // sorted as listed, with the extension: "Crash Team.kvx" before "Crash.kvx"
        {"Playstation", 0, "/Psx/", {"Ape", "Crash Team", "Crash"}},
        {"Atari ST", 0, "/Atari ST/", {"Xenon"}},
        {"Atari ST", 1, "/Gggs/3do/", {"Gex"}},
        {"Playstation", 2, "/Strategy/Psx/", {"Guide"}},
        // no folder of its own: the cheat files folder itself
        {"Vectrex", 1, "/", {"Loose"}},
        {"Vectrex", 2, "/", {"Loose"}},
        // the catalogue names a folder that is not there
        {"Vectrex", 0, "/Vectrex/", {}},
    };
    for (const auto &c : cases) {
        choose(*w, c.system, c.kind);
        EXPECT_EQ(w->CheatsPath, cheats + c.folder) << c.system << c.kind;
        EXPECT_EQ(entries(w->List1), c.listed) << c.system << c.kind;
        EXPECT_EQ(w->windowTitle(), QString("Cheat Files - Ready"));
        EXPECT_EQ(settings->intValue("Settings", "CheatType", -9), c.kind);
        EXPECT_EQ(settings->intValue("Settings", "DatabaseSystem", -9), w->List->findText(c.system));
    }
}

TEST_F(CheatFiles, ChoosingAFileReadsItWithLinksMarked)
{
    auto w = open();
    choose(*w, "Playstation", 0);
    w->List1->setCurrentRow(2);
    w->List1_Click();
    EXPECT_EQ(w->Text1->Text(), QString("Crash cheats\r\nsee www.crash.test now\r\n"));
    EXPECT_EQ(w->windowTitle(), QString("Cheat Files - Crash"));
    const int at = w->Text1->Text().indexOf("www.");
    w->Text1->setSelStart(at + 1);
    w->Text1->setSelLength(1);
    EXPECT_TRUE(w->Text1->SelUnderline());
    // an unreadable file leaves the text as it was
    QFile::remove(cheats + "/Psx/Ape.kvx");
    w->List1->setCurrentRow(0);
    w->List1_Click();
    EXPECT_EQ(w->Text1->Text(), QString("Crash cheats\r\nsee www.crash.test now\r\n"));
}

TEST_F(CheatFiles, FindBoxInBothModes)
{
    auto w = open();
    choose(*w, "Playstation", 0);
    // First matching: the first entry that begins with the text
    w->cboFind->setEditText("CRA");
    EXPECT_EQ(w->List1->currentRow(), 1);
    EXPECT_EQ(w->Text1->Text(), QString("Team cheats\r\n"));
    // No match clears the selection but leaves the last file's text in the box.
    w->cboFind->setEditText("zzz");
    EXPECT_EQ(w->List1->currentRow(), -1);
    EXPECT_EQ(w->Text1->Text(), QString("Team cheats\r\n"));
    // Exact match: nothing until the whole name is typed
    context.options.SearchExact = true;
    w->cboFind->setEditText("Cras");
    EXPECT_EQ(w->List1->currentRow(), -1);
    // Exact matching also ignores case: "crash" selects row 2 only when the whole name is typed.
    w->cboFind->setEditText("crash");
    EXPECT_EQ(w->List1->currentRow(), 2);
    EXPECT_EQ(w->Text1->Text(), QString("Crash cheats\r\nsee www.crash.test now\r\n"));
}

// The user picks with the mouse and the keyboard: a combo box's list is
// opened by a click and walked with the arrow keys, Enter takes the entry.
TEST_F(CheatFiles, TheUserChoosesSystemKindAndFileWithMouseAndKeys)
{
    context.options.LastSystem = false;
    auto w = open();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Opens the popup by a click, goes Home to the first entry, then presses Down until the
    // highlighted entry is the one wanted. The loop stops after count steps so a missing entry
    // cannot spin forever. Return takes the entry and closes the popup. Keys go to focusWidget
    // because the open popup holds the focus.
    auto pick = [](QComboBox *combo, const QString &text) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(combo->view()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->view()->currentIndex().data().toString() != text; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(combo->currentText(), text);
    };
    pick(w->List, "Playstation");
    // The kind is picked by its own item text, so the test does not depend on the labels of the
    // kinds.
    pick(w->CheatType, w->CheatType->itemText(2));
    EXPECT_EQ(w->CheatsPath, cheats + "/Strategy/Psx/");
    EXPECT_EQ(entries(w->List1), QStringList{"Guide"});
    pick(w->CheatType, w->CheatType->itemText(0));
    EXPECT_EQ(w->CheatsPath, cheats + "/Psx/");
    ASSERT_EQ(entries(w->List1), (QStringList{"Ape", "Crash Team", "Crash"}));
    EXPECT_EQ(settings->intValue("Settings", "CheatType", -9), 0);

    // A click on a file shows it.
    QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                      w->List1->visualItemRect(w->List1->item(2)).center());
    EXPECT_EQ(w->Text1->Text(), QString("Crash cheats\r\nsee www.crash.test now\r\n"));
    EXPECT_EQ(w->windowTitle(), QString("Cheat Files - Crash"));

    // The find box: clicked, its text replaced by what is typed.
    QTest::mouseClick(w->cboFind->lineEdit(), Qt::LeftButton);
    // An editable combo box keeps the focus itself and passes the keys on.
    ASSERT_EQ(QApplication::focusWidget(), w->cboFind);
    // Ctrl+A selects the text already in the box, so the typed "ape" replaces it rather than being
    // appended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "ape");
    EXPECT_EQ(w->List1->currentRow(), 0);
    EXPECT_EQ(w->Text1->Text(), QString("Ape cheats\r\n"));
    // Nothing in this walk through may raise a message or dialog.
    EXPECT_TRUE(prompter.calls().isEmpty());
}

// With no file chosen the text box is empty, and printing shows exactly one message instead of
// printing.
TEST_F(CheatFiles, PrintingAnEmptyBoxSaysSo)
{
    auto w = open();
    w->PrintCheatFile();
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().kind, QString("message"));
    EXPECT_EQ(prompter.last().text,
              QString("What the heck are you trying to print. There is nothing to print in this box."));
    EXPECT_EQ(prompter.last().caption, QString("KOVA"));
}

// pdftotext turns the printed PDF back into text so the printed output can be compared. Without it
// the test is skipped.
TEST_F(CheatFiles, PrintsAndCopiesAFile)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (scripts/deps.sh installs it)";
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    choose(*w, "Playstation", 0);
    // The user clicks the file in the list.
    const QRect row = w->List1->visualItemRect(w->List1->item(2));
    QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {}, row.center());
    const QString text = "Crash cheats\r\nsee www.crash.test now\r\n";
    ASSERT_EQ(w->Text1->Text(), text);

    const QString pdf = dir.path() + "/out.pdf";
    // The queued answer accepts the next print dialog, with output going to out.pdf.
    prompter.queuePrint(true, pdf);
    w->PrintCheatFile();
    EXPECT_EQ(prompter.last().kind, QString("print"));
    QProcess p;
    p.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList printed;
    // Lines are split on CR, LF and form feed, trimmed, and blank lines dropped, so only the
    // printed words remain in order.
    for (const QString &line :
         QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression("[\r\n\f]+")))
        if (!line.trimmed().isEmpty())
            printed << line.trimmed();
    // The text, and the page number the printout adds at the foot.
    EXPECT_EQ(printed, (QStringList{"Crash cheats", "see www.crash.test now", "1"}));

    // Select All, then Copy: the whole file on the clipboard, as plain text.
    QApplication::clipboard()->setText("before");
    // Select All spans the whole text, from 0 for TextLength characters.
    w->EditSelectAll_Click();
    EXPECT_EQ(w->Text1->SelStart(), 0);
    EXPECT_EQ(w->Text1->SelLength(), w->Text1->TextLength());
    w->EditCopy_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    // Copy puts plain text only on the clipboard; no HTML version comes with it.
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());
    // A part of it: only that part.
    w->Text1->setSelStart(int(text.indexOf("www.")));
    w->Text1->setSelLength(14);
    w->EditCopy_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("www.crash.test"));
}

// With Times removed this is a first run. Answering Yes opens the updater, and Load reports
// failure. Times, the cheat files folder and HTMLFormat are all set as a result.
TEST_F(CheatFiles, FirstRunOffersTheDownloader)
{
    settings->remove("Settings", "Times");
    prompter.queueAnswer(Answer::Yes);
    auto w = open();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(prompter.last().caption, QString("No Cheat Files Found"));
    EXPECT_EQ(shell.opened, QStringList{AppPaths::updaterProgram()});
    EXPECT_EQ(settings->value("Settings", "Times"), QString("1"));
    EXPECT_EQ(settings->value("Folders", "CheatFiles"), program + "/Cheats");
    EXPECT_FALSE(settings->value("Settings", "HTMLFormat").isEmpty());
}

} // namespace
