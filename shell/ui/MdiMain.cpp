#include "shell/ui/MdiMain.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/Shell.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/StandardKeys.h"
#include "common/ui/TrayClicks.h"
#include "common/ui/WindowPlace.h"
#include "shell/MenuModes.h"
#include "shell/ShellTexts.h"
#include "shell/ui/ShellArt.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmMiniBrowser.h"
#include "shell/ui/frmOptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>

namespace kova::shell
{

namespace
{
// Object names of the two document windows, compared against in addWindowRules and
// onSubWindowActivated and passed to the registry's close and existing.
const QString Db = QStringLiteral("frmDatabase");
const QString CheatFiles = QStringLiteral("frmCheatfiles");

// Swallows every exception, so a failing step cannot stop the steps that follow it.
void ignoreFailures(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
    }
}
} // namespace

// settingsDialog may be null; ShowSettings then does nothing.
MdiMain::MdiMain(AppContext &context, QWidget *settingsDialog, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_settings(settingsDialog)
{
    setObjectName(QStringLiteral("MdiMain"));
    setWindowTitle(QStringLiteral("Kovador! 2000 Beta 5"));
    setWindowIcon(ShellArt::programIcon());

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The tray callback box: never shown; it holds the text buffer that the
    // database window passes texts through.
    m_picSysBar = new QWidget(central);
    m_picSysBar->setObjectName(QStringLiteral("picSysBar"));
    m_picSysBar->hide();
    // The text buffer is a child of the hidden box, so it is never shown either.
    m_tempText = new QPlainTextEdit(m_picSysBar);
    m_tempText->setObjectName(QStringLiteral("Temptxtcode"));
    m_tempText->hide();

    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_mdi->setBackground(QApplication::palette().brush(QPalette::Dark));
    // Windows larger than the area stay reachable.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_windows = new WindowRegistry(m_context, m_mdi, this, this, this);
    // The registry is given addWindowRules as its hook for window types, which is where the
    // document windows get their shared bookkeeping.
    m_windows->setTypeRules([this](WindowType &type) { addWindowRules(type); });
    // The list bar window sits left of the document area and stays hidden until Form_Load shows
    // it.
    m_menuWindow = new frmMenu(*this, central);
    m_menuWindow->hide();
    row->addWidget(m_menuWindow);
    row->addWidget(m_mdi, 1);
    setCentralWidget(central);
    // Every switch between subwindows runs onSubWindowActivated, which keeps the active-document
    // flags and the menus in step.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MdiMain::onSubWindowActivated);

    buildMenus();
    buildTrayMenu();
    // The desktop session ending may never close the windows: the last
    // edit is stored when it asks, and again when the program quits.
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { StoreLastEdits(); });
#endif
    // StoreLastEdits can run both when the session asks and when the program quits; it only asks
    // an open database window.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MdiMain::StoreLastEdits);

    // The shell's own windows.
    WindowType browser;
    browser.name = QStringLiteral("frmMiniBrowser");
    browser.document = false;
    browser.create = [](AppContext &ctx, QWidget *owner) -> QWidget * {
        return new frmMiniBrowser(ctx, owner);
    };
    // These register through the same registry path as the document windows, so the type rules see
    // them as well.
    registerWindow(browser);
    WindowType about;
    about.name = QStringLiteral("frmAbout");
    about.document = false;
    about.create = [](AppContext &ctx, QWidget *owner) -> QWidget * { return new frmAbout(ctx, owner); };
    registerWindow(about);

    // Pages the desktop has no browser for (the help first of all) open in
    // the program's own browser window.
    if (m_context.shell)
        m_context.shell->setPageViewer([this](const QUrl &address) { return showPage(address); });

    // 10500 x 7500 twips, centred, but never larger than the screen.
    QSize size(700, 500);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // Bounds the size to 95% of the available area. On a 640 x 480 area, 700 x 500 becomes 608
        // x 456 and is then centred; on a larger screen it stays 700 x 500.
        size = size.boundedTo(avail.size() * 0.95);
        resize(size);
        move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(size);
    }
    // Where the user left it last time, on a screen that is still there.
    if (m_context.settings)
        restoreWindowPlace(this, *m_context.settings, QStringLiteral("KOVA2k"));
}

MdiMain::~MdiMain()
{
    // Windows destroyed with the main window need no menu changes any more.
    m_unloaded = true;
    // The page viewer holds a lambda that uses this window, so it is cleared before the window
    // goes.
    if (m_context.shell)
        m_context.shell->setPageViewer({});
    // The registry is deleted first; any subwindows still left in the area are then deleted one by
    // one.
    delete m_windows;
    m_windows = nullptr;
    const auto subs = m_mdi->subWindowList();
    for (QMdiSubWindow *sub : subs)
        delete sub;
}

