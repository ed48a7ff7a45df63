// The shell's real windows, driven offscreen: start-up, the second instance,
// menu modes, command routing, the tray, the list bar, the settings dialog,
// the about box and shut-down.
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/objTimer.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/QtPrompter.h"
#include "shell/ui/KovaProgram.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmOptions.h"
#include "shell/ui/frmSplash.h"

#include "common/ui/axButton.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::shell;

namespace
{

// A stand-in document window that records what was asked of it.
class FakeWindow : public QWidget
{
public:
    // Keeps a reference to the caller's log, so that list must outlive every window made here. The
    // optional hook runs at close time, before the ":closed" entry is written.
    FakeWindow(QStringList &log, const QString &name, std::function<void()> onClose = {})
        : m_log(log), m_name(name), m_onClose(std::move(onClose))
    {
        // The object name is the registered type name, so a window found in the MDI area can be
        // told apart by name alone.
        setObjectName(name);
        resize(300, 200);
    }

protected:
    // The hook runs first, then ":closed" is logged, then the base class handles the event.
    // Anything the hook logs therefore comes just before this window's ":closed" entry; the
    // shut-down test relies on that order to see the tray's state at the moment the window closes.
    void closeEvent(QCloseEvent *e) override
    {
        if (m_onClose)
            m_onClose();
        m_log << m_name + QStringLiteral(":closed");
        QWidget::closeEvent(e);
    }

private:
    // A reference, not a copy: every fake window and every recorded command writes into the same
    // list, so one list shows the whole order of events.
    QStringList &m_log;
    QString m_name;
    std::function<void()> m_onClose;
};

// Builds a window type whose factory logs "<name>:created" and returns a new FakeWindow. The
// factory ignores its AppContext and parent arguments. With the default empty commands, the type
// offers no operations, as for "frmReviews".
WindowType fakeType(QStringList &log, const QString &name, std::any commands = {},
                    std::function<void()> onClose = {})
{
    WindowType t;
    t.name = name;
    // The name and hook are captured by value so each created window keeps its own copy; the log
    // is captured by reference so all entries land in one list.
    t.create = [&log, name, onClose](AppContext &, QWidget *) -> QWidget * {
        log << name + QStringLiteral(":created");
        return new FakeWindow(log, name, onClose);
    };
    t.commands = std::move(commands);
    return t;
}

// A command table whose given commands record their calls as
// "<window>.<command>" or "<window>.<command>(<argument>)".
template <typename Table, typename... Args>
void record(QStringList &log, Table &table, WindowCommand<Args...> Table::*command)
{
    // For example, Table::window "frmDatabase" with CompactDatabase gives
    // "frmDatabase.CompactDatabase". The name comes from WindowRegistry::commandName, so it
    // matches the names the registry uses in its own warnings.
    const QString entry =
        QString::fromLatin1(Table::window) + QLatin1Char('.') + WindowRegistry::commandName(command);
    // Replaces the chosen member of the table with a recorder. The widget argument is ignored, and
    // each further argument must convert to QString.
    table.*command = [&log, entry](QWidget *, Args... args) {
        // LoadSection called with "Cracks" logs "frmSections.LoadSection(Cracks)". A command with
        // no arguments logs the bare entry without parentheses.
        const QStringList arguments{QString(args)...};
        log << entry + (arguments.isEmpty() ? QString()
                                            : QLatin1Char('(') + arguments.join(',') + QLatin1Char(')'));
    };
}
// Default-constructs the table, then a fold expression calls record once per listed member, left
// to right. Members that are not listed keep their default value, so the registry treats them as
// operations the window does not offer.
template <typename Table, typename... Commands> Table recorded(QStringList &log, Commands... commands)
{
    Table table;
    (record(log, table, commands), ...);
    return table;
}

// Hidden actions are skipped and separators become "-", so the result can be compared directly
// with the menu lists in the data rows.
QStringList visibleTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

// A stand-in window with a member function for a command to be bound to.
class SectionsStandIn : public QWidget
{
    Q_OBJECT
public:
    // Each section passed to LoadSection, in call order. The class has Q_OBJECT so qobject_cast
    // can find it, and so its class name appears in the registry's warning when a command goes to
    // the wrong class.
    QStringList loaded;
    // The member function that a SectionsCommands entry is bound to directly, instead of through a
    // lambda.
    void LoadSection(const QString &section) { loaded << section; }
};

// ProgramFolder supplies the test program folder and settings: layOut, write, freshSettings and
// settings are used here. The members below are rebuilt by init() before every test function, so
// no test sees the state of another.
class ShellWindowsTest : public QObject, public kova::test::ProgramFolder
{
    Q_OBJECT

    SettingsStore *m_store = nullptr; // the settings of the running test
    // Records each prompt without showing anything. Tests read calls() and last(), and queue the
    // answers for file dialogs in advance.
    ScriptedPrompter m_prompter;
    // Collects every path or address the shell is asked to open, so launches can be checked
    // without starting any real program.
    RecordingShell m_shell;
    // The context every window under test receives. Tests change its options and its
    // active-document flags directly to steer routing.
    AppContext m_ctx;
    // Shared by the fake windows and the recorded commands; tests compare its exact order.
    QStringList m_log;

    // freshSettings must run before settings.get() is read, or m_store would point at the previous
    // test's store. The context is replaced as a whole, so options and flags changed by one test
    // are cleared before the pointers are set again.
    void freshContext()
    {
        freshSettings();
        m_store = settings.get();
        m_prompter.clear();
        m_shell.opened.clear();
        m_log.clear();
        m_ctx = AppContext();
        m_ctx.prompter = &m_prompter;
        m_ctx.shell = &m_shell;
        m_ctx.settings = m_store;
    }

