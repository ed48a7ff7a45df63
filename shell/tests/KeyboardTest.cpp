// The keyboard in the real main window with the real database window: the
// desktop's standard keys, shown in the menus and working from the control
// that has the focus; the list bar by keys alone; the attached-files pane's
// columns at the window's first size.
#include "AppContext.h"
#include "AppPaths.h"
#include "CheatTestUtil.h"
#include "CodeTreeWidget.h"
#include "KnownWindows.h"
#include "ListBar.h"
#include "MdiMain.h"
#include "RecordingShell.h"
#include "RichTextBox.h"
#include "ScriptedPrompter.h"
#include "SettingsStore.h"
#include "TestUtil.h"
#include "WindowRegistry.h"
#include "ctlCodeDetails.h"
#include "ctlFileDetails.h"
#include "frmDatabase.h"
#include "frmMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::shell;
using kova::cheatdb::ctlFileDetails;
using kova::cheatdb::frmDatabase;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// With KOVA_SHOT_DIR set, pictures of what the tests see are saved there.
void shot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOVA_SHOT_DIR");
    if (!folder.isEmpty() && w)
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// What a menu draws for an entry: its caption, a tab and its key.
struct MenuPeek : QMenu {
    QString shownText(QAction *a)
    {
        addAction(a);
        QStyleOptionMenuItem option;
        initStyleOption(&option, a);
        removeAction(a);
        return option.text;
    }
};

class Keys : public ::testing::Test
{
public:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        program = dir.path() + QStringLiteral("/Kovador");
        libs = dir.path() + QStringLiteral("/libs");
        QDir().mkpath(program);
        QDir().mkpath(libs);
        AppPaths::setProgramFolder(program);
        settings = std::make_unique<SettingsStore>(dir.path() + QStringLiteral("/settings.ini"));
        settings->setValue(QStringLiteral("Settings"), QStringLiteral("Times"), QStringLiteral("1"));
        settings->setValue(QStringLiteral("Folders"), QStringLiteral("CheatDatabases"), libs);
        context.prompter = &prompter;
        context.shell = &shell;
        context.settings = settings.get();
        context.options.CheatDatabases = libs;
        makeCheatDb(program + QStringLiteral("/Empty.mdb"));
        kova::test::writeAll(program + QStringLiteral("/CheatDB.ini"), "[CheatDatabases]\r\nSys=sys.mdb\r\n");
        dbPath = libs + QStringLiteral("/sys.mdb");
        makeCheatDb(dbPath,
                    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Zelda', 'zc', 'zn', 'ze');"
                                   "INSERT INTO codeitems VALUES (2, 1, 'Level 1', 'lc', 'ln', 'le');"
                                   "INSERT INTO codeitems VALUES (3, 0, 'Mario', 'mc', 'mn', 'me');"));
    }
    void TearDown() override { main.reset(); }

    // The main window as the program starts it, at its own first size.
    void showMain()
    {
        main = std::make_unique<MdiMain>(context);
        registerKnownWindows(*main);
        main->Form_Load();
        main->show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    // ... with the database window opened from the list bar.
    void start()
    {
        showMain();
        ListBar *bar = main->listBarWindow()->SSListBar1();
        QTest::mouseClick(bar->itemButton(QStringLiteral("Cheat Databases")), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(window());
        window()->tvCodeItems->expandAll();
    }
    frmDatabase *window() const
    {
        return main ? qobject_cast<frmDatabase *>(main->windows().existing(QStringLiteral("frmDatabase")))
                    : nullptr;
    }
    QTreeWidgetItem *node(const char *key) const
    {
        return window()->tvCodeItems->Node(QString::fromLatin1(key));
    }
    void clickNode(const char *key)
    {
        QTreeWidgetItem *n = node(key);
        ASSERT_TRUE(n);
        QTest::mouseClick(window()->tvCodeItems->viewport(), Qt::LeftButton, {},
                          window()->tvCodeItems->visualItemRect(n).center());
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), window()->tvCodeItems);
    }
    void clickTab(int index)
    {
        QTabBar *bar = window()->ctlCodeItemDetails->tbsTabs->bar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    // The cheat text box of the selected node, with the caret in it.
    details::RichTextBox *clickIntoText()
    {
        details::RichTextBox *box = window()->ctlCodeItemDetails->txtcode;
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
        return box;
    }
    // A key as a user presses it: to the control that has the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, k, modifiers);
        QApplication::processEvents();
    }
    QString description(int id) const
    {
        return queryText(dbPath, QStringLiteral("select Description from codeitems where ID = %1").arg(id));
    }

    QTemporaryDir dir;
    QString program, libs, dbPath;
    ScriptedPrompter prompter;
    RecordingShell shell;
    std::unique_ptr<SettingsStore> settings;
    AppContext context;
    std::unique_ptr<MdiMain> main;
};

