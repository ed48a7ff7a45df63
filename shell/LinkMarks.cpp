/*
 * Finds link-like spans in plain text and returns them as start/length ranges; wordAt also picks
 * out the word at a position. A word is bounded by blanks, CR, LF and the Unicode paragraph and
 * line separators.
 */
#include "shell/LinkMarks.h"

namespace kova::shell
{

namespace
{
bool isBreak(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
           c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}
bool isLetter(QChar c)
{
    // Only ASCII letters count, so an accented letter or a digit after the dot ends an address.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}
} // namespace

QList<TextRange> mailAddressRanges(const QString &text)
{
    QList<TextRange> out;
    qsizetype at = text.indexOf(QLatin1Char('@'));
    while (at >= 0) {
        qsizetype start = at;
        // The start is walked back to the break before the "@", which gives the whole word.
        while (start > 0 && !isBreak(text.at(start - 1)))
            --start;
        // The forward scan begins before the "@" (at the "@" for a lone one).
        qsizetype end = qMax(at - 1, start);
        bool dotPassed = false;
        while (end < text.size()) {
            const QChar c = text.at(end);
            if (isBreak(c) || (dotPassed && !isLetter(c)))
                break;
            if (c == QLatin1Char('.'))
                dotPassed = true;
            ++end;
        }
        QString word = text.mid(start, end - start);
        for (const QChar strip : {QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('['), QLatin1Char(']')})
            word.remove(strip);
        if (!word.isEmpty()) {
            const qsizetype found = text.indexOf(word, start, Qt::CaseInsensitive);
            if (found >= 0)
                out.append({int(found), int(word.size())});
        }
        // Each "@" is scanned on its own, so a word with two "@"s yields two ranges.
        at = text.indexOf(QLatin1Char('@'), at + 1);
    }
    return out;
}

QList<TextRange> prefixedLinkRanges(const QString &text, const QString &prefix)
{
    QList<TextRange> out;
    if (prefix.isEmpty())
        return out;
    qsizetype p = text.indexOf(prefix, 0, Qt::CaseInsensitive);
    while (p >= 0) {
        qsizetype end = p;
        while (end < text.size()) {
            const QChar c = text.at(end);
            // Unlike isBreak, the Unicode line separator does not end a prefixed link.
            if (c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
                c == QChar::ParagraphSeparator)
                break;
            ++end;
        }
        out.append({int(p), int(end - p)});
        // The search restarts one character past the match, so every occurrence, even an
        // overlapping one, gets its own range.
        p = text.indexOf(prefix, p + 1, Qt::CaseInsensitive);
    }
    return out;
}

QString wordAt(const QString &text, int index)
{
    if (index < 0 || index >= text.size() || isBreak(text.at(index)))
        return QString();
    qsizetype start = index;
    while (start > 0 && !isBreak(text.at(start - 1)))
        --start;
    qsizetype end = index;
    while (end < text.size() && !isBreak(text.at(end)))
        ++end;
    QString word = text.mid(start, end - start);
    word.remove(QLatin1Char('['));
    word.remove(QLatin1Char(']'));
    return word;
}

} // namespace kova::shell
