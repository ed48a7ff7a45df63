// The database window and the windows it opens share their database with
// other hands: the trash window stays with the database whose entries it
// lists through system switches, and kovadb run as a second process changes
// the file while the window shows and edits it. Everything is driven through
// the main window the way the user reaches it, and read back from the files.
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "cheatdb/ui/frmTrash.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"
#include "shell/tests/MainWindowProgram.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::shell;
using kova::cheatdb::frmDatabase;
using kova::cheatdb::frmTrash;
using kova::cheatdb::test::dumpAll;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;
using kova::cheatdb::test::runSql;

namespace
{

// Generous: the machine may be busy with other builds and tests.
bool waitUntil(const std::function<bool()> &done, int ms = 30000)
{
    for (int waited = 0; waited < ms && !done(); waited += 50)
        QTest::qWait(50);
    return done();
}

// kovadb, the program's own command, as a second process on the file.
QString kovadb(const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(kova::test::outDir() + QStringLiteral("/kovadb"), args);
    const bool finished = p.waitForStarted(30000) && p.waitForFinished(120000);
    const QString output = QString::fromUtf8(p.readAll());
    if (exitCode)
        *exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return output;
}

// The window of a widget brought to the front, as the user's click on it
// does on a desktop (the offscreen platform leaves that to the program).
void activate(QWidget *widget)
{
    QWidget *top = widget->window();
    if (QApplication::activeWindow() == top)
        return;
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top, 2000))
        QApplication::setActiveWindow(top);
    QApplication::processEvents();
}

void runKovadb(const QStringList &args)
{
    int code = -1;
    const QString output = kovadb(args, &code);
    EXPECT_EQ(code, 0) << args.join(QLatin1Char(' ')).toStdString() << ": " << output.toStdString();
}

class SharedDatabase : public ::testing::Test, public kova::test::MainWindowProgram
{
public:
    void SetUp() override
    {
        layOutWithDatabases("[CheatDatabases]\r\nPlaystation=psx.mdb\r\n3DO=3do.mdb\r\n");
        psx = libs + QStringLiteral("/psx.mdb");
        threeDo = libs + QStringLiteral("/3do.mdb");
    }

    void TearDown() override { main.reset(); }

    // The main window and the database window opened from the list bar.
    void start()
    {
        showMain(QSize(1200, 800));
        clickCheatDatabases();
        ASSERT_TRUE(window());
        sizeDatabaseFrame();
        ASSERT_TRUE(window()->database());
    }

    QTreeWidgetItem *node(const QString &key) const { return window()->tvCodeItems->Node(key); }
    QString selectedKey() const
    {
        QTreeWidgetItem *current = window()->tvCodeItems->currentItem();
        return current ? cheatdb::CodeTreeWidget::Key(current) : QString();
    }

