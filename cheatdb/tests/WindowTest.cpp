// The database window for real, offscreen, with a scripted prompter.
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "details/ui/ctlCodeDetails.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::fillProgramFolder;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// The question asked when no cheats have been downloaded, compared word for word; its line break
// is CR LF.
const QString FirstRunText =
    QStringLiteral("You have not downloaded any cheats yet. You have to download the database at least.\r\n"
                   "Would you like to download cheats now?");

// Each test gets a program folder from kova::test::TestProgram, with the scripted prompter,
// settings store, shell and context this fixture uses. SetUp adds six one-item cheat databases and
// a catalogue naming them.
class Window : public ::testing::Test, public kova::test::TestProgram
{
protected:
    void SetUp() override
    {
        // The databases below are written into CheatLibs, so the folder is laid out first.
        layOut({QStringLiteral("CheatLibs")});
        QString ini = QStringLiteral("[CheatDatabases]\r\n");
        // Six systems, numbered 0 to 5. System i's catalogue line names sysi.mdb, and that file
        // holds a single top-level item "Game of system i". For example, i = 5 gives "System
        // 5=sys5.mdb" and "Game of system 5", so the root's one child text shows which database
        // the tree holds.
        for (int i = 0; i < 6; ++i) {
            ini += QStringLiteral("System %1=sys%1.mdb\r\n").arg(i);
            makeCheatDb(
                program + QStringLiteral("/CheatLibs/sys%1.mdb").arg(i),
                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Game of system %1', 'c', '', '');")
                    .arg(i));
        }
        // Only System 0 gets a cheat-files folder and a review entry.
        ini += QStringLiteral("[CheatFilesPaths]\r\nSystem 0=Sys0\r\n[Reviews]\r\nSystem 0=sys0.txt\r\n");
        // The catalogue is passed as UTF-8 bytes with CR LF line ends.
        fillProgramFolder(program, ini.toUtf8());
    }

    // Marks the CheatLibs folder as already used, so Load does not ask the first-run question;
    // tests that call this expect no "No Cheat Files Found" prompt.
    void notFirstRun() { TestProgram::notFirstRun(program + QStringLiteral("/CheatLibs")); }

    // Makes and loads a new window on the shared context. Load's result is kept in loaded, and the
    // window is returned either way, so a test can still inspect a window that failed to load.
    std::unique_ptr<frmDatabase> open()
    {
        auto w = std::make_unique<frmDatabase>(context);
        w->resize(900, 500);
        loaded = w->Load();
        return w;
    }

    // Texts of the direct children only, in tree order; this checks both which games the root
    // shows and the order they appear in.
    static QStringList childTexts(QTreeWidgetItem *item)
    {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }

    // Result of the latest open(); stays false until open() is called.
    bool loaded = false;
};

// Answering No still opens the window, puts the folder settings back to the program's own folders
// and records no Times value, so the next open asks the same question again.
TEST_F(Window, FirstRunAnsweredNoOpensAndAsksAgainNextTime)
{
    // The Reviews folder is set elsewhere first, to show that opening overwrites it with
    // program/Reviews.
    settings->setValue(QStringLiteral("Folders"), QStringLiteral("Reviews"),
                       QStringLiteral("/somewhere/else"));
    // This queued answer is taken by the first-run question; the test then expects exactly one
    // message.
    prompter.queueAnswer(Answer::No);
    auto w = open();
    EXPECT_TRUE(loaded);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first().text, FirstRunText);
    EXPECT_EQ(prompter.messages().first().caption, QStringLiteral("No Cheat Files Found"));
    EXPECT_EQ(prompter.messages().first().buttons, Buttons::YesNo);
    EXPECT_EQ(settings->value(QStringLiteral("Folders"), QStringLiteral("Reviews")),
              program + QStringLiteral("/Reviews"));
    EXPECT_EQ(settings->value(QStringLiteral("Folders"), QStringLiteral("CheatDatabases")),
              program + QStringLiteral("/CheatLibs"));
    EXPECT_EQ(settings->value(QStringLiteral("Folders"), QStringLiteral("Companys")), program);
    // With no Times value written, the second open below asks again.
    EXPECT_FALSE(settings->contains(QStringLiteral("Settings"), QStringLiteral("Times")));
    EXPECT_TRUE(context.DatabaseWindowOpen);
    EXPECT_TRUE(context.DatabaseIsActiveDocument);
    EXPECT_EQ(w->List->count(), 6);
    // Answering No launches nothing.
    EXPECT_TRUE(shell.opened.isEmpty());
    w->close();
    EXPECT_FALSE(context.DatabaseWindowOpen);

    settings->setValue(QStringLiteral("Folders"), QStringLiteral("Reviews"),
                       QStringLiteral("/somewhere/else"));
    // Clearing the recorded messages makes the count of 1 below refer to the second window's
    // question only.
    prompter.clear();
    prompter.queueAnswer(Answer::No);
    auto again = open();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first().caption, QStringLiteral("No Cheat Files Found"));
    EXPECT_EQ(settings->value(QStringLiteral("Folders"), QStringLiteral("Reviews")),
              program + QStringLiteral("/Reviews"));
}

