// The attached-files pane: list, add, export byte for byte, delete, the
// menu, keys, drops from the file manager, and its file-name requests
// answered by the database window.
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/ctlFileDetails.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::fillProgramFolder;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// Also remembers the default button of each message.
class DefaultsPrompter : public ScriptedPrompter
{
public:
    // Records the default button offered with each message before answering from the script as
    // usual.
    Answer message(const QString &text, const QString &caption, Buttons buttons, Icon icon,
                   int defaultButton) override
    {
        defaults.push_back(defaultButton);
        return ScriptedPrompter::message(text, caption, buttons, icon, defaultButton);
    }
    QList<int> defaults;
};

// Builds a database with code items 1 ("Zelda") and 2 ("Mario") and a CodeFiles table, and a pane
// whose tab callbacks only count their calls.
class Files : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = makeCheatDb(dir.path() + QStringLiteral("/db.mdb"),
                           QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Zelda', '', '', '');"
                                          "INSERT INTO codeitems VALUES (2, 0, 'Mario', '', '', '');"));
        db = Database::Open(path);
        SetupCodeFilesTable(*db);
        context.prompter = &prompter;
        pane = std::make_unique<ctlFileDetails>(context);
        pane->resize(500, 300);
        pane->CheckTabs = [this] { ++checked; };
        pane->FixTabs = [this] { ++fixed; };
        // The editor and the window would answer; here a queue does.
        QObject::connect(pane.get(), &details::FileDetailsPane::RequestFileName, pane.get(),
                         [this](int type, QString &name, const QString &title) {
                             // Each file-name request is recorded, then answered from the front of
                             // the queue; an empty queue answers an empty name, which the pane
                             // treats as a cancelled dialog.
                             requests.push_back({type, name, title});
                             name = answers.empty() ? QString() : answers.front();
                             if (!answers.empty())
                                 answers.pop_front();
                         });
    }

    // A code item bound to this fixture's database and the given ID.
    std::shared_ptr<CCodeItem> item(const char *id)
    {
        auto i = std::make_shared<CCodeItem>();
        i->Initialise(db, QString::fromLatin1(id));
        return i;
    }

    // Writes size random bytes to dir/in/name so that an export can be compared byte for byte with
    // its source.
    QString makeFile(const QString &name, qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
        const QString p = dir.path() + QStringLiteral("/in/") + name;
        QDir().mkpath(dir.path() + QStringLiteral("/in"));
        kova::test::writeAll(p, bytes);
        return p;
    }

    QTreeWidget *list() const { return pane->lvFiles; }

    struct Request {
        int type;
        QString name;
        QString title;
    };
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Database> db;
    DefaultsPrompter prompter;
    AppContext context;
    std::unique_ptr<ctlFileDetails> pane;
    // File names handed out, in order, as answers to RequestFileName.
    std::deque<QString> answers;
    QList<Request> requests;
    // Counts of CheckTabs and FixTabs calls made by the pane.
    int checked = 0;
    int fixed = 0;
};

TEST_F(Files, ListShowsNameDateAndGroupedSize)
{
    pane->Initialise(db, item("1"));
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    // Initialise calls FixTabs once and does not call CheckTabs.
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(list()->headerItem()->text(0), QStringLiteral("File Name"));
    EXPECT_EQ(list()->headerItem()->text(1), QStringLiteral("Date"));
    EXPECT_EQ(list()->headerItem()->text(2), QStringLiteral("Size (KB)"));

    answers.push_back(makeFile(QStringLiteral("save.bin"), 1536));
    // The import request is type 0, with an empty suggested name and the import title.
    pane->AddFile();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().type, 0);
    EXPECT_EQ(requests.first().name, QString());
    EXPECT_EQ(requests.first().title, QStringLiteral("Select A File To Import"));
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    QTreeWidgetItem *row = list()->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("save.bin"));
    EXPECT_FALSE(row->text(1).isEmpty());
    // Sizes are grouped by thousands: 1536 bytes shows as "1,536".
    EXPECT_EQ(row->text(2), QStringLiteral("1,536"));
    // Each row keeps "ID=" plus its CodeFiles ID as user data, which ties the row to its database
    // record.
    EXPECT_EQ(row->data(0, Qt::UserRole).toString(),
              QStringLiteral("ID=") + queryText(path, QStringLiteral("select ID from codefiles")));
    // A successful add calls CheckTabs.
    EXPECT_EQ(checked, 1);

    // Cancelling the dialog changes nothing.
    pane->AddFile();
    // The answer queue is empty now, so this add is a cancellation: no new row and no message.
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // A zero size shows as an empty cell, not as "0".
    EXPECT_EQ(ctlFileDetails::FormatSize(0), QString());
    EXPECT_EQ(ctlFileDetails::FormatSize(999), QStringLiteral("999"));
    EXPECT_EQ(ctlFileDetails::FormatSize(1234567), QStringLiteral("1,234,567"));

    // Another item shows only its own files; Terminate empties the list.
    pane->Initialise(db, item("2"));
    // Switching items reloads the list from the database, so item 1's file reappears when item 1
    // is shown again.
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    pane->Initialise(db, item("1"));
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    pane->Terminate();
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

