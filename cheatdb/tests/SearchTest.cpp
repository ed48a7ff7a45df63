// The tree search's pattern rules and node order, without a tree.
#include "cheatdb/TreeSearch.h"
#include "common/KovaError.h"

#include <gtest/gtest.h>

using namespace kova::cheatdb;

namespace
{

// One comparison: the label text, the pattern, and whether TextLike should report a match.
struct LikeCase {
    const char *text;
    const char *pattern;
    bool expected;
};

// The pattern language, as the cases show: "*" matches any run, "?" exactly one character and "#"
// one digit, while brackets hold a list or range that "!" negates. Case is ignored on both sides.
// Matching goes one character at a time, so "ß" never matches the two letters "SS".
TEST(TreeSearch, PatternRules)
{
    const LikeCase cases[] = {
        {"The Legend of Zelda", "*ZEL*", true},
        {"the legend of zelda", "*Zel*", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"", "*", true},
        {"", "?", false},
        {"Level 7", "*#*", true},
        {"Level seven", "*#*", false},
        {"Doom 2", "Doom #", true},
        {"Doom", "[A-F]oom", true},
        {"Room", "[A-F]oom", false},
        {"Room", "[!A-F]oom", true},
        {"Doom", "[!A-F]oom", false},
        {"doom", "[a-f]OOM", true}, // case aside, also in lists
        {"*x", "[*]x", true},       // "*" in brackets stands for itself
        {"ax", "[*]x", false},
        {"-x", "[-a]x", true},  // "-" at the start of a list is itself
        {"a-b", "a[!]b", true}, // "[!]" is one character of any kind
        {"a-b", "a[!]-b", false},
        {"a]b", "a]b", true}, // a lone "]" is itself
        {"x!", "x!", true},
        {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*iss*ppi", true},
        {"Cheat Library", "*LIB*", true},
        {"Straße", "*STRASSE*", false}, // one character at a time
        {"Straße", "*straße*", true},
    };
    // Each failure prints the text and the pattern it was compared with.
    for (const LikeCase &c : cases)
        EXPECT_EQ(TextLike(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected)
            << c.text << " like " << c.pattern;
}

// Unclosed brackets and a reversed range such as "[Z-A]" are rejected. LikePattern reports the
// pattern invalid, and TextLike throws KovaError with number 93 instead of returning false.
TEST(TreeSearch, UnreadablePatternsThrow)
{
    for (const char *pattern : {"[", "*[*", "a[bc", "[Z-A]"}) {
        EXPECT_FALSE(LikePattern(QString::fromLatin1(pattern)).valid()) << pattern;
        try {
            TextLike(QStringLiteral("anything"), QString::fromLatin1(pattern));
            // Reached only when TextLike returned normally.
            ADD_FAILURE() << pattern << " did not throw";
        } catch (const kova::KovaError &e) {
            EXPECT_EQ(e.number(), 93);
        }
    }
}

// 5000 letters are tested against eight stars and a final "b". A naive backtracking matcher would
// try an enormous number of ways to split the text among the stars. The first call must finish and
// return false, and appending a single "b" must turn the answer to true.
TEST(TreeSearch, LongLabelsDoNotBlowUp)
{
    const QString text = QString(5000, QLatin1Char('a'));
    EXPECT_FALSE(TextLike(text, QStringLiteral("*a*a*a*a*a*a*a*a*b*")));
    EXPECT_TRUE(TextLike(text + QLatin1Char('b'), QStringLiteral("*a*a*a*a*a*a*a*a*b*")));
}

// FindTextIndex returns the first matching index, or -1. Contains mode treats the text as a
// pattern found anywhere in the label: "a?c" hits index 3 through "a c" in "Zelda code", and
// "[a-b]c" hits "abc" at 4. Exact mode compares the whole label ignoring case and uses no pattern
// characters. An empty text matches the first label.
TEST(TreeSearch, FindTextIndexModesAndOrder)
{
    const QStringList labels = {QStringLiteral("Cheat Library"), QStringLiteral("Zelda"),
                                QStringLiteral("Mario"), QStringLiteral("Zelda code"), QStringLiteral("abc")};
    // The callback lets FindTextIndex read labels by index without being handed the list itself.
    const auto label = [&](qsizetype i) { return labels.at(i); };
    struct Case {
        QString text;
        bool exact;
        qsizetype expected;
    } cases[] = {
        {QStringLiteral("zelda"), false, 1},
        {QStringLiteral("ZELDA CODE"), true, 3},
        {QStringLiteral("zelda"), true, 1},
        {QStringLiteral("zel"), true, -1},
        {QStringLiteral("lib"), false, 0},
        {QStringLiteral("a?c"), false, 3}, // "a c" in "Zelda code"
        {QStringLiteral("b?"), true, -1},
        {QStringLiteral("#"), false, -1},
        {QStringLiteral("[!a-z ]"), false, -1},
        {QStringLiteral("[a-b]c"), false, 4},
        {QStringLiteral("["), false, 0}, // a failed comparison counts as the match
        {QStringLiteral("["), true, -1}, // exact mode has no patterns
        {QStringLiteral("xyz"), false, -1},
        {QStringLiteral("Search..."), false, -1},
        {QStringLiteral(" code"), false, 3}, // blanks are part of the text
        {QString(), false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindTextIndex(labels.size(), label, c.text, c.exact), c.expected)
            << c.text.toStdString() << (c.exact ? " exact" : " contains");
    // With no labels there is nothing to compare, so even the pattern that fails gives -1 instead
    // of 0.
    EXPECT_EQ(FindTextIndex(0, label, QStringLiteral("["), false), -1);
}

} // namespace
