#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/SingleInstance.h"
#include "common/ui/QtPrompter.h"
#include "player/ui/MusicPlay.h"
#include "player/ui/PlayerArt.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAMusicPlayer"));
    QApplication::setDesktopFileName(QStringLiteral("net.kovador.KOVAMusicPlayer"));
    QApplication::setWindowIcon(kova::player::art::programIcon());
    // An installed copy keeps each user's data in their own folder.
    QString why;
    if (!kova::AppPaths::useFolders(QApplication::applicationDirPath(), &why))
        std::fprintf(stderr, "KOVAMusicPlayer: %s\n", qPrintable(why));

    // A second start of the player ends at once.
    kova::SingleInstance instance(QStringLiteral("KOVAMusicPlayer"));
    if (!instance.tryAcquire())
        return 0;

    // The window hides to the tray; only closing it ends the player.
    QApplication::setQuitOnLastWindowClosed(false);
    kova::QtPrompter prompter;
    kova::SettingsStore settings;
    kova::player::MusicPlay window(prompter, settings);
    prompter.setParent(&window);
    QObject::connect(&window, &kova::player::MusicPlay::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.Start();
    return app.exec();
}
