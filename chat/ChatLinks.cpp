#include "chat/ChatLinks.h"

namespace kova::ChatLinks
{

namespace
{
// The display's plain text breaks lines with LF (or the paragraph mark of a
// rich text document), where a text box file would hold CR LF.
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator;
}

bool hasPrefix(const QString &word)
{
    return word.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           word.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
           word.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}
} // namespace

QString LinkWordAt(const QString &text, qsizetype index)
{
    // An out-of-range index or a delimiter under the index yields an empty word.
    if (index < 0 || index >= text.size())
        return QString();
    const QChar at = text.at(index);
    if (isLineBreak(at) || at == QLatin1Char(' '))
        return QString();
    qsizetype start = index;
    while (start > 0 && text.at(start - 1) != QLatin1Char(' ') && !isLineBreak(text.at(start - 1)))
        --start;
    qsizetype end = index;
    while (end < text.size() && text.at(end) != QLatin1Char(' ') && !isLineBreak(text.at(end)))
        ++end;
    QString word = text.mid(start, end - start);
    word.remove(QLatin1Char('['));
    word.remove(QLatin1Char(']'));
    return word;
}

bool IsLink(const QString &word)
{
    return hasPrefix(word) || word.contains(QLatin1Char('@'));
}

QString LinkToolTip(const QString &word)
{
    if (hasPrefix(word)) {
        if (word.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            return QStringLiteral("Click here to send mail to ") + word.mid(7);
        return QStringLiteral("Click here to navigate at ") + word;
    }
    if (word.contains(QLatin1Char('@')))
        return QStringLiteral("Click here to send mail to ") + word;
    return QString();
}

QString LinkTarget(const QString &word)
{
    if (hasPrefix(word))
        return word;
    // A bare address such as "a@b" becomes "mailto:a@b".
    if (word.contains(QLatin1Char('@')))
        return QStringLiteral("mailto:") + word;
    return QString();
}

std::optional<std::pair<qsizetype, qsizetype>> TypedLinkRange(const QString &text, qsizetype caret)
{
    // The key just typed sits at caret - 1; the word ends before it.
    const qsizetype end = std::min<qsizetype>(caret - 1, text.size());
    // Also covers a caret at 0 or 1, where no character precedes the typed key.
    if (end <= 0)
        return std::nullopt;
    qsizetype start = end;
    while (start > 0 && text.at(start - 1) != QLatin1Char(' ') && !isLineBreak(text.at(start - 1)))
        --start;
    const QString word = text.mid(start, end - start);
    if (word.isEmpty() || !IsLink(word))
        return std::nullopt;
    return std::make_pair(start, end);
}

} // namespace kova::ChatLinks