    // A menu of the menu bar opened with a click, and one of its entries
    // clicked.
    void clickMenu(const char *menuName, const char *entryName)
    {
        QMenuBar *bar = main->menuBar();
        auto *menu = bar->findChild<QMenu *>(QString::fromLatin1(menuName));
        ASSERT_TRUE(menu);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); }));
        QAction *entry = main->action(QString::fromLatin1(entryName));
        ASSERT_TRUE(entry);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        ASSERT_TRUE(waitUntil([menu] { return !menu->isVisible(); }));
        QApplication::processEvents();
    }

    frmTrash *openTrash()
    {
        clickMenu("mnuData", "mnuTrash");
        auto *trash = window()->findChild<frmTrash *>(QStringLiteral("frmTrash"));
        if (trash)
            waitUntil([trash] { return trash->isVisible(); });
        return trash;
    }

    // Another system chosen in the system list: a click opens its list, a
    // click on the system's row chooses it.
    void chooseSystem(const QString &system)
    {
        QComboBox *list = window()->List;
        const int row = list->findText(system);
        ASSERT_GE(row, 0);
        activate(list);
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView *view = list->view();
        ASSERT_TRUE(waitUntil([view] { return view->isVisible(); }));
        // A release right after the list opened counts as the opening click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_TRUE(waitUntil([view] { return !view->isVisible(); }));
        QApplication::processEvents();
        ASSERT_EQ(list->currentText(), system);
    }

    void clickNode(const QString &key)
    {
        QTreeWidgetItem *n = node(key);
        ASSERT_TRUE(n) << key.toStdString();
        activate(window());
        window()->tvCodeItems->scrollToItem(n);
        QTest::mouseClick(window()->tvCodeItems->viewport(), Qt::LeftButton, {},
                          window()->tvCodeItems->visualItemRect(n).center());
        QApplication::processEvents();
        ASSERT_EQ(selectedKey(), key);
    }

    // The node deleted with the Delete key, the question answered Yes.
    void deleteNode(const QString &key)
    {
        clickNode(key);
        ASSERT_EQ(QApplication::focusWidget(), window()->tvCodeItems);
        prompter.queueAnswer(Answer::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QApplication::processEvents();
        ASSERT_FALSE(node(key));
    }

    // Typed at the end of the shown text of the node, the caret left in the
    // box.
    void typeInto(const QString &key, const QString &text)
    {
        clickNode(key);
        details::RichTextBox *box = window()->ctlCodeItemDetails->txtcode;
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    static QStringList rows(frmTrash *trash)
    {
        QStringList out;
        for (int i = 0; i < trash->lvTrash->topLevelItemCount(); ++i)
            out << trash->lvTrash->topLevelItem(i)->text(1);
        out.sort();
        return out;
    }
    static void clickRow(frmTrash *trash, const QString &what)
    {
        for (int i = 0; i < trash->lvTrash->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = trash->lvTrash->topLevelItem(i);
            if (row->text(1) == what) {
                activate(trash);
                QTest::mouseClick(trash->lvTrash->viewport(), Qt::LeftButton, {},
                                  trash->lvTrash->visualItemRect(row).center());
                QApplication::processEvents();
                ASSERT_EQ(trash->lvTrash->currentItem(), row);
                return;
            }
        }
        FAIL() << "no row " << what.toStdString();
    }
    bool messageSaying(const QString &words) const
    {
        for (const auto &m : prompter.messages())
            if (m.text.contains(words))
                return true;
        return false;
    }

    QString psx, threeDo;
};

// Two systems whose trash entries have the same numbers: entry 1 is
// "Twisted Metal 2" on the Playstation and "Theme Park" (two items) on the
// 3DO, entry 2 "Rayman" and "Road Rash".
void makeTwoSystems(const QString &psx, const QString &threeDo)
{
    makeCheatDb(psx, QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Twisted Metal 2', 'tm', '', '');"
                                    "INSERT INTO codeitems VALUES (11, 1, 'Sweet Tooth', 'st', '', '');"
                                    "INSERT INTO codeitems VALUES (2, 0, 'Rayman', 'ra', '', '');"
                                    "INSERT INTO codeitems VALUES (3, 0, 'Crash Bandicoot', 'cb', '', '');"
                                    "INSERT INTO codeitems VALUES (4, 0, 'Spyro', 'sp', '', '');"
                                    "INSERT INTO codeitems VALUES (5, 0, 'Tekken 3', 'tk', '', '');"));
    makeCheatDb(threeDo,
                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Theme Park', 'tp', '', '');"
                               "INSERT INTO codeitems VALUES (11, 1, 'Money', 'mo', '', '');"
                               "INSERT INTO codeitems VALUES (2, 0, 'Road Rash', 'rr', '', '');"
                               "INSERT INTO codeitems VALUES (3, 0, 'Gex', 'gx', '', '');"
                               "INSERT INTO codeitems VALUES (4, 0, 'Killing Time', 'kt', '', '');"
                               "INSERT INTO codeitems VALUES (5, 0, 'Star Control 2', 'sc', '', '');"));
    for (const QString &path : {psx, threeDo}) {
        auto db = cheatdb::Database::Open(path);
        ASSERT_EQ(cheatdb::TrashSubtree(*db, 1), 1);
        ASSERT_EQ(cheatdb::TrashSubtree(*db, 2), 2);
        db->Close();
    }
}

