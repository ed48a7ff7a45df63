#include "AppPaths.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAMusicPlayer"));
    kova::AppPaths::setProgramFolder(QApplication::applicationDirPath());

    QMainWindow window;
    window.setObjectName(QStringLiteral("MusicPlay"));
    window.setWindowTitle(QStringLiteral("KOVA Music Player"));
    window.setCentralWidget(new QLabel(QStringLiteral("KOVA Music Player"), &window));
    window.resize(320, 140);
    window.show();
    return app.exec();
}