TEST_F(Files, DoubleClickExportsByteForByte)
{
    pane->Initialise(db, item("1"));
    // The sizes cover an empty file, one byte, and one byte either side of 16384 as well as 16384
    // itself.
    const qint64 sizes[] = {0, 1, 16383, 16384, 16385, 40000};
    QStringList sources;
    for (qint64 size : sizes) {
        sources << makeFile(QStringLiteral("f%1.dat").arg(size), size);
        // AddCodeFile stores the file without refreshing the list, hence the explicit
        // RefreshFileList afterwards.
        pane->AddCodeFile(sources.last());
    }
    pane->RefreshFileList();
    ASSERT_EQ(list()->topLevelItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        QTreeWidgetItem *row = list()->topLevelItem(i);
        EXPECT_EQ(row->text(0), QStringLiteral("f%1.dat").arg(sizes[i]));
        EXPECT_EQ(row->text(2), ctlFileDetails::FormatSize(sizes[i]));
        list()->setCurrentItem(row);
        const QString out = dir.path() + QStringLiteral("/out%1").arg(i);
        // An existing longer file is replaced whole.
        kova::test::writeAll(out, QByteArray(50000, 'z'));
        // The export target already holds 50000 'z' bytes, more than any source, so leftover bytes
        // would show up if the file were not cut short.
        answers.push_back(out);
        pane->lvFiles_DblClick();
        EXPECT_EQ(requests.last().type, 1);
        // The save request is type 1 and suggests the row's file name.
        EXPECT_EQ(requests.last().name, row->text(0));
        EXPECT_EQ(requests.last().title, QStringLiteral("Save File As : "));
        EXPECT_EQ(kova::test::readAll(out), kova::test::readAll(sources.at(i))) << sizes[i];
        EXPECT_EQ(prompter.last().text, QStringLiteral("File Exported to ") + out);
        EXPECT_EQ(prompter.last().caption, QStringLiteral("Kovador!rary"));
        EXPECT_EQ(prompter.last().icon, Icon::Information);
    }
    // A cancelled save writes nothing and says nothing.
    const int messages = prompter.messages().size();
    // No answer is queued, so the dialog counts as cancelled.
    pane->lvFiles_DblClick();
    EXPECT_EQ(prompter.messages().size(), messages);
}

TEST_F(Files, DroppedFilesAreAddedInTheDroppedOrder)
{
    pane->Initialise(db, item("2"));
    QMimeData data;
    // The three files are dropped in an order that is not alphabetical, and both the list and the
    // IDs in the table keep that order.
    data.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("c.txt"), 3)),
                  QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt"), 1)),
                  QUrl::fromLocalFile(makeFile(QStringLiteral("b.txt"), 2))});
    pane->lvFiles_OLEDragDrop(&data);
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("c.txt"));
    EXPECT_EQ(list()->topLevelItem(1)->text(0), QStringLiteral("a.txt"));
    EXPECT_EQ(list()->topLevelItem(2)->text(0), QStringLiteral("b.txt"));
    EXPECT_EQ(queryText(path, QStringLiteral("select group_concat(Description) from (select Description from "
                                             "codefiles where CodeID = 2 order by ID)")),
              QStringLiteral("c.txt,a.txt,b.txt"));

    // A missing file among them: its message, the others stay.
    QMimeData mixed;
    // The first dropped path does not exist: it produces one error message, and the file after it
    // is still added.
    mixed.setUrls({QUrl::fromLocalFile(dir.path() + QStringLiteral("/gone.txt")),
                   QUrl::fromLocalFile(makeFile(QStringLiteral("d.txt"), 4))});
    pane->lvFiles_OLEDragDrop(&mixed);
    ASSERT_EQ(prompter.messages().size(), 1);
    // The error text ends with the name of the routine that failed.
    EXPECT_TRUE(prompter.last().text.endsWith(QStringLiteral("::ctlFileDetails_AddCodeFile")));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("KOVA"));
    EXPECT_EQ(list()->topLevelItemCount(), 4);
}

