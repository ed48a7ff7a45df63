#include "details/Rtf.h"
#include "common/testsupport/TestUtil.h"
#include "details/tests/QStringPrint.h"
#include "details/ui/RichTextBox.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details;

namespace
{

// Drops every trailing CR LF pair, so a file's final paragraph marks do not count against the
// expected paragraphs.
QString withoutTrailingBreaks(QString s)
{
    while (s.endsWith(QLatin1String("\r\n")))
        s.chop(2);
    return s;
}

// The format of the character at a position of Text().
QTextCharFormat formatAt(const RichTextBox &box, int textPos)
{
    QTextCursor c(box.document());
    // A cursor's charFormat is that of the character before it, hence the + 1 to read the
    // character at textPos itself.
    c.setPosition(box.toDocumentPosition(textPos) + 1);
    return c.charFormat();
}

int posOf(const RichTextBox &box, const QString &what)
{
    return int(box.Text().indexOf(what));
}

// One fixture under rtf/ and the paragraphs its text should show, which are joined with CR LF for
// the comparison.
struct ForeignCase {
    const char *file;
    QStringList paragraphs;
};

TEST(RtfReadTest, ForeignFilesShowTheirTextWithoutMarkup)
{
    const ForeignCase cases[] = {
        {"libreoffice_formatted.rtf",
         {"Cheat codes for Metal Gear", "Press L1 + R1 at the title screen.",
          QString::fromUtf8("Café € 5 — naïve"), "Tab: after tab", QString::fromUtf8("日本語 text"),
          "Visit http://example.com/cheats", "Line one", "line two"}},
        {"pandoc_formatted.rtf",
         {"Cheats", "", "Cheat codes for Metal Gear", "Press L1 + R1 at the title screen.",
          QString::fromUtf8("Café € 5 — naïve"), "Tab: after tab", QString::fromUtf8("日本語 text"),
          "Visit http://example.com/cheats", "Line one", "line two"}},
        {"libreoffice_tabs.rtf",
         {"Cheat list\tPlaystation", "Up, Up, Down\tInfinite lives", "", QString::fromUtf8("Café €")}},
        {"wordpad_style.rtf",
         {QString::fromUtf8("Café bold and blue link"), "Up\tDown\tA", QString::fromUtf8("Last line € 5")}},
    };
    for (const ForeignCase &c : cases) {
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(test::fixture(QStringLiteral("rtf/") + c.file))) << c.file;
        EXPECT_EQ(withoutTrailingBreaks(box.Text()), c.paragraphs.join(QLatin1String("\r\n"))) << c.file;
    }
}

