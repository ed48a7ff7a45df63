/*
 * Turns a user's search text into terms and then into an engine query that quotes every word.
 * ParseTextQuery walks the text once, reading optional minus signs, quoted phrases, bare words and
 * trailing stars. It splits each term into words of letters, digits, marks and private-use
 * characters. Any rule broken clears the terms and leaves a message for the user in error.
 * engineQuery joins the wanted terms with AND and appends each excluded term with NOT.
 */
#include "cheatdb/SearchQuery.h"

#include <QStringView>
#include <algorithm>

namespace kova::cheatdb
{

namespace
{

bool isWordChar(QChar c)
{
    // Combining marks and private-use characters count as part of a word, so accented and
    // private-use text is not split apart.
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Other_PrivateUse;
}

// Every run of non-word characters separates words and is dropped, so "1-up" gives ["1", "up"] and
// "--" gives none.
QStringList splitWords(QStringView raw)
{
    QStringList words;
    QString word;
    for (const QChar c : raw) {
        if (isWordChar(c)) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

} // namespace

TextQuery ParseTextQuery(const QString &text)
{
    TextQuery q;
    // Every failure returns a query with no terms and the message, which isValid reads as not
    // searchable.
    const auto fail = [&q](const QString &why) {
        q.terms.clear();
        q.error = why;
        return q;
    };
    if (text.size() > MaxQueryLength)
        return fail(
            QStringLiteral("The search text is too long: type at most %1 characters.").arg(MaxQueryLength));
    bool excluded = false;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        TextQuery::Term term;
        if (text.at(i) == QLatin1Char('-')) {
            term.exclude = true;
            ++i;
            // A minus sign at the end of the text or before a space has no term to exclude.
            if (i >= n || text.at(i).isSpace())
                return fail(QStringLiteral(
                    "A minus sign must stand right before the word it leaves out, as in -cheat."));
        }
        if (text.at(i) == QLatin1Char('"')) {
            // The phrase runs to the next quotation mark. Any star inside it is treated as a
            // separator by splitWords.
            const int close = int(text.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0)
                return fail(QStringLiteral(
                    "A quotation mark is not closed: put the words between two quotation marks, as in "
                    "\"infinite lives\"."));
            term.words = splitWords(QStringView(text).mid(i + 1, close - i - 1));
            i = close + 1;
            if (i < n && text.at(i) == QLatin1Char('*')) {
                term.prefix = true;
                ++i;
            }
            if (term.words.isEmpty())
                return fail(QStringLiteral("The quotation marks hold no word to look for."));
        } else {
            int end = i;
            // A bare word stops at a space or a quotation mark, so a"b" reads as the word a
            // followed by the phrase b.
            while (end < n && !text.at(end).isSpace() && text.at(end) != QLatin1Char('"'))
                ++end;
            QStringView raw = QStringView(text).mid(i, end - i);
            i = end;
            if (raw.endsWith(QLatin1Char('*'))) {
                term.prefix = true;
                raw.chop(1);
            }
            // A lone star, or a star inside a word, is refused. Only one trailing star is chopped,
            // so poke** is refused too.
            if (raw.contains(QLatin1Char('*')) || (term.prefix && raw.isEmpty()))
                return fail(QStringLiteral("A star may only end a word, as in poke* (which finds every word "
                                           "that begins with poke)."));
            term.words = splitWords(raw);
            if (term.words.isEmpty()) {
                if (term.prefix || term.exclude)
                    return fail(QStringLiteral("\"") + raw.toString() +
                                QStringLiteral("\" holds no letters or digits to look for."));
                // A term of punctuation alone is skipped without error, so text holding only
                // punctuation gives an empty query with no error.
                continue; // punctuation alone: nothing to match
            }
        }
        excluded = excluded || term.exclude;
        q.terms.append(term);
        // The check follows the append, so the 17th term fails.
        if (q.terms.size() > MaxQueryTerms)
            return fail(QStringLiteral("Too many words: type at most %1.").arg(MaxQueryTerms));
    }
    const bool anyWanted =
        std::any_of(q.terms.cbegin(), q.terms.cend(), [](const auto &t) { return !t.exclude; });
    // A text with only excluded terms is refused, because NOT needs something to leave out from.
    if (!anyWanted && excluded)
        return fail(QStringLiteral(
            "Type at least one word to find: a word with a minus sign only leaves items out."));
    return q;
}

QString TextQuery::engineQuery() const
{
    // Each term becomes one quoted phrase, and a prefix adds " *" after the closing quote.
    const auto phrase = [](const Term &t) {
        // Words hold only letters and digits; quotes are doubled all the same.
        QString words = t.words.join(QLatin1Char(' '));
        words.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + words + QLatin1Char('"') + (t.prefix ? QStringLiteral(" *") : QString());
    };
    QStringList wanted, unwanted;
    for (const Term &t : terms)
        (t.exclude ? unwanted : wanted) << phrase(t);
    // With no wanted term there is no engine query.
    if (wanted.isEmpty())
        return QString();
    // Terms poke*, "infinite lives" and -cheat give ("poke" * AND "infinite lives") NOT "cheat".
    QString out = QLatin1Char('(') + wanted.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    for (const QString &u : std::as_const(unwanted))
        out += QStringLiteral(" NOT ") + u;
    return out;
}

} // namespace kova::cheatdb