QString trashOf(const QString &path)
{
    return queryText(path, QStringLiteral("select group_concat(Description, ',') from "
                                          "(select Description from trash order by Description)"));
}
QString itemsOf(const QString &path)
{
    return queryText(path, QStringLiteral("select group_concat(ID || ':' || Description, ',') from "
                                          "(select ID, Description from codeitems order by ID)"));
}

} // namespace

// The trash window opened on one system, the system list switched under it:
// it follows, its title names the database, and each button acts on the
// database whose entries it lists, never on the other one with the same
// entry numbers. It also lists every delete made meanwhile.
TEST_F(SharedDatabase, TheTrashWindowActsOnTheDatabaseItListsAcrossSystemSwitches)
{
    struct Case {
        const char *name;
        // Acts on the listed database; `row` is an entry of it to act on.
        std::function<void(SharedDatabase &, frmTrash *, const QString &row)> act;
        // The Playstation's trash afterwards.
        const char *psxTrash;
    };
    const Case cases[] = {
        {"Restore",
         [](SharedDatabase &, frmTrash *trash, const QString &row) {
             clickRow(trash, row);
             QTest::mouseClick(trash->cmdRestore, Qt::LeftButton);
         },
         "Twisted Metal 2"},
        {"Delete for Good",
         [](SharedDatabase &t, frmTrash *trash, const QString &row) {
             clickRow(trash, row);
             t.prompter.queueAnswer(Answer::Yes);
             QTest::mouseClick(trash->cmdDeleteForGood, Qt::LeftButton);
         },
         "Twisted Metal 2"},
        {"Empty Trash",
         [](SharedDatabase &t, frmTrash *trash, const QString &) {
             t.prompter.queueAnswer(Answer::Yes);
             activate(trash);
             QTest::mouseClick(trash->cmdEmpty, Qt::LeftButton);
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        main.reset();
        QFile::remove(psx);
        QFile::remove(threeDo);
        makeTwoSystems(psx, threeDo);
        prompter.clear();
        start();
        ASSERT_EQ(window()->List->currentText(), QStringLiteral("Playstation"));

        frmTrash *trash = openTrash();
        ASSERT_TRUE(trash);
        EXPECT_EQ(trash->windowTitle(), QStringLiteral("Trash - Playstation"));
        EXPECT_EQ(rows(trash), QStringList({QStringLiteral("Rayman"), QStringLiteral("Twisted Metal 2")}));

        // The 3DO chosen with the trash window still open: it lists the 3DO's.
        chooseSystem(QStringLiteral("3DO"));
        EXPECT_TRUE(trash->isVisible());
        EXPECT_EQ(trash->windowTitle(), QStringLiteral("Trash - 3DO"));
        EXPECT_EQ(rows(trash), QStringList({QStringLiteral("Road Rash"), QStringLiteral("Theme Park")}));
        const QString psxBefore = dumpAll(psx);
        c.act(*this, trash, QStringLiteral("Road Rash"));
        QApplication::processEvents();
        EXPECT_EQ(dumpAll(psx), psxBefore) << "the Playstation's database was changed";
        if (QByteArray(c.name) == "Delete for Good") {
            EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("\"Road Rash\" from the trash of 3DO")))
                << prompter.last().text.toStdString();
        }
        // Road Rash restored, deleted for good, or the trash emptied: 3DO only.
        const QString expectTrash =
            QByteArray(c.name) == "Empty Trash" ? QString() : QStringLiteral("Theme Park");
        EXPECT_EQ(trashOf(threeDo), expectTrash);
        if (QByteArray(c.name) == "Restore") {
            EXPECT_EQ(itemsOf(threeDo), QStringLiteral("2:Road Rash,3:Gex,4:Killing Time,5:Star Control 2"));
            EXPECT_TRUE(node(QStringLiteral("C2")));
        }
        EXPECT_EQ(
            queryText(threeDo, QStringLiteral("select count(*) from trash_codeitems where TrashID = 2")),
            QStringLiteral("0"));
        EXPECT_EQ(rows(trash).size(), QByteArray(c.name) == "Empty Trash" ? 0 : 1);

        // Two more deletes in the tree: listed at once, whatever was before.
        deleteNode(QStringLiteral("C3"));
        deleteNode(QStringLiteral("C4"));
        EXPECT_TRUE(rows(trash).contains(QStringLiteral("Gex")));
        EXPECT_TRUE(rows(trash).contains(QStringLiteral("Killing Time")));
        EXPECT_FALSE(trash->lblSummary->text().contains(QStringLiteral("empty")))
            << trash->lblSummary->text().toStdString();

        // Back to the Playstation: the same button acts on its entries, and
        // the 3DO stays as it is now.
        chooseSystem(QStringLiteral("Playstation"));
        EXPECT_EQ(trash->windowTitle(), QStringLiteral("Trash - Playstation"));
        EXPECT_EQ(rows(trash), QStringList({QStringLiteral("Rayman"), QStringLiteral("Twisted Metal 2")}));
        const QString threeDoBefore = dumpAll(threeDo);
        // The deletes were the 3DO's: Undo here takes back nothing of either.
        const QString psxNow = dumpAll(psx);
        clickNode(QStringLiteral("C5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(dumpAll(psx), psxNow);
        EXPECT_EQ(dumpAll(threeDo), threeDoBefore);
        c.act(*this, trash, QStringLiteral("Rayman"));
        QApplication::processEvents();
        EXPECT_EQ(dumpAll(threeDo), threeDoBefore) << "the 3DO's database was changed";
        EXPECT_EQ(trashOf(psx), QString::fromLatin1(c.psxTrash));
        EXPECT_EQ(itemsOf(psx), QByteArray(c.name) == "Restore"
                                    ? QStringLiteral("2:Rayman,3:Crash Bandicoot,4:Spyro,5:Tekken 3")
                                    : QStringLiteral("3:Crash Bandicoot,4:Spyro,5:Tekken 3"));
        EXPECT_EQ(trashOf(threeDo), QStringLiteral("Gex,Killing Time") +
                                        (expectTrash.isEmpty() ? QString() : QLatin1Char(',') + expectTrash));
        for (const QString &path : {psx, threeDo})
            EXPECT_EQ(queryText(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    }
}

// kovadb, a second process, deletes, restores, imports and empties the
// trash of the file the window shows: the tree follows with the same item
// selected and the same scroll position, and the trash window with it.
TEST_F(SharedDatabase, ChangesByKovadbAreShownKeepingSelectionAndScroll)
{
    QString items;
    for (int i = 1; i <= 80; ++i)
        items += QStringLiteral("INSERT INTO codeitems VALUES (%1, 0, 'Game %2', 'c%1', '', '');")
                     .arg(i)
                     .arg(i, 2, 10, QLatin1Char('0'));
    makeCheatDb(psx, items);
    makeCheatDb(threeDo);
    const QString other = dir.path() + QStringLiteral("/other.mdb");
    makeCheatDb(other,
                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Imported Game', 'ig', '', '');"
                               "INSERT INTO codeitems VALUES (2, 1, 'Imported Level', 'il', '', '');"));
    const QString kvd = dir.path() + QStringLiteral("/in.kvd");
    runKovadb({QStringLiteral("export"), other, QStringLiteral("1"), kvd});
    start();
    frmDatabase *w = window();
    frmTrash *trash = openTrash();
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->lblSummary->text(), QStringLiteral("The trash is empty."));

    // The user scrolls halfway down and clicks a game there.
    QScrollBar *scroll = w->tvCodeItems->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 10) << "the tree must scroll";
    scroll->setValue(scroll->maximum() / 2);
    QApplication::processEvents();
    QTreeWidgetItem *shown = w->tvCodeItems->itemAt(w->tvCodeItems->viewport()->rect().center());
    ASSERT_TRUE(shown);
    const QString picked = cheatdb::CodeTreeWidget::Key(shown);
    activate(w);
    QTest::mouseClick(w->tvCodeItems->viewport(), Qt::LeftButton, {},
                      w->tvCodeItems->visualItemRect(shown).center());
    QApplication::processEvents();
    ASSERT_EQ(selectedKey(), picked);
    const int position = scroll->value();
    ASSERT_EQ(w->window()->focusWidget(), w->tvCodeItems);

    const auto unchangedView = [&] {
        EXPECT_EQ(selectedKey(), picked);
        EXPECT_EQ(scroll->value(), position);
        EXPECT_EQ(w->window()->focusWidget(), w->tvCodeItems);
    };

    runKovadb({QStringLiteral("delete"), psx, QStringLiteral("80")});
    EXPECT_TRUE(waitUntil([&] { return !node(QStringLiteral("C80")); }));
    unchangedView();
    EXPECT_TRUE(waitUntil([&] { return rows(trash) == QStringList{QStringLiteral("Game 80")}; }))
        << rows(trash).join(QLatin1Char(',')).toStdString();

    runKovadb(
        {QStringLiteral("restore"), psx, queryText(psx, QStringLiteral("select max(TrashID) from trash"))});
    EXPECT_TRUE(waitUntil([&] { return node(QStringLiteral("C80")) != nullptr; }));
    unchangedView();
    EXPECT_TRUE(
        waitUntil([&] { return trash->lblSummary->text() == QStringLiteral("The trash is empty."); }));

    runKovadb({QStringLiteral("import"), psx, QStringLiteral("0"), kvd});
    const QString imported =
        queryText(psx, QStringLiteral("select ID from codeitems where Description = 'Imported Game'"));
    ASSERT_FALSE(imported.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return node(QLatin1Char('C') + imported) != nullptr; }));
    unchangedView();
    ASSERT_TRUE(node(QLatin1Char('C') + imported));
    EXPECT_EQ(node(QLatin1Char('C') + imported)->childCount(), 1);

    runKovadb({QStringLiteral("delete"), psx, imported});
    EXPECT_TRUE(waitUntil([&] { return rows(trash) == QStringList{QStringLiteral("Imported Game")}; }));
    runKovadb({QStringLiteral("empty-trash"), psx});
    EXPECT_TRUE(
        waitUntil([&] { return trash->lblSummary->text() == QStringLiteral("The trash is empty."); }));
    EXPECT_FALSE(node(QLatin1Char('C') + imported));
    unchangedView();
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.last().text.toStdString();
}

