// The search text's rules on their own: what each text becomes for the
// engine, or why it cannot be searched. No database is opened.
#include "cheatdb/SearchQuery.h"

#include <gtest/gtest.h>

using namespace kova::cheatdb;

namespace
{

// Converts to std::string so gtest can print a QString in failure messages and traces.
std::string str(const QString &s)
{
    return s.toStdString();
}

} // namespace

// Each case is parsed and its engine string compared. Every word or quoted phrase becomes one
// double-quoted group, and the groups are joined with AND inside parentheses. A trailing star
// becomes " *" after the closing quote, and each excluded term follows the parentheses as NOT "…".
// For example "-pokemon infinite" gives ("infinite") NOT "pokemon": the exclusion moves behind the
// positive part wherever it stood in the text.
TEST(SearchQueryTest, EachTextBecomesQuotedWordsForTheEngine)
{
    const struct {
        const char *text;
        const char *engine;
    } cases[] = {
        {"idkfa", "(\"idkfa\")"},
        {"weapons idkfa", "(\"weapons\" AND \"idkfa\")"},
        {"  weapons \t idkfa  ", "(\"weapons\" AND \"idkfa\")"},
        {"weap*", "(\"weap\" *)"},
        {"\"infinite lives\"", "(\"infinite lives\")"},
        {"\"infinite lives\"*", "(\"infinite lives\" *)"},
        {"\"  infinite,  lives \"", "(\"infinite lives\")"},
        {"infinite -pokemon", "(\"infinite\") NOT \"pokemon\""},
        {"-pokemon infinite", "(\"infinite\") NOT \"pokemon\""},
        {"infinite -\"god mode\" -mew", "(\"infinite\") NOT \"god mode\" NOT \"mew\""},
        {"Pokémon", "(\"Pokémon\")"},
        // Punctuation separates words: one token with several words is a phrase.
        {"1-up", "(\"1 up\")"},
        {"a\"b c\"d", "(\"a\" AND \"b c\" AND \"d\")"},
        // The engine's operators and column filters are plain words here.
        {"doom OR zelda", "(\"doom\" AND \"OR\" AND \"zelda\")"},
        {"NEAR(doom)", "(\"NEAR doom\")"},
        {"{Description}:doom", "(\"Description doom\")"},
        {"'); DROP TABLE codeitems;", "(\"DROP\" AND \"TABLE\" AND \"codeitems\")"},
        // Punctuation alone is no word and is passed over.
        {"doom ^", "(\"doom\")"},
    };
    for (const auto &c : cases) {
        // Labels any failure inside the loop with the input text, so a failing case can be told
        // apart from the others.
        SCOPED_TRACE(c.text);
        // The literal is read as UTF-8 so accented words such as "Pokémon" reach the parser as the
        // same characters.
        const TextQuery q = ParseTextQuery(QString::fromUtf8(c.text));
        // When a case is rejected, the parser's own message is printed beside the failed
        // assertion.
        EXPECT_TRUE(q.isValid()) << str(q.error);
        EXPECT_EQ(str(q.engineQuery()), c.engine);
    }
}

// Checks the parsed terms rather than the engine string. Words come from splitting on punctuation,
// prefix comes from a trailing star and exclude from a leading minus. The last term, -"1-up"*,
// shows all three at once: excluded, prefix, and the two words "1" and "up".
TEST(SearchQueryTest, TermsKeepTheirWordsPrefixAndExclusion)
{
    const TextQuery q = ParseTextQuery(QStringLiteral("infinite -\"god mode\" poke* -\"1-up\"*"));
    ASSERT_TRUE(q.isValid()) << str(q.error);
    // ASSERT ends the test here, so the loop below never reads past a shorter list.
    ASSERT_EQ(q.terms.size(), 4);
    const struct {
        QStringList words;
        bool prefix, exclude;
    } expected[] = {
        {{QStringLiteral("infinite")}, false, false},
        {{QStringLiteral("god"), QStringLiteral("mode")}, false, true},
        {{QStringLiteral("poke")}, true, false},
        {{QStringLiteral("1"), QStringLiteral("up")}, true, true},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.terms.at(i).words, expected[i].words);
        EXPECT_EQ(q.terms.at(i).prefix, expected[i].prefix);
        EXPECT_EQ(q.terms.at(i).exclude, expected[i].exclude);
    }
}

// Every rejected text leaves no terms and an empty engine string, and only the start of its
// message is compared. "-doom" fails even though its syntax is fine, because exclusions alone find
// nothing. Seventeen single letters exceed the cap of 16 words.
TEST(SearchQueryTest, TextsThatCannotBeSearchedSayWhy)
{
    const struct {
        QString text;
        const char *why; // the start of the message
    } cases[] = {
        {QStringLiteral("\"infinite lives"), "A quotation mark is not closed"},
        {QStringLiteral("po*ke"), "A star may only end a word"},
        {QStringLiteral("*"), "A star may only end a word"},
        {QStringLiteral("-*"), "A star may only end a word"},
        {QStringLiteral("-"), "A minus sign must stand right before the word"},
        {QStringLiteral("- doom"), "A minus sign must stand right before the word"},
        {QStringLiteral("-doom"), "Type at least one word to find"},
        {QStringLiteral("-doom -\"god mode\""), "Type at least one word to find"},
        {QStringLiteral("\"\""), "The quotation marks hold no word to look for."},
        {QStringLiteral("\" , \""), "The quotation marks hold no word to look for."},
        {QStringLiteral("doom -!!"), "\"!!\" holds no letters or digits to look for."},
        {QStringLiteral("doom !!*"), "\"!!\" holds no letters or digits to look for."},
        {QStringLiteral("a b c d e f g h i j k l m n o p q"), "Too many words: type at most 16."},
        {QString(MaxQueryLength + 1, QLatin1Char('a')), "The search text is too long: type at most 500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(str(c.text));
        const TextQuery q = ParseTextQuery(c.text);
        EXPECT_FALSE(q.isValid());
        // A bad text is neither valid nor empty: isEmpty is kept for texts with no word at all.
        EXPECT_FALSE(q.isEmpty());
        EXPECT_TRUE(q.terms.isEmpty());
        EXPECT_TRUE(q.error.startsWith(QString::fromUtf8(c.why))) << str(q.error);
        EXPECT_TRUE(q.engineQuery().isEmpty());
    }
}

TEST(SearchQueryTest, LimitsAndEmptyTexts)
{
    // Exactly at the limits is taken.
    EXPECT_TRUE(ParseTextQuery(QString(MaxQueryLength, QLatin1Char('a'))).isValid());
    // Sixteen single letters, one fewer than the text rejected in the previous test.
    EXPECT_TRUE(ParseTextQuery(QStringLiteral("a b c d e f g h i j k l m n o p")).isValid());
    // No word at all: nothing to search, and no complaint either.
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("^ ; ,")}) {
        SCOPED_TRACE(str(text));
        const TextQuery q = ParseTextQuery(text);
        // "^ ; ," counts as empty, because punctuation alone yields no word.
        EXPECT_TRUE(q.isEmpty());
        EXPECT_FALSE(q.isValid());
        EXPECT_TRUE(q.engineQuery().isEmpty());
    }
}
