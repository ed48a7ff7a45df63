// The main program as it starts, with the real windows that
// registerKnownWindows plugs in: every list bar item and every menu command,
// in every menu mode, reaches its real window, operation or program.
// A command that reaches no registered window or operation logs a
// "kova.windows" warning, which fails the test (see gtest_main).
#include "shell/ui/KnownWindows.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/objTimer.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"
#include "details/ui/frmCheatfiles.h"
#include "resources/ui/frmSections.h"
#include "shell/ShellTexts.h"
#include "shell/ui/KovaProgram.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmOptions.h"
#include "shell/ui/frmSplash.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kova;
using namespace kova::shell;

// gtest finds PrintTo through argument-dependent lookup in QString's namespace, so a failed
// expectation prints a QString as quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

// Returns the file's inode number, or 0 when stat fails; comparing it before and after a command
// tells whether the file was rewritten in place or replaced by another file.
quint64 inode(const QString &path)
{
    // Zero-initialised so that no field is left indeterminate when stat fails.
    struct stat st {
    };
    // QFile::encodeName converts the path into the local file-system encoding that the C stat call
    // expects.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Objects handed to deleteLater are destroyed only when their DeferredDelete events are
// dispatched; sending them here removes closed windows before the test inspects the registry, and
// processEvents then delivers whatever those deletions queued.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// One run of the program over a copy of the shipped data.
class KnownWindows : public ::testing::Test, public test::TestProgram
{
protected:
    // Lays out a fresh program folder, points the settings into it, starts the program and brings
    // its main window up active. runEveryCommand calls it again after TearDown for each command,
    // so every step must work on a fixture that has already run once.
    void SetUp() override
    {
        // The run needs a runtime directory; Qt expects it to exist and be accessible only by its
        // owner, so it is created and given owner-only permissions here.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        ASSERT_FALSE(runtime.isEmpty());
        QDir().mkpath(QString::fromLocal8Bit(runtime));
        QFile::setPermissions(QString::fromLocal8Bit(runtime),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Each round (a test may run several) starts from a fresh copy.
        QDir(dir.filePath(QStringLiteral("Kovador"))).removeRecursively();
        // layOut and copyShipped come from the TestProgram base; the shipped files listed next are
        // copied under program, which the settings below point to.
        layOut();
        ASSERT_TRUE(copyShipped({"CheatDB.ini", "Companys.ini", "Reviews", "data", "Cheats", "mini", "help",
                                 "Empty.mdb", "CheatLibs"}));
        // This is the database that LastDB names and that the compact and repair checks expect to
        // find still open.
        ASSERT_TRUE(QFileInfo::exists(program + QStringLiteral("/CheatLibs/3do.mdb")));
        // The chat goes to a port on this machine that refuses.
        ASSERT_TRUE(write(QStringLiteral("CheatUpdater/KOVASettings.ini"),
                          "[MainSettings]\r\nIRCChatServer=127.0.0.1\r\nIRCChatRoom=#kova\r\n"));
        // These values make the program start as if it had been used before, with every data
        // folder inside the copied program folder and the copied 3do.mdb as the database to
        // reopen.
        settings->setValue("Settings", "Times", "1"); // not the first run
        settings->setValue("Settings", "LastDB", program + "/CheatLibs/3do.mdb");
        settings->setValue("Settings", "DatabaseSystem", "0");
        settings->setValue("Settings", "CheatType", "0");
        settings->setValue("Folders", "DataFiles", program + "/data");
        settings->setValue("Folders", "CheatFiles", program + "/Cheats");
        settings->setValue("Folders", "Reviews", program + "/Reviews");
        settings->setValue("Folders", "CheatDatabases", program + "/CheatLibs");
        settings->setValue("Folders", "Companys", program);
        // The chat port comes from a local socket that refuses connections, so the chat window's
        // connection fails on this machine rather than going out to a network.
        ASSERT_NE(chatPort.port(), 0);
        settings->setValue("Chat", "Port", QString::number(chatPort.port()));

        // registerKnownWindows is passed as the hook that fills the main window's registry, so
        // list bar items and menu commands reach the real windows rather than none.
        kova = std::make_unique<KovaProgram>(context, [](MdiMain &main) { registerKnownWindows(main); });
        // Main must succeed before the splash exists; the splash timer is then switched off, and
        // its tick is called seven times by hand, so the splash moves on without waiting for real
        // time. The next assertion checks that seven ticks were enough to reach the main window.
        ASSERT_TRUE(kova->Main());
        kova->splash()->timer()->setEnabled(false);
        for (int tick = 0; tick < 7; ++tick)
            kova->splash()->Timer1_Timer();
        ASSERT_TRUE(kova->mainWindow());
        // Focus checks later, for example that the tree holds the focus, only mean something when
        // the main window is really shown and active.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(kova->mainWindow()));
        kova->mainWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(kova->mainWindow()));
        // Clearing the prompter after start-up means only prompts raised by the test's own actions
        // are counted.
        flushDeletes();
        prompter.clear();
    }
    // Every answer queued for a dialog must have been consumed. The program is then destroyed and
    // deferred deletes flushed, so that a following SetUp starts from nothing.
    void TearDown() override
    {
        EXPECT_TRUE(prompter.allAnswersUsed());
        kova.reset();
        flushDeletes();
    }

    // The registry belongs to the main window; existing() and frame() below are looked up through
    // it.
    MdiMain &main() { return *kova->mainWindow(); }
    WindowRegistry &windows() { return main().windows(); }
    // The list bar sits inside the main window's list bar window.
    ListBar *bar() { return main().listBarWindow()->SSListBar1(); }

    // The user opens the item's group and clicks the item.
    void clickListItem(const QString &item)
    {
        for (const QString &group : bar()->groups())
            if (bar()->items(group).contains(item)) {
                QTest::mouseClick(bar()->groupButton(group), Qt::LeftButton);
                break;
            }
        QToolButton *button = bar()->itemButton(item);
        ASSERT_TRUE(button) << item.toStdString();
        ASSERT_TRUE(button->isVisible()) << item.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        flushDeletes();
    }

    // Both lookups yield null when the window is not open or is not of the expected class, so
    // callers can test the result before using it.
    cheatdb::frmDatabase *database()
    {
        return qobject_cast<cheatdb::frmDatabase *>(windows().existing("frmDatabase"));
    }
    details::frmCheatfiles *cheatFiles()
    {
        return qobject_cast<details::frmCheatfiles *>(windows().existing("frmCheatfiles"));
    }

    // The menus as the user finds them: the mode of the named document.
    void enterMode(const QString &mode)
    {
        if (mode == QLatin1String("CheatDatabase")) {
            clickListItem("Cheat Databases");
            cheatdb::frmDatabase *db = database();
            ASSERT_TRUE(db);
            // The user clicks the first item in the tree that has cheats.
            cheatdb::CodeTreeWidget *tree = db->tvCodeItems;
            tree->expandAll();
            ASSERT_TRUE(tree->Root());
            auto showsCheats = [db] {
                return db->ctlCodeItemDetails->currentRecord() && !db->ctlCodeItemDetails->text().isEmpty();
            };
            const QList<QTreeWidgetItem *> nodes = tree->NodesInAddedOrder();
            // Nodes are clicked in the order they were added, starting at the second, until the
            // details control shows a record with non-empty text. If no node shows one, the
            // assertion after the loop fails.
            for (int i = 1; i < nodes.size() && !showsCheats(); ++i) {
                tree->scrollToItem(nodes[i]);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                                  tree->visualItemRect(nodes[i]).center());
            }
            ASSERT_TRUE(showsCheats());
            // The tree must keep the focus after the clicks, because which menu mode applies
            // depends on the active document.
            ASSERT_EQ(QApplication::focusWidget(), tree);
        } else if (mode == QLatin1String("CheatFiles")) {
            clickListItem("Cheat Files");
            details::frmCheatfiles *files = cheatFiles();
            ASSERT_TRUE(files);
            ASSERT_GT(files->List1->count(), 0);
            // Clicking the first file must load its text into Text1; the edit commands later work
            // on that text.
            QTest::mouseClick(files->List1->viewport(), Qt::LeftButton, {},
                              files->List1->visualItemRect(files->List1->item(0)).center());
            ASSERT_FALSE(files->Text1->Text().isEmpty());
        }
        // After the mode has been entered, the prompter and the list of opened programs are
        // cleared, so a command's checks see only that command's own effects.
        ASSERT_EQ(main().menuMode(), mode == QLatin1String("Other") ? QString("Other") : mode);
        prompter.clear();
        shell.opened.clear();
    }

    // The text box the edit commands work on in this mode.
    details::RichTextBox *editBox(const QString &mode)
    {
        if (mode == QLatin1String("CheatDatabase"))
            return database() ? database()->ctlCodeItemDetails->txtcode : nullptr;
        if (mode == QLatin1String("CheatFiles"))
            return cheatFiles() ? cheatFiles()->Text1 : nullptr;
        return nullptr;
    }

    // Owns the refusing port whose number SetUp writes into the chat settings; it lives as long as
    // the fixture.
    test::RefusingPort chatPort;
    // Owns the running program; TearDown resets it and SetUp builds it again.
    std::unique_ptr<KovaProgram> kova;
};