    // Registers four fake types: frmDatabase, frmCheatfiles, frmSections and frmReviews. Only the
    // listed commands record anything, and frmReviews offers none. Some tests then register a type
    // under the same name again, and their expectations depend on the later registration being the
    // one used.
    std::unique_ptr<MdiMain> newMain()
    {
        auto main = std::make_unique<MdiMain>(m_ctx);
        main->registerWindow(fakeType(
            m_log, QStringLiteral("frmDatabase"),
            recorded<DatabaseCommands>(m_log, &DatabaseCommands::CompactDatabase,
                                       &DatabaseCommands::RepairDatabase, &DatabaseCommands::EditCopy_Click,
                                       &DatabaseCommands::EditSelectAll_Click, &DatabaseCommands::FilePrint,
                                       &DatabaseCommands::SelectDataBase, &DatabaseCommands::AddCode)));
        main->registerWindow(fakeType(m_log, QStringLiteral("frmCheatfiles"),
                                      recorded<CheatFilesCommands>(m_log, &CheatFilesCommands::EditCopy_Click,
                                                                   &CheatFilesCommands::EditSelectAll_Click,
                                                                   &CheatFilesCommands::PrintCheatFile,
                                                                   &CheatFilesCommands::ActivateCheats)));
        main->registerWindow(fakeType(m_log, QStringLiteral("frmSections"),
                                      recorded<SectionsCommands>(m_log, &SectionsCommands::LoadSection)));
        main->registerWindow(fakeType(m_log, QStringLiteral("frmReviews"), {}));
        return main;
    }

private Q_SLOTS:
    // Runs once before all tests. The test runner must provide XDG_RUNTIME_DIR. The folder is
    // created and limited to its owner, and it must lie outside /run/user, so the single-instance
    // lock taken by KovaProgram::Main stays in a private folder and not in a login session's real
    // one.
    void initTestCase()
    {
        // A private runtime folder for the single-instance lock.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        QVERIFY(!runtime.isEmpty());
        QDir().mkpath(QString::fromLocal8Bit(runtime));
        QFile::setPermissions(QString::fromLocal8Bit(runtime),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!QString::fromLocal8Bit(runtime).startsWith(QStringLiteral("/run/user")));

        // Lays out the program folder before writing into it; each write returns false on failure.
        layOut();
        // This server name comes back later: from m_ctx.options after start-up, and in the
        // settings dialog's server box. The lines use CR LF breaks.
        QVERIFY(write(QStringLiteral("CheatUpdater/KOVASettings.ini"),
                      "[MainSettings]\r\nIRCChatServer=irc.test.kovador.net\r\nIRCChatRoom=#kova\r\n"));
        // The size argument of 16 keeps the embedded NUL, so the file begins with the 16-byte
        // SQLite header.
        QVERIFY(write(QStringLiteral("Empty.mdb"), QByteArray("SQLite format 3\0", 16)));
    }

    // Runs before each test function.
    void init()
    {
        // A fresh context per test. The warning rule set next turns any unexpected routing warning
        // into a failure, so tests that expect one must call ignoreMessage first.
        freshContext();
        // A command that reaches no registered window or operation fails.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^No (window|operation) ")));
    }

    // The three start-up options, each alone and all together.
    void startUpOrder_data()
    {
        // Each row sets the three start-up options. Five rows cover each option alone, none and
        // all, not every combination.
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("repair");
        QTest::addColumn<bool>("music");
        QTest::newRow("none") << false << false << false;
        QTest::newRow("compact") << true << false << false;
        QTest::newRow("repair") << false << true << false;
        QTest::newRow("music") << false << false << true;
        QTest::newRow("all") << true << true << true;
    }
    // A KovaProgram is started with a hook that gets its MdiMain before the start-up jobs run. The
    // hook registers its own frmDatabase, whose compact and repair commands log their name. Each
    // entry gets "+bar" or "+tray" if the list bar or tray icon already exists when the job runs.
    void startUpOrder()
    {
        QFETCH(bool, compact);
        QFETCH(bool, repair);
        QFETCH(bool, music);
        // Stored as the text "1" or "0", the form the program reads at start-up.
        m_store->setValue("Settings", "CompactDatabase", compact ? "1" : "0");
        m_store->setValue("Settings", "RepairDatabase", repair ? "1" : "0");
        m_store->setValue("MusicPlayer", "LoadMusicPlayerAtStart", music ? "1" : "0");

        QPointer<MdiMain> mainSeen;
        // newMain is not used here, so frmDatabase is the only type this main window knows.
        KovaProgram program(m_ctx, [&](MdiMain &main) {
            mainSeen = &main;
            auto job = [&](const QString &what) {
                // The jobs run before the list bar and the tray icon come up.
                m_log << what +
                             (main.listBarWindow()->isVisibleTo(&main) ? QStringLiteral("+bar") : QString()) +
                             (main.trayIcon() ? QStringLiteral("+tray") : QString());
            };
            // Only CompactDatabase and RepairDatabase are set; the other operations are left
            // unset.
            DatabaseCommands commands;
            commands.CompactDatabase = [job](QWidget *) { job("compact"); };
            commands.RepairDatabase = [job](QWidget *) { job("repair"); };
            main.registerWindow(fakeType(m_log, QStringLiteral("frmDatabase"), commands));
        });
        // The first instance gets true and a splash screen.
        QVERIFY(program.Main());
        QVERIFY(program.splash());
        // Main has already written the program folder as the Path setting.
        QCOMPARE(m_store->value("Settings", "Path"), AppPaths::programFolder());
        // With the timer off, each Timer1_Timer call below is one frame, which keeps the count
        // exact.
        program.splash()->timer()->setEnabled(false); // the test ticks it
        QCOMPARE(program.splash()->shownFrame(), 0);
        QVERIFY(program.splash()->isVisible());
        // Ticks 1 to 6 each advance the shown frame by one and create neither the options dialog
        // nor the main window.
        for (int tick = 1; tick <= 6; ++tick) {
            program.splash()->Timer1_Timer();
            QCOMPARE(program.splash()->shownFrame(), tick);
            QVERIFY(!program.options());
            QVERIFY(!program.mainWindow());
        }
        // Until the seventh tick nothing has been launched, not even the music player.
        QVERIFY(m_shell.opened.isEmpty());
        // On the seventh tick the options dialog is made but stays hidden, and the main window
        // comes up with its list bar, tray and "Other" menus.
        program.splash()->Timer1_Timer(); // the 7th tick
        QVERIFY(program.options());
        QVERIFY(!program.options()->isVisible());
        QVERIFY(program.mainWindow());
        QVERIFY(program.mainWindow()->isVisible());
        QVERIFY(program.mainWindow()->listBarWindow()->isVisible());
        QVERIFY(program.mainWindow()->trayIcon());
        QCOMPARE(program.mainWindow()->windowTitle(), QStringLiteral("Kovador! 2000 Beta 5"));
        QCOMPARE(program.mainWindow()->menuMode(), QStringLiteral("Other"));
        // The splash goes away after the event loop runs, so QTRY polls for it.
        QTRY_VERIFY(!program.splash());

        // Example for "all": {"frmDatabase:created", "compact", "repair"}. There is no "+bar" or
        // "+tray" suffix, which proves the jobs ran before either was up, and compact came before
        // repair. The window is created only when a job needs it.
        QStringList expected;
        if (compact || repair)
            expected << "frmDatabase:created";
        if (compact)
            expected << "compact";
        if (repair)
            expected << "repair";
        QCOMPARE(m_log, expected);
        // The database window stays open afterwards exactly when a job used it.
        QCOMPARE(bool(program.mainWindow()->windows().existing("frmDatabase")), compact || repair);
        // The music player is started through the shell only when its option is "1".
        QCOMPARE(m_shell.opened, music ? QStringList{AppPaths::musicPlayerProgram()} : QStringList{});
        // The chat server came from the shared settings file.
        QCOMPARE(m_ctx.options.Server, QStringLiteral("irc.test.kovador.net"));
        // A normal start-up asks the user nothing.
        QVERIFY(m_prompter.calls().isEmpty());
    }