// The item whose text is being typed is deleted by another program: the
// typed text is kept and the user is told where, in one line.
TEST_F(SharedDatabase, TextTypedForAnItemDeletedByAnotherProgramIsKept)
{
    QString items;
    for (int i = 1; i <= 6; ++i)
        items += QStringLiteral("INSERT INTO codeitems VALUES (%1, 0, 'Game %1', 'c%1', 'n%1', '');").arg(i);
    items += QStringLiteral("INSERT INTO codeitems VALUES (7, 1, 'Level', 'lc', 'ln', '');");
    makeCheatDb(psx, items);
    makeCheatDb(threeDo);
    start();

    // Another item deleted meanwhile: the tree follows, the typing goes on
    // in the box undisturbed, and all of it is stored.
    typeInto(QStringLiteral("C5"), QStringLiteral(" first"));
    runKovadb({QStringLiteral("delete"), psx, QStringLiteral("6")});
    EXPECT_TRUE(waitUntil([&] { return !node(QStringLiteral("C6")); }));
    details::RichTextBox *box = window()->ctlCodeItemDetails->txtcode;
    ASSERT_EQ(QApplication::focusWidget(), box);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" second"));
    EXPECT_EQ(box->Text(), QStringLiteral("c5 first second"));
    EXPECT_EQ(selectedKey(), QStringLiteral("C5"));
    clickNode(QStringLiteral("C2"));
    EXPECT_EQ(queryText(psx, QStringLiteral("select Code from codeitems where ID = 5")),
              QStringLiteral("c5 first second"));
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Moved to the trash by kovadb: the text goes with the item, and comes
    // back with it.
    typeInto(QStringLiteral("C3"), QStringLiteral(" typed by hand"));
    runKovadb({QStringLiteral("delete"), psx, QStringLiteral("3")});
    EXPECT_TRUE(waitUntil([&] { return messageSaying(QStringLiteral("kept with it in the trash")); }));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(
        prompter.last().text,
        QStringLiteral("\"Game 3\" was deleted by another program while you typed its cheats; your text is "
                       "kept with it in the trash (Data > Trash...)."));
    EXPECT_EQ(queryText(psx, QStringLiteral("select Code from trash_codeitems where ID = 3")),
              QStringLiteral("c3 typed by hand"));
    EXPECT_TRUE(waitUntil([&] { return !node(QStringLiteral("C3")); }));
    EXPECT_EQ(selectedKey(), QStringLiteral("ROOT"));
    runKovadb(
        {QStringLiteral("restore"), psx, queryText(psx, QStringLiteral("select max(TrashID) from trash"))});
    EXPECT_EQ(queryText(psx, QStringLiteral("select Code from codeitems where ID = 3")),
              QStringLiteral("c3 typed by hand"));
    EXPECT_TRUE(waitUntil([&] { return node(QStringLiteral("C3")) != nullptr; }));

    // The parent of the item typed into moved to the trash: the child's row
    // in the entry keeps the text; the selection goes to what is left.
    window()->tvCodeItems->expandAll();
    QApplication::processEvents();
    typeInto(QStringLiteral("C7"), QStringLiteral(" and more"));
    runKovadb({QStringLiteral("delete"), psx, QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return prompter.messages().size() == 2; }));
    EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("\"Level\" was deleted")));
    EXPECT_EQ(queryText(psx, QStringLiteral("select Code from trash_codeitems where ID = 7")),
              QStringLiteral("lc and more"));
    EXPECT_TRUE(waitUntil([&] { return !node(QStringLiteral("C7")) && !node(QStringLiteral("C1")); }));
    EXPECT_EQ(selectedKey(), QStringLiteral("ROOT"));

    // Deleted for good by a program that knows nothing of the trash: the
    // text becomes a new item at the top of the tree.
    clickNode(QStringLiteral("C4"));
    QTabBar *tabs = window()->ctlCodeItemDetails->tbsTabs->bar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center()); // Strategy
    typeInto(QStringLiteral("C4"), QStringLiteral(" my notes"));
    runSql(psx, QStringLiteral("DELETE FROM codeitems WHERE ID = 4"));
    EXPECT_TRUE(waitUntil([&] { return prompter.messages().size() == 3; }));
    EXPECT_EQ(
        prompter.last().text,
        QStringLiteral("\"Game 4\" was deleted by another program while you typed its strategy; your text "
                       "is kept in the new item \"Game 4 (kept text)\" at the top of the tree."));
    const QString kept =
        queryText(psx, QStringLiteral("select ID from codeitems where Description = 'Game 4 (kept text)'"));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(
        queryText(psx, QStringLiteral("select ParentID || '|' || Notes from codeitems where ID = ") + kept),
        QStringLiteral("0|n4 my notes"));
    EXPECT_TRUE(
        waitUntil([&] { return node(QLatin1Char('C') + kept) != nullptr && !node(QStringLiteral("C4")); }));
    EXPECT_EQ(queryText(psx, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
}