// The table lists every list bar item in bar order. Comparing the whole lists compares their order
// too, so an item that is added, removed or moved fails the test until the table is changed to
// match.
TEST_F(KnownWindows, EveryListBarItemOpensItsRealWindowOrProgram)
{
    // Exactly one of window or program is used: a non-empty program means the click must start
    // that program and open no window.
    struct Case {
        const char *item;
        const char *window;    // the registry's name of the window, or
        const char *className; // (its class)
        const char *section;   // the section it shows, or
        QString program;       // the companion program started
    };
    // frmSections is listed four times, once for each section, so every click on one of those
    // items must switch the same window to its own section.
    const Case cases[] = {
        {"Cheat Files", "frmCheatfiles", "kova::details::frmCheatfiles", nullptr, {}},
        {"Cheat Databases", "frmDatabase", "kova::cheatdb::frmDatabase", nullptr, {}},
        {"Download Cheats", nullptr, nullptr, nullptr, AppPaths::updaterProgram()},
        {"Chat", "frmChat", "kova::frmChat", nullptr, {}},
        {"Game Reviews", "frmReviews", "kova::resources::frmReviews", nullptr, {}},
        {"Game Companys", "frmCompany", "kova::resources::frmCompany", nullptr, {}},
        {"UHS Files", "frmSections", "kova::resources::frmSections", "UhsHints", {}},
        {"Game Cracks", "frmSections", "kova::resources::frmSections", "Cracks", {}},
        {"Game Trainers", "frmSections", "kova::resources::frmSections", "Trainers", {}},
        {"Game Patches", "frmSections", "kova::resources::frmSections", "Patches", {}},
        {"KOVA Updater", nullptr, nullptr, nullptr, AppPaths::updaterProgram()},
        {"Music Player", nullptr, nullptr, nullptr, AppPaths::musicPlayerProgram()},
        {"Mini Browser", "frmMiniBrowser", "kova::shell::frmMiniBrowser", nullptr, {}},
    };
    // Every item of the bar is in the table.
    QStringList all;
    for (const QString &group : bar()->groups())
        all += bar()->items(group);
    QStringList listed;
    for (const Case &c : cases)
        listed << QString::fromLatin1(c.item);
    EXPECT_EQ(all, listed);

    // opened is cleared before each click, so each entry checks only what its own click started.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        shell.opened.clear();
        clickListItem(QString::fromLatin1(c.item));
        if (!c.program.isEmpty()) {
            EXPECT_EQ(shell.opened, QStringList{c.program});
            continue;
        }
        EXPECT_TRUE(shell.opened.isEmpty());
        QWidget *w = windows().existing(QString::fromLatin1(c.window));
        ASSERT_TRUE(w);
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        EXPECT_TRUE(w->isVisible());
        // When the registry's frame differs from the widget, the widget is wrapped in an MDI
        // subwindow, and that subwindow must be the active one after the click.
        if (QWidget *frame = windows().frame(QString::fromLatin1(c.window)); frame != w)
            EXPECT_EQ(main().mdiArea()->activeSubWindow(), frame);
        if (c.section) {
            auto *sections = qobject_cast<resources::frmSections *>(w);
            ASSERT_TRUE(sections);
            EXPECT_EQ(sections->currentSection(), QString::fromLatin1(c.section));
        }
    }
    // No message box may appear during any click; on failure the text of the first one is printed.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().value(0).text.toStdString();
}