TEST(RtfReadTest, ForeignFormattingIsKept)
{
    RichTextBox lo;
    ASSERT_TRUE(lo.LoadFile(test::fixture("rtf/libreoffice_formatted.rtf")));
    EXPECT_TRUE(formatAt(lo, 0).fontWeight() >= QFont::Bold);
    EXPECT_EQ(formatAt(lo, 0).foreground().color(), QColor(204, 0, 0));
    // L1 and R1 sit in runs of different formats, so a format applied to one must not show on its
    // neighbour.
    EXPECT_TRUE(formatAt(lo, posOf(lo, "L1")).fontUnderline());
    EXPECT_FALSE(formatAt(lo, posOf(lo, "L1")).fontItalic());
    EXPECT_TRUE(formatAt(lo, posOf(lo, "R1")).fontItalic());
    EXPECT_FALSE(formatAt(lo, posOf(lo, "Press")).fontWeight() >= QFont::Bold);
    EXPECT_FALSE(formatAt(lo, posOf(lo, "Press")).fontUnderline());
    EXPECT_TRUE(formatAt(lo, posOf(lo, "http://example")).fontUnderline());

    RichTextBox pandoc;
    ASSERT_TRUE(pandoc.LoadFile(test::fixture("rtf/pandoc_formatted.rtf")));
    EXPECT_TRUE(formatAt(pandoc, 0).fontWeight() >= QFont::Bold);
    EXPECT_TRUE(formatAt(pandoc, posOf(pandoc, "L1")).fontUnderline());
    EXPECT_TRUE(formatAt(pandoc, posOf(pandoc, "R1")).fontItalic());
    EXPECT_FALSE(formatAt(pandoc, posOf(pandoc, "Press")).fontItalic());

    RichTextBox wp;
    ASSERT_TRUE(wp.LoadFile(test::fixture("rtf/wordpad_style.rtf")));
    EXPECT_TRUE(formatAt(wp, posOf(wp, "bold")).fontWeight() >= QFont::Bold);
    EXPECT_FALSE(formatAt(wp, posOf(wp, "and")).fontWeight() >= QFont::Bold);
    const QTextCharFormat link = formatAt(wp, posOf(wp, "blue link"));
    EXPECT_EQ(link.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_FALSE(formatAt(wp, posOf(wp, "Up")).fontUnderline());
    // Only the first font family name is compared.
    EXPECT_EQ(formatAt(wp, posOf(wp, "Up")).fontFamilies().toStringList().value(0), "Courier New");
}

TEST(RtfReadTest, MarkupEdgeCases)
{
    struct Case {
        const char *rtf;
        const char *text; // UTF-8, CR LF breaks
    } cases[] = {
        {"{\\rtf1 a\\'41\\'e9b}", "aA\xC3\xA9"
                                  "b"},
        {"{\\rtf1\\uc2 x\\u8364\\'80\\'80y}", "x\xE2\x82\xAC"
                                              "y"},                   // two fallback bytes
        {"{\\rtf1\\uc0 x\\u8364 y}", "x\xE2\x82\xACy"},               // no fallback
        {"{\\rtf1 {\\u-3913?}}", "\xEF\x82\xB7"},                     // negative \u is 65536 + N
        {"{\\rtf1 a{\\*\\foo {nested} text}b{\\pict 0102}c}", "abc"}, // ignorable and picture groups
        {"{\\rtf1 a\\par\\par b\\line c}", "a\r\n\r\nb\r\nc"},
        {"{\\rtf1 a\\{b\\}\\\\c}", "a{b}\\c"},
        {"{\\rtf1 {\\field{\\fldinst HYPERLINK \"x\"}{\\fldrslt shown}}}", "shown"},
        {"{\\rtf1 a{\\v hidden}b}", "ab"},
        {"{\\rtf1 a\\bin3 {}}b}", "ab"}, // binary bytes are no markup
        {"{\\rtf1 a\r\nb}\0garbage", "ab"},
        {"{\\rtf1 unclosed {\\b group", "unclosed group"},
        {"{\\rtf1\\ansicpg1251 \\'c0\\'e1}", "\xD0\x90\xD0\xB1"}, // another code page
    };
    for (const Case &c : cases) {
        RichTextBox box;
        // qstrlen stops at the first NUL, so the garbage case adds 9 bytes: the NUL, "garbage" and
        // the literal's closing NUL. All of them come after the closing brace, and the reader must
        // not take them as text.
        box.setTextRTF(QByteArray(c.rtf, qstrlen(c.rtf) + (QByteArray(c.rtf).contains("garbage") ? 9 : 0)));
        EXPECT_EQ(box.Text(), QString::fromUtf8(c.text)) << c.rtf;
    }
}

TEST(RtfReadTest, ControlCharactersAreNoTextAndSurviveSaving)
{
    // A font table damaged past its \fonttbl word: its entries are an
    // ordinary group, and the stray bytes in it are no text.
    static const char damaged[] = "{\\rtf1\\deff3\n{\\\0\0\0\x01"
                                  "0\\f0\\froman\\fcharset0 Times;}{\\f1\\fcharset2 Symbol;}b}";
    struct Case {
        QByteArray rtf;
        const char *text;
    } cases[] = {
        {QByteArray(damaged, sizeof(damaged) - 1), "0Times;Symbol;b"},
        {"{\\rtf1 a\\'01b\\'00c}", "abc"},
        {"{\\rtf1\\uc0 a\\u0 b\\u7 c}", "abc"},
        {"{\\rtf1 a\x1f\tb}", "a\tb"},
    };
    for (const Case &c : cases) {
        RichTextBox box;
        box.setTextRTF(c.rtf);
        EXPECT_EQ(box.Text(), QString::fromUtf8(c.text)) << c.rtf.toStdString();
        // Loading what TextRTF saves must give the same text, so the text without its control
        // characters survives a save and a load.
        RichTextBox back;
        back.setTextRTF(box.TextRTF());
        EXPECT_EQ(back.Text(), box.Text()) << c.rtf.toStdString();
    }
}

TEST(RtfReadTest, NotRtfLoadsAsPlainText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.rtf");
    // The byte 0xE9 on its own reads back as é, so a file that is not RTF is decoded in a
    // single-byte code page.
    test::writeAll(path, "Caf\xE9\r\nline two\r\n");
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(path));
    EXPECT_EQ(box.Text(), QString::fromUtf8("Café\r\nline two\r\n"));
    box.setText("kept");
    // A failing load returns false and leaves the earlier text in place.
    EXPECT_FALSE(box.LoadFile(dir.filePath("missing.rtf")));
    EXPECT_EQ(box.Text(), "kept");
}

// A box with mixed formatting, text of every awkward kind and empty paragraphs.
void fillSample(RichTextBox &box)
{
    // Braces and a backslash need escaping in RTF. The characters beyond ASCII include one outside
    // the Basic Multilingual Plane, which is a surrogate pair in a QString.
    box.setText(QString::fromUtf8(
        "Cheat codes {L1} \\ R1\r\n\r\nCafé € 5 — naïve\tTab\r\n日本語 😀 text Ωmega 日本go\r\n"
        "www.example.com and bob@example.com\r\n"));
    box.setSelStart(0);
    box.setSelLength(11);
    box.setSelBold(true);
    box.setSelStart(int(box.Text().indexOf("www.")));
    box.setSelLength(15);
    box.setSelColor(QColor(0, 0, 255));
    box.setSelUnderline(true);
    box.setSelStart(int(box.Text().indexOf("Tab")));
    box.setSelLength(3);
    box.setSelColor(QColor(204, 0, 0));
}

