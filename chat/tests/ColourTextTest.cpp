/*
 * Checks ParseColourText, which splits chat text with control codes into runs of text, each with a
 * colour, bold and underline flags and a background. It also checks ChatPalette, which maps a
 * colour number to RGB. In the cases, ^C, ^B, ^U, ^V and ^O stand for the codes, which codes turns
 * into the real characters. Each case lists its runs in order. Colour 1 is the default for uncoded
 * text, and background stays -1 except while reversed.
 */
#include "chat/ColourText.h"
#include "chat/tests/QtPrint.h"

#include <gtest/gtest.h>

using namespace kova;

namespace
{

QString codes(const char *text)
{
    // Each two-character marker becomes one control character: 3 for colour, 2 bold, 31 underline,
    // 22 reverse and 15 reset.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1String("^C"), QString(QChar(3)));
    s.replace(QLatin1String("^B"), QString(QChar(2)));
    s.replace(QLatin1String("^U"), QString(QChar(31)));
    s.replace(QLatin1String("^V"), QString(QChar(22)));
    s.replace(QLatin1String("^O"), QString(QChar(15)));
    return s;
}

ColourRun run(const char *text, int colour, bool bold = false, bool underline = false, int background = -1)
{
    // The defaults describe normal text: not bold, not underlined, no background.
    return ColourRun{QString::fromUtf8(text), colour, bold, underline, background};
}

struct Case {
    // Used as the test's name, so it must be unique and fit for a gtest name.
    const char *name;
    const char *text;
    QList<ColourRun> runs;
};

class ColourTextTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(ColourTextTest, Runs)
{
    const Case &c = GetParam();
    const ColourText out = ParseColourText(codes(c.text));
    // Sizes are compared first, and the assertion stops the test, so the loop never indexes past
    // either list.
    ASSERT_EQ(out.runs.size(), c.runs.size());
    for (qsizetype i = 0; i < out.runs.size(); ++i) {
        // Each check prints the run index so that a failure points at one run.
        EXPECT_EQ(out.runs[i].text, c.runs[i].text) << i;
        EXPECT_EQ(out.runs[i].colour, c.runs[i].colour) << i;
        EXPECT_EQ(out.runs[i].bold, c.runs[i].bold) << i;
        EXPECT_EQ(out.runs[i].underline, c.runs[i].underline) << i;
        EXPECT_EQ(out.runs[i].background, c.runs[i].background) << i;
    }
}

// At most two digits are read after ^C, so "^C123" gives colour 12 and the text "3". A comma is
// always used up, even with no digit after it. Numbers above 15, a bare ^C and colour 0 on a white
// box all give colour 1. Reverse shows 0 on 1 and then goes back to the earlier colour. ^O is not
// a code here and stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Codes, ColourTextTest,
    ::testing::Values(Case{"PlainStartsBlack", "hello", {run("hello", 1)}},
                      Case{"OneDigit", "a^C3b", {run("a", 1), run("b", 3)}},
                      Case{"TwoDigits", "^C12blue", {run("blue", 12)}},
                      Case{"LeadingZero", "^C04red", {run("red", 4)}},
                      Case{"ThirdDigitIsText", "^C123", {run("3", 12)}},
                      Case{"DigitCommaDigit", "^C4,1red", {run("red", 4)}},
                      Case{"DigitCommaTwoDigits", "^C4,12red", {run("red", 4)}},
                      Case{"TwoDigitsCommaTwoDigits", "^C13,15x", {run("x", 13)}},
                      Case{"BackgroundThirdDigitIsText", "^C2,123", {run("3", 2)}},
                      Case{"CommaWithoutDigitIsUsedUp", "^C12,x", {run("x", 12)}},
                      Case{"ForegroundAbove15IsBlack", "^C99x", {run("x", 1)}},
                      Case{"NoDigitIsBlack", "^C4a^Cb", {run("a", 4), run("b", 1)}},
                      Case{"NoDigitLetterShown", "^Cabc", {run("abc", 1)}},
                      Case{"WhiteOnWhiteBoxIsBlack", "^C0x", {run("x", 1)}},
                      Case{"Bold", "^Bbold^B plain", {run("bold", 1, true), run(" plain", 1)}},
                      Case{"BoldUnclosed", "a^Bb", {run("a", 1), run("b", 1, true)}},
                      Case{"Underline", "^U^C9u^U", {run("u", 9, false, true)}},
                      Case{"Reverse", "^C4a^Vb^Vc", {run("a", 4), run("b", 0, false, false, 1), run("c", 4)}},
                      Case{"ColourInsideReverse", "^V^C5,8x", {run("x", 5, false, false, 8)}},
                      Case{"ResetCodeIsText",
                           "a^Ob",
                           {run("a\x0f"
                                "b",
                                1)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ColourText, PlainTextAndBlackBox)
{
    const ColourText out = ParseColourText(codes("^C4,1Hi ^Bthere^B"));
    // plain holds the text with all codes removed.
    EXPECT_EQ(out.plain, "Hi there");
    // On a black box colour 1 would vanish: it becomes white; 0 stays.
    EXPECT_EQ(ParseColourText(codes("^C1x"), Black).runs.value(0).colour, 0);
    EXPECT_EQ(ParseColourText(codes("^C0x"), Black).runs.value(0).colour, 0);
    EXPECT_EQ(ParseColourText(codes("^C1x"), White).runs.value(0).colour, 1);
}

TEST(ColourText, Palette)
{
    EXPECT_EQ(ChatPalette(0), (Rgb{255, 255, 255}));
    EXPECT_EQ(ChatPalette(5), (Rgb{110, 65, 0}));
    EXPECT_EQ(ChatPalette(7), (Rgb{248, 146, 0}));
    EXPECT_EQ(ChatPalette(10), (Rgb{0, 140, 140}));
    EXPECT_EQ(ChatPalette(15), (Rgb{200, 200, 200}));
    // Numbers beyond the 16 palette entries give black.
    EXPECT_EQ(ChatPalette(16), (Rgb{0, 0, 0}));
}

} // namespace
