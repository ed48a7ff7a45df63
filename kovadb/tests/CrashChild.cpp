// The writes that have no kovadb command, done once by the programs' own
// code, for the crash test to kill at any moment:
//   attach DB CODEID FILE            the records code attaching a file to an item
//   document PATH SOURCE             the details editor saving its text (KVX)
//   ini FILE SECTION KEY VALUE       the INI functions writing a value
//   settings FILE SECTION KEY VALUE  the programs' settings store
// Exit code 0 when the write was made, 1 when it failed, 2 for bad usage.
#include "cheatdb/CFileObject.h"
#include "cheatdb/Database.h"
#include "common/AppContext.h"
#include "common/INIFunctions.h"
#include "common/KovaError.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "details/CheatText.h"
#include "details/ui/CheatDocument.h"
#include "details/ui/RichTextBox.h"

#include <QApplication>
#include <cstdio>

using namespace kova;

namespace
{

int attach(const QStringList &a)
{
    // As the file list of the details pane adds a file.
    auto db = cheatdb::Database::Open(a.at(0));
    cheatdb::CFileObject file;
    file.Initialise(db, QString());
    file.setCodeID(a.at(1));
    file.setStoredFile(a.at(2));
    file.Commit();
    return 0;
}

int document(const QStringList &a)
{
    QString text;
    if (!details::CheatText::read(a.at(1), &text))
        return 1;
    details::RichTextBox box;
    box.setText(text);
    ScriptedPrompter prompter;
    prompter.queueFile(a.at(0));
    AppContext context;
    context.prompter = &prompter;
    details::CheatDocument doc(context);
    doc.SaveKVX(box);
    // A failed save is reported through the prompter.
    return prompter.messages().isEmpty() ? 0 : 1;
}

int ini(const QStringList &a)
{
    ScriptedPrompter prompter;
    INIFunctions functions(prompter);
    functions.CurrentIniFile = a.at(0);
    return functions.WriteCurrentValue(a.at(3), a.at(1), a.at(2)) == 1 ? 0 : 1;
}

int settings(const QStringList &a)
{
    SettingsStore store(a.at(0));
    store.setValue(a.at(1), a.at(2), a.at(3));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompter::unexpectedHandler() = [](const QString &what) {
        std::fprintf(stderr, "unexpected question: %s\n", qPrintable(what));
    };
    const QStringList args = app.arguments().mid(1);
    struct Command {
        const char *name;
        int operands;
        int (*run)(const QStringList &);
    } commands[] = {
        {"attach", 3, attach}, {"document", 2, document}, {"ini", 4, ini}, {"settings", 4, settings}};
    for (const Command &c : commands) {
        if (args.size() == c.operands + 1 && args.at(0) == QLatin1String(c.name)) {
            try {
                return c.run(args.mid(1));
            } catch (const KovaError &e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.description()));
                return 1;
            }
        }
    }
    std::fprintf(stderr, "usage: kova_crash_child attach|document|ini|settings ...\n");
    return 2;
}