QAction *MdiMain::addEntry(QMenu *menu, const QString &caption, const QString &name,
                           std::function<void()> handler)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!name.isEmpty())
        m_actions.insert(name, a);
    // An entry without a handler does nothing when triggered.
    if (handler)
        connect(a, &QAction::triggered, this, [handler] { handler(); });
    return a;
}

QAction *MdiMain::addSeparator(QMenu *menu, const QString &name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(name);
    if (!name.isEmpty())
        m_actions.insert(name, a);
    return a;
}

QMenu *MdiMain::addSubMenu(QMenu *menu, const QString &caption, const QString &name)
{
    // A null menu puts the new menu on the menu bar itself.
    QMenu *sub = menu ? menu->addMenu(caption) : menuBar()->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    m_actions.insert(name, sub->menuAction());
    return sub;
}

void MdiMain::setKeys(const QString &name, const QList<QKeySequence> &keys, bool live)
{
    // An unknown name is ignored, so keys for an entry that was never built are dropped.
    QAction *a = m_actions.value(name);
    if (!a)
        return;
    a->setShortcuts(keys);
    // Live keys work anywhere in the window while their entry is shown (the
    // menus never offer a hidden entry's key: Ctrl+S in the chat window does
    // not open the database window to save); the others only while their own
    // menu has the keys, never in the way of the control with the focus.
    a->setShortcutContext(live ? Qt::WindowShortcut : Qt::WidgetShortcut);
}

