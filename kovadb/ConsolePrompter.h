#pragma once
#include "common/Prompter.h"

#include <QString>
#include <cstdio>

namespace kova::kovadb
{

// The Prompter of the command line: a message goes to the error stream as
// one line ("caption: text"); a question gets its safe answer (No, Cancel,
// Abort), or Yes/OK when the user gave --yes; file and folder dialogs are
// cancelled, since a command names its files itself.
class ConsolePrompter : public Prompter
{
public:
    explicit ConsolePrompter(std::FILE *stream = stderr, bool assumeYes = false)
        : m_stream(stream), m_assumeYes(assumeYes)
    {
    }

    Answer message(const QString &text, const QString &caption, Buttons buttons = Buttons::Ok,
                   Icon icon = Icon::None, int defaultButton = 1) override;
    QString openFileName(FileDialogOptions &options) override;
    QString saveFileName(FileDialogOptions &options) override;
    QString folderName(const QString &title, const QString &startFolder) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override;
    bool printSetup(PrintRequest &request) override;
    void beep() override {}

    // Line breaks inside a message become blanks, so a message is one line.
    static QString oneLine(const QString &text);
    // The answer given to a question with these buttons.
    static Answer safeAnswer(Buttons buttons, bool assumeYes);

private:
    std::FILE *m_stream;
    bool m_assumeYes;
};

} // namespace kova::kovadb