// Events are sent to the main window's QWindow, so they pass through Qt's normal dispatch to the
// MDI frames, as real mouse input would.
TEST_F(KnownWindows, ResourceWindowsAreFixedToolWindows)
{
    // Real mouse input through the main window, as the platform delivers it.
    QWindow *screen = main().windowHandle();
    // Maps a point in a child widget into main-window coordinates, which are the coordinates the
    // QWindow events use.
    auto at = [&](QWidget *w, QPoint p) { return w->mapTo(&main(), p); };
    auto doubleClickTitle = [&](QMdiSubWindow *frame) {
        // The point is halfway across the frame and 6 pixels down, on the title bar and clear of
        // the title buttons at its ends.
        const QPoint title = at(frame, QPoint(frame->width() / 2, 6));
        QTest::mouseMove(screen, title);
        QTest::mouseDClick(screen, Qt::LeftButton, {}, title);
    };
    // The chat window shows what a double click on a title does to a window that may grow.
    clickListItem("Chat");
    auto *chat = qobject_cast<QMdiSubWindow *>(windows().frame("frmChat"));
    ASSERT_TRUE(chat);
    doubleClickTitle(chat);
    EXPECT_TRUE(chat->isMaximized());
    chat->close();
    flushDeletes();

    const std::pair<const char *, const char *> cases[] = {
        {"Game Reviews", "frmReviews"}, {"Game Companys", "frmCompany"}, {"Game Cracks", "frmSections"}};
    for (const auto &[item, name] : cases) {
        SCOPED_TRACE(item);
        clickListItem(item);
        auto *frame = qobject_cast<QMdiSubWindow *>(windows().frame(name));
        ASSERT_TRUE(frame);
        const Qt::WindowFlags flags = frame->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        // The window menu offers neither.
        QStringList offered;
        // Only entries the user could pick count. The texts match the mnemonic spellings that
        // QMdiSubWindow gives its own system menu entries.
        for (QAction *a : frame->systemMenu()->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator())
                offered << a->text();
        EXPECT_FALSE(offered.join(' ').contains("Mi&nimize")) << offered.join(", ").toStdString();
        EXPECT_FALSE(offered.join(' ').contains("Ma&ximize")) << offered.join(", ").toStdString();

        // A double click on the title does not maximise it; dragging its corner does not resize it.
        const QSize size = frame->size();
        doubleClickTitle(frame);
        EXPECT_FALSE(frame->isMaximized());
        // Waiting longer than the double-click interval keeps the following press from being taken
        // as a third click of the double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        // The press starts 2 pixels inside the bottom-right corner, within the frame's resize
        // border, and drags 40 pixels each way; the size must not change.
        const QPoint corner = at(frame, QPoint(frame->width() - 2, frame->height() - 2));
        QTest::mouseMove(screen, corner);
        QTest::mousePress(screen, Qt::LeftButton, {}, corner);
        QTest::mouseMove(screen, corner + QPoint(40, 40));
        QTest::mouseRelease(screen, Qt::LeftButton, {}, corner + QPoint(40, 40));
        EXPECT_EQ(frame->size(), size);
        // Closing and flushing leaves no window behind to affect the next case.
        frame->close();
        flushDeletes();
    }
}

