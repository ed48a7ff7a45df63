/*
 * Finds web and mail addresses in CR LF text by scanning the word around a marker.
 * mailAddressRanges and prefixedLinkRanges give every range in a text, and typedLinkRange checks
 * only the word just typed. hoverAt and openTarget decide what the mouse shows and what a click
 * opens.
 */
#include "details/LinkFinder.h"

namespace kova::details::LinkFinder
{

namespace
{
bool isBreak(QChar c)
{
    // A word breaks only at a space, CR or LF; tabs and punctuation stay part of the word.
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
const QLatin1String kHttp("http:"), kWww("www."), kMailto("mailto:");
} // namespace

QList<Range> mailAddressRanges(const QString &text)
{
    QList<Range> out;
    const qsizetype n = text.size();
    for (qsizetype at = text.indexOf(QLatin1Char('@')); at >= 0;
         at = text.indexOf(QLatin1Char('@'), at + 1)) {
        qsizetype start = at;
        while (start > 0 && !isBreak(text[start - 1]))
            --start;
        qsizetype end = at;
        bool dot = false;
        while (end < n) {
            const QChar c = text[end];
            if (isBreak(c) || (dot && !isAsciiLetter(c)))
                break;
            if (c == QLatin1Char('.'))
                dot = true;
            ++end;
        }
        QString word = text.mid(start, end - start);
        word.remove(QLatin1Char('<'))
            .remove(QLatin1Char('>'))
            .remove(QLatin1Char('['))
            .remove(QLatin1Char(']'));
        if (word.isEmpty())
            continue;
        const qsizetype found = text.indexOf(word, start, Qt::CaseInsensitive);
        if (found >= 0)
            out.append({int(found), int(word.size())});
    }
    return out;
}

QList<Range> prefixedLinkRanges(const QString &text, const QString &prefix)
{
    QList<Range> out;
    if (prefix.isEmpty())
        return out;
    const qsizetype n = text.size();
    qsizetype nextSpace = -2, nextCr = -2; // -2: not looked up yet; -1: none left
    for (qsizetype p = text.indexOf(prefix, 0, Qt::CaseInsensitive); p >= 0;
         p = text.indexOf(prefix, p + 1, Qt::CaseInsensitive)) {
        // Remember the next break so a long text without one is scanned once.
        if (nextSpace != -1 && nextSpace < p)
            nextSpace = text.indexOf(QLatin1Char(' '), p);
        if (nextCr != -1 && nextCr < p)
            nextCr = text.indexOf(QLatin1Char('\r'), p);
        qsizetype end = n;
        if (nextSpace >= 0)
            end = nextSpace;
        if (nextCr >= 0 && nextCr < end)
            end = nextCr;
        out.append({int(p), int(end - p)});
    }
    return out;
}

std::optional<Range> typedLinkRange(const QString &text, int caret)
{
    const int c = qMin(caret, int(text.size()));
    // The key's own character sits just before the caret; the word ends before it.
    qsizetype k = c - 2;
    bool mail = false;
    for (; k >= 0; --k) {
        const QChar ch = text[k];
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\n'))
            break;
        if (ch == QLatin1Char('@'))
            mail = true;
    }
    const int start = int(k + 1);
    const int length = c - 1 - start;
    // The result is empty when nothing stands before the key, or when the caret is at or before
    // the first character.
    if (length <= 0)
        return std::nullopt;
    const QStringView word = QStringView(text).mid(start, length);
    // An '@' anywhere in the word makes it a link; otherwise only the three prefixes count,
    // matched case-sensitively.
    if (mail || startsWithLinkPrefix(word.toString()))
        return Range{start, length};
    return std::nullopt;
}

bool startsWithLinkPrefix(const QString &word)
{
    return word.startsWith(kHttp) || word.startsWith(kWww) || word.startsWith(kMailto);
}

Hover hoverAt(const QString &text, int index)
{
    Hover h;
    // Only a negative index or an empty text gives an unknown result; every other case is known,
    // even one with no word.
    if (index < 0 || text.isEmpty()) {
        h.known = false;
        return h;
    }
    const qsizetype n = text.size();
    if (index >= n || text[index] == QLatin1Char('\r') || text[index] == QLatin1Char('\n'))
        return h; // beyond the end of a line
    if (text[index] == QLatin1Char(' '))
        return h;
    qsizetype start = index;
    while (start > 0 && !isBreak(text[start - 1]))
        --start;
    qsizetype end = index;
    // The word runs forward to a space or CR, but back to a space, CR or LF.
    while (end < n && text[end] != QLatin1Char(' ') && text[end] != QLatin1Char('\r'))
        ++end;
    h.word = text.mid(start, end - start);
    h.word.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (h.word.startsWith(kMailto)) {
        h.isLink = true;
        // mid(7) drops the seven characters of "mailto:".
        h.toolTip = QStringLiteral("Click here to send mail to ") + h.word.mid(7);
    } else if (h.word.startsWith(kHttp) || h.word.startsWith(kWww)) {
        h.isLink = true;
        h.toolTip = QStringLiteral("Click here to navigate at ") + h.word;
    } else if (h.word.contains(QLatin1Char('@'))) {
        h.isLink = true;
        h.toolTip = QStringLiteral("Click here to send mail to ") + h.word;
    }
    return h;
}

QString openTarget(const QString &currentLink)
{
    if (currentLink.startsWith(kHttp) || currentLink.startsWith(kMailto) || currentLink.startsWith(kWww))
        return currentLink;
    if (currentLink.contains(QLatin1Char('@')))
        return QStringLiteral("mailto:") + currentLink;
    return QString();
}

} // namespace kova::details::LinkFinder