// Answering Yes makes Load return false, launch the updater and record Times = 1. The window gets
// no database and is not marked open. A second window then loads without asking.
TEST_F(Window, FirstRunAnsweredYesStartsTheUpdaterAndCloses)
{
    QStringList modes;
    prompter.queueAnswer(Answer::Yes);
    auto w = std::make_unique<frmDatabase>(context);
    w->FixMenu = [&](const QString &mode) { modes << mode; };
    EXPECT_FALSE(w->Load());
    EXPECT_EQ(shell.opened, QStringList{AppPaths::updaterProgram()});
    // This Times value is what lets the second open skip the question.
    EXPECT_EQ(settings->value(QStringLiteral("Settings"), QStringLiteral("Times")), QStringLiteral("1"));
    EXPECT_FALSE(w->database());
    EXPECT_FALSE(context.DatabaseWindowOpen);

    prompter.clear();
    auto again = open();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(again->database());
}

// With the LastSystem option on, the saved system index 5 is selected and opened. With it off,
// index 0 is opened and the saved index is overwritten with 0.
TEST_F(Window, LastViewedSystemIsShownWhenTheOptionIsSet)
{
    notFirstRun();
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("LastCheatSystem"), 5);
    context.options.LastSystem = true;
    {
        auto w = open();
        EXPECT_EQ(w->List->currentIndex(), 5);
        EXPECT_EQ(w->DatabasePath, program + QStringLiteral("/CheatLibs/sys5.mdb"));
        QTreeWidgetItem *root = w->tvCodeItems->Root();
        ASSERT_TRUE(root);
        EXPECT_EQ(childTexts(root), QStringList{QStringLiteral("Game of system 5")});
        // Opening stores both the system index and the database path back into the settings.
        EXPECT_EQ(settings->intValue(QStringLiteral("Settings"), QStringLiteral("LastCheatSystem"), -1), 5);
        EXPECT_EQ(settings->value(QStringLiteral("Settings"), QStringLiteral("LastDB")), w->DatabasePath);
    }
    context.options.LastSystem = false;
    auto w = open();
    EXPECT_EQ(w->List->currentIndex(), 0);
    EXPECT_EQ(childTexts(w->tvCodeItems->Root()), QStringList{QStringLiteral("Game of system 0")});
    EXPECT_EQ(settings->intValue(QStringLiteral("Settings"), QStringLiteral("LastCheatSystem"), -1), 0);
    // Choosing another system opens it.
    w->List->setCurrentIndex(3);
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the test
    // emits it itself to run the window's handler.
    Q_EMIT w->List->activated(3);
    EXPECT_EQ(childTexts(w->tvCodeItems->Root()), QStringList{QStringLiteral("Game of system 3")});
    EXPECT_EQ(settings->intValue(QStringLiteral("Settings"), QStringLiteral("LastCheatSystem"), -1), 3);
}