void MdiMain::buildMenus()
{
    QMenu *file = addSubMenu(nullptr, QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QMenu *newMenu = addSubMenu(file, QStringLiteral("&New"), QStringLiteral("mnuNew"));
    addEntry(newMenu, QStringLiteral("&KOVA Database"), QStringLiteral("mnuNewDatabase"),
             [this] { NewDatabase(); });
    addEntry(newMenu, QStringLiteral("&Cheat File"), QStringLiteral("mnuNewTextFile"),
             [this] { database(&DatabaseCommands::NewTextFile_Click); });
    addSeparator(file, QStringLiteral("fsep2"))->setVisible(false);
    QMenu *open = addSubMenu(file, QStringLiteral("&Open"), QStringLiteral("mnuOpen"));
    addEntry(open, QStringLiteral("&KOVA Database"), QStringLiteral("mnuOpenDatabase"),
             [this] { database(&DatabaseCommands::SelectDataBase); });
    addEntry(open, QStringLiteral("T&ext File"), QStringLiteral("mnuOpenTextFile"),
             [this] { database(&DatabaseCommands::OpenTextFile_Click); });
    addEntry(open, QStringLiteral("&KVX File"), QStringLiteral("mnuOpenKVXFile"),
             [this] { database(&DatabaseCommands::OpenKVXFile_Click); });
    addEntry(open, QStringLiteral("&RTF File"), QStringLiteral("mnuOpenRTFFile"),
             [this] { database(&DatabaseCommands::OpenRTFFile_Click); });
    addSeparator(file, QStringLiteral("fsep4"));
    addEntry(file, QStringLiteral("&Save"), QStringLiteral("mnuSave"),
             [this] { database(&DatabaseCommands::Save_Click); });
    QMenu *saveAs = addSubMenu(file, QStringLiteral("Save &As.."), QStringLiteral("mnuSaveAs"));
    addEntry(saveAs, QStringLiteral("&HTML"), QStringLiteral("mnuSaveAsHTML"),
             [this] { database(&DatabaseCommands::SaveAsHTML_Click); });
    addEntry(saveAs, QStringLiteral("&KVX"), QStringLiteral("mnuSaveAsKVX"),
             [this] { database(&DatabaseCommands::SaveAsKVX_Click); });
    addEntry(saveAs, QStringLiteral("&Text"), QStringLiteral("mnuSaveAsText"),
             [this] { database(&DatabaseCommands::SaveAsText_Click); });
    addEntry(saveAs, QStringLiteral("&RTF File"), QStringLiteral("mnuSaveAsRTF"),
             [this] { database(&DatabaseCommands::SaveAsRTF_Click); });
    addEntry(saveAs, QStringLiteral("&Website"), QStringLiteral("mnuFileSaveWebsite"),
             [this] { database(&DatabaseCommands::SaveWebsite); });
    addSeparator(file, QStringLiteral("fsep1"));
    addEntry(file, QStringLiteral("&Print"), QStringLiteral("mnuFilePrint"),
             [this] { byActiveDocument(&CheatFilesCommands::PrintCheatFile, &DatabaseCommands::FilePrint); });
    addSeparator(file, QStringLiteral("fsep3"));
    addEntry(file, QStringLiteral("E&xit"), QStringLiteral("mnuExit"), [this] { close(); });

    QMenu *edit = addSubMenu(nullptr, QStringLiteral("&Edit"), QStringLiteral("mnuEdit"));
    addEntry(edit, QStringLiteral("&Undo"), QStringLiteral("mnuEditUndo"),
             [this] { database(&DatabaseCommands::EditUndo_Click); });
    addEntry(edit, QStringLiteral("&Redo"), QStringLiteral("mnuEditRedo"),
             [this] { database(&DatabaseCommands::EditRedo_Click); });
    addSeparator(edit, QStringLiteral("esep0"));
    addEntry(edit, QStringLiteral("Prin&t.."), QStringLiteral("mnuEditPrint"),
             [this] { byActiveDocument(&CheatFilesCommands::PrintCheatFile, &DatabaseCommands::FilePrint); });
    addSeparator(edit, QStringLiteral("esep"));
    addEntry(edit, QStringLiteral("Cu&t"), QStringLiteral("mnuEditCut"),
             [this] { database(&DatabaseCommands::EditCut_Click); });
    addEntry(edit, QStringLiteral("&Copy"), QStringLiteral("mnuEditCopy"), [this] {
        byActiveDocument(&CheatFilesCommands::EditCopy_Click, &DatabaseCommands::EditCopy_Click);
    });
    addEntry(edit, QStringLiteral("&Paste"), QStringLiteral("mnuEditPaste"),
             [this] { database(&DatabaseCommands::EditPaste_Click); });
    addEntry(edit, QStringLiteral("&Delete"), QStringLiteral("mnuEditDelete"),
             [this] { database(&DatabaseCommands::EditDelete_Click); });
    addSeparator(edit, QStringLiteral("esep2"));
    addEntry(edit, QStringLiteral("Select &All"), QStringLiteral("mnuEditSelectAll"), [this] {
        byActiveDocument(&CheatFilesCommands::EditSelectAll_Click, &DatabaseCommands::EditSelectAll_Click);
    });
    // The active document window's search box (its own Ctrl+F).
    addEntry(edit, QStringLiteral("&Find..."), QStringLiteral("mnuFind"), [this] {
        // Triggers the Find action that findKeyOf returns for the active window's widget; with no
        // active window, or no action found, nothing happens.
        if (QMdiSubWindow *sub = m_mdi->activeSubWindow())
            if (QAction *find = findKeyOf(sub->widget()))
                find->trigger();
    });

    QMenu *data = addSubMenu(nullptr, QStringLiteral("&Data"), QStringLiteral("mnuData"));
    addEntry(data, QStringLiteral("&Download"), QStringLiteral("mnuDataDownload"),
             [this] { RunProgram(AppPaths::updaterProgram()); });
    addSeparator(data);
    addEntry(data, QStringLiteral("&Add"), QStringLiteral("mnuAddCode"),
             [this] { database(&DatabaseCommands::AddCode); });
    QMenu *exportMenu = addSubMenu(data, QStringLiteral("&Export"), QStringLiteral("mnuExportMenu"));
    addEntry(exportMenu, QStringLiteral("&Data Update File..."), QStringLiteral("mnuExport"),
             [this] { database(&DatabaseCommands::ExportCodeItems); });
    addEntry(exportMenu, QStringLiteral("&Emulator Cheat File…"), QStringLiteral("mnuExportCht"),
             [this] { database(&DatabaseCommands::ExportChtFile); });
    QMenu *importMenu = addSubMenu(data, QStringLiteral("&Import"), QStringLiteral("mnuImportMenu"));
    addEntry(importMenu, QStringLiteral("&Data Update File..."), QStringLiteral("mnuImport"),
             [this] { database(&DatabaseCommands::ImportCodeItems); });
    addEntry(importMenu, QStringLiteral("&Emulator Cheat Files…"), QStringLiteral("mnuImportCht"),
             [this] { database(&DatabaseCommands::ImportChtFiles); });
    addEntry(data, QStringLiteral("&Delete"), QStringLiteral("mnuDeleteCode"),
             [this] { database(&DatabaseCommands::DeleteCodeItem); });
    addSeparator(data);
    addEntry(data, QStringLiteral("&Rename"), QStringLiteral("mnuRename"),
             [this] { database(&DatabaseCommands::Rename_Click); });
    addSeparator(data);
    addEntry(data, QStringLiteral("&Trash..."), QStringLiteral("mnuTrash"),
             [this] { database(&DatabaseCommands::ShowTrash); });

    QMenu *view = addSubMenu(nullptr, QStringLiteral("&View"), QStringLiteral("mnuView"));
    addEntry(view, QStringLiteral("&Options"), QStringLiteral("mnuSettings"), [this] { ShowSettings(); });
    addEntry(view, QStringLiteral("&Play Music"), QStringLiteral("mnuViewPlayMusic"),
             [this] { RunProgram(AppPaths::musicPlayerProgram()); });

    // The document windows from the keyboard, with the keys of both desktop
    // schemes: Ctrl+W and Ctrl+F4 close, Ctrl+F6 and Ctrl+Tab go on.
    QMenu *windowMenu = addSubMenu(nullptr, QStringLiteral("&Window"), QStringLiteral("mnuWindow"));
    // The three entries act on whichever subwindow the area has active, document or not.
    addEntry(windowMenu, QStringLiteral("&Close"), QStringLiteral("mnuWindowClose"),
             [this] { m_mdi->closeActiveSubWindow(); });
    addEntry(windowMenu, QStringLiteral("&Next"), QStringLiteral("mnuWindowNext"),
             [this] { m_mdi->activateNextSubWindow(); });
    addEntry(windowMenu, QStringLiteral("&Previous"), QStringLiteral("mnuWindowPrevious"),
             [this] { m_mdi->activatePreviousSubWindow(); });

    QMenu *help = addSubMenu(nullptr, QStringLiteral("&Help"), QStringLiteral("mnuHelp"));
    QAction *contents = addEntry(help, QStringLiteral("&Contents"), QStringLiteral("mnuHelpContents"),
                                 [this] { HelpContents(); });
    // With the application context, F1 opens the help from any window of the program, dialogs
    // included.
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    contents->setShortcutContext(Qt::ApplicationShortcut);
    QMenu *web = addSubMenu(help, QStringLiteral("On The Web.."), QStringLiteral("mnuHelpWeb"));
    addEntry(web, QStringLiteral("&Tech Support"), QStringLiteral("mnuTechSupport"),
             [this] { OpenOrRun(techSupportAddress()); });
    addEntry(web, QStringLiteral("&Homepage"), QStringLiteral("mnuHomepage"),
             [this] { OpenOrRun(homePageAddress()); });
    addEntry(web, QStringLiteral("KOVA &Updates"), QStringLiteral("mnuKovaUpdates"),
             [this] { OpenOrRun(productPageAddress()); });
    addEntry(help, QStringLiteral("&About..."), QStringLiteral("mnuAbout"), [this] { ShowAbout(); });

    // The desktop's standard keys.
    setKeys(QStringLiteral("mnuNewDatabase"), QKeySequence::keyBindings(QKeySequence::New), true);
    setKeys(QStringLiteral("mnuOpenDatabase"), QKeySequence::keyBindings(QKeySequence::Open), true);
    setKeys(QStringLiteral("mnuSave"), QKeySequence::keyBindings(QKeySequence::Save), true);
    setKeys(QStringLiteral("mnuFilePrint"), QKeySequence::keyBindings(QKeySequence::Print), true);
    setKeys(QStringLiteral("mnuExit"), quitKeys(), true);
    setKeys(QStringLiteral("mnuWindowClose"),
            {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)}, true);
    setKeys(QStringLiteral("mnuWindowNext"),
            {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)}, true);
    setKeys(QStringLiteral("mnuWindowPrevious"),
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
            true);
    // The editing keys belong to the control with the focus: the text boxes
    // cut, copy, paste, delete and undo their own text, the tree undoes its
    // own changes (Edit > Undo follows the focus in the same way).
    setKeys(QStringLiteral("mnuEditUndo"), QKeySequence::keyBindings(QKeySequence::Undo), false);
    setKeys(QStringLiteral("mnuEditRedo"), QKeySequence::keyBindings(QKeySequence::Redo), false);
    setKeys(QStringLiteral("mnuEditPrint"), QKeySequence::keyBindings(QKeySequence::Print), false);
    setKeys(QStringLiteral("mnuEditCut"), QKeySequence::keyBindings(QKeySequence::Cut), false);
    setKeys(QStringLiteral("mnuEditCopy"), QKeySequence::keyBindings(QKeySequence::Copy), false);
    setKeys(QStringLiteral("mnuEditPaste"), QKeySequence::keyBindings(QKeySequence::Paste), false);
    setKeys(QStringLiteral("mnuEditDelete"), QKeySequence::keyBindings(QKeySequence::Delete), false);
    setKeys(QStringLiteral("mnuEditSelectAll"), QKeySequence::keyBindings(QKeySequence::SelectAll), false);
    // The window's own Find action has the key; the menu names it.
    setKeys(QStringLiteral("mnuFind"), QKeySequence::keyBindings(QKeySequence::Find), false);
    // The tree's own keys: Insert adds, Delete deletes, F2 renames.
    setKeys(QStringLiteral("mnuAddCode"), {QKeySequence(Qt::Key_Insert)}, false);
    setKeys(QStringLiteral("mnuDeleteCode"), {QKeySequence(Qt::Key_Delete)}, false);
    setKeys(QStringLiteral("mnuRename"), {QKeySequence(Qt::Key_F2)}, false);
}