// What one menu command must do: `before` prepares the answers it will need,
// `after` checks that its real handler ran.
struct Expectation {
    std::function<void()> before;
    std::function<void()> after;
};

class MenuCommands : public KnownWindows
{
protected:
    // Every command of the menu bar and the tray menu that the user can
    // reach in the mode (visible, in visible menus), by name.
    QStringList reachable()
    {
        QStringList out;
        std::function<void(QMenu *)> walk = [&](QMenu *menu) {
            for (QAction *a : menu->actions()) {
                if (!a->isVisible() || a->isSeparator())
                    continue;
                if (a->menu())
                    walk(a->menu());
                else
                    out << a->objectName();
            }
        };
        for (QAction *top : main().menuBar()->actions())
            if (top->isVisible() && top->menu())
                walk(top->menu());
        walk(main().sysTrayMenu());
        return out;
    }

    // Checks only the latest prompter call; an empty filter or title leaves that part unchecked.
    void expectLastCall(const QString &kind, const QString &filter = QString(),
                        const QString &title = QString())
    {
        ASSERT_FALSE(prompter.calls().isEmpty());
        EXPECT_EQ(prompter.last().kind, kind);
        if (!filter.isEmpty())
            EXPECT_EQ(prompter.last().file.filter, filter);
        if (!title.isEmpty())
            EXPECT_EQ(prompter.last().file.title, title);
    }
    // Queues an empty file name as the dialog's reply. The filters use description|pattern pairs,
    // and they must match exactly.
    Expectation fileDialog(const QString &kind, const QString &filter, const QString &title = QString())
    {
        return {[this] { prompter.queueFile(QString()); },
                [=, this] { expectLastCall(kind, filter, title); }};
    }
    // The command must start exactly this target and nothing else.
    Expectation opens(const QString &target)
    {
        return {{}, [=, this] { EXPECT_EQ(shell.opened, QStringList{target}); }};
    }
    // The named window must be registered and visible after the command.
    Expectation shows(const QString &window)
    {
        return {{}, [=, this] {
                    QWidget *w = windows().existing(window);
                    ASSERT_TRUE(w) << window.toStdString();
                    EXPECT_TRUE(w->isVisible());
                }};
    }

