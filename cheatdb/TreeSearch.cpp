/*
 * Matches text against wildcard patterns without regard to case. "*" matches any run, "?" one
 * character, "#" one digit, "[...]" or "[!...]" a set with ranges, and anything else matches
 * itself. LikePattern turns the upper-cased pattern into tokens once, and each match upper-cases
 * the text code point by code point and walks the tokens greedily. Patterns of the form
 * "*literal*" take a plain substring search instead. TextLike throws for a pattern that does not
 * parse.
 */
#include "cheatdb/TreeSearch.h"
#include "common/KovaError.h"

#include <QString>
#include <QVarLengthArray>

namespace kova::cheatdb
{

namespace
{

// Upper case; letters of plain ASCII without a call, as nearly every label
// is made of them.
inline char32_t upper(char32_t c)
{
    if (c < 128)
        return c >= U'a' && c <= U'z' ? c - 32 : c;
    return QChar::toUpper(c);
}

// Upper-cased code points of a text.
template <typename Out> void appendUpper(QStringView text, Out &out)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        // A high surrogate followed by a low one becomes one code point, while a lone surrogate
        // passes through as its own value.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.append(upper(c));
    }
}

QVector<char32_t> codePoints(QStringView text)
{
    QVector<char32_t> out;
    // Code points never outnumber UTF-16 units, so this reserve is enough.
    out.reserve(text.size());
    appendUpper(text, out);
    return out;
}

} // namespace

LikePattern::LikePattern(const QString &pattern)
{
    const QVector<char32_t> p = codePoints(pattern);
    for (qsizetype i = 0; i < p.size(); ++i) {
        Token t;
        const char32_t c = p.at(i);
        if (c == U'*') {
            // Runs of stars are one star.
            if (!m_tokens.isEmpty() && m_tokens.last().kind == Token::Star)
                continue;
            t.kind = Token::Star;
        } else if (c == U'?') {
            t.kind = Token::Any;
        } else if (c == U'#') {
            t.kind = Token::Digit;
        } else if (c == U'[') {
            // A "!" right after "[" negates the set, so "[!0-9]" matches any non-digit.
            qsizetype j = i + 1;
            t.kind = Token::Set;
            if (j < p.size() && p.at(j) == U'!') {
                t.negated = true;
                ++j;
            }
            const qsizetype start = j;
            while (j < p.size() && p.at(j) != U']')
                ++j;
            // An unclosed "[" makes the whole pattern invalid, and clearing the tokens leaves
            // nothing half-built.
            if (j >= p.size()) {
                m_valid = false;
                m_tokens.clear();
                return;
            }
            for (qsizetype k = start; k < j; ++k) {
                const char32_t from = p.at(k);
                // A "-" between two characters is a range; at either end it
                // stands for itself.
                if (k + 2 < j && p.at(k + 1) == U'-') {
                    const char32_t to = p.at(k + 2);
                    // A reversed range such as "[z-a]" also makes the pattern invalid.
                    if (to < from) {
                        m_valid = false;
                        m_tokens.clear();
                        return;
                    }
                    t.ranges.append({from, to});
                    k += 2;
                } else {
                    t.ranges.append({from, from});
                }
            }
            // ASCII members go into a bitset so matchSet can test them in one lookup. Wider ranges
            // are only kept in ranges.
            for (const auto &r : t.ranges)
                for (char32_t a = r.first; a <= r.second && a < 128; ++a)
                    t.ascii.set(a);
            // Continues after the "]", which the loop's ++i then passes.
            i = j;
        } else {
            t.ch = c;
        }
        m_tokens.append(t);
    }
    // For example, "*abc*" stores m_literal "ABC" and is searched as a substring. A pattern with
    // any wildcard between its end stars keeps the token walk.
    if (m_tokens.size() >= 2 && m_tokens.first().kind == Token::Star && m_tokens.last().kind == Token::Star) {
        m_containsOnly = true;
        for (qsizetype i = 1; i + 1 < m_tokens.size(); ++i) {
            const Token &t = m_tokens.at(i);
            // Such a literal does not fit in one QChar, so the substring search cannot hold it.
            if (t.kind != Token::Literal || t.ch > 0xFFFF || QChar::isSurrogate(t.ch)) {
                m_containsOnly = false;
                break;
            }
            m_literal.append(QChar(char16_t(t.ch)));
        }
    }
}