    // A start-up job's message, shown by the real prompter, is not hidden behind the splash.
    void startUpMessageIsNeverBehindTheSplash()
    {
        // Compact only, so exactly one job shows a message.
        m_store->setValue("Settings", "CompactDatabase", "1");
        m_store->setValue("Settings", "RepairDatabase", "0");
        m_store->setValue("MusicPlayer", "LoadMusicPlayerAtStart", "0");
        // The real prompter shows a modal box; the scripted one would never block.
        QtPrompter real;
        m_ctx.prompter = &real;
        QPointer<frmSplash> splash;
        // splashUpWithBox starts true and splashBackAfter starts false, so if the timer never
        // fires or the box never appears, the checks below fail instead of passing by default.
        bool boxUp = false, splashUpWithBox = true, splashBackAfter = false;
        KovaProgram program(m_ctx, [&](MdiMain &main) {
            DatabaseCommands commands;
            commands.CompactDatabase = [&](QWidget *) {
                // Queued before message() enters its modal loop, so it fires inside that loop.
                // Without the Return key press the modal box would wait for input forever.
                QTimer::singleShot(100, [&] {
                    QWidget *box = QApplication::activeModalWidget();
                    boxUp = box && box->isVisible();
                    splashUpWithBox = splash && splash->isVisible();
                    // Return goes to the focused widget, or to the box itself if nothing has
                    // focus.
                    if (box) // the user presses Enter on it
                        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box,
                                        Qt::Key_Return);
                });
                real.message(QStringLiteral("Compacting the database"), QStringLiteral("KOVA"));
                // Sampled after the box has closed and message() has returned, still inside the
                // compact job.
                splashBackAfter = splash && splash->isVisible();
            };
            main.registerWindow(fakeType(m_log, QStringLiteral("frmDatabase"), commands));
        });
        QVERIFY(program.Main());
        splash = program.splash();
        QVERIFY(splash);
        splash->timer()->setEnabled(false);
        // The splash must be exposed first, or the "hidden while the box is up" check would prove
        // nothing.
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        // The compact job and its message run inside the seventh tick.
        for (int tick = 1; tick <= 7; ++tick)
            splash->Timer1_Timer();
        QVERIFY(boxUp);
        QVERIFY(!splashUpWithBox);
        QVERIFY(splashBackAfter); // until its run ends
        QTRY_VERIFY(!program.splash());
        // `real` lives on this stack frame, so the context must not keep pointing at it once the
        // function returns.
        m_ctx.prompter = &m_prompter;
    }

    // A second KovaProgram started while the first holds the single-instance lock.
    void secondInstanceIsToldAndWritesNothing()
    {
        KovaProgram first(m_ctx);
        QVERIFY(first.Main());

        // The second instance gets its own settings file in a temporary folder; if the file never
        // appears, nothing was written.
        QTemporaryDir otherConfig;
        SettingsStore otherStore(otherConfig.filePath(QStringLiteral("second.ini")));
        ScriptedPrompter otherPrompter;
        AppContext other;
        other.prompter = &otherPrompter;
        other.shell = &m_shell;
        other.settings = &otherStore;
        KovaProgram second(other);
        // Main returns false, and no splash is made.
        QVERIFY(!second.Main());
        QVERIFY(!second.splash());
        // Exactly one prompt, with this text, this caption and an OK button.
        QCOMPARE(otherPrompter.calls().size(), 1);
        QCOMPARE(otherPrompter.last().text, QStringLiteral("An Instance of the Kovador! is already Running"));
        QCOMPARE(otherPrompter.last().caption, QStringLiteral("KOVA"));
        QCOMPARE(otherPrompter.last().buttons, Buttons::Ok);
        QVERIFY(!QFile::exists(otherConfig.filePath(QStringLiteral("second.ini"))));
        // Refusing the second copy leaves the first one's splash in place.
        QVERIFY(first.splash()); // the first copy goes on untouched
    }

