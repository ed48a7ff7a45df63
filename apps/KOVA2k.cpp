#include "AppPaths.h"
#include "QtPrompter.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA"));
    kova::AppPaths::setProgramFolder(QApplication::applicationDirPath());

    kova::QtPrompter prompter;
    const QString catalogue = kova::AppPaths::catalogueFile();
    if (!QFileInfo::exists(catalogue))
        prompter.message(catalogue + QStringLiteral(" not found."), QStringLiteral("File Not Found"),
                         kova::Buttons::Ok, kova::Icon::Critical);

    QMainWindow window;
    window.setObjectName(QStringLiteral("MdiMain"));
    window.setWindowTitle(QStringLiteral("Kovador!"));
    window.setCentralWidget(new QLabel(QStringLiteral("Kovador!"), &window));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
