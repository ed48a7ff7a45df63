// Looks at the publishing windows by hand, on a copy of the program folder:
//   kova_publish_view cheatfiles <program folder> [seconds]
//   kova_publish_view site <program folder> [seconds] [page] [system index]
//     (generates html/, then shows a page)
//   kova_publish_view savetext <program folder> [seconds] [node key] [system index]
//     (File > Save As > Text of the node's cheat text)
// Settings go to a temporary file, never the user's own.
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/ui/DesktopShell.h"
#include "common/ui/QtPrompter.h"
#include "details/ui/frmCheatfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace
{
// Says Yes to the site's confirmation so the run needs no hand.
class YesPrompter : public kova::QtPrompter
{
public:
    kova::Answer message(const QString &text, const QString &caption, kova::Buttons buttons, kova::Icon icon,
                         int defaultButton) override
    {
        if (buttons == kova::Buttons::YesNo)
            return kova::Answer::Yes;
        return QtPrompter::message(text, caption, buttons, icon, defaultButton);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    kova::AppPaths::setProgramFolder(QDir(args.at(2)).absolutePath());
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 20;

    QTemporaryDir settingsDir;
    kova::SettingsStore settings(settingsDir.filePath(QStringLiteral("Kovador!.ini")));
    const QString program = kova::AppPaths::programFolder();
    settings.setValue("Settings", "Times", "1");
    settings.setValue("Folders", "CheatFiles", program + "/Cheats");
    settings.setValue("Folders", "CheatDatabases", program + "/CheatLibs");
    YesPrompter prompter;
    kova::DesktopShell shell;
    kova::AppContext context;
    context.prompter = &prompter;
    context.shell = &shell;
    context.settings = &settings;
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);

    if (mode == QLatin1String("cheatfiles")) {
        settings.setValue("Settings", "CheatType", "0");
        kova::details::frmCheatfiles window(context);
        window.resize(900, 560);
        window.show();
        window.Load();
        window.List->setCurrentIndex(window.List->findText(QStringLiteral("Playstation")));
        window.List_Click();
        window.List1->setCurrentRow(0);
        window.List1_Click();
        return app.exec();
    }
    settings.setValue("Settings", "LastCheatSystem", args.size() > 5 ? args.at(5) : QStringLiteral("0"));
    kova::cheatdb::frmDatabase window(context);
    window.resize(900, 560);
    window.show();
    window.Load();
    if (mode == QLatin1String("savetext")) {
        window.SelectCodeItem(args.size() > 4 ? args.at(4) : QStringLiteral("C1"));
        QTimer::singleShot(500, &window, [&window] { window.SaveAsText_Click(); });
        return app.exec();
    }
    window.SaveWebsite();
    QWebEngineView view;
    view.resize(900, 700);
    view.move(380, 80);
    const QStringList pages =
        QDir(program + "/html").entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Size);
    view.load(QUrl::fromLocalFile(program + "/html/" + (args.size() > 4 ? args.at(4) : pages.value(0))));
    view.show();
    return app.exec();
}