void MdiMain::buildTrayMenu()
{
    m_sysTray = new QMenu(this);
    m_sysTray->setObjectName(QStringLiteral("mnuSysTray"));
    addEntry(m_sysTray, QStringLiteral("&Repair Database"), QStringLiteral("mnuSysRepair"),
             [this] { trayDatabaseJob(&DatabaseCommands::RepairDatabase); });
    addEntry(m_sysTray, QStringLiteral("&Compact Database"), QStringLiteral("mnuSysCompact"),
             [this] { trayDatabaseJob(&DatabaseCommands::CompactDatabase); });
    addSeparator(m_sysTray);
    addEntry(m_sysTray, QStringLiteral("Hel&p"), QStringLiteral("mnuSysHelp"), [this] { HelpContents(); });
    addEntry(m_sysTray, QStringLiteral("&About..."), QStringLiteral("mnuSysAbout"), [this] { ShowAbout(); });
    addSeparator(m_sysTray);
    addEntry(m_sysTray, QStringLiteral("&Show"), QStringLiteral("mnuSysShow"), [this] {
        // showNormal brings the window back from minimised or hidden; raise and activateWindow
        // then put it in front.
        showNormal();
        raise();
        activateWindow();
    });
    addSeparator(m_sysTray);
    addEntry(m_sysTray, QStringLiteral("&Close"), QStringLiteral("mnuSysClose"), [this] { close(); });
}