Q_ALWAYS_INLINE bool LikePattern::matchSet(const Token &t, char32_t c) const
{
    if (c < 128)
        return t.ascii.test(c) != t.negated;
    bool in = false;
    for (const auto &r : t.ranges)
        if (c >= r.first && c <= r.second) {
            in = true;
            break;
        }
    return in != t.negated;
}

Q_ALWAYS_INLINE bool LikePattern::matchOne(const Token &t, char32_t c) const
{
    switch (t.kind) {
    case Token::Literal:
        return t.ch == c;
    case Token::Any:
        return true;
    case Token::Digit:
        return c >= U'0' && c <= U'9';
    case Token::Set:
        // "[]" matches no character.
        return !t.ranges.isEmpty() || t.negated ? matchSet(t, c) : false;
    case Token::Star:
        break;
    }
    return false;
}

bool LikePattern::matches(QStringView text) const
{
    if (!m_valid)
        return false;
    if (m_containsOnly) {
        // Upper-cased one unit at a time, no copy; a text with characters
        // beyond the basic plane takes the general way.
        const qsizetype n = text.size(), m = m_literal.size();
        const QChar *s = text.data();
        const QChar *lit = m_literal.constData();
        bool surrogates = false;
        // Tries each start position and compares unit by unit against the upper-cased literal. It
        // stops at the first surrogate it meets.
        for (qsizetype i = 0; i + m <= n && !surrogates; ++i) {
            qsizetype j = 0;
            for (; j < m; ++j) {
                const char16_t c = s[i + j].unicode();
                if (QChar::isSurrogate(c)) {
                    surrogates = true;
                    break;
                }
                if (upper(c) != lit[j].unicode())
                    break;
            }
            if (j == m)
                return true;
        }
        // When no window matched, a surrogate anywhere in the text still sends it to the token
        // walk, so "no" is only answered here for texts wholly in the basic plane.
        if (!surrogates) {
            for (qsizetype i = 0; i < n; ++i)
                if (s[i].isSurrogate())
                    return matchesTokens(text);
            return false;
        }
    }
    return matchesTokens(text);
}

template <typename At> bool LikePattern::greedy(qsizetype n, At at) const
{
    // Greedy walk with one step back to the last star: linear for patterns
    // without stars, never exponential.
    qsizetype ti = 0, pi = 0, starP = -1, starT = 0;
    const qsizetype m = m_tokens.size();
    // With "*AB" against "AAB", the star stops at index 0, A matches, and B fails against the
    // second A. The walk then restarts one past the star's stop, at index 1, where A and B match.
    while (ti < n) {
        if (pi < m && m_tokens.at(pi).kind != Token::Star && matchOne(m_tokens.at(pi), at(ti))) {
            ++ti;
            ++pi;
        } else if (pi < m && m_tokens.at(pi).kind == Token::Star) {
            starP = pi++;
            // The star reaches up to the first place the next token fits.
            if (pi < m)
                while (ti < n && !matchOne(m_tokens.at(pi), at(ti)))
                    ++ti;
            starT = ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = starT + 1;
            if (pi < m)
                while (ti < n && !matchOne(m_tokens.at(pi), at(ti)))
                    ++ti;
            starT = ti;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "A*" matches "A".
    while (pi < m && m_tokens.at(pi).kind == Token::Star)
        ++pi;
    return pi == m;
}

bool LikePattern::matchesTokens(QStringView text) const
{
    const QChar *s = text.data();
    const qsizetype n = text.size();
    bool surrogates = false;
    for (qsizetype i = 0; i < n && !surrogates; ++i)
        surrogates = s[i].isSurrogate();
    // Without surrogates each unit is upper-cased as it is read, with no copy of the text.
    if (!surrogates)
        return greedy(n, [s](qsizetype i) { return upper(s[i].unicode()); });
    // Up to 128 code points stay on the stack, and longer texts go to the heap.
    QVarLengthArray<char32_t, 128> cps;
    appendUpper(text, cps);
    return greedy(cps.size(), [&cps](qsizetype i) { return cps[i]; });
}

bool TextLike(const QString &text, const QString &pattern)
{
    const LikePattern p(pattern);
    // Throws InvalidPatternError for an unclosed "[" or a reversed range, where matches() would
    // just give false.
    if (!p.valid())
        throw KovaError(InvalidPatternError, QStringLiteral("Invalid pattern string"));
    return p.matches(text);
}

QVector<char32_t> UpperCodePoints(QStringView text)
{
    return codePoints(text);
}

} // namespace kova::cheatdb
