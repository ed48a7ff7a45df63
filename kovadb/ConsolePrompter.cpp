/*
 * Answers a Prompter's requests without a user. message prints one line to the chosen stream and
 * returns the answer that safeAnswer picks. Each file, folder, text and print request is turned
 * down at once by returning an empty string, nullopt or false.
 */
#include "kovadb/ConsolePrompter.h"

#include <QRegularExpression>

namespace kova::kovadb
{

// Each run of line breaks becomes one space and the ends are trimmed: "a\r\n\r\nb\n" gives "a b".
QString ConsolePrompter::oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    QString line = text;
    line.replace(breaks, QStringLiteral(" "));
    return line.trimmed();
}

// RetryCancel and AbortRetryIgnore ignore assumeYes and always stop; a value outside the cases
// gets Cancel.
Answer ConsolePrompter::safeAnswer(Buttons buttons, bool assumeYes)
{
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return assumeYes ? Answer::Ok : Answer::Cancel;
    case Buttons::YesNo:
        return assumeYes ? Answer::Yes : Answer::No;
    case Buttons::YesNoCancel:
        return assumeYes ? Answer::Yes : Answer::Cancel;
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    }
    return Answer::Cancel;
}

Answer ConsolePrompter::message(const QString &text, const QString &caption, Buttons buttons, Icon, int)
{
    const Answer answer = safeAnswer(buttons, m_assumeYes);
    QString line = caption.isEmpty() ? oneLine(text) : caption + QStringLiteral(": ") + oneLine(text);
    if (buttons != Buttons::Ok) {
        // Indexed by int(answer), so this list must follow the order of Answer's values.
        static const char *const names[] = {"OK", "Cancel", "Yes", "No", "Retry", "Abort", "Ignore"};
        line += QStringLiteral(" [answered ") + QLatin1String(names[int(answer)]) + QLatin1Char(']');
    }
    std::fprintf(m_stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(m_stream);
    return answer;
}

QString ConsolePrompter::openFileName(FileDialogOptions &)
{
    return {};
}

QString ConsolePrompter::saveFileName(FileDialogOptions &)
{
    return {};
}

QString ConsolePrompter::folderName(const QString &, const QString &)
{
    return {};
}

std::optional<QString> ConsolePrompter::inputText(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

bool ConsolePrompter::printSetup(PrintRequest &)
{
    return false;
}

} // namespace kova::kovadb
