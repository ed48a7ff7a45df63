/*
 * Answers each question from a queue of its own kind, first queued first used, after recording it
 * in m_calls. An empty queue reports the question through the shared unexpectedHandler and returns
 * a refusal: No, Cancel, an empty path, no input or a declined print. A plain OK message needs no
 * queued answer.
 */
#include "common/testsupport/ScriptedPrompter.h"

#include <QPrinter>

namespace kova
{

std::function<void(const QString &)> &ScriptedPrompter::unexpectedHandler()
{
    // One handler for every prompter; while it is empty, unexpected questions pass silently.
    static std::function<void(const QString &)> handler;
    return handler;
}

void ScriptedPrompter::unexpected(const QString &what)
{
    if (unexpectedHandler())
        unexpectedHandler()(QStringLiteral("Unexpected question: ") + what);
}

void ScriptedPrompter::queuePrint(bool accept, const QString &pdfPath, bool selectionOnly)
{
    m_prints.push_back({accept, pdfPath, selectionOnly});
}

QList<ScriptedPrompter::Call> ScriptedPrompter::messages() const
{
    QList<Call> out;
    for (const Call &c : m_calls)
        if (c.kind == QLatin1String("message"))
            out << c;
    return out;
}

bool ScriptedPrompter::allAnswersUsed() const
{
    return m_answers.empty() && m_files.empty() && m_folders.empty() && m_inputs.empty() && m_prints.empty();
}

Answer ScriptedPrompter::message(const QString &text, const QString &caption, Buttons buttons, Icon icon, int)
{
    m_calls.append({QStringLiteral("message"), text, caption, buttons, icon, {}});
    // Queued answers are used in order by any message, a plain OK one too, so they must be queued
    // in the order the messages come.
    if (!m_answers.empty()) {
        const Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    unexpected(caption + QStringLiteral(": ") + text);
    // Yes/No questions fall back to No, others to Cancel.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

QString ScriptedPrompter::fileAnswer(FileDialogOptions &options, const QString &kind)
{
    Call c;
    c.kind = kind;
    c.text = options.title;
    c.caption = options.title;
    // The options are recorded as the dialog received them, before the queued answer changes them.
    c.file = options;
    m_calls.append(c);
    if (m_files.empty()) {
        unexpected(kind + QStringLiteral(" dialog: ") + options.title);
        return QString();
    }
    auto [path, filter] = m_files.front();
    m_files.pop_front();
    // A filter index of 0, queueFile's default, keeps the dialog's own; an empty path leaves the
    // file name and returns empty, as a cancelled dialog would.
    if (filter > 0)
        options.filterIndex = filter;
    if (!path.isEmpty())
        options.fileName = path;
    return path;
}

QString ScriptedPrompter::openFileName(FileDialogOptions &options)
{
    return fileAnswer(options, QStringLiteral("open"));
}

QString ScriptedPrompter::saveFileName(FileDialogOptions &options)
{
    return fileAnswer(options, QStringLiteral("save"));
}

QString ScriptedPrompter::folderName(const QString &title, const QString &startFolder)
{
    Call c;
    c.kind = QStringLiteral("folder");
    c.text = title;
    c.file.startFolder = startFolder;
    m_calls.append(c);
    if (m_folders.empty()) {
        unexpected(QStringLiteral("folder dialog: ") + title);
        return QString();
    }
    const QString path = m_folders.front();
    m_folders.pop_front();
    return path;
}

std::optional<QString> ScriptedPrompter::inputText(const QString &prompt, const QString &title,
                                                   const QString &defaultText)
{
    Call c;
    c.kind = QStringLiteral("input");
    c.text = prompt;
    c.caption = title;
    // The default text is kept in the record's file name field.
    c.file.fileName = defaultText;
    m_calls.append(c);
    if (m_inputs.empty()) {
        unexpected(QStringLiteral("input: ") + prompt);
        return std::nullopt;
    }
    auto answer = m_inputs.front();
    m_inputs.pop_front();
    return answer;
}

bool ScriptedPrompter::printSetup(PrintRequest &request)
{
    Call c;
    c.kind = QStringLiteral("print");
    m_calls.append(c);
    if (m_prints.empty()) {
        unexpected(QStringLiteral("print dialog"));
        return false;
    }
    const PrintAnswer answer = m_prints.front();
    m_prints.pop_front();
    // The printer is redirected to a PDF only when the print is accepted, a printer was given and
    // a path was queued.
    if (answer.accept && request.printer && !answer.pdf.isEmpty()) {
        request.printer->setOutputFormat(QPrinter::PdfFormat);
        request.printer->setOutputFileName(answer.pdf);
    }
    // Selection-only holds only where the caller offers a selection, and is set even on a declined
    // print.
    request.selectionOnly = answer.selectionOnly && request.selectionAvailable;
    return answer.accept;
}

void ScriptedPrompter::beep()
{
    Call c;
    c.kind = QStringLiteral("beep");
    // A beep is recorded only; it takes no answer.
    m_calls.append(c);
}

} // namespace kova