// With no catalogue and a LastDB that no longer exists, one "File Not Found" message appears, the
// system list is empty and the window falls back to program/Empty.mdb, which becomes the new
// LastDB. The tree then shows only the bold root.
TEST_F(Window, MissingCatalogueAndLastDatabaseOpenTheTemplate)
{
    notFirstRun();
    // Without CheatDB.ini there are no systems to list.
    QFile::remove(program + QStringLiteral("/CheatDB.ini"));
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("LastDB"),
                       program + QStringLiteral("/gone.mdb"));
    auto w = open();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first().text, program + QStringLiteral("/CheatDB.ini not found."));
    EXPECT_EQ(prompter.messages().first().caption, QStringLiteral("File Not Found"));
    EXPECT_EQ(w->List->count(), 0);
    EXPECT_EQ(w->DatabasePath, program + QStringLiteral("/Empty.mdb"));
    EXPECT_EQ(settings->value(QStringLiteral("Settings"), QStringLiteral("LastDB")), w->DatabasePath);
    ASSERT_EQ(w->tvCodeItems->topLevelItemCount(), 1);
    EXPECT_EQ(w->tvCodeItems->Root()->childCount(), 0);
    EXPECT_TRUE(w->tvCodeItems->Root()->font(0).bold());
    // The template got the two tables it lacked.
    EXPECT_EQ(queryText(w->DatabasePath, QStringLiteral("select Version from CodeDBVersion")),
              QStringLiteral("1.0.0"));
    // The codefiles table exists and is empty.
    EXPECT_EQ(queryText(w->DatabasePath, QStringLiteral("select count(*) from codefiles")),
              QStringLiteral("0"));
}

// A missing file and a file that is not a database both leave only the "No Database Found" node,
// with no database and no message. A Jet file is converted once, after a Yes, with a backup kept
// beside it.
TEST_F(Window, MissingForeignAndJetFiles)
{
    notFirstRun();
    auto w = open();
    // An ASSERT inside this lambda returns only from the lambda, so the test goes on after a
    // failed check.
    auto onlyFailureNode = [&] {
        ASSERT_EQ(w->tvCodeItems->topLevelItemCount(), 1);
        EXPECT_EQ(CodeTreeWidget::Key(w->tvCodeItems->topLevelItem(0)), QStringLiteral("No Database Found"));
        EXPECT_EQ(w->tvCodeItems->topLevelItem(0)->text(0),
                  QStringLiteral("There was no database found for this system. Please download one."));
        EXPECT_EQ(w->ctlCodeItemDetails->text(), details::ctlCodeDetails::NoDatabaseText());
        EXPECT_FALSE(w->database());
    };
    w->OpenDatabase(program + QStringLiteral("/CheatLibs/none.mdb"));
    onlyFailureNode();
    // The path is recorded as LastDB even though opening it failed.
    EXPECT_EQ(settings->value(QStringLiteral("Settings"), QStringLiteral("LastDB")),
              program + QStringLiteral("/CheatLibs/none.mdb"));
    const QString text = program + QStringLiteral("/CheatLibs/text.mdb");
    // A file whose contents are plain text, not a database.
    kova::test::writeAll(text, "not a database");
    w->OpenDatabase(text);
    onlyFailureNode();
    // Clicking the message node loads nothing.
    Q_EMIT w->tvCodeItems->itemClicked(w->tvCodeItems->topLevelItem(0), 0);
    EXPECT_EQ(w->ctlCodeItemDetails->text(), details::ctlCodeDetails::NoDatabaseText());
    EXPECT_TRUE(prompter.messages().isEmpty());

    // A Jet file: converted once, after the user agreed, the tables added.
    const QString jet = program + QStringLiteral("/CheatLibs/old.mdb");
    // QFile::copy carries over the fixture's permissions, so the copy is made writable by its
    // owner before the conversion writes to it.
    QFile::copy(kova::test::fixture(QStringLiteral("mdb/jet4_memo_ole_v2003.mdb")), jet);
    QFile::setPermissions(jet, QFile::ReadOwner | QFile::WriteOwner);
    // This Yes answers the conversion question, the only message expected.
    prompter.queueAnswer(Answer::Yes);
    w->OpenDatabase(jet);
    ASSERT_EQ(prompter.messages().size(), 1);
    // The question names the backup: old.mdb becomes old.jet-backup.mdb in the same folder.
    EXPECT_TRUE(prompter.messages().first().text.contains(QStringLiteral("old.jet-backup.mdb")));
    EXPECT_TRUE(w->database());
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("/CheatLibs/old.jet-backup.mdb")));
    EXPECT_EQ(queryText(jet, QStringLiteral("select count(*) from codefiles")), QStringLiteral("0"));
    // It has no cheat items: the fill fails and says so.
    EXPECT_EQ(CodeTreeWidget::Key(w->tvCodeItems->topLevelItem(0)), QStringLiteral("No Database Found"));
    // The converted file opens without a new question, so the count stays at 1.
    w->OpenDatabase(jet);
    EXPECT_EQ(prompter.messages().size(), 1);
}

