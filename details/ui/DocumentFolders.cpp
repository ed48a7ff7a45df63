/*
 * Sets the live folder options when a document window starts, based on the stored Times setting.
 * Any value other than 1 counts as a first start. That writes default folders under the program
 * folder into both the options and the settings, then offers the updater. A stored 1 reads the
 * folders and the page template back from the settings instead.
 */
#include "details/ui/DocumentFolders.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/Shell.h"
#include "details/HtmlExport.h"

namespace kova::details
{

namespace
{
const QString Settings = QStringLiteral("Settings");
const QString Folders = QStringLiteral("Folders");
} // namespace

bool LoadDocumentFolders(AppContext &context, PageTemplateOnLoad html)
{
    SettingsStore &settings = *context.settings;
    LiveOptions &options = context.options;
    const QString program = AppPaths::programFolder();
    // Times reads as 0 when absent, so a fresh settings store takes the first-start branch.
    if (settings.value(Settings, QStringLiteral("Times"), QStringLiteral("0")).toInt() != 1) {
        options.DataFiles = AppPaths::join(program, QStringLiteral("\\data"));
        options.CheatFiles = AppPaths::join(program, QStringLiteral("\\Cheats"));
        options.Reviews = AppPaths::join(program, QStringLiteral("\\Reviews"));
        options.CheatDatabases = AppPaths::join(program, QStringLiteral("\\CheatLibs"));
        options.Companys = program;
        // The default template is derived from the current live one and stored below with the
        // folders; with AsIs the live template is stored unchanged.
        if (html == PageTemplateOnLoad::FillDefault)
            options.HTMLFormat = HtmlExport::PageTemplate(options.HTMLFormat);
        settings.setValue(Folders, QStringLiteral("DataFiles"), options.DataFiles);
        settings.setValue(Folders, QStringLiteral("CheatFiles"), options.CheatFiles);
        settings.setValue(Folders, QStringLiteral("Reviews"), options.Reviews);
        settings.setValue(Folders, QStringLiteral("CheatDatabases"), options.CheatDatabases);
        settings.setValue(Folders, QStringLiteral("Companys"), options.Companys);
        settings.setValue(Settings, QStringLiteral("HTMLFormat"), options.HTMLFormat);
        const Answer answer = context.prompter->message(
            QStringLiteral(
                "You have not downloaded any cheats yet. You have to download the database at least.\r\n"
                "Would you like to download cheats now?"),
            QStringLiteral("No Cheat Files Found"), Buttons::YesNo, Icon::Question);
        // Only Yes marks the first start as done. After No, Times is not written, so the next
        // start repeats the defaults and the question, and this call returns true.
        if (answer == Answer::Yes) {
            context.shell->runProgram(AppPaths::updaterProgram());
            // Times becomes 1 before returning, so the next start reads back the folders just
            // written instead of offering the updater again.
            settings.setValue(Settings, QStringLiteral("Times"), QStringLiteral("1"));
            return false;
        }
    } else {
        settings.setValue(Settings, QStringLiteral("Times"), QStringLiteral("1"));
        options.HTMLFormat = html == PageTemplateOnLoad::FillDefault
                                 ? settings.value(Settings, QStringLiteral("HTMLFormat"), options.HTMLFormat)
                                 : settings.value(Settings, QStringLiteral("HTMLFormat"));
        options.DataFiles = settings.value(Folders, QStringLiteral("DataFiles"));
        options.CheatFiles = settings.value(Folders, QStringLiteral("CheatFiles"));
        options.Reviews = settings.value(Folders, QStringLiteral("Reviews"));
        options.CheatDatabases = settings.value(Folders, QStringLiteral("CheatDatabases"));
        options.Companys = settings.value(Folders, QStringLiteral("Companys"));
    }
    return true;
}

} // namespace kova::details
