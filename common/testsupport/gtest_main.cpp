// A gtest main that runs inside a QApplication (offscreen in tests), so
// logic and widget tests alike can use Qt's event loop.
#include "common/testsupport/ScriptedPrompter.h"

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{
QtMessageHandler previousHandler = nullptr;

// A command that reached no registered window or operation is a wiring
// fault: the program logs it, a test fails on it.
void failOnWiringFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type >= QtWarningMsg && context.category && qstrcmp(context.category, "kova.windows") == 0)
        ADD_FAILURE() << "kova.windows: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Windows with the embedded browser share the widgets' graphics context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    kova::ScriptedPrompter::unexpectedHandler() = [](const QString &what) {
        ADD_FAILURE() << what.toStdString();
    };
    previousHandler = qInstallMessageHandler(failOnWiringFaults);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A skipped test is not a passed one: CTest shows this program as skipped
    // (a failure still wins).
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return KOVA_SKIP_EXIT_CODE;
    return result;
}