void MdiMain::registerWindow(WindowType type)
{
    // The registry applies the type rules installed in the constructor.
    m_windows->registerWindow(std::move(type));
}

void MdiMain::addWindowRules(WindowType &type)
{
    AppContext &ctx = m_context;
    // The type's own callbacks are copied first, so each wrapper below runs them after the shell's
    // bookkeeping.
    auto opened = type.opened;
    auto closed = type.closed;
    if (type.name == Db) {
        // The database and cheat files windows are never open together.
        type.opened = [this, &ctx, opened](QWidget *w) {
            m_windows->close(CheatFiles);
            ctx.DatabaseWindowOpen = true;
            ctx.DatabaseIsActiveDocument = true;
            ctx.CheatFilesIsActiveDocument = false;
            if (opened)
                opened(w);
        };
        type.closed = [this, &ctx, closed] {
            ctx.DatabaseWindowOpen = false;
            ctx.DatabaseIsActiveDocument = false;
            if (closed)
                closed();
            // While the window is unloading, the menus are left as they are.
            if (!m_unloaded)
                FixMenu(QStringLiteral("Other"));
        };
    } else if (type.name == CheatFiles) {
        type.opened = [this, &ctx, opened](QWidget *w) {
            m_windows->close(Db);
            ctx.CheatFilesWindowOpen = true;
            ctx.CheatFilesIsActiveDocument = true;
            ctx.DatabaseIsActiveDocument = false;
            if (opened)
                opened(w);
        };
        type.closed = [this, &ctx, closed] {
            ctx.CheatFilesWindowOpen = false;
            ctx.CheatFilesIsActiveDocument = false;
            if (closed)
                closed();
            if (!m_unloaded)
                FixMenu(QStringLiteral("Other"));
        };
    } else if (type.name == QLatin1String("frmChat")) {
        // The chat window clears both document flags, so byActiveDocument commands such as Print
        // and Copy do nothing while it is the one opened last.
        type.opened = [&ctx, opened](QWidget *w) {
            ctx.DatabaseIsActiveDocument = false;
            ctx.CheatFilesIsActiveDocument = false;
            if (opened)
                opened(w);
        };
    }
}

void MdiMain::onSubWindowActivated()
{
    QMdiSubWindow *sub = m_mdi->activeSubWindow();
    // The frame's own menu would share Window > Close's keys, and a key with
    // two owners does nothing: the menu bar's entry keeps them.
    if (sub && sub->systemMenu()) {
        // mnuWindowClose is always in m_actions, because buildMenus adds it in the constructor.
        const QList<QKeySequence> closeKeys = m_actions.value(QStringLiteral("mnuWindowClose"))->shortcuts();
        for (QAction *a : sub->systemMenu()->actions()) {
            const QList<QKeySequence> keys = a->shortcuts();
            for (const QKeySequence &k : keys)
                if (closeKeys.contains(k)) {
                    // Any system-menu action sharing even one close key loses all of its keys.
                    a->setShortcuts({});
                    break;
                }
        }
    }
    // The previous window is kept to tell a window that has just opened apart from a switch back
    // to one.
    const QPointer<QWidget> previous = m_lastActive;
    m_lastActive = sub ? sub->widget() : nullptr;
    if (!sub || !sub->widget())
        return;
    // For example, with the database and chat windows open, going from chat back to the database
    // finds previous = chat, so the Db branch sets the database flag and the CheatDatabase menus.
    // Activating the window that was already last active changes nothing.
    const QString name = sub->widget()->objectName();
    // These three windows clear both flags and show the Other menus, so document commands do
    // nothing while one of them is active.
    if (name == QLatin1String("frmReviews") || name == QLatin1String("frmCompany") ||
        name == QLatin1String("frmSections")) {
        m_context.DatabaseIsActiveDocument = false;
        m_context.CheatFilesIsActiveDocument = false;
        FixMenu(QStringLiteral("Other"));
    } else if (!previous || previous == sub->widget()) {
        // A window that has just opened sets its own menus.
    } else if (name == Db && m_windows->existing(Db) == sub->widget()) {
        // The user went back to the database window from another document:
        // its commands apply again.
        m_context.DatabaseIsActiveDocument = true;
        m_context.CheatFilesIsActiveDocument = false;
        FixMenu(QStringLiteral("CheatDatabase"));
    } else if (name == CheatFiles && m_windows->existing(CheatFiles) == sub->widget()) {
        m_context.CheatFilesIsActiveDocument = true;
        m_context.DatabaseIsActiveDocument = false;
        FixMenu(QStringLiteral("CheatFiles"));
    }
}