    // Built again for each command, so the shared state captured by the lambdas starts fresh every
    // time. The map is keyed by the action's object name, and every name that reachable() returns
    // needs an entry here.
    std::map<QString, Expectation> expectations(const QString &mode)
    {
        std::map<QString, Expectation> e;
        // The box is looked up on each call rather than captured once, so it is the box of the
        // window open when the lambda runs.
        auto box = [this, mode] { return editBox(mode); };
        // File
        e["mnuNewDatabase"] =
            fileDialog("save", "KOVA Database Files (*.mdb)|*.mdb", "Select Database Name and Location.");
        e["mnuNewTextFile"] = fileDialog("save", "Text Files (*.txt)|*.txt|KOVA Files (*.kvx)|*.kvx",
                                         "Select File Type and Location");
        e["mnuOpenDatabase"] = fileDialog("open", "KOVA Library Files *.mdb|*.mdb");
        e["mnuOpenTextFile"] = fileDialog("open", "Text Files (*.txt)|*.txt");
        e["mnuOpenKVXFile"] = fileDialog("open", "KOVA Files (*.kvx)|*.kvx");
        e["mnuOpenRTFFile"] = fileDialog("open", "Rich Text Files (*.rtf)|*.rtf");
        // With no file created yet, Save must raise exactly this one message and queue nothing.
        e["mnuSave"] = {{}, [this] {
                            ASSERT_EQ(prompter.calls().size(), 1);
                            EXPECT_EQ(prompter.last().text,
                                      "Um, You must create a new file before you can save. "
                                      "Click file then click new cheat file.");
                        }};
        e["mnuSaveAsHTML"] = fileDialog("save", "HTML Files (*.htm)|*.htm|HTML Files (*.html)|*.html");
        e["mnuSaveAsKVX"] = fileDialog("save", "KOVA Files (*.kvx)|*.kvx");
        e["mnuSaveAsText"] = fileDialog("save", "Text Files (*.txt)|*.txt");
        e["mnuSaveAsRTF"] = fileDialog("save", "RTF Files (*.rtf)|*.rtf");
        // The confirmation is answered No; exactly one prompt may appear.
        e["mnuFileSaveWebsite"] = {[this] { prompter.queueAnswer(Answer::No); },
                                   [this] {
                                       ASSERT_EQ(prompter.calls().size(), 1);
                                       EXPECT_TRUE(prompter.last().text.startsWith(
                                           "Are you sure you want to save all games as html."));
                                   }};
        // File and Edit print share one check: the print dialog is answered with false, and the
        // last call must be of kind "print".
        const Expectation print = {[this] { prompter.queuePrint(false); },
                                   [this] { expectLastCall("print"); }};
        e["mnuFilePrint"] = print;
        e["mnuEditPrint"] = print;
        // Exit must hide the main window and leave no window registered; the tray's close command
        // reuses this check.
        e["mnuExit"] = {{}, [this] {
                            EXPECT_FALSE(main().isVisible());
                            EXPECT_TRUE(windows().openWindows().isEmpty());
                        }};
        // Edit: on the text the user sees.
        auto original = std::make_shared<QString>();
        // The click at (5, 5) puts the caret and the focus in the box, and typing "zz" gives undo
        // something to reverse. After the command the text must be back to what it was.
        e["mnuEditUndo"] = {[=, this] {
                                *original = box()->Text();
                                QTest::mouseClick(box()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
                                // On failure, the class and name of whatever holds the focus are
                                // printed, or "none".
                                ASSERT_EQ(QApplication::focusWidget(), box())
                                    << (QApplication::focusWidget()
                                            ? QApplication::focusWidget()->metaObject()->className() +
                                                  std::string(" ") +
                                                  QApplication::focusWidget()->objectName().toStdString()
                                            : std::string("none"));
                                QTest::keyClicks(QApplication::focusWidget(), "zz");
                                ASSERT_NE(box()->Text(), *original);
                            },
                            [=] { EXPECT_EQ(box()->Text(), *original); }};
        // Redo with the caret in the text: the text box's own redo.
        auto typed = std::make_shared<QString>();
        // Typing "zz" and then pressing Ctrl+Z in the box uses the box's own undo, which gives the
        // menu's redo something to redo. After the command the text must again include the typed
        // letters.
        e["mnuEditRedo"] = {[=, this] {
                                *original = box()->Text();
                                QTest::mouseClick(box()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
                                ASSERT_EQ(QApplication::focusWidget(), box());
                                QTest::keyClicks(QApplication::focusWidget(), "zz");
                                *typed = box()->Text();
                                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
                                ASSERT_EQ(box()->Text(), *original);
                            },
                            [=] { EXPECT_EQ(box()->Text(), *typed); }};
        // The first three characters are selected, and the clipboard is first set to "before" so
        // that stale contents cannot pass. With the text "Code X", the clipboard ends as "Cod" and
        // the text as "e X".
        e["mnuEditCut"] = {[=] {
                               *original = box()->Text();
                               box()->setSelStart(0);
                               box()->setSelLength(3);
                               QApplication::clipboard()->setText("before");
                           },
                           [=] {
                               EXPECT_EQ(QApplication::clipboard()->text(), original->left(3));
                               EXPECT_EQ(box()->Text(), original->mid(3));
                           }};
        // line is the index of the first carriage return, and the selection runs from the second
        // character to the end of the first line. With "ABCD\r\n…", line is 4, and the selection
        // starts at 1 with length 3, giving "BCD". line > 2 makes sure at least two characters are
        // selected.
        e["mnuEditCopy"] = {[=] {
                                // A few characters of the first line.
                                *original = box()->Text();
                                const int line = int(original->indexOf(QLatin1Char('\r')));
                                ASSERT_GT(line, 2);
                                box()->setSelStart(1);
                                box()->setSelLength(line - 1);
                                QApplication::clipboard()->setText("before");
                            },
                            [=] {
                                const int line = int(original->indexOf(QLatin1Char('\r')));
                                EXPECT_EQ(QApplication::clipboard()->text(), original->mid(1, line - 1));
                                EXPECT_EQ(box()->Text(), *original);
                            }};
        // The caret is at the start with nothing selected, so the pasted text must be put in front
        // of the whole text.
        e["mnuEditPaste"] = {[=] {
                                 *original = box()->Text();
                                 box()->setSelStart(0);
                                 box()->setSelLength(0);
                                 QApplication::clipboard()->setText("pasted ");
                             },
                             [=] { EXPECT_EQ(box()->Text(), "pasted " + *original); }};
        // Deleting the two selected characters must leave the text from index 2 on.
        e["mnuEditDelete"] = {[=] {
                                  *original = box()->Text();
                                  box()->setSelStart(0);
                                  box()->setSelLength(2);
                              },
                              [=] { EXPECT_EQ(box()->Text(), original->mid(2)); }};
        // The selection starts as an empty caret at 1; afterwards it must start at 0 and cover the
        // whole text, and the text must not be empty.
        e["mnuEditSelectAll"] = {[=] {
                                     box()->setSelStart(1);
                                     box()->setSelLength(0);
                                 },
                                 [=] {
                                     EXPECT_GT(box()->TextLength(), 0);
                                     EXPECT_EQ(box()->SelStart(), 0);
                                     EXPECT_EQ(box()->SelLength(), box()->TextLength());
                                 }};
        // Data
        e["mnuDataDownload"] = opens(AppPaths::updaterProgram());
        // Adding a code must grow the tree by exactly one node.
        auto nodes = std::make_shared<int>(0);
        e["mnuAddCode"] = {[=, this] { *nodes = database()->tvCodeItems->NodeCount(); },
                           [=, this] { EXPECT_EQ(database()->tvCodeItems->NodeCount(), *nodes + 1); }};
        e["mnuExport"] = {[this] { prompter.queueFile(QString()); }, [this] { expectLastCall("save"); }};
        e["mnuImport"] = {[this] { prompter.queueFile(QString()); }, [this] { expectLastCall("open"); }};
        // The message the import raises is answered Cancel.
        e["mnuImportCht"] = {[this] { prompter.queueAnswer(Answer::Cancel); },
                             [this] { expectLastCall("message"); }};
        // The root is made current first so that the export has a selection; the folder dialog is
        // answered with an empty path.
        e["mnuExportCht"] = {[this] {
                                 auto *tree = database()->tvCodeItems;
                                 tree->setCurrentItem(tree->Root());
                                 prompter.queueFolder(QString());
                             },
                             [this] { expectLastCall("folder"); }};
        // The Yes/No question is answered No, so the node count must not change.
        e["mnuDeleteCode"] = {[=, this] {
                                  *nodes = database()->tvCodeItems->NodeCount();
                                  prompter.queueAnswer(Answer::No);
                              },
                              [=, this] {
                                  expectLastCall("message");
                                  EXPECT_EQ(prompter.last().buttons, Buttons::YesNo);
                                  EXPECT_EQ(database()->tvCodeItems->NodeCount(), *nodes);
                              }};
        e["mnuRename"] = {{}, [this] { EXPECT_TRUE(database()->tvCodeItems->IsEditingLabel()); }};
        // The trash window is looked up as a child of the database window, by its object name.
        e["mnuTrash"] = {{}, [this] {
                             auto *trash = database()->findChild<QWidget *>(QStringLiteral("frmTrash"));
                             ASSERT_TRUE(trash);
                             EXPECT_TRUE(trash->isVisible());
                         }};
        // View
        e["mnuSettings"] = {{}, [this] {
                                auto *options = main().findChild<frmOptions *>("frmOptions");
                                ASSERT_TRUE(options);
                                EXPECT_TRUE(options->isVisible());
                            }};
        e["mnuViewPlayMusic"] = opens(AppPaths::musicPlayerProgram());
        // The database jobs of the tray (on the View menu where there is no
        // tray): on the database the window has open.
        auto before = std::make_shared<quint64>(0);
        const Expectation compact = {[=, this] { *before = inode(program + "/CheatLibs/3do.mdb"); },
                                     [=, this] {
                                         ASSERT_TRUE(database());
                                         EXPECT_EQ(database()->DatabasePath, program + "/CheatLibs/3do.mdb");
                                         // Compacted in place under the engine's own locks:
                                         // the same file, still open in the window.
                                         EXPECT_EQ(inode(database()->DatabasePath), *before);
                                         EXPECT_TRUE(database()->database());
                                     }};
        e["mnuViewCompact"] = compact;
        e["mnuSysCompact"] = compact;
        // Repair must leave the same path open in the window.
        const Expectation repair = {{}, [this] {
                                        ASSERT_TRUE(database());
                                        // The file was checked, and the window has it open again.
                                        EXPECT_EQ(database()->DatabasePath, program + "/CheatLibs/3do.mdb");
                                        EXPECT_TRUE(database()->database());
                                    }};
        e["mnuViewRepair"] = repair;
        e["mnuSysRepair"] = repair;
        // Help
        const QString help = program + QStringLiteral("/help/HelpCheat.html");
        // Window: on the document window that is active.
        auto active = std::make_shared<QPointer<QMdiSubWindow>>();
        auto hadOne = std::make_shared<bool>(false);
        const auto noteActive = [=, this] {
            *active = main().mdiArea()->activeSubWindow();
            *hadOne = !active->isNull();
        };
        e["mnuWindowClose"] = {noteActive,
                               [=] { EXPECT_TRUE(active->isNull()) << "the window is still open"; }};
        // With a single document window, Next and Previous must keep the same window active, and
        // it must still exist exactly when it existed before.
        const Expectation goesOn = {noteActive, [=, this] {
                                        // One document window: it stays the active one.
                                        EXPECT_EQ(main().mdiArea()->activeSubWindow(), active->data());
                                        EXPECT_EQ(!active->isNull(), *hadOne);
                                    }};
        e["mnuWindowNext"] = goesOn;
        e["mnuWindowPrevious"] = goesOn;
        // Edit > Find: the caret into the active window's search box, its text selected.
        e["mnuFind"] = {{}, [this, mode] {
                            QComboBox *search = mode == QLatin1String("CheatFiles")
                                                    ? (cheatFiles() ? cheatFiles()->cboFind : nullptr)
                                                    : (database() ? database()->SearchBox : nullptr);
                            ASSERT_TRUE(search);
                            ASSERT_TRUE(search->lineEdit());
                            EXPECT_FALSE(search->lineEdit()->selectedText().isEmpty());
                            EXPECT_EQ(search->lineEdit()->selectedText(), search->currentText());
                        }};
        e["mnuHelpContents"] = opens(help);
        e["mnuSysHelp"] = opens(help);
        e["mnuTechSupport"] = opens(techSupportAddress());
        e["mnuHomepage"] = opens(homePageAddress());
        e["mnuKovaUpdates"] = opens(productPageAddress());
        e["mnuAbout"] = shows("frmAbout");
        e["mnuSysAbout"] = shows("frmAbout");
        // The rest of the tray menu.
        e["mnuSysShow"] = {[this] { main().showMinimized(); },
                           [this] {
                               EXPECT_TRUE(main().isVisible());
                               EXPECT_FALSE(main().isMinimized());
                           }};
        e["mnuSysClose"] = e["mnuExit"];
        return e;
    }

    // The first enterMode decides which commands to run. Every command then gets a freshly started
    // program in the same mode, so effects such as exiting, closed windows or edited text never
    // reach the next command.
    void runEveryCommand(const QString &mode)
    {
        // Which commands the mode offers, from a first run of the program.
        enterMode(mode);
        // An ASSERT failing inside a helper only returns from the helper, so the fatal failure has
        // to be checked here to stop.
        if (HasFatalFailure())
            return;
        const QStringList names = reachable();
        ASSERT_FALSE(names.isEmpty());
        for (const QString &name : names) {
            SCOPED_TRACE((mode + QLatin1Char('/') + name).toStdString());
            // A fresh program for each command, in the mode.
            TearDown();
            SetUp();
            enterMode(mode);
            if (HasFatalFailure())
                return;
            auto e = expectations(mode);
            auto it = e.find(name);
            // A reachable command with no entry in expectations fails and names itself.
            ASSERT_NE(it, e.end()) << "no check for the menu command " << name.toStdString();
            QAction *action = main().action(name);
            ASSERT_TRUE(action);
            ASSERT_TRUE(action->isEnabled());
            if (it->second.before)
                it->second.before();
            // The command is triggered directly and deferred deletes are flushed before its check
            // runs; every answer queued in before must then have been used.
            action->trigger();
            flushDeletes();
            it->second.after();
            EXPECT_TRUE(prompter.allAnswersUsed());
        }
    }
};

// The "Other" mode opens no document, so the commands are run as the menus stand right after
// start-up.
TEST_F(MenuCommands, WithNoDocumentOpen)
{
    runEveryCommand("Other");
}

// The cheat files window is opened and its first file selected before every command.
TEST_F(MenuCommands, WithTheCheatFilesWindow)
{
    runEveryCommand("CheatFiles");
}

// The database window is opened and a node with cheats selected before every command.
TEST_F(MenuCommands, WithTheDatabaseWindow)
{
    runEveryCommand("CheatDatabase");
}

} // namespace
