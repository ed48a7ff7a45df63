// A gtest main that runs inside a QApplication (offscreen in tests), so
// logic and widget tests alike can use Qt's event loop.
#include "ScriptedPrompter.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kova::ScriptedPrompter::unexpectedHandler() = [](const QString &what) {
        ADD_FAILURE() << what.toStdString();
    };
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
