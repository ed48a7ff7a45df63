// Shows the cheat database window with the full details editor in place of
// its small one, for looking at it by hand:
//   kova_details_view [program folder] [node key] [tab 1-4] [screenshot.png]
// Settings go to a temporary file, never the user's own.
#include "cheatdb/CCodeItem.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/ui/DesktopShell.h"
#include "common/ui/QtPrompter.h"
#include "details/ui/ctlCodeDetails.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace
{
// Keeps the full editor where the window puts its own.
class Follow : public QObject
{
public:
    Follow(QWidget *target, QWidget *follower) : m_target(target), m_follower(follower) {}
    // Both the window and the small editor install this filter. A window resize or move, or the
    // small editor showing again, hands the small editor's geometry to the full editor and hides
    // the small one. Returning false lets every event go on to its usual handler.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show) {
            m_follower->setGeometry(m_target->geometry());
            m_target->hide();
        }
        return false;
    }

private:
    QWidget *m_target;
    QWidget *m_follower;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // With no arguments the program folder is ../Kovador beside the executable, the node key is
    // C34 and the tab is 3. The tab is only clamped later, when it is selected.
    const QString program =
        args.size() > 1 ? args.at(1) : QDir(app.applicationDirPath()).filePath("../Kovador");
    const QString nodeKey = args.size() > 2 ? args.at(2) : QStringLiteral("C34");
    const int tab = args.size() > 3 ? args.at(3).toInt() : 3;
    // The program folder must be set before the settings are filled, since the CheatDatabases path
    // below is joined from it.
    kova::AppPaths::setProgramFolder(QDir(program).absolutePath());

    // The settings file sits in a temporary directory that goes away when settingsDir leaves scope
    // at the end of main.
    QTemporaryDir settingsDir;
    kova::SettingsStore settings(settingsDir.filePath(QStringLiteral("Kovador!.ini")));
    settings.setValue("Settings", "Times", "1");
    settings.setValue("Folders", "CheatDatabases",
                      kova::AppPaths::join(kova::AppPaths::programFolder(), "CheatLibs"));
    settings.setValue("Settings", "LastCheatSystem", "33");
    kova::QtPrompter prompter;
    kova::DesktopShell shell;
    kova::AppContext context;
    context.prompter = &prompter;
    context.shell = &shell;
    context.settings = &settings;

    kova::cheatdb::frmDatabase window(context);
    // The window's own editor, found by name before ours takes the same name.
    auto *small = window.findChild<QWidget *>(QStringLiteral("ctlCodeItemDetails"));
    // The full editor is parented to the window. Both filter installs below are needed: the
    // window's events catch resizes and moves, and the small editor's events catch it showing
    // again.
    auto *editor = new kova::details::ctlCodeDetails(context, &window);
    Follow follow(small, editor);
    window.installEventFilter(&follow);
    small->installEventFilter(&follow);
    // A click on the ROOT node, or with no database open, clears the editor with a null item. Any
    // other node loads a fresh CCodeItem from its key with the first character dropped, e.g. "C34"
    // gives "34". The tabs and links are then rechecked.
    QObject::connect(window.tvCodeItems, &QTreeWidget::itemClicked, editor, [&](QTreeWidgetItem *node) {
        const QString key = kova::cheatdb::CodeTreeWidget::Key(node);
        if (key == QLatin1String("ROOT") || !window.database()) {
            editor->Initialise(window.database(), nullptr);
            return;
        }
        auto item = std::make_shared<kova::cheatdb::CCodeItem>();
        item->Initialise(window.database(), key.mid(1));
        editor->Initialise(window.database(), item);
        editor->CheckTabs();
        editor->CheckLinks();
    });
    // If the database window fails to load, the tool exits with status 0 and shows nothing.
    if (!window.Load())
        return 0;
    editor->Initialise(window.database(), nullptr);
    window.resize(1100, 650);
    window.show();
    // After 400 ms of the event loop, the first node whose key equals nodeKey is found. Its
    // ancestors are expanded, it becomes current, and it gets a synthetic itemClicked so the
    // lambda above loads it. The tab is then clamped to 1–4 and made zero-based, so 7 gives 4,
    // which gives index 3. If no key matches, nothing changes.
    QTimer::singleShot(400, [&] {
        for (QTreeWidgetItemIterator it(window.tvCodeItems); *it; ++it) {
            if (kova::cheatdb::CodeTreeWidget::Key(*it) == nodeKey) {
                for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                    p->setExpanded(true);
                window.tvCodeItems->setCurrentItem(*it);
                Q_EMIT window.tvCodeItems->itemClicked(*it, 0);
                editor->tbsTabs->select(qBound(1, tab, 4) - 1);
                break;
            }
        }
    });
    // With a fifth argument, the window and its child editor are grabbed into that file after 1.5
    // s and the app quits. Otherwise it runs until closed.
    if (args.size() > 4)
        QTimer::singleShot(1500, [&] {
            window.grab().save(args.at(4));
            app.quit();
        });
    return app.exec();
}
