#pragma once
#include <QString>
#include <optional>

class QPrinter;

namespace kova
{

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct FileDialogOptions {
    QString title;
    QString fileName; // proposed name
    QString filter;   // "Description|*.ext|Other|*.a;*.b"
    QString startFolder;
    bool overwritePrompt = false;
    int filterIndex = 1; // in: filter shown first (1-based); out: the one chosen
};

struct PrintRequest {
    QPrinter *printer = nullptr;
    bool selectionAvailable = false;
    bool selectionOnly = false; // out: the user chose to print the selection
};

// The only way any code asks the user something. The real one shows Qt
// dialogs; tests queue answers and read back every question asked.
class Prompter
{
public:
    virtual ~Prompter() = default;

    virtual Answer message(const QString &text, const QString &caption, Buttons buttons = Buttons::Ok,
                           Icon icon = Icon::None, int defaultButton = 1) = 0;
    // Empty text means the user cancelled.
    virtual QString openFileName(FileDialogOptions &options) = 0;
    virtual QString saveFileName(FileDialogOptions &options) = 0;
    virtual QString folderName(const QString &title, const QString &startFolder) = 0;
    // No value means the user cancelled.
    virtual std::optional<QString> inputText(const QString &prompt, const QString &title,
                                             const QString &defaultText) = 0;
    // False means the user cancelled the print dialog.
    virtual bool printSetup(PrintRequest &request) = 0;
    virtual void beep() = 0;
};

} // namespace kova