void MdiMain::database(WindowCommand<> DatabaseCommands::*command)
{
    try {
        // Only a KovaError is caught and reported, with the command's name as its context; any
        // other exception passes on to the caller.
        m_windows->call(command);
    } catch (const KovaError &e) {
        if (m_context.prompter)
            showStandardError(*m_context.prompter, e, kovaContext(WindowRegistry::commandName(command)));
    }
}

void MdiMain::byActiveDocument(WindowCommand<> CheatFilesCommands::*cheatFilesCommand,
                               WindowCommand<> DatabaseCommands::*databaseCommand)
{
    try {
        // Each flag is checked on its own. The cheat files command goes through callIfOpen, the
        // database command through call, and with both flags false nothing runs.
        if (m_context.CheatFilesIsActiveDocument)
            m_windows->callIfOpen(cheatFilesCommand);
        if (m_context.DatabaseIsActiveDocument)
            m_windows->call(databaseCommand);
    } catch (const KovaError &e) {
        if (m_context.prompter)
            showStandardError(*m_context.prompter, e,
                              kovaContext(WindowRegistry::commandName(databaseCommand)));
    }
}

void MdiMain::trayDatabaseJob(WindowCommand<> DatabaseCommands::*command)
{
    // Every exception is swallowed, not only a KovaError, so start-up and tray jobs fail without a
    // message.
    ignoreFailures([&] { m_windows->call(command); });
}

void MdiMain::FixMenu(const QString &mode)
{
    // A mode with no entries leaves the menus and m_menuMode unchanged; names not in m_actions are
    // skipped.
    const auto entries = menuVisibility(mode);
    if (entries.isEmpty())
        return;
    for (const auto &[name, visible] : entries)
        if (QAction *a = m_actions.value(name))
            a->setVisible(visible);
    m_menuMode = mode;
}

void MdiMain::Form_Load()
{
    try {
        // The steps run in order: start-up jobs, the Other menus, the list bar, then the tray
        // icon. A KovaError skips the steps after the one that threw.
        DoStartUp();
        FixMenu(QStringLiteral("Other"));
        m_menuWindow->show();
        SetupSysTrayIcon();
    } catch (const KovaError &e) {
        if (m_context.prompter)
            showStandardError(*m_context.prompter, e, kovaContext(QStringLiteral("LoadingKOVA")));
    }
}

void MdiMain::DoStartUp()
{
    try {
        const LiveOptions &o = m_context.options;
        // When both options are set, the database is compacted before it is repaired; both jobs
        // ignore their failures.
        if (o.CompactData)
            trayDatabaseJob(&DatabaseCommands::CompactDatabase);
        if (o.RepairData)
            trayDatabaseJob(&DatabaseCommands::RepairDatabase);
        if (o.LoadMusic)
            RunProgram(AppPaths::musicPlayerProgram());
    } catch (const KovaError &e) {
        if (m_context.prompter)
            showStandardError(*m_context.prompter, e, kovaContext(QStringLiteral("DoStartUp")));
    }
}

void MdiMain::SetupSysTrayIcon()
{
    try {
        // The icon is made only once; later calls only repeat the show-or-add-entries step below.
        if (!m_tray) {
            m_tray = new QSystemTrayIcon(windowIcon(), this);
            m_tray->setObjectName(QStringLiteral("trayIcon"));
            m_tray->setToolTip(QStringLiteral("Kovador! - Right Click for more options"));
            new TrayClicks(m_tray, [this] { picSysBar_MouseMove(TrayDoubleClick); });
            // The desktop opens the tray menu where it puts menus (through its own menu service
            // where it has one); the icon needs no popup of its own.
            m_tray->setContextMenu(m_sysTray);
        }
        // When the desktop has a tray, the icon is shown and the View menu stays as it is.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            m_tray->show();
        } else if (!m_actions.contains(QStringLiteral("mnuViewRepair"))) {
            // No tray on this desktop: its database jobs move to the View menu
            // (Help, About and Close are on the menu bar already).
            QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView"));
            // The contains test above uses mnuViewRepair as a marker, so repeated calls add these
            // entries only once.
            if (view) {
                addSeparator(view, QStringLiteral("vsepTray"));
                addEntry(view, QStringLiteral("&Repair Database"), QStringLiteral("mnuViewRepair"),
                         [this] { trayDatabaseJob(&DatabaseCommands::RepairDatabase); });
                addEntry(view, QStringLiteral("&Compact Database"), QStringLiteral("mnuViewCompact"),
                         [this] { trayDatabaseJob(&DatabaseCommands::CompactDatabase); });
            }
        }
    } catch (const KovaError &e) {
        // The message puts the error number, description and source together with this method's
        // context.
        if (m_context.prompter)
            m_context.prompter->message(QString::number(e.number()) + QStringLiteral("  ") + e.description() +
                                            QLatin1Char(' ') + e.source() +
                                            QStringLiteral("::frmBrowser_SetupSysTrayIcon"),
                                        QStringLiteral("KOVA"), Buttons::Ok, Icon::Critical);
    }
}