    // "-" in a list stands for a visible separator, as produced by visibleTexts.
    void fixMenuShowsTheEntriesOfEachMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("editEntries");
        QTest::addColumn<bool>("data");
        // "Other" leaves only Exit on the File menu and hides Edit and Data.
        QTest::newRow("Other") << "Other" << QStringList{"E&xit"} << false << QStringList{} << false;
        QTest::newRow("CheatFiles") << "CheatFiles" << QStringList{"&Print", "E&xit"} << true
                                    << QStringList{"Prin&t..", "-", "&Copy", "-", "Select &All", "&Find..."}
                                    << false;
        QTest::newRow("CheatDatabase")
            << "CheatDatabase"
            << QStringList{"&New", "-", "&Open", "-", "&Save", "Save &As..", "-", "&Print", "E&xit"} << true
            << QStringList{"&Undo", "&Redo",  "-",       "Prin&t..", "-",           "Cu&t",
                           "&Copy", "&Paste", "&Delete", "-",        "Select &All", "&Find..."}
            << true;
    }
    // The Data menu shows only in CheatDatabase mode, while View and Help stay visible in every
    // mode. Switching from "Other" first proves that entries hidden by that mode come back.
    void fixMenuShowsTheEntriesOfEachMode()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, file);
        QFETCH(bool, edit);
        QFETCH(QStringList, editEntries);
        QFETCH(bool, data);
        auto main = newMain();
        // Start-up leaves the menus in "Other" mode, so this matches the state the user actually
        // sees.
        main->FixMenu(QStringLiteral("Other")); // as after start-up
        main->FixMenu(mode);
        QCOMPARE(visibleTexts(main->findChild<QMenu *>("mnuFile")), file);
        QCOMPARE(main->action("mnuEdit")->isVisible(), edit);
        if (edit)
            QCOMPARE(visibleTexts(main->findChild<QMenu *>("mnuEdit")), editEntries);
        QCOMPARE(main->action("mnuData")->isVisible(), data);
        QVERIFY(main->action("mnuView")->isVisible());
        QVERIFY(main->action("mnuHelp")->isVisible());
        // Any other text changes nothing.
        main->FixMenu(QStringLiteral("Nonsense"));
        // An unknown mode leaves the File menu exactly as the last valid mode set it.
        QCOMPARE(visibleTexts(main->findChild<QMenu *>("mnuFile")), file);
    }

    // Copy and Select All go to whichever document the context's flags mark as active.
    void editCopyFollowsTheActiveDocument()
    {
        auto main = newMain();
        QAction *copy = main->action("mnuEditCopy");
        QAction *all = main->action("mnuEditSelectAll");

        // Neither document is active: nothing is addressed or created.
        copy->trigger();
        // With neither flag set, no window is created and no command is logged.
        QVERIFY(m_log.isEmpty());

        // The cheat files window's load makes it the active document.
        main->windows().window("frmCheatfiles");
        // Loading the cheat files window sets its flag and leaves the database flag clear.
        QVERIFY(m_ctx.CheatFilesIsActiveDocument && !m_ctx.DatabaseIsActiveDocument);
        // Cleared so the comparison sees only the routed commands, not the creation entry.
        m_log.clear();
        copy->trigger();
        all->trigger();
        QCOMPARE(m_log, (QStringList{"frmCheatfiles.EditCopy_Click", "frmCheatfiles.EditSelectAll_Click"}));

        // Opening the database closes the cheat files window and takes over.
        main->windows().window("frmDatabase");
        // Opening the database closes the cheat files window and moves the flag over.
        QVERIFY(!main->windows().existing("frmCheatfiles"));
        QVERIFY(m_ctx.DatabaseIsActiveDocument && !m_ctx.CheatFilesIsActiveDocument);
        m_log.clear();
        copy->trigger();
        main->action("mnuFilePrint")->trigger();
        QCOMPARE(m_log, (QStringList{"frmDatabase.EditCopy_Click", "frmDatabase.FilePrint"}));

        // Both flags set: the cheat files window first, then the database.
        main->windows().window("frmCheatfiles");
        // Here the flags are set by hand, not by loading windows, so routing follows the flags
        // alone.
        m_ctx.DatabaseIsActiveDocument = true;
        m_ctx.CheatFilesIsActiveDocument = true;
        m_log.clear();
        copy->trigger();
        // The cheat files window receives the command first. The database entry is checked only
        // for presence, since other entries may come between.
        QCOMPARE(m_log.first(), QStringLiteral("frmCheatfiles.EditCopy_Click"));
        QVERIFY(m_log.contains("frmDatabase.EditCopy_Click"));
    }

    // Database menu commands create the database window on first use and reuse it afterwards.
    void databaseCommandsCreateTheDatabaseWindow()
    {
        auto main = newMain();
        // Creation is logged before the command that needed the window.
        main->action("mnuOpenDatabase")->trigger();
        QCOMPARE(m_log, (QStringList{"frmDatabase:created", "frmDatabase.SelectDataBase"}));
        main->action("mnuAddCode")->trigger();
        QCOMPARE(m_log.last(), QStringLiteral("frmDatabase.AddCode"));
        // The second command reuses the existing window.
        QCOMPARE(m_log.count("frmDatabase:created"), 1);
        // An operation the window does not offer does nothing but is logged.
        QTest::ignoreMessage(QtWarningMsg,
                             "No operation \"SaveAsKVX_Click\" is registered for the window \"frmDatabase\"");
        // SaveAsKVX_Click was not listed in newMain's table. The warning must be ignored in
        // advance, or init's failOnWarning rule would fail the test.
        main->action("mnuSaveAsKVX")->trigger();
        // Nothing new is logged, so the last entry is still AddCode.
        QCOMPARE(m_log.last(), QStringLiteral("frmDatabase.AddCode"));
    }

    // A command bound to a member function runs it on the registered window,
    // with its argument; on a window of another class it runs nothing and the
    // wiring fault is logged.
    void boundCommandRunsOnItsOwnWindowOnly()
    {
        // Built without newMain, so frmSections is the only type registered.
        auto main = std::make_unique<MdiMain>(m_ctx);
        WindowType sections;
        sections.name = QStringLiteral("frmSections");
        // The factory returns a SectionsStandIn, so the member-function binding has a matching
        // object to run on.
        sections.create = [](AppContext &, QWidget *) -> QWidget * { return new SectionsStandIn; };
        SectionsCommands commands;
        commands.LoadSection = &SectionsStandIn::LoadSection;
        sections.commands = commands;
        main->registerWindow(sections);
        // call creates the window when needed, passes "Cracks" to LoadSection, and returns true.
        QVERIFY(main->windows().call(&SectionsCommands::LoadSection, QStringLiteral("Cracks")));
        auto *w = qobject_cast<SectionsStandIn *>(main->windows().existing("frmSections"));
        QVERIFY(w);
        QCOMPARE(w->loaded, QStringList{"Cracks"});

        // The window is closed so the next call must create a new one from the replacement
        // factory.
        QVERIFY(main->windows().close("frmSections"));
        sections.create = [](AppContext &, QWidget *) -> QWidget * { return new QWidget; };
        main->registerWindow(sections);
        // The text must match exactly. The call still returns true and creates the window, but
        // LoadSection does not run on a plain QWidget.
        QTest::ignoreMessage(QtWarningMsg, "An operation of SectionsStandIn was addressed to QWidget");
        QVERIFY(main->windows().call(&SectionsCommands::LoadSection, QStringLiteral("Patches")));
        QVERIFY(main->windows().existing("frmSections"));
    }

    // Each double-click on the tray icon switches the window between minimised and normal.
    void trayDoubleClickTogglesMinimised()
    {
        auto main = newMain();
        // Form_Load sets up the tray icon, which is checked once the window is shown.
        main->Form_Load();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QSystemTrayIcon *tray = main->trayIcon();
        QVERIFY(tray);
        QCOMPARE(tray->toolTip(), QStringLiteral("Kovador! - Right Click for more options"));
        QVERIFY(!main->isMinimized());
        // Emitting the signal directly stands in for the desktop. QTRY waits because minimising
        // finishes asynchronously.
        Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(main->isMinimized());
        Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(!main->isMinimized());
        // Other tray messages are ignored.
        main->picSysBar_MouseMove(512);
        QVERIFY(!main->isMinimized());
        // Without a tray the tray's database jobs are on the View menu.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(main->action("mnuViewCompact"));
            main->action("mnuViewCompact")->trigger();
            QCOMPARE(m_log.last(), QStringLiteral("frmDatabase.CompactDatabase"));
        }
    }

    // Geometry and the maximised state are kept in the shared settings store and restored by the
    // next main window built on the same context.
    void mainWindowOpensWhereAndAsItWasLeft()
    {
        // The available area is used so the stored rectangle lies on screen and the window manager
        // does not move it.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QRect first;
        {
            auto main = newMain();
            main->Form_Load();
            main->show();
            QVERIFY(QTest::qWaitForWindowExposed(main.get()));
            first = main->geometry();
            // This rectangle differs from the first window's geometry (checked below), so a match
            // later proves the geometry was restored, not defaulted.
            main->setGeometry(area.left() + 30, area.top() + 40, 610, 430);
            // Closing stores the geometry; the end of the scope then destroys the window.
            main->close();
        }
        QVERIFY(first != QRect(area.left() + 30, area.top() + 40, 610, 430));
        {
            auto main = newMain();
            main->Form_Load();
            main->show();
            QVERIFY(QTest::qWaitForWindowExposed(main.get()));
            QCOMPARE(main->geometry(), QRect(area.left() + 30, area.top() + 40, 610, 430));
            // Closing while maximised stores that state, and the third window is checked for it
            // right after show.
            main->showMaximized();
            QTRY_VERIFY(main->isMaximized());
            main->close();
        }
        auto main = newMain();
        main->Form_Load();
        main->show();
        QVERIFY(main->isMaximized());
        main->close();
    }

    // A tray that reports only clicks (StatusNotifierItem) and one that reports a click and then
    // the double-click (XEmbed): the double-click's action runs once in both.
    void trayClickActsLikeTheDoubleClickOnce()
    {
        // Checked the same way for both kinds of desktop tray.
        auto main = newMain();
        main->Form_Load();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QSystemTrayIcon *tray = main->trayIcon();
        QVERIFY(tray);
        // The desktop shows the tray menu itself.
        QCOMPARE(tray->contextMenu(), main->sysTrayMenu());
        // A single click toggles at once, as a double-click does.
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(main->isMinimized());
        // A click followed by its double-click must toggle once in total, so the window ends up
        // restored, not minimised again.
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
        Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(!main->isMinimized());
        // Waits past the double-click interval so any delayed second toggle would have time to
        // happen.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!main->isMinimized());
    }

    // Group and item texts and the action behind each item.
    void listBarGroupsItemsAndActions()
    {
        auto main = newMain();
        main->Form_Load();
        main->show();
        ListBar *bar = main->listBarWindow()->SSListBar1();
        // Four groups; the items of "Game Info" are not checked here.
        QCOMPARE(bar->groups(), (QStringList{"Cheats", "Game Info", "Game Files", "Tools"}));
        QCOMPARE(bar->items("Cheats"),
                 (QStringList{"Cheat Files", "Cheat Databases", "Download Cheats", "Chat"}));
        QCOMPARE(bar->items("Game Files"),
                 (QStringList{"UHS Files", "Game Cracks", "Game Trainers", "Game Patches"}));
        QCOMPARE(bar->items("Tools"), (QStringList{"KOVA Updater", "Music Player", "Mini Browser"}));
        // Group 0 is current at first. Choosing "Tools" makes it group 3 and hides the items of
        // other groups.
        QCOMPARE(bar->currentGroup(), 0);
        bar->groupButton("Tools")->click();
        QCOMPARE(bar->currentGroup(), 3);
        QVERIFY(bar->itemButton("Music Player")->isVisible());
        QVERIFY(!bar->itemButton("Cheat Files")->isVisible());

        // Companion programs: started, never waited for.
        QTest::mouseClick(bar->itemButton("Music Player"), Qt::LeftButton);
        // Back to group 0, so the "Download Cheats" button is visible and can take the mouse
        // click.
        bar->setCurrentGroup(0);
        // Both "Download Cheats" and "KOVA Updater" start the updater, which is why it appears
        // twice below.
        QTest::mouseClick(bar->itemButton("Download Cheats"), Qt::LeftButton);
        // Items can also be chosen by text, without a click.
        main->listBarWindow()->SSListBar1_ListItemClick("KOVA Updater");
        QCOMPARE(m_shell.opened, (QStringList{AppPaths::musicPlayerProgram(), AppPaths::updaterProgram(),
                                              AppPaths::updaterProgram()}));
        // The busy cursor set while launching is removed again.
        QVERIFY(!QGuiApplication::overrideCursor()); // the hourglass does not remain

        // "Cheat Databases" twice: one database window, freshly made.
        QTest::mouseClick(bar->itemButton("Cheat Databases"), Qt::LeftButton);
        // A QPointer becomes null once the first window is deleted, which QTRY waits for below.
        QPointer<QWidget> first = main->windows().existing("frmDatabase");
        QVERIFY(first);
        QCOMPARE(main->menuMode(), QStringLiteral("CheatDatabase"));
        // The database window's MDI frame sits at the top-left corner of the area.
        QCOMPARE(main->windows().frame("frmDatabase")->pos(), QPoint(0, 0));
        // Choosing the item again replaces the window: a new one is created and the old one is
        // deleted later, leaving one subwindow and two creation entries.
        main->listBarWindow()->SSListBar1_ListItemClick("Cheat Databases");
        QWidget *second = main->windows().existing("frmDatabase");
        QVERIFY(second && second != first.data());
        QTRY_VERIFY(!first);
        QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(m_log.count("frmDatabase:created"), 2);
        QCOMPARE(main->menuMode(), QStringLiteral("CheatDatabase"));

        // Cheat files replace the database and set their menus.
        main->listBarWindow()->SSListBar1_ListItemClick("Cheat Files");
        // Opening cheat files closes the database window.
        QVERIFY(!main->windows().existing("frmDatabase"));
        // ActivateCheats is the last command sent while opening the cheat files window.
        QCOMPARE(m_log.last(), QStringLiteral("frmCheatfiles.ActivateCheats"));
        QCOMPARE(main->menuMode(), QStringLiteral("CheatFiles"));
        // Closing it brings the menus back to "Other".
        main->windows().close("frmCheatfiles");
        // Closing the window also clears its active-document flag.
        QCOMPARE(main->menuMode(), QStringLiteral("Other"));
        QVERIFY(!m_ctx.CheatFilesIsActiveDocument);

        // The sections: a fresh window each time, loaded with the section.
        m_log.clear();
        // "UHS Files" loads "UhsHints" and "Game Cracks" loads "Cracks". The second choice closes
        // the first window before creating its own.
        main->listBarWindow()->SSListBar1_ListItemClick("UHS Files");
        main->listBarWindow()->SSListBar1_ListItemClick("Game Cracks");
        QCOMPARE(m_log, (QStringList{"frmSections:created", "frmSections.LoadSection(UhsHints)",
                                     "frmSections:closed", "frmSections:created",
                                     "frmSections.LoadSection(Cracks)"}));
        // Items whose windows this build lacks ask nothing of the user; the
        // fault is logged.
        QTest::ignoreMessage(QtWarningMsg, "No window \"frmChat\" is registered");
        // Both warnings are registered before the clicks, so init's failOnWarning rule lets them
        // pass.
        QTest::ignoreMessage(QtWarningMsg, "No window \"frmCompany\" is registered");
        // "Chat" asks for frmChat and "Game Companys" for frmCompany, and neither type is
        // registered here.
        main->listBarWindow()->SSListBar1_ListItemClick("Chat");
        main->listBarWindow()->SSListBar1_ListItemClick("Game Companys");
        QVERIFY(m_prompter.calls().isEmpty());
    }

    // The defaults the dialog shows when the test's own store is empty. The server comes from the
    // shared settings file written in initTestCase.
    void settingsDialogWithAnEmptyStore()
    {
        frmOptions dlg(m_ctx);
        // Looks up a check box by object name and returns whether it is checked.
        auto box = [&](const char *name) { return dlg.findChild<QCheckBox *>(name)->isChecked(); };
        QVERIFY(box("LastSystem"));
        QVERIFY(box("DetectUrl"));
        // QVERIFY2 reports the failing box's name.
        for (const char *n : {"CompactData", "RepairData", "Sort", "LoadMusic", "PlayMusic"})
            QVERIFY2(!box(n), n);
        QVERIFY(box("AutoLoadPls") && box("AutoSavePls"));
        QVERIFY(dlg.findChild<QRadioButton *>("optSearchType_1")->isChecked());
        // Each folder field is a container widget holding a line edit.
        for (const char *n : {"DataFiles", "CheatFiles", "Reviews", "CheatDatabases", "Companys"})
            QVERIFY2(dlg.findChild<QWidget *>(n)->findChild<QLineEdit *>()->text().isEmpty(), n);
        QCOMPARE(dlg.findChild<QLineEdit *>("PortText")->text(), QStringLiteral("6669"));
        QCOMPARE(dlg.findChild<QLineEdit *>("NickText")->text(), QStringLiteral("KOVA2kBeta5a"));
        QCOMPARE(dlg.findChild<QComboBox *>("ServerCombo")->currentText(),
                 QStringLiteral("irc.test.kovador.net"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("KOVA Settings"));
        QVERIFY(m_prompter.calls().isEmpty());
        // Nothing is stored by merely opening it.
        QVERIFY(!m_store->contains("Settings", "DetectURL"));
    }

    // Edits update m_ctx.options at once. OK stores them; Cancel only hides the dialog.
    void settingsDialogIsTheLiveSourceAndOkChecksTheChatBoxes()
    {
        frmOptions dlg(m_ctx);
        dlg.show();
        // Changes take effect at once...
        dlg.findChild<QCheckBox *>("DetectUrl")->setChecked(false);
        // Unchecking the box changed the live option before any button was pressed.
        QVERIFY(!m_ctx.options.DetectUrl);
        // An empty nickname is set up for the OK check further down.
        dlg.findChild<QLineEdit *>("NickText")->setText(QString());
        QCOMPARE(m_ctx.options.NickName, QString());
        // ...Cancel stores nothing and keeps them.
        QTest::mouseClick(dlg.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!m_store->contains("Settings", "DetectURL"));
        // Cancel neither stores the change nor takes it back from the live options.
        QVERIFY(!m_ctx.options.DetectUrl);

        // OK with an empty nickname: stored, a beep, the dialog stays open.
        dlg.show();
        // The values are stored first; then the empty nickname causes a beep, and the dialog stays
        // open.
        QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(m_prompter.calls().size(), 1);
        QCOMPARE(m_prompter.last().kind, QStringLiteral("beep"));
        // "x" is passed as the default, so an empty result proves an empty value was stored rather
        // than the key being missing.
        QVERIFY(m_store->contains("Chat", "NickName"));
        QCOMPARE(m_store->value("Chat", "NickName", "x"), QString());
        QCOMPARE(m_store->value("Settings", "DetectURL"), QStringLiteral("0"));
        // The stored template is the box's text, with CR LF line breaks.
        QVERIFY(m_store->value("Settings", "HTMLFormat").startsWith("<html>\r\n<head>\r\n"));

        // An empty server beeps first.
        dlg.findChild<QComboBox *>("ServerCombo")->setCurrentText(QString());
        // With a valid nickname, only the empty server can cause the second beep.
        dlg.findChild<QLineEdit *>("NickText")->setText("Player1");
        // Called directly to run the same path as the button.
        dlg.cmdOK_Click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(m_prompter.calls().size(), 2);

        // With both fields filled, OK closes the dialog without a beep and stores the server under
        // "Server2".
        dlg.findChild<QComboBox *>("ServerCombo")->setCurrentText("irc.mine.org");
        dlg.cmdOK_Click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(m_prompter.calls().size(), 2);
        QCOMPARE(m_store->value("Chat", "Server2"), QStringLiteral("irc.mine.org"));
        QCOMPARE(m_store->value("Chat", "NickName"), QStringLiteral("Player1"));
        QCOMPARE(m_ctx.options.Server, QStringLiteral("irc.mine.org"));
    }

    // Opened from the View menu, changed with clicks and typing, closed with OK.
    void settingsDialogFromTheMenuWithMouseAndKeys()
    {
        // The main window gets this dialog as its settings dialog, so mnuSettings shows this very
        // object.
        frmOptions dlg(m_ctx);
        MdiMain main(m_ctx, &dlg);
        main.show();
        main.action("mnuSettings")->trigger();
        QVERIFY(dlg.isVisible());
        dlg.activateWindow();
        // The dialog must be active so the clicks and key presses below reach it.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *detect = dlg.findChild<QCheckBox *>("DetectUrl");
        QVERIFY(detect->isChecked());
        // Clicks at half the box's height from its left edge, which lands on the indicator; for a
        // height of 20 that is (10, 10).
        QTest::mouseClick(detect, Qt::LeftButton, {}, QPoint(detect->height() / 2, detect->height() / 2));
        QVERIFY(!detect->isChecked());
        QVERIFY(!m_ctx.options.DetectUrl);
        auto *nick = dlg.findChild<QLineEdit *>("NickText");
        QTest::mouseClick(nick, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), nick);
        // Ctrl+A selects the old nickname so typing replaces it; the live option follows each key
        // press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "Player2");
        QCOMPARE(m_ctx.options.NickName, QStringLiteral("Player2"));
        QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(m_store->value("Chat", "NickName"), QStringLiteral("Player2"));
        QCOMPARE(m_store->value("Settings", "DetectURL"), QStringLiteral("0"));
        QVERIFY(m_prompter.calls().isEmpty());
    }

    // The TLS check box sets the default port only while the port is still one of the usual two.
    void chatTlsOptionSwitchesThePortAndIsStored()
    {
        frmOptions dlg(m_ctx);
        dlg.show();
        auto *tabs = dlg.findChild<QTabBar *>("tbsOptions");
        // Clicks the centre of tab 1 so the chat options become visible.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto *tls = dlg.findChild<QCheckBox *>("UseTLS");
        auto *port = dlg.findChild<QLineEdit *>("PortText");
        QVERIFY(tls && tls->isVisible());
        QCOMPARE(tls->text(), QStringLiteral("Use TLS"));
        QVERIFY(!tls->isChecked());
        // Clicked on its box, as a user does; the usual ports follow the choice.
        const QPoint box(6, tls->height() / 2);
        // Turning TLS on sets port 6697; turning it off sets 6669 again.
        QTest::mouseClick(tls, Qt::LeftButton, {}, box);
        QVERIFY(m_ctx.options.UseTLS);
        QCOMPARE(port->text(), QStringLiteral("6697"));
        QTest::mouseClick(tls, Qt::LeftButton, {}, box);
        QCOMPARE(port->text(), QStringLiteral("6669"));
        // A port of the user's own stays.
        port->setText("7000");
        QTest::mouseClick(tls, Qt::LeftButton, {}, box);
        // A port other than the usual two is kept when TLS changes.
        QCOMPARE(port->text(), QStringLiteral("7000"));
        dlg.findChild<QComboBox *>("ChatEncoding")->setCurrentText("Windows-1252");
        QCOMPARE(m_ctx.options.ChatEncoding, QStringLiteral("Windows-1252"));
        dlg.findChild<QSpinBox *>("HistoryLines")->setValue(2000);
        QCOMPARE(m_ctx.options.ChatHistoryLines, 2000);
        QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        QCOMPARE(m_store->value("Chat", "UseTLS"), QStringLiteral("1"));
        QCOMPARE(m_store->value("Chat", "Encoding"), QStringLiteral("Windows-1252"));
        QCOMPARE(m_store->value("Chat", "HistoryLines"), QStringLiteral("2000"));
        // Read back by the next run.
        AppContext next;
        // The next context shares only the store, so the dialog must read these values from the
        // settings file and not from live options.
        next.settings = m_ctx.settings;
        next.prompter = m_ctx.prompter;
        frmOptions again(next);
        QVERIFY(again.findChild<QCheckBox *>("UseTLS")->isChecked());
        QCOMPARE(again.findChild<QLineEdit *>("PortText")->text(), QStringLiteral("7000"));
        QCOMPARE(again.findChild<QComboBox *>("ChatEncoding")->currentText(), QStringLiteral("Windows-1252"));
        QCOMPARE(again.findChild<QSpinBox *>("HistoryLines")->value(), 2000);
    }

    void chatLoginReconnectsAndCertificatesOnTheChatTab()
    {
        // Two accepted certificates, stored as one space-separated value.
        m_ctx.options.AcceptedCertificates = {"127.0.0.1:6697=AA:BB", "irc.example:6697=CC:DD"};
        m_store->setValue("Chat", "AcceptedCertificates", m_ctx.options.AcceptedCertificates.join(' '));
        frmOptions dlg(m_ctx);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *tabs = dlg.findChild<QTabBar *>("tbsOptions");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto *attempts = dlg.findChild<QSpinBox *>("ReconnectAttempts");
        QVERIFY(attempts && attempts->isVisible());
        // The default is 10 reconnect attempts.
        QCOMPARE(attempts->value(), 10);
        attempts->setValue(4);
        QCOMPARE(m_ctx.options.ChatReconnectAttempts, 4);
        auto *rejoin = dlg.findChild<QCheckBox *>("AutoRejoin");
        QVERIFY(!rejoin->isChecked());
        QTest::mouseClick(rejoin, Qt::LeftButton, {}, QPoint(6, rejoin->height() / 2));
        QVERIFY(m_ctx.options.ChatAutoRejoin);
        auto *account = dlg.findChild<QLineEdit *>("ChatAccount");
        QTest::mouseClick(account, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "kova");
        QCOMPARE(m_ctx.options.ChatAccount, QStringLiteral("kova"));
        auto *password = dlg.findChild<QLineEdit *>("ChatPassword");
        // The password field hides what is typed.
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::mouseClick(password, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "s3cret-word");
        // Under xvfb with KOVA_SHOT set, a picture of the tab as filled in.
        if (const QByteArray shots = qgetenv("KOVA_SHOT"); !shots.isEmpty())
            dlg.grab().save(QString::fromLocal8Bit(shots) + "/options-chat-tab.png");

        // The button is enabled while the list is not empty. Pressing it clears both the live list
        // and the stored value at once, without OK, and disables the button.
        auto *forget = dlg.findChild<QPushButton *>("cmdForgetCertificates");
        QCOMPARE(forget->text(), QStringLiteral("Forget accepted certificates"));
        QVERIFY(forget->isEnabled());
        QTest::mouseClick(forget, Qt::LeftButton);
        QVERIFY(m_ctx.options.AcceptedCertificates.isEmpty());
        QCOMPARE(m_store->value("Chat", "AcceptedCertificates"), QString());
        QVERIFY(!forget->isEnabled());

        // OK stores the reconnect count, the rejoin choice and the account name.
        QTest::mouseClick(dlg.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        QCOMPARE(m_store->value("Chat", "ReconnectAttempts"), QStringLiteral("4"));
        QCOMPARE(m_store->value("Chat", "AutoRejoin"), QStringLiteral("1"));
        QCOMPARE(m_store->value("Chat", "Account"), QStringLiteral("kova"));
        // The password goes to the secret store only, never into a settings file.
        QVERIFY(password->text().isEmpty());
        QFile ini(m_store->fileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("s3cret-word"));
    }

    // cmdDefault_Click writes the default folders to the store at once and changes no other
    // setting.
    void defaultSettingsStoresTheFoldersAtOnce()
    {
        frmOptions dlg(m_ctx);
        dlg.cmdDefault_Click();
        const QString p = AppPaths::programFolder();
        QCOMPARE(m_store->value("Folders", "CheatDatabases"), p + "/CheatLibs");
        // The companies folder is the program folder itself.
        QCOMPARE(m_store->value("Folders", "Companys"), p);
        QCOMPARE(m_ctx.options.CheatFiles, p + "/Cheats");
        QCOMPARE(dlg.findChild<QWidget *>("DataFiles")->findChild<QLineEdit *>()->text(), p + "/data");
        QVERIFY(!m_store->contains("Settings", "DetectURL")); // only the folders
    }

    // The credits scroll upward on each timer tick, pause on a double-click, and show the web
    // address as a link.
    void aboutBoxFirstTickPauseAndLinks()
    {
        m_ctx.options.DetectUrl = true;
        frmAbout about(m_ctx);
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("About KOVA"));
        QVERIFY(about.Timer1()->Enabled());
        // Ticks every 55 ms while enabled.
        QCOMPARE(about.Timer1()->Interval(), 55);
        about.Timer1()->setEnabled(false); // the test ticks it
        QCOMPARE(about.VScroll1()->maximum(), 2085);
        QCOMPARE(about.VScroll1()->minimum(), -30240);
        QCOMPARE(about.VScroll1()->value(), 2085);
        // The text's y position is the scroll value divided by 15 with integer division: 2085 / 15
        // = 139.
        QCOMPARE(about.Text1()->y(), 2085 / 15); // at the bottom edge of the viewing area
        about.Timer1_Timer();
        // One tick lowers the scroll value by 20, from 2085 to 2065, giving y = 137.
        QCOMPARE(about.VScroll1()->value(), 2065);
        QCOMPARE(about.Text1()->y(), 2065 / 15);
        // Starts again from the bottom once it has passed the top.
        about.VScroll1()->setValue(-30240 + 29);
        about.Timer1_Timer();
        // One tick from 29 above the minimum wraps back to the maximum, 2085.
        QCOMPARE(about.VScroll1()->value(), 2085);

        // A double click pauses, another resumes.
        about.Timer1()->setEnabled(true);
        // The double-click goes to the text box's viewport, where the mouse events arrive.
        QTest::mouseDClick(about.Text1()->viewport(), Qt::LeftButton);
        QVERIFY(!about.Timer1()->Enabled());
        QTest::mouseDClick(about.Text1()->viewport(), Qt::LeftButton);
        QVERIFY(about.Timer1()->Enabled());

        // The web address in the credits is marked as a link.
        const QString text = about.Text1()->toPlainText();
        // indexOf gives the position of the first character. The cursor is placed one past it,
        // because the format at a position is that of the character before it.
        const int at = int(text.indexOf("www.kovador.net"));
        QVERIFY(at >= 0);
        QTextCursor c(about.Text1()->document());
        c.setPosition(at + 1);
        // With DetectUrl on, the address is blue and underlined.
        QCOMPARE(c.charFormat().foreground().color(), QColor(0, 0, 255));
        QVERIFY(c.charFormat().fontUnderline());

        // The two link buttons open the product page and a mail.
        Q_EMIT about.webButton()->Click();
        // The two buttons open an http address and a mailto address through the shell.
        Q_EMIT about.mailButton()->Click();
        QCOMPARE(m_shell.opened.size(), 2);
        QVERIFY(m_shell.opened.at(0).startsWith("http://"));
        QVERIFY(m_shell.opened.at(1).startsWith("mailto:"));
    }

    // With DetectUrl off, every fragment of the credits is green and none is underlined.
    void aboutBoxWithoutDetectUrlsMarksNothing()
    {
        m_ctx.options.DetectUrl = false;
        frmAbout about(m_ctx);
        QTextBlock b = about.Text1()->document()->begin();
        for (; b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().fontUnderline());
                QCOMPARE(it.fragment().charFormat().foreground().color(), QColor(0, 255, 0));
            }
    }

    // Help opens an HTML page from the program folder through the shell.
    void helpOpensTheHtmlPagesWithoutCompiledHelp()
    {
        auto main = newMain();
        // Only a document that is there opens.
        QVERIFY(test::writeAll(AppPaths::programFolder() + "/help/HelpCheat.html", "<html></html>"));
        // Only the page written just above exists, so it is the one opened.
        main->action("mnuHelpContents")->trigger();
        QCOMPARE(m_shell.opened, QStringList{AppPaths::programFolder() + "/help/HelpCheat.html"});
        QCOMPARE(main->action("mnuHelpContents")->shortcut(), QKeySequence(Qt::Key_F1));
        // Tech Support opens a forum address through the shell.
        main->action("mnuTechSupport")->trigger();
        QVERIFY(m_shell.opened.last().endsWith(
            "/cgi-bin/UltimateBB/"
            "forumdisplay.cgi?action=topics&forum=Tech+Support!&number=3&DaysPrune=1000&LastLogin="));
    }

    // The new database is a copy of the template under the chosen name.
    void newDatabaseCopiesTheTemplate()
    {
        auto main = newMain();
        QTemporaryDir where;
        // Cancelled: nothing happens.
        m_prompter.queueFile(QString());
        // An empty answer counts as a cancel. The dialog's title, suggested name and filter are
        // still checked, and nothing is created in the folder.
        main->action("mnuNewDatabase")->trigger();
        QCOMPARE(m_prompter.last().file.title, QStringLiteral("Select Database Name and Location."));
        QCOMPARE(m_prompter.last().file.fileName, QStringLiteral("MyCheats"));
        QCOMPARE(m_prompter.last().file.filter, QStringLiteral("KOVA Database Files (*.mdb)|*.mdb"));
        QVERIFY(QDir(where.path()).isEmpty());

        QString opened;
        // Replaced so the test can see which path would be opened, without a database window being
        // created.
        main->openDatabaseOnce = [&](const QString &p) { opened = p; };
        // The chosen name "Mine" has no extension, so the copy is made as Mine.mdb.
        m_prompter.queueFile(where.filePath("Mine"));
        main->action("mnuNewDatabase")->trigger();
        // The copy matches the template byte for byte.
        QCOMPARE(test::readAll(where.filePath("Mine.mdb")), test::readAll(AppPaths::templateDatabase()));
        QCOMPARE(opened, where.filePath("Mine.mdb"));
        QVERIFY(!main->windows().existing("frmDatabase")); // not shown
    }

    // Exit removes the tray icon before closing the windows, then stores the program folder as
    // Path.
    void shutDownRemovesTheTrayFirstAndStoresThePath()
    {
        auto main = newMain();
        // The database window notes whether the tray icon is already gone.
        main->registerWindow(fakeType(m_log, "frmDatabase", {}, [&] {
            // Runs when the database window closes and records whether the tray icon still existed
            // at that moment.
            m_log << (main->trayIcon() ? QStringLiteral("tray still there") : QStringLiteral("tray gone"));
        }));
        main->Form_Load();
        main->show();
        // The about box is open too when Exit is chosen.
        main->ShowAbout();
        main->windows().window("frmDatabase");
        // Removed so that only the exit path can write Path again.
        m_store->remove("Settings", "Path");
        main->action("mnuExit")->trigger();
        QVERIFY(!main->isVisible());
        QVERIFY(!main->trayIcon());
        QVERIFY(m_log.contains("tray gone"));
        QVERIFY(!m_log.contains("tray still there"));
        // After Exit, no window is left open.
        QVERIFY(main->windows().openWindows().isEmpty());
        QCOMPARE(m_store->value("Settings", "Path"), AppPaths::programFolder());
    }
};

// QApplication is built by hand here so an attribute can be set before it exists.
int main(int argc, char **argv)
{
    // Qt requires this attribute to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ShellWindowsTest test;
    // Runs every private slot in order, with init before each test function.
    return QTest::qExec(&test, argc, argv);
}

#include "ShellWindowsTest.moc"
