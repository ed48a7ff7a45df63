// The page builders: line breaks, template expansion, comment colouring and
// the single-game page against a page written by hand.
#include "details/HtmlExport.h"
#include "common/CodePage.h"
#include "common/SettingsStore.h"
#include "common/testsupport/TestUtil.h"
#include "details/tests/QStringPrint.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details::HtmlExport;

namespace
{

// Reads a hand-written expected file from the golden folder under the source tree as raw bytes, so
// it can be compared with the code-page encoding of a built page.
QByteArray golden(const QString &name)
{
    return test::readAll(test::sourceDir() + QStringLiteral("/details/tests/golden/") + name);
}

// Every CR LF pair ends a piece with "<br>" and CR LF. A text that already ends in CR LF gets no
// extra break, and the empty text stays empty. For example, "a\r\n\r\nb" gives the pieces "a", ""
// and "b", each followed by "<br>\r\n".
TEST(HtmlExport, ConvertLineBreaks)
{
    const struct {
        const char *text;
        const char *converted;
    } cases[] = {
        {"a\r\n\r\nb", "a<br>\r\n<br>\r\nb<br>\r\n"},
        {"", ""},
        {"x\r\n", "x<br>\r\n"},
        {"\r\n", "<br>\r\n"},
        // a lone CR or LF stays inside its piece
        {"a\rb\nc", "a\rb\nc<br>\r\n"},
        // markup characters of the text are shown, not run
        {"Hold <L1> & press X", "Hold &lt;L1&gt; &amp; press X<br>\r\n"},
        {"a&lt;b", "a&amp;lt;b<br>\r\n"},
        // pairs are taken from the left; a lone CR before a pair stays
        {"\r\r\n", "\r<br>\r\n"},
        {"a\r\n\n", "a<br>\r\n\n<br>\r\n"},
        {"x\r", "x\r<br>\r\n"},
        {"<>&\r\n", "&lt;&gt;&amp;<br>\r\n"},
    };
    // The input is streamed into the failure message so that a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(ConvertLineBreaks(QString::fromLatin1(c.text)), QString::fromLatin1(c.converted)) << c.text;
}

TEST(HtmlExport, ReplaceString)
{
    EXPECT_EQ(ReplaceString("x<:gamesystem:>y<:gamesystem:>z", "<:gamesystem:>", "Pc"), QString("xPcyPcz"));
    // the inserted text is not searched again
    EXPECT_EQ(ReplaceString("aa", "a", "aa"), QString("aaaa"));
    // An empty search string, or one that does not occur, returns the text unchanged.
    EXPECT_EQ(ReplaceString("abc", "", "x"), QString("abc"));
    EXPECT_EQ(ReplaceString("abc", "d", "x"), QString("abc"));
    EXPECT_EQ(ReplaceString("abab", "ab", ""), QString(""));
}

// Colouring starts at the first apostrophe that lies outside a closed pair of double quotes and
// runs to the end of the line inside one font tag. In "\"a'b\" c'd 'e" the quoted apostrophe is
// passed over, and the colour starts at "'d".
TEST(HtmlExport, ColourComments)
{
    const struct {
        const char *line;
        const char *coloured;
    } cases[] = {
        {"no comment here", "no comment here"},
        {"say \"don't\" now", "say \"don't\" now"},
        {"it's", "it<font colour=#007F00>'s</font>"},
        {"\"a'b\" c'd 'e", "\"a'b\" c<font colour=#007F00>'d 'e</font>"},
        {"'", "<font colour=#007F00>'</font>"},
        // an unclosed quote hides every later apostrophe
        {"\"open 'x", "\"open 'x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ColourComments(QString::fromLatin1(c.line)), QString::fromLatin1(c.coloured)) << c.line;
}

// Every expansion ends with "</PRE>" and CR LF, even for an empty template, and a last line
// without CR LF still gets it.
TEST(HtmlExport, ExpandTemplate)
{
    TagValues v;
    v.gametitlehead = "Head";
    v.gametitle = "Name";
    v.gamecheat = "C";
    v.gamesystem = "Sys";
    // two tags on a line, a last line without CR LF, an empty line kept
    EXPECT_EQ(ExpandTemplate(QString("a<:gamesystem:>b<:gamesystem:>c\r\n\r\n<:gametitle:>"), v),
              QString("aSysbSysc\r\n\r\nName</PRE>\r\n"));
    EXPECT_EQ(ExpandTemplate(QString(), v), QString("</PRE>\r\n"));
    // a tag inside a value is replaced only by a later step of the line
    v.gametitlehead = "<:gamecheat:>";
    v.gamecheat = "<:gametitlehead:>";
    // Trace: the gametitlehead step turns the line into "<:gamecheat:>|<:gamecheat:>". The
    // gamecheat step then replaces both occurrences with "<:gametitlehead:>", and nothing revisits
    // them.
    EXPECT_EQ(ExpandTemplate(QString("<:gametitlehead:>|<:gamecheat:>\r\n"), v),
              QString("<:gametitlehead:>|<:gametitlehead:></PRE>\r\n"));
}

// The links of the default template carry the title as given, with blanks kept rather than turned
// into underscores.
TEST(HtmlExport, DefaultTemplateLinksKeepTheTitle)
{
    TagValues v;
    v.gametitlehead = v.gametitle = "My Game";
    v.gamesystem = "Pc";
    const QString page = ExpandTemplate(DefaultHTMLFormat(), v);
    EXPECT_TRUE(page.contains("<title>My Game - Made By Kovador!</title>"));
    EXPECT_TRUE(page.contains("href=\"My Game.htm\""));
    EXPECT_TRUE(page.contains("href=\"My Game-strategy.htm\""));
    EXPECT_TRUE(page.contains("href=\"My Game-tips.htm\""));
    // The line counts pin the shape of the default page and the credit block, so an added or
    // dropped line fails here.
    EXPECT_EQ(TemplateLines(DefaultHTMLFormat()).size(), 16);
    EXPECT_EQ(TemplateLines(DefaultCreditBlock("h", "d")).size(), 10);
}

TEST(HtmlExport, SingleGamePageAsWrittenByHand)
{
    const TagValues v = PageValues("Metal Gear", "Metal Gear", "Playstation",
                                   ConvertLineBreaks("Hold <L1> & press X\r\nSay \"don't\" then it's done"));
    // A null settings pointer gives the default blocks. The page is encoded through the code page
    // and compared byte for byte.
    const QString page = SingleGamePage(ExpandTemplate(DefaultHTMLFormat(), v), DefaultPageBlocks(nullptr));
    EXPECT_EQ(CodePage::encode(page), golden("single_game.htm"));
}

// With an empty settings file the credit block has built-in links. HomePage and DownloadPage under
// Settings replace them, and the closing block does not depend on any setting.
TEST(HtmlExport, CreditAddressesComeFromTheSettings)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("s.ini"));
    EXPECT_TRUE(
        DefaultPageBlocks(&settings).credit.contains("<a href=\"http://www.kovador.net/\">Kovador!</a>"));
    settings.setValue("Settings", "HomePage", "http://example.test/");
    settings.setValue("Settings", "DownloadPage", "http://example.test/get.htm");
    const PageBlocks blocks = DefaultPageBlocks(&settings);
    EXPECT_TRUE(blocks.credit.contains("<a href=\"http://example.test/\">Kovador!</a>"));
    EXPECT_TRUE(
        blocks.credit.contains("Download Kovador <a href=\"http://example.test/get.htm\">here</a>\r\n"));
    EXPECT_EQ(blocks.closing, QString("</center>\r\n</body>\r\n</html>\r\n"));
}

TEST(HtmlExport, PageNames)
{
    EXPECT_EQ(PageName("Metal Gear Solid"), QString("Metal_Gear_Solid"));
    for (const char *bad :
         {"Half:_Life", "AC/DC", "a\\b", "what?", "x*y", "a|b", "\"q\"", "<x>", "tab\tname"})
        EXPECT_FALSE(IsWritablePageName(QString::fromLatin1(bad))) << bad;
    for (const char *good : {"Zelda", "Tom_&_Jerry", "Sonic,_the", "It's", "..", "Caf\xe9"})
        EXPECT_TRUE(IsWritablePageName(QString::fromLatin1(good))) << good;
    EXPECT_EQ(EscapeTitle("A \"B\" <C> & D"), QString("A &quot;B&quot; &lt;C&gt; &amp; D"));
}

} // namespace