void MdiMain::KillTrayIcon()
{
    if (!m_tray)
        return;
    m_tray->hide();
    // Deletion waits for the event loop, but the member is cleared at once, so a later
    // SetupSysTrayIcon builds a new icon.
    m_tray->deleteLater();
    m_tray = nullptr;
}

void MdiMain::picSysBar_MouseMove(int message)
{
    // The busy flag guards against re-entry: a tray message that arrives while another is being
    // handled is dropped.
    if (m_trayBusy)
        return;
    m_trayBusy = true;
    try {
        // A double click toggles between minimised and normal; any message other than these two
        // does nothing.
        if (message == TrayDoubleClick) {
            if (isMinimized())
                showNormal();
            else
                showMinimized();
            raise();
        } else if (message == TrayRightUp) {
            m_sysTray->popup(QCursor::pos());
        }
    } catch (const KovaError &e) {
        if (m_context.prompter)
            m_context.prompter->message(QString::number(e.number()) + QLatin1Char(' ') + e.source() +
                                            QStringLiteral("  ") + e.description() +
                                            kovaContext(QStringLiteral("picSysBar_MouseMove")),
                                        QStringLiteral("KOVA"), Buttons::Ok, Icon::Critical);
    }
    m_trayBusy = false;
}

void MdiMain::placeAtLaunchPosition(const QString &windowName)
{
    // The list bar sits beside the document area, so the launch position is
    // the area's top left corner.
    if (QWidget *f = m_windows->frame(windowName))
        if (m_windows->existing(windowName) && f != m_windows->existing(windowName))
            f->move(0, 0);
}

QMenu *MdiMain::editMenu() const
{
    return menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit"));
}

QMenu *MdiMain::dataMenu() const
{
    return menuBar()->findChild<QMenu *>(QStringLiteral("mnuData"));
}

QString MdiMain::creditBlock() const
{
    // This finds the options dialog only once it is a child of this window; until then the result
    // is an empty string.
    const auto *o = findChild<frmOptions *>(QStringLiteral("frmOptions"));
    return o ? o->creditBlock() : QString();
}

QString MdiMain::closingBlock() const
{
    const auto *o = findChild<frmOptions *>(QStringLiteral("frmOptions"));
    return o ? o->closingBlock() : QString();
}

void MdiMain::setNickName(const QString &nick)
{
    // When no options dialog is a child yet, the nick name is dropped.
    if (auto *o = findChild<frmOptions *>(QStringLiteral("frmOptions")))
        o->setNickName(nick);
}

void MdiMain::showInMiniBrowser(const QString &address)
{
    // Made first when needed.
    ShowBrowser();
    if (auto *b = qobject_cast<frmMiniBrowser *>(m_windows->existing(QStringLiteral("frmMiniBrowser"))))
        b->Navigate(QUrl::fromLocalFile(address).toString());
}

