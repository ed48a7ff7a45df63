#pragma once
#include "shell/ui/WindowCommands.h"
#include "shell/ui/WindowHost.h"

#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QUrl;

namespace kova
{
struct AppContext;
}

namespace kova::shell
{

class WindowRegistry;
struct WindowType;
class frmMenu;

// The main window: the MDI frame with the feature list bar, the menus and
// their routing to the document windows, and the tray icon.
class MdiMain : public QMainWindow, public WindowHost
{
    Q_OBJECT
public:
    static constexpr int TrayDoubleClick = 515; // left button double click
    static constexpr int TrayRightUp = 517;     // right button released

    explicit MdiMain(AppContext &context, QWidget *settingsDialog = nullptr, QWidget *parent = nullptr);
    ~MdiMain() override;

    AppContext &context() { return m_context; }
    WindowRegistry &windows() { return *m_windows; }
    QMdiArea *mdiArea() const { return m_mdi; }
    frmMenu *listBarWindow() const { return m_menuWindow; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *sysTrayMenu() const { return m_sysTray; }
    QPlainTextEdit *Temptxtcode() const { return m_tempText; }
    // A menu entry by its name ("mnuEditCopy", "fsep2", "mnuSysCompact" ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }
    QString menuMode() const { return m_menuMode; }

    // Registers a window type with windows() (which adds the main window's
    // rules for the database, cheat files and chat windows).
    void registerWindow(WindowType type);

    // The main window's load: start-up jobs, menus, list bar, tray icon.
    void Form_Load();
    void DoStartUp();
    void FixMenu(const QString &mode) override;
    void SetupSysTrayIcon();
    void KillTrayIcon();
    void UnloadAllWindows();

    void ShowBrowser();
    void ShowSettings();
    void ShowAbout();
    // Opens an address or a document (never a program).
    void OpenOrRun(const QString &target);
    // Starts one of the suite's companion programs.
    void RunProgram(const QString &path);
    void NewDatabase();
    // Stores the text typed into the database window's editor, if that
    // window is open (before the session ends, a new database is made ...).
    void StoreLastEdits();
    void HelpContents();
    // Shows a page in the program's own browser window (for pages the
    // desktop has no browser for).
    bool showPage(const QUrl &address);
    // The tray icon's mouse events, by their message number.
    void picSysBar_MouseMove(int message);
    void placeAtLaunchPosition(const QString &windowName);

    // What the document windows ask of the main window.
    QMenu *editMenu() const override;
    QMenu *dataMenu() const override;
    QWidget *hostWindow() override { return this; }
    QString creditBlock() const override;
    QString closingBlock() const override;
    void setNickName(const QString &nick) override;
    void showInMiniBrowser(const QString &address) override;

    // Opens a newly made database once with the engine; set by whoever links
    // the database engine. Without it the new file is only copied.
    std::function<void(const QString &path)> openDatabaseOnce;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addEntry(QMenu *menu, const QString &caption, const QString &name,
                      std::function<void()> handler = {});
    QAction *addSeparator(QMenu *menu, const QString &name = QString());
    QMenu *addSubMenu(QMenu *menu, const QString &caption, const QString &name);
    // The standard keys of the menu entries. Live keys work anywhere in the
    // window while their entry is shown; shown-only keys are the focused
    // control's own (text boxes edit, the tree deletes and renames), so the
    // menu names them without taking them away from that control.
    void setKeys(const QString &name, const QList<QKeySequence> &keys, bool live);
    void buildMenus();
    void buildTrayMenu();
    // A command of the database window (created when needed).
    void database(WindowCommand<> DatabaseCommands::*command);
    // Print, Copy and Select All: the cheat files window first, then the
    // database window, each when it is the active document.
    void byActiveDocument(WindowCommand<> CheatFilesCommands::*cheatFilesCommand,
                          WindowCommand<> DatabaseCommands::*databaseCommand);
    void trayDatabaseJob(WindowCommand<> DatabaseCommands::*command);
    // The database and cheat files windows are never open together, and set
    // the active-document flags and menu modes as they open and close.
    void addWindowRules(WindowType &type);
    void Form_Unload();
    void onSubWindowActivated();

    AppContext &m_context;
    QPointer<QWidget> m_settings;
    QMdiArea *m_mdi;
    WindowRegistry *m_windows;
    frmMenu *m_menuWindow;
    QWidget *m_picSysBar;
    QPlainTextEdit *m_tempText;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_sysTray = nullptr;
    QHash<QString, QAction *> m_actions;
    QString m_menuMode;
    QPointer<QWidget> m_lastActive;
    bool m_trayBusy = false;
    bool m_unloaded = false;
};

} // namespace kova::shell
