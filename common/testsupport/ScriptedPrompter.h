#pragma once
#include "common/Prompter.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>

namespace kova
{

// A prompter for tests: records every question and gives queued answers.
// A question with no queued answer (other than a plain OK message) counts as
// unexpected; the gtest main turns that into a test failure.
class ScriptedPrompter : public Prompter
{
public:
    struct Call {
        QString kind; // "message", "open", "save", "folder", "input", "print", "beep"
        QString text;
        QString caption;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        FileDialogOptions file;
    };

    void queueAnswer(Answer answer) { m_answers.push_back(answer); }
    void queueFile(const QString &path, int filterIndex = 0) { m_files.push_back({path, filterIndex}); }
    void queueFolder(const QString &path) { m_folders.push_back(path); }
    void queueInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    // Accept the print dialog; with a PDF path the printer prints into it.
    void queuePrint(bool accept, const QString &pdfPath = QString(), bool selectionOnly = false);

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> messages() const;
    const Call &last() const { return m_calls.last(); }
    void clear() { m_calls.clear(); }
    bool allAnswersUsed() const;

    // Called for every unexpected question; the gtest main sets it.
    static std::function<void(const QString &)> &unexpectedHandler();

    Answer message(const QString &text, const QString &caption, Buttons buttons = Buttons::Ok,
                   Icon icon = Icon::None, int defaultButton = 1) override;
    QString openFileName(FileDialogOptions &options) override;
    QString saveFileName(FileDialogOptions &options) override;
    QString folderName(const QString &title, const QString &startFolder) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override;
    bool printSetup(PrintRequest &request) override;
    void beep() override;

private:
    struct PrintAnswer {
        bool accept;
        QString pdf;
        bool selectionOnly;
    };
    void unexpected(const QString &what);
    QString fileAnswer(FileDialogOptions &options, const QString &kind);

    QList<Call> m_calls;
    std::deque<Answer> m_answers;
    std::deque<std::pair<QString, int>> m_files;
    std::deque<QString> m_folders;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<PrintAnswer> m_prints;
};

} // namespace kova