void MdiMain::ShowBrowser()
{
    // This is read before window() runs, so only a newly made browser is centred and one already
    // open keeps its place.
    const bool fresh = !m_windows->existing(QStringLiteral("frmMiniBrowser"));
    if (QWidget *w = m_windows->window(QStringLiteral("frmMiniBrowser"))) {
        if (fresh)
            w->move(geometry().center() - w->rect().center());
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void MdiMain::ShowSettings()
{
    try {
        if (!m_settings)
            return;
        // A visible dialog keeps its place; only a hidden one is moved to the centre first.
        if (!m_settings->isVisible()) {
            // Centred on the main window.
            m_settings->move(geometry().center() - m_settings->rect().center());
        }
        m_settings->show();
        m_settings->raise();
        m_settings->activateWindow();
    } catch (const KovaError &e) {
        if (m_context.prompter)
            m_context.prompter->message(QString::number(e.number()) + QLatin1Char(' ') + e.description() +
                                            QLatin1Char(' ') + e.source(),
                                        QStringLiteral("KOVA::ShowSettings"), Buttons::Ok, Icon::Critical);
    }
}

void MdiMain::ShowAbout()
{
    // The about window is made on first use through the registry, then shown and brought to the
    // front.
    if (QWidget *w = m_windows->window(QStringLiteral("frmAbout"))) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void MdiMain::OpenOrRun(const QString &target)
{
    if (!m_context.shell)
        return;
    CWaitCursor wait;
    // The result does not matter: a missing handler shows nothing. Only an
    // address or a document opens; a program is never started this way.
    m_context.shell->openLink(target);
}

void MdiMain::RunProgram(const QString &path)
{
    if (!m_context.shell)
        return;
    CWaitCursor wait;
    // A missing program shows nothing.
    m_context.shell->runProgram(path);
}

void MdiMain::HelpContents()
{
    if (!m_context.shell)
        return;
    CWaitCursor wait;
    // A compiled help comes with an update; the HTML help ships with the programs.
    const QString chm = compiledHelpFile(AppPaths::programFolder());
    // Checking that the file exists keeps the shell from being asked to open a file that is not
    // there.
    if (QFileInfo::exists(chm) && m_context.shell->openLink(chm))
        return;
    // No compiled help or nothing to show it with: the HTML help, in the
    // desktop's browser or else in the program's own. Never nothing at all.
    const QString html = htmlHelpFile(AppPaths::installFolder());
    if (m_context.shell->openLink(html))
        return;
    if (m_context.prompter)
        m_context.prompter->message(QStringLiteral("The help could not be opened: ") +
                                        QDir::toNativeSeparators(html),
                                    QStringLiteral("KOVA"), Buttons::Ok, Icon::Exclamation);
}

// The result tells the shell whether the page was shown; it is false when the browser window could
// not be made.
bool MdiMain::showPage(const QUrl &address)
{
    ShowBrowser();
    auto *browser = qobject_cast<frmMiniBrowser *>(m_windows->existing(QStringLiteral("frmMiniBrowser")));
    if (!browser)
        return false;
    browser->Navigate(address.toString());
    return true;
}

void MdiMain::StoreLastEdits()
{
    // Only an open database window is asked to store its last edit, and any failure is ignored.
    ignoreFailures([&] { m_windows->callIfOpen(&DatabaseCommands::StoreLastEdit); });
}

void MdiMain::NewDatabase()
{
    // Pending edits are stored before the dialog opens, even if the user then cancels.
    StoreLastEdits();
    try {
        if (!m_context.prompter)
            return;
        FileDialogOptions dlg;
        dlg.filter = QStringLiteral("KOVA Database Files (*.mdb)|*.mdb");
        dlg.fileName = QStringLiteral("MyCheats");
        dlg.title = QStringLiteral("Select Database Name and Location.");
        dlg.overwritePrompt = true;
        QString target = m_context.prompter->saveFileName(dlg);
        if (target.isEmpty())
            return;
        // A name without a suffix gets .mdb, so "MyCheats" becomes "MyCheats.mdb", while
        // "cheats.bak" keeps its own suffix.
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".mdb");
        const QString source = AppPaths::templateDatabase();
        // Without the template file no database is made; every failing step here returns without a
        // message.
        if (!QFileInfo(source).isFile())
            return;
        // Choosing the template itself as the target would delete it in the next step, so that
        // choice is refused.
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
            return;
        // The user agreed to replace an existing file in the save dialog.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return;
        if (!QFile::copy(source, target))
            return;
        // The owner gets write permission, so the new database can be written even when the
        // template is read-only.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        // The path passed on is the target with its suffix added.
        if (openDatabaseOnce)
            openDatabaseOnce(target);
    } catch (...) {
    }
}

void MdiMain::UnloadAllWindows()
{
    // Each step is wrapped on its own, so a failing step still lets the later ones run.
    ignoreFailures([&] {
        if (m_context.settings)
            m_context.settings->setValue(QStringLiteral("Settings"), QStringLiteral("Path"),
                                         AppPaths::programFolder());
    });
    // The document windows are closed before the settings dialog and the list bar are hidden.
    ignoreFailures([&] { m_windows->closeAll(); });
    ignoreFailures([&] {
        if (m_settings) {
            m_settings->hide();
            m_settings->close();
        }
    });
    ignoreFailures([&] { m_menuWindow->hide(); });
}

void MdiMain::Form_Unload()
{
    // The flag makes the unload run once even if closeEvent arrives again.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The window's place is saved first, while its geometry is still that of the open window.
    if (m_context.settings)
        saveWindowPlace(this, *m_context.settings, QStringLiteral("KOVA2k"));
    try {
        KillTrayIcon();
    } catch (const KovaError &e) {
        if (m_context.prompter)
            showStandardError(*m_context.prompter, e, kovaContext(QStringLiteral("KillTrayIcon")));
    }
    UnloadAllWindows();
}

void MdiMain::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    // The close is always accepted; nothing here can cancel it.
    event->accept();
}

} // namespace kova::shell