TEST_F(Keys, MenusShowTheDesktopKeys)
{
    start();
    ASSERT_EQ(main->menuMode(), QStringLiteral("CheatDatabase"));
    const auto text = [](QKeySequence::StandardKey k) {
        return QKeySequence(k).toString(QKeySequence::NativeText);
    };
    const struct {
        const char *entry;
        QString key;
    } cases[] = {
        {"mnuNewDatabase", QStringLiteral("Ctrl+N")},   {"mnuOpenDatabase", QStringLiteral("Ctrl+O")},
        {"mnuSave", QStringLiteral("Ctrl+S")},          {"mnuFilePrint", QStringLiteral("Ctrl+P")},
        {"mnuExit", QStringLiteral("Ctrl+Q")},          {"mnuEditUndo", QStringLiteral("Ctrl+Z")},
        {"mnuEditRedo", text(QKeySequence::Redo)},      {"mnuEditPrint", QStringLiteral("Ctrl+P")},
        {"mnuEditCut", QStringLiteral("Ctrl+X")},       {"mnuEditCopy", QStringLiteral("Ctrl+C")},
        {"mnuEditPaste", QStringLiteral("Ctrl+V")},     {"mnuEditDelete", QStringLiteral("Del")},
        {"mnuEditSelectAll", QStringLiteral("Ctrl+A")}, {"mnuAddCode", QStringLiteral("Ins")},
        {"mnuDeleteCode", QStringLiteral("Del")},       {"mnuRename", QStringLiteral("F2")},
        {"mnuHelpContents", QStringLiteral("F1")},
    };
    for (const auto &c : cases) {
        QAction *a = main->action(QString::fromLatin1(c.entry));
        ASSERT_TRUE(a) << c.entry;
        EXPECT_EQ(a->shortcut().toString(QKeySequence::NativeText), c.key) << c.entry;
        // A menu draws it after the caption.
        MenuPeek menu;
        const QString shown = menu.shownText(a);
        EXPECT_TRUE(shown.endsWith(QLatin1Char('\t') + c.key)) << c.entry << " shows " << shown.toStdString();
    }
    for (const char *name : {"mnuFile", "mnuEdit", "mnuData"}) {
        auto *menu = main->menuBar()->findChild<QMenu *>(QString::fromLatin1(name));
        menu->popup(main->mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        shot(menu, QStringLiteral("keys-menu-") + QString::fromLatin1(name));
        menu->close();
    }
}

TEST_F(Keys, WorkFromTheControlWithTheFocus)
{
    start();
    frmDatabase *w = window();
    struct Case {
        const char *name;
        std::function<void(Keys &)> run;
    };
    const Case cases[] = {
        {"Ctrl+F in the tree puts the caret into the search box, its text selected",
         [](Keys &t) {
             t.clickNode("C2");
             t.key(Qt::Key_F, Qt::ControlModifier);
             QComboBox *box = t.window()->SearchBox;
             EXPECT_TRUE(box->hasFocus());
             EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("Search..."));
         }},
        {"Ctrl+F in the text box as well",
         [](Keys &t) {
             t.clickNode("C2");
             t.clickIntoText();
             t.key(Qt::Key_F, Qt::ControlModifier);
             EXPECT_TRUE(t.window()->SearchBox->hasFocus());
         }},
        {"F2 renames the selected node; Ctrl+Z in the tree takes it back",
         [](Keys &t) {
             t.clickNode("C2");
             t.key(Qt::Key_F2);
             auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
             ASSERT_TRUE(editor) << "F2 started no label edit";
             editor->selectAll();
             QTest::keyClicks(editor, QStringLiteral("Level One"));
             QTest::keyClick(editor, Qt::Key_Return);
             QApplication::processEvents();
             EXPECT_EQ(t.description(2), QStringLiteral("Level One"));
             ASSERT_EQ(QApplication::focusWidget(), t.window()->tvCodeItems);
             t.key(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(t.description(2), QStringLiteral("Level 1")) << "Ctrl+Z in the tree undid nothing";
         }},
        {"Delete in the tree asks before deleting the node",
         [](Keys &t) {
             t.clickNode("C2");
             t.prompter.queueAnswer(Answer::No);
             t.key(Qt::Key_Delete);
             ASSERT_EQ(t.prompter.messages().size(), 1);
             EXPECT_TRUE(t.prompter.last().text.startsWith(QStringLiteral("Delete \"Level 1\"")))
                 << t.prompter.last().text.toStdString();
             EXPECT_TRUE(t.node("C2"));
         }},
        {"Delete, Ctrl+A, Ctrl+C and Ctrl+V in the text box edit its text, never the tree",
         [](Keys &t) {
             t.clickNode("C2");
             details::RichTextBox *box = t.clickIntoText();
             ASSERT_EQ(QApplication::focusWidget(), box);
             t.key(Qt::Key_Home, Qt::ControlModifier);
             t.key(Qt::Key_Delete);
             EXPECT_EQ(box->toPlainText(), QStringLiteral("c"));
             t.key(Qt::Key_A, Qt::ControlModifier);
             t.key(Qt::Key_C, Qt::ControlModifier);
             EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("c"));
             t.key(Qt::Key_End, Qt::ControlModifier);
             t.key(Qt::Key_V, Qt::ControlModifier);
             EXPECT_EQ(box->toPlainText(), QStringLiteral("cc"));
             t.key(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(box->toPlainText(), QStringLiteral("c"));
             EXPECT_TRUE(t.prompter.messages().isEmpty());
             EXPECT_TRUE(t.node("C2"));
         }},
        {"Ctrl+S saves the cheat file (none is open: it says so)",
         [](Keys &t) {
             t.clickNode("C2");
             t.key(Qt::Key_S, Qt::ControlModifier);
             ASSERT_EQ(t.prompter.messages().size(), 1);
             EXPECT_TRUE(t.prompter.last().text.startsWith(QStringLiteral("Um, You must create a new file")));
         }},
        {"Ctrl+O opens a database",
         [](Keys &t) {
             t.clickNode("C2");
             t.prompter.queueFile(QString());
             t.key(Qt::Key_O, Qt::ControlModifier);
             ASSERT_FALSE(t.prompter.calls().isEmpty());
             EXPECT_EQ(t.prompter.last().kind, QStringLiteral("open"));
             EXPECT_EQ(t.prompter.last().file.title, QStringLiteral("Select a KOVA Database"));
         }},
        {"Ctrl+N makes a new database",
         [](Keys &t) {
             t.clickNode("C2");
             t.prompter.queueFile(QString());
             t.key(Qt::Key_N, Qt::ControlModifier);
             ASSERT_FALSE(t.prompter.calls().isEmpty());
             EXPECT_EQ(t.prompter.last().file.title, QStringLiteral("Select Database Name and Location."));
         }},
        {"Ctrl+P prints",
         [](Keys &t) {
             t.clickNode("C2");
             t.clickIntoText();
             t.prompter.queuePrint(false);
             t.key(Qt::Key_P, Qt::ControlModifier);
             ASSERT_FALSE(t.prompter.calls().isEmpty());
             EXPECT_EQ(t.prompter.last().kind, QStringLiteral("print"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        c.run(*this);
        EXPECT_TRUE(prompter.allAnswersUsed());
        ASSERT_EQ(window(), w) << "the database window changed";
    }
}

TEST_F(Keys, HiddenEntriesKeepNoKeys)
{
    // Only Exit is on the menus after start-up: Ctrl+S, Ctrl+O and Ctrl+P do
    // nothing (they would open the database window), Ctrl+Q still closes.
    showMain();
    QWidget *header = main->listBarWindow()->SSListBar1()->groupButton(QStringLiteral("Cheats"));
    header->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), header);
    for (Qt::Key k : {Qt::Key_S, Qt::Key_O, Qt::Key_P, Qt::Key_N})
        key(k, Qt::ControlModifier);
    EXPECT_FALSE(window());
    EXPECT_TRUE(prompter.calls().isEmpty());
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(Keys, ListBarByKeysAlone)
{
    showMain();
    ListBar *bar = main->listBarWindow()->SSListBar1();
    // Tab reaches the bar: its first group's header.
    QPushButton *cheats = bar->groupButton(QStringLiteral("Cheats"));
    for (int i = 0; i < 40 && QApplication::focusWidget() != cheats; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cheats);

    // Down walks every header and the open group's items; Space or Enter on a
    // header opens its group; the focus is always drawn.
    const QStringList groups = bar->groups();
    for (int g = 0; g < groups.size(); ++g) {
        QPushButton *header = bar->groupButton(groups[g]);
        ASSERT_EQ(QApplication::focusWidget(), header) << groups[g].toStdString();
        if (g > 0) {
            if (g == 2)
                shot(main.get(), QStringLiteral("keys-listbar-header-focus"));
            key(g % 2 ? Qt::Key_Space : Qt::Key_Return);
            EXPECT_EQ(bar->currentGroup(), g);
        }
        for (const QString &item : bar->items(groups[g])) {
            QToolButton *b = bar->itemButton(item);
            const QImage unfocused = b->grab().toImage();
            key(Qt::Key_Down);
            ASSERT_EQ(QApplication::focusWidget(), b) << item.toStdString();
            EXPECT_NE(b->grab().toImage(), unfocused) << item.toStdString() << ": the focus is not drawn";
            if (item == QLatin1String("Game Reviews"))
                shot(main.get(), QStringLiteral("keys-listbar-focus"));
            EXPECT_EQ(b->accessibleName(), item);
        }
        key(Qt::Key_Down);
    }
    // Up goes back; Home and End jump.
    key(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), cheats);
    key(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), bar->itemButton(QStringLiteral("Mini Browser")));
    key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), bar->itemButton(QStringLiteral("Music Player")));
    // Space starts an item, once.
    key(Qt::Key_Space);
    EXPECT_EQ(shell.programs.size(), 1);

    // Enter opens the database window from the Cheats group.
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    ASSERT_EQ(bar->currentGroup(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), bar->itemButton(QStringLiteral("Cheat Databases")));
    key(Qt::Key_Return);
    EXPECT_TRUE(window());
    EXPECT_EQ(main->menuMode(), QStringLiteral("CheatDatabase"));
}