// Builds a tree from rows whose parents come after their children by ID, then checks icons, node
// counts, title updates on expand, click handling, and how a fill ends with a broken parent link
// or an empty table.
TEST_F(Window, FillTreeClicksIconsAndTheFailureNode)
{
    notFirstRun();
    // Parents after their children in ID order, siblings out of order.
    makeCheatDb(program + QStringLiteral("/CheatLibs/sys0.mdb"),
                QStringLiteral("INSERT INTO codeitems VALUES (1, 3, 'Z cheat', 'zz', '', '');"
                               "INSERT INTO codeitems VALUES (2, 1, 'deep', 'd', '', '');"
                               "INSERT INTO codeitems VALUES (3, 0, 'zelda', 'the code', '', '');"
                               "INSERT INTO codeitems VALUES (4, 0, 'Mario', '', '', '');"
                               "INSERT INTO codeitems VALUES (5, 0, 'metroid', '', '', '');"));
    auto w = open();
    CodeTreeWidget *tv = w->tvCodeItems;
    QTreeWidgetItem *root = tv->Root();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_EQ(tv->currentItem(), root);
    // The root's children are sorted case-insensitively. Inserted as zelda(3), Mario(4),
    // metroid(5), they come out as Mario, metroid, zelda.
    EXPECT_EQ(childTexts(root), (QStringList{"Mario", "metroid", "zelda"}));
    // Code nodes are found by "C" plus their ID. C3 is zelda; C2 is 'deep', whose parent 1 ('Z
    // cheat') sits under zelda.
    QTreeWidgetItem *zelda = tv->Node(QStringLiteral("C3"));
    QTreeWidgetItem *deep = tv->Node(QStringLiteral("C2"));
    // A node with children gets FOLDER, a leaf gets CHILD, and the root gets VIEWBOOKMARKS.
    EXPECT_EQ(CodeTreeWidget::IconKey(zelda), QStringLiteral("FOLDER"));
    EXPECT_EQ(CodeTreeWidget::IconKey(deep), QStringLiteral("CHILD"));
    EXPECT_EQ(CodeTreeWidget::IconKey(root), QStringLiteral("VIEWBOOKMARKS"));
    // Counts the nodes below the given one: five code items under the root, and two (Z cheat and
    // deep) under zelda.
    EXPECT_EQ(w->RecursiveCountNodes(root, true), 5);
    EXPECT_EQ(w->RecursiveCountNodes(zelda, true), 2);
    // The root is the first node added in the fill.
    EXPECT_EQ(tv->NodesInAddedOrder().first(), root);

    // Expanding zelda switches its icon to OPENFOLDER and puts its label in the window title and
    // in context.CurrentTitle.
    zelda->setExpanded(true);
    EXPECT_EQ(CodeTreeWidget::ExpandedIconKey(zelda), QStringLiteral("OPENFOLDER"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - zelda"));
    EXPECT_EQ(context.CurrentTitle, QStringLiteral("zelda"));
    // Expanding and then collapsing 'Z cheat' brings its icon back to FOLDER.
    deep->parent()->setExpanded(true);
    deep->parent()->setExpanded(false);
    EXPECT_EQ(CodeTreeWidget::IconKey(deep->parent()), QStringLiteral("FOLDER"));

    // A click shows the item's code text; the title stays as the expand left it.
    Q_EMIT tv->itemClicked(zelda, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - zelda"));
    ASSERT_TRUE(w->ctlCodeItemDetails->currentRecord());
    EXPECT_EQ(w->ctlCodeItemDetails->text(), QStringLiteral("the code"));
    // The root has no record behind it, so clicking it clears the details without touching the
    // title.
    Q_EMIT tv->itemClicked(root, 0);
    EXPECT_FALSE(w->ctlCodeItemDetails->currentRecord());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cheat Database - zelda"));

    // A row deleted elsewhere: the click says so and the program goes on.
    w->database()->Execute(QStringLiteral("delete from codeitems where id = ?"), {5});
    // The node is still in the tree, but its row is gone.
    Q_EMIT tv->itemClicked(tv->Node(QStringLiteral("C5")), 0);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first().text, QStringLiteral("This item is no longer in the database."));
    EXPECT_FALSE(w->ctlCodeItemDetails->currentRecord());

    // Item 1 now names a deleted parent: the fill keeps what it built and adds the message node.
    w->database()->Execute(QStringLiteral("update codeitems set ParentID = ? where id = ?"), {99, 2});
    w->FillTree();
    // The fill keeps the root it built and appends the message node as a second top-level item.
    ASSERT_EQ(tv->topLevelItemCount(), 2);
    EXPECT_EQ(CodeTreeWidget::Key(tv->topLevelItem(1)), QStringLiteral("No Database Found"));

    // An empty table: only the root, also when the tree held nodes before.
    w->database()->Execute(QStringLiteral("delete from codeitems"));
    // A new fill first removes the nodes from the earlier fill.
    w->FillTree();
    ASSERT_EQ(tv->topLevelItemCount(), 1);
    EXPECT_EQ(tv->Root()->childCount(), 0);
    EXPECT_EQ(tv->currentItem(), tv->Root());
}

// Fills a database with about 2000 long rows, deletes most of them and checks that compacting
// shrinks the file, keeps it whole, removes an old backup and reopens the tree; repairing keeps
// the same rows.
TEST_F(Window, CompactionAndRepairWorkOnTheRealFile)
{
    notFirstRun();
    QString rows = QStringLiteral("BEGIN;");
    // Rows 2 to 1999, each with 300 'x' characters, all under item 1 and in one transaction, so
    // the later delete frees enough space to shrink the file.
    for (int i = 2; i < 2000; ++i)
        rows += QStringLiteral("INSERT INTO codeitems VALUES (%1, 1, 'cheat %1', '%2', '', '');")
                    .arg(i)
                    .arg(QString(300, QLatin1Char('x')));
    makeCheatDb(program + QStringLiteral("/CheatLibs/sys0.mdb"),
                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Game', '', '', '');") + rows +
                    QStringLiteral("COMMIT;"));
    auto w = open();
    const QString path = w->DatabasePath;
    // Items 1 to 10 remain: the game and nine cheats.
    w->database()->Execute(QStringLiteral("delete from codeitems where id > ?"), {10});
    const qint64 before = QFileInfo(path).size();
    // A stale backup file that compacting is expected to delete.
    kova::test::writeAll(program + QStringLiteral("/dbbackup.mdb"), "old backup");
    EXPECT_TRUE(w->CompactDatabase());
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/dbbackup.mdb")));
    // The file is smaller once the freed pages are reclaimed.
    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_EQ(queryText(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(queryText(path, QStringLiteral("select count(*) from codeitems")), QStringLiteral("10"));
    // The database is open again and the tree shows it; a click shows the item.
    ASSERT_TRUE(w->database());
    EXPECT_EQ(w->RecursiveCountNodes(w->tvCodeItems->Root(), true), 10);
    Q_EMIT w->tvCodeItems->itemClicked(w->tvCodeItems->Node(QStringLiteral("C1")), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
    ASSERT_TRUE(w->ctlCodeItemDetails->currentRecord());

    EXPECT_TRUE(w->RepairDatabase());
    EXPECT_EQ(queryText(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    w->OpenDatabase(path);
    EXPECT_EQ(w->RecursiveCountNodes(w->tvCodeItems->Root(), true), 10);

    // With no current database only the old backup goes.
    w->DatabasePath.clear();
    kova::test::writeAll(program + QStringLiteral("/dbbackup.mdb"), "old backup");
    // With an empty DatabasePath, compacting still succeeds and only deletes the backup.
    EXPECT_TRUE(w->CompactDatabase());
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/dbbackup.mdb")));
}

// Checks the title, filter and start folder of the open dialog; that cancelling keeps the current
// database; that choosing a file opens it; and the save-dialog form of GetFileName.
TEST_F(Window, FileDialogAndSelectDatabase)
{
    notFirstRun();
    auto w = open();
    // An empty file name stands for a cancelled dialog, so sys0.mdb stays open.
    prompter.queueFile(QString());
    w->SelectDataBase();
    EXPECT_EQ(prompter.last().kind, QStringLiteral("open"));
    EXPECT_EQ(prompter.last().file.title, QStringLiteral("Select a KOVA Database"));
    // The filter is given as description|pattern.
    EXPECT_EQ(prompter.last().file.filter, QStringLiteral("KOVA Library Files *.mdb|*.mdb"));
    EXPECT_EQ(prompter.last().file.startFolder, program);
    EXPECT_EQ(w->DatabasePath, program + QStringLiteral("/CheatLibs/sys0.mdb"));

    prompter.queueFile(program + QStringLiteral("/CheatLibs/sys4.mdb"));
    w->SelectDataBase();
    EXPECT_EQ(childTexts(w->tvCodeItems->Root()), QStringList{QStringLiteral("Game of system 4")});
    EXPECT_EQ(settings->value(QStringLiteral("Settings"), QStringLiteral("LastDB")),
              program + QStringLiteral("/CheatLibs/sys4.mdb"));

    QString name = QStringLiteral("proposed.kvd");
    QString filter;
    prompter.queueFile(QStringLiteral("/tmp/x.kvd"));
    // Mode 1 opens a save dialog that asks before overwriting. The proposed name is shown in the
    // dialog and then replaced with the chosen path; the empty filter comes back as "All
    // Files|*.*".
    EXPECT_EQ(w->GetFileName(1, name, QStringLiteral("Save"), filter), QStringLiteral("/tmp/x.kvd"));
    EXPECT_EQ(name, QStringLiteral("/tmp/x.kvd"));
    EXPECT_EQ(filter, QStringLiteral("All Files|*.*"));
    EXPECT_EQ(prompter.last().kind, QStringLiteral("save"));
    EXPECT_TRUE(prompter.last().file.overwritePrompt);
    EXPECT_EQ(prompter.last().file.fileName, QStringLiteral("proposed.kvd"));
}

// Opens every sample database in the build output and checks that each shows one "Cheat Library"
// root whose games are sorted case-insensitively; then saves a picture of the window.
TEST_F(Window, ShippedSampleDatabasesShowSortedTrees)
{
    const QDir libs(kova::test::outDir() + QStringLiteral("/CheatLibs"));
    const QStringList files = libs.entryList({QStringLiteral("*.mdb")}, QDir::Files);
    // The test is built after them (a build dependency): none is a fault.
    ASSERT_FALSE(files.isEmpty()) << "no sample databases in " << libs.path().toStdString();
    notFirstRun();
    auto w = open();
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        // Each sample is copied into the test's temporary folder so opening it cannot change the
        // build's copy. An earlier copy is removed first, because QFile::copy does not overwrite.
        const QString copy = dir.path() + QLatin1Char('/') + file;
        QFile::remove(copy);
        QFile::copy(libs.filePath(file), copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        w->OpenDatabase(copy);
        QTreeWidgetItem *root = w->tvCodeItems->Root();
        ASSERT_TRUE(root);
        EXPECT_EQ(w->tvCodeItems->topLevelItemCount(), 1);
        EXPECT_EQ(root->text(0), QStringLiteral("Cheat Library"));
        const QStringList games = childTexts(root);
        EXPECT_FALSE(games.isEmpty());
        QStringList sorted = games;
        // A stable case-insensitive sort of the shown order must leave it unchanged.
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        EXPECT_EQ(games, sorted);
    }
    // A look at the window as the user sees it.
    w->show();
    // The first game is expanded so the picture shows cheats as well as games.
    w->tvCodeItems->Root()->child(0)->setExpanded(true);
    w->grab().save(kova::test::outDir() + QStringLiteral("/../cheatdb_window.png"));
}

} // namespace