TEST_F(Files, MenuKeysAndDeleteWithDefaultNo)
{
    pane->Initialise(db, item("1"));
    pane->AddCodeFile(makeFile(QStringLiteral("one.bin"), 10));
    pane->AddCodeFile(makeFile(QStringLiteral("two.bin"), 20));
    pane->RefreshFileList();
    // The pane is shown and events processed so that the list has real geometry for the hit tests
    // below.
    pane->show();
    QApplication::processEvents();

    // Empty space: only "Add File".
    pane->lvFiles_MouseUp(Qt::RightButton, QPoint(5, list()->viewport()->height() - 3));
    EXPECT_TRUE(pane->mnuAddFile->isEnabled());
    EXPECT_FALSE(pane->mnuExportFile->isEnabled());
    EXPECT_FALSE(pane->mnuDeleteFile->isEnabled());
    pane->mnuPopup->close();
    // On a file: all three, "Export File" the bold default.
    const QPoint onFile = list()->visualItemRect(list()->topLevelItem(0)).center();
    pane->lvFiles_MouseUp(Qt::RightButton, onFile);
    EXPECT_TRUE(pane->mnuExportFile->isEnabled());
    EXPECT_TRUE(pane->mnuDeleteFile->isEnabled());
    // On a file, Export File becomes the menu's default action and is drawn bold.
    EXPECT_EQ(pane->mnuPopup->defaultAction(), pane->mnuExportFile);
    EXPECT_TRUE(pane->mnuExportFile->font().bold());
    pane->mnuPopup->close();
    // The left button pops up nothing.
    pane->lvFiles_MouseUp(Qt::LeftButton, onFile);
    EXPECT_FALSE(pane->mnuPopup->isVisible());

    list()->setCurrentItem(list()->topLevelItem(1));
    // Backspace and Delete both ask before deleting; the queued No leaves both rows, and the
    // message's default button is 2, No.
    prompter.queueAnswer(Answer::No);
    pane->lvFiles_KeyUp(Qt::Key_Backspace);
    EXPECT_EQ(prompter.last().text,
              QStringLiteral("Do you really want to delete this file from the database ?"));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("Delete File from Database"));
    EXPECT_EQ(prompter.last().buttons, Buttons::YesNo);
    EXPECT_EQ(prompter.last().icon, Icon::Question);
    EXPECT_EQ(prompter.defaults.last(), 2); // No
    EXPECT_EQ(list()->topLevelItemCount(), 2);

    prompter.queueAnswer(Answer::Yes);
    // The second row is current, so Yes removes "two.bin" from both the list and the table.
    pane->lvFiles_KeyUp(Qt::Key_Delete);
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("one.bin"));
    EXPECT_EQ(queryText(path, QStringLiteral("select group_concat(Description) from codefiles")),
              QStringLiteral("one.bin"));
}

TEST_F(Files, RequestsReachTheWindowsFileDialog)
{
    // The whole way: pane -> details editor -> database window -> prompter.
    kova::test::ProgramFolder folder;
    // Lays out a program folder with a CheatLibs folder, marks it as not on its first run, and
    // lists sys.mdb as a cheat database, so that the window can load.
    folder.layOut({QStringLiteral("CheatLibs")});
    folder.notFirstRun(folder.program + QStringLiteral("/CheatLibs"));
    RecordingShell shell;
    context.shell = &shell;
    context.settings = folder.settings.get();
    makeCheatDb(folder.program + QStringLiteral("/CheatLibs/sys.mdb"),
                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Zelda', '', '', '');"));
    fillProgramFolder(folder.program, QByteArray("[CheatDatabases]\r\nSys=sys.mdb\r\n"));
    // The window builds its own file pane; the fixture's handler is connected only to the
    // fixture's pane, so any request from this one has to travel through the window.
    frmDatabase w(context);
    ASSERT_TRUE(w.Load());
    auto *files = w.findChild<ctlFileDetails *>();
    ASSERT_TRUE(files);
    w.tvCodeItems->setCurrentItem(w.tvCodeItems->Node(QStringLiteral("C1")));
    w.SelectCodeItem(QStringLiteral("C1"));
    // The window's pane is bound to the window's own database and code item 1.
    files->Initialise(w.database(), [&] {
        auto i = std::make_shared<CCodeItem>();
        i->Initialise(w.database(), QStringLiteral("1"));
        return i;
    }());
    // Clears whatever the window's loading said, so the first recorded call below is the one made
    // by AddFile.
    prompter.clear();
    prompter.queueFile(makeFile(QStringLiteral("guide.txt"), 100));
    files->AddFile();
    ASSERT_FALSE(prompter.calls().isEmpty());
    // The request arrives at the prompter as an open-file call with the import title and an
    // all-files filter.
    EXPECT_EQ(prompter.calls().first().kind, QStringLiteral("open"));
    EXPECT_EQ(prompter.calls().first().file.title, QStringLiteral("Select A File To Import"));
    EXPECT_EQ(prompter.calls().first().file.filter, QStringLiteral("All Files|*.*"));
    ASSERT_EQ(files->lvFiles->topLevelItemCount(), 1);
    EXPECT_EQ(files->lvFiles->topLevelItem(0)->text(0), QStringLiteral("guide.txt"));
}

} // namespace