TEST(RtfRoundTripTest, TextAndFormattingComeBack)
{
    RichTextBox box;
    fillSample(box);
    const QByteArray rtf = box.TextRTF();
    // Only the code page's bytes: anything else is a \u escape.
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80u);

    RichTextBox back;
    back.setTextRTF(rtf);
    ASSERT_EQ(back.Text(), box.Text());
    for (int i = 0; i < box.TextLength(); ++i) {
        // CR and LF are two Text() positions for one break, which has no character format of its
        // own to compare.
        if (box.Text()[i] == QLatin1Char('\r') || box.Text()[i] == QLatin1Char('\n'))
            continue;
        const QTextCharFormat a = formatAt(box, i), b = formatAt(back, i);
        EXPECT_EQ(a.fontWeight() >= QFont::Bold, b.fontWeight() >= QFont::Bold) << i;
        EXPECT_EQ(a.fontUnderline(), b.fontUnderline()) << i;
        // A foreground with no brush is the default colour, whatever color() returns for it, so
        // both sides map it to an invalid QColor.
        EXPECT_EQ(a.foreground().style() == Qt::NoBrush ? QColor() : a.foreground().color(),
                  b.foreground().style() == Qt::NoBrush ? QColor() : b.foreground().color())
            << i;
    }
    // Saving what was loaded gives the same markup again.
    EXPECT_EQ(back.TextRTF(), rtf);
}

TEST(RtfRoundTripTest, TrailingAndEmptyParagraphsSurvive)
{
    // The empty text, trailing and leading empty paragraphs, and a text of only a tab and RTF's
    // special characters.
    for (const char *text : {"", "a", "a\r\n", "a\r\n\r\n", "\r\nb", "\t{}\\"}) {
        RichTextBox box;
        box.setText(QString::fromUtf8(text));
        RichTextBox back;
        back.setTextRTF(box.TextRTF());
        EXPECT_EQ(back.Text(), box.Text()) << text;
    }
}

TEST(RtfRoundTripTest, AnIndependentReaderReadsOurMarkup)
{
    // findExecutable searches the PATH, and the test is skipped when unrtf is not there.
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    RichTextBox box;
    fillSample(box);
    QTemporaryDir dir;
    const QString path = dir.filePath("ours.rtf");
    ASSERT_TRUE(test::writeAll(path, box.TextRTF() + "\r\n"));
    QProcess p;
    p.start(unrtf, {"--text", path});
    // The wait is 30000 ms; a run that does not finish in that time fails the test.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    QString theirs;
    // Lines beginning with ### or with a run of dashes are left out of unrtf's text before
    // comparing.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.startsWith("###") && !line.startsWith("-----------------"))
            theirs += QString::fromLatin1(line) + QLatin1Char('\n');
    // Compare the ASCII words: tabs, breaks and characters outside ASCII are
    // shown differently by each reader.
    auto words = [](const QString &s) {
        QString ascii;
        // Every character outside printable ASCII, and every '?', becomes a blank, and
        // simplified() folds the blanks, so only the ASCII words and their order are compared.
        for (QChar c : s)
            ascii += (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('?'))
                         ? c
                         : QChar(QLatin1Char(' '));
        return ascii.simplified();
    };
    EXPECT_EQ(words(theirs), words(box.Text()));
    EXPECT_TRUE(theirs.contains("Cheat codes {L1} \\ R1"));

    // Its HTML output holds every character, including those outside the
    // code page (written as \uN) and the letters right after them; the
    // formatting adds no text. Line by line, blanks and tabs as one blank.
    QProcess html;
    html.start(unrtf, {"--html", path});
    ASSERT_TRUE(html.waitForFinished(30000));
    ASSERT_EQ(html.exitCode(), 0);
    QString page = QString::fromUtf8(html.readAllStandardOutput());
    const qsizetype body = page.indexOf("<body>");
    ASSERT_GE(body, 0) << page.toStdString();
    // 6 is the length of "<body>". The page is cut to what lies between that tag and "</body>",
    // and its own newlines are removed so that only <br> ends a line.
    page = page.mid(body + 6);
    page = page.left(page.indexOf("</body>"));
    page.remove(QLatin1Char('\n'));
    QStringList lines;
    for (const QString &piece : page.split("<br>"))
        lines << QTextDocumentFragment::fromHtml(piece).toPlainText().simplified();
    // Trailing empty lines are dropped, so the sample's final break adds no line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The empty second line is the sample's empty paragraph.
    const QStringList expected = {
        QString::fromUtf8("Cheat codes {L1} \\ R1"), "", QString::fromUtf8("Café € 5 — naïve Tab"),
        QString::fromUtf8("日本語 😀 text Ωmega 日本go"), "www.example.com and bob@example.com"};
    EXPECT_EQ(lines, expected) << page.toStdString();
}

} // namespace