TEST_F(Keys, AttachedFilesShowTheirColumnsWhole)
{
    // Files added to an item that had none (the columns were sized to the
    // headers then), at the window's first size.
    start();
    clickNode("C2");
    clickTab(3);
    auto *pane = window()->findChild<ctlFileDetails *>();
    ASSERT_TRUE(pane);
    QTreeWidget *list = pane->lvFiles;
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->topLevelItemCount(), 0);
    const auto drop = [&](const QString &name, qsizetype bytes) {
        const QString file = dir.path() + QLatin1Char('/') + name;
        kova::test::writeAll(file, QByteArray(bytes, 'x'));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = list->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &dropped);
        QApplication::processEvents();
    };
    // The delegate elides what does not fit between its margins.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const QFontMetrics fm(list->font());
    const auto whole = [&](int column) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->columnWidth(column) - margins <
                fm.horizontalAdvance(list->topLevelItem(i)->text(column)))
                return false;
        return list->columnWidth(column) >= list->header()->sectionSizeHint(column);
    };
    const auto used = [&] { return list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2); };

    // A short name: the date's width depends on the hour (10:00 is one digit
    // wider than 9:00), and at this narrow size a longer name rightly gives
    // way to it by a few pixels.
    drop(QStringLiteral("cheats.txt"), 1536);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("cheats.txt"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("1,536"));
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_TRUE(whole(c)) << "column " << c << " is cut: " << list->columnWidth(c);
    // All three in sight, the last one reaching the right edge.
    EXPECT_EQ(used(), list->viewport()->width());
    shot(main.get(), QStringLiteral("keys-attached-files"));

    // A name too long for the pane gives way; the date and size stay whole,
    // the name is whole under the pointer.
    drop(QStringLiteral("a-much-longer-attachment-name-for-this-pane.txt"), 1536 * 1000);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_TRUE(whole(1));
    EXPECT_TRUE(whole(2));
    EXPECT_LE(used(), list->viewport()->width());
    EXPECT_EQ(list->topLevelItem(1)->toolTip(0),
              QStringLiteral("a-much-longer-attachment-name-for-this-pane.txt"));
    // Room again: everything whole.
    QWidget *frame = main->windows().frame(QStringLiteral("frmDatabase"));
    main->resize(1400, 700);
    frame->resize(1300, 600);
    QApplication::processEvents();
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_TRUE(whole(c)) << "column " << c << " is cut after widening";
    EXPECT_EQ(used(), list->viewport()->width());
}

} // namespace
