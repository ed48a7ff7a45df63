#pragma once
#include <QString>
#include <QStringView>
#include <QVector>
#include <bitset>
#include <functional>

namespace kova::cheatdb
{

// A wildcard pattern as the tree search understands it: "*" any run of
// characters (also none), "?" any one character, "#" any one digit,
// "[list]" one character of the list (ranges such as A-Z allowed) and
// "[!list]" one character not in it. Inside brackets "*", "?" and "#" stand
// for themselves. Letters are compared without regard to case.
class LikePattern
{
public:
    explicit LikePattern(const QString &pattern);

    // False for a pattern that cannot be read (an unclosed "[", a range
    // that runs backwards); such a pattern matches nothing.
    bool valid() const { return m_valid; }
    bool matches(QStringView text) const;

private:
    struct Token {
        enum Kind { Literal, Any, Digit, Star, Set } kind = Literal;
        char32_t ch = 0;
        bool negated = false;
        QVector<std::pair<char32_t, char32_t>> ranges;
        std::bitset<128> ascii; // the list's members below 128, looked up directly
    };
    bool matchSet(const Token &t, char32_t c) const;
    bool matchOne(const Token &t, char32_t c) const;

    bool matchesTokens(QStringView text) const;
    template <typename At> bool greedy(qsizetype n, At at) const;

    QVector<Token> m_tokens;
    bool m_valid = true;
    // "*" + plain text + "*" (the usual search): matched by a direct scan.
    bool m_containsOnly = false;
    QString m_literal; // upper-cased
};

// The error a pattern that cannot be read gives: 93 "Invalid pattern string".
constexpr long InvalidPatternError = 93;

// True when `text` fits `pattern`; a pattern that cannot be read throws
// KovaError 93.
bool TextLike(const QString &text, const QString &pattern);

// Upper-cased code points of a text, as the exact search compares them.
QVector<char32_t> UpperCodePoints(QStringView text);

// The first of `count` labels (given in the order the tree added its nodes)
// that the search finds, or -1. Exact: the label equals the search text,
// case aside. Otherwise the label contains it, wildcards allowed. A search
// text that is not a valid pattern makes the first label the match, as a
// failed comparison counts as a match. `label(i)` gives a QString or a
// QStringView (read without a copy).
template <typename LabelAt>
qsizetype FindTextIndex(qsizetype count, const LabelAt &label, const QString &searchText, bool exact)
{
    if (exact) {
        const QVector<char32_t> wanted = UpperCodePoints(searchText);
        for (qsizetype i = 0; i < count; ++i) {
            const auto &text = label(i);
            // Upper-casing keeps the length, so most labels end here.
            if (text.size() == searchText.size() && UpperCodePoints(text) == wanted)
                return i;
        }
        return -1;
    }
    const LikePattern pattern(QLatin1Char('*') + searchText + QLatin1Char('*'));
    if (!pattern.valid())
        return count > 0 ? 0 : -1;
    for (qsizetype i = 0; i < count; ++i)
        if (pattern.matches(label(i)))
            return i;
    return -1;
}

} // namespace kova::cheatdb
