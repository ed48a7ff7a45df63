#include "AppPaths.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVAUpdate"));
    // The main program's folder is stored by the main program; the updater
    // lives one folder below it.
    kova::SettingsStore settings;
    QString folder = settings.value(QStringLiteral("Settings"), QStringLiteral("Path"));
    if (folder.isEmpty())
        folder = QApplication::applicationDirPath() + QStringLiteral("/..");
    kova::AppPaths::setProgramFolder(folder);

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmTest"));
    window.setWindowTitle(QStringLiteral("KOVA Update"));
    window.setCentralWidget(new QLabel(QStringLiteral("KOVA Update"), &window));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
