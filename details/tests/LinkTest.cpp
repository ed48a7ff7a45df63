/*
 * These tests check link detection in cheat texts at two levels. LinkFinder returns character
 * ranges for mail addresses, prefixed links and a just-finished word, and describes the word at a
 * position. HyperLinkFinder applies those results to a shown RichTextBox as blue underlined text,
 * sets the tooltip and pointer for the word under a point given in twips, and hands the context's
 * CurrentLink to the shell. CurrentLink carries the word from the hover call to the later open
 * call. The RecordingShell lists show what reached the shell.
 */
#include "common/AppContext.h"
#include "common/testsupport/RecordingShell.h"
#include "details/LinkFinder.h"
#include "details/tests/QStringPrint.h"
#include "details/ui/HyperLinkFinder.h"
#include "details/ui/RichTextBox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details;
using LinkFinder::Range;

namespace
{

// Joins the covered substrings with "|", so no ranges give the empty string and each case can
// spell its marks as one string.
QString marked(const QString &text, const QList<Range> &ranges)
{
    QStringList out;
    for (const Range &r : ranges)
        out << text.mid(r.start, r.length);
    return out.join('|');
}

// The cases pin how far a mail address extends. A trailing full stop is dropped, the domain ends
// before its second dot, digits after the last label are cut off, brackets and line breaks bound
// the address, and a lone "@" is still marked.
TEST(LinkFinderTest, MailAddresses)
{
    struct Case {
        const char *text;
        const char *marks;
    } cases[] = {
        {"Mail bob@example.com. Thanks", "bob@example.com"},
        {"two dots a@b.example.com here", "a@b.example"},
        {"lone @ here", "@"},
        {"quoted <bob@example.com> and [ann@x.org]", "bob@example.com|ann@x.org"},
        {"line\r\nbob@host.net\r\nnext", "bob@host.net"},
        {"first@a.b second@c.d", "first@a.b|second@c.d"},
        {"digits bob@host2.com9", "bob@host2.com"},
        {"no address at all", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(marked(c.text, LinkFinder::mailAddressRanges(c.text)), c.marks) << c.text;
}

// The prefix matches regardless of case. A link runs to the next blank, a line break or the end of
// the text, and a tab does not end it.
TEST(LinkFinderTest, PrefixedLinks)
{
    struct Case {
        const char *text;
        const char *prefix;
        const char *marks;
    } cases[] = {
        {"see www.example.com and more words", "www.", "www.example.com"},
        {"http://first.example/x at the very start", "http:", "http://first.example/x"},
        {"Visit WWW.Example.com\r\nnext line", "www.", "WWW.Example.com"},
        {"end of text www.x.org", "www.", "www.x.org"},
        {"a www.one.com b www.two.com\r\nc", "www.", "www.one.com|www.two.com"},
        {"mailto:bob@x.com\ttab stays", "mailto:", "mailto:bob@x.com\ttab"},
        {"nothing here", "http:", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(marked(c.text, LinkFinder::prefixedLinkRanges(c.text, c.prefix)), c.marks) << c.text;
}

TEST(LinkFinderTest, TypedWord)
{
    struct Case {
        const char *text;
        const char *marks; // "" when nothing is marked
    } cases[] = {
        {"go www.example.com ", "www.example.com"},
        {"hello world ", ""},
        {"mail bob@x.com ", "bob@x.com"},
        {"http://x.org\r\n", "http://x.org\r"}, // after Enter the range ends with the line's CR
        {"line\r\nwww.a.com ", "www.a.com"},
        {" ", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // The position is the text length, as if the caret sat after the last typed character.
        // When the finished word is not a link, no range comes back.
        const auto r = LinkFinder::typedLinkRange(text, int(text.size()));
        EXPECT_EQ(r ? text.mid(r->start, r->length) : QString(), c.marks) << c.text;
    }
}

TEST(LinkFinderTest, HoverAndOpen)
{
    const QString text = "mailto:bob@x.com [http://a.b/c] plain bob@y.org\r\nnext";
    // Each probe uses the first occurrence of a fragment, so the fragment must lie inside the word
    // under test.
    auto hover = [&](const char *inWord) { return LinkFinder::hoverAt(text, int(text.indexOf(inWord))); };
    // The tooltip leaves out the "mailto:" prefix, while the word keeps it. Surrounding brackets
    // are stripped from the word.
    EXPECT_EQ(hover("bob@x").toolTip, "Click here to send mail to bob@x.com");
    EXPECT_EQ(hover("bob@x").word, "mailto:bob@x.com");
    EXPECT_EQ(hover("a.b/c").word, "http://a.b/c");
    EXPECT_EQ(hover("a.b/c").toolTip, "Click here to navigate at http://a.b/c");
    EXPECT_TRUE(hover("bob@y").isLink);
    EXPECT_EQ(hover("bob@y").toolTip, "Click here to send mail to bob@y.org");
    EXPECT_FALSE(hover("plain").isLink);
    EXPECT_EQ(hover("plain").word, "plain");
    EXPECT_EQ(hover("plain").toolTip, "");
    // indexOf gives the position of the CR itself, which lies past the last word of its line, so
    // no word is found.
    EXPECT_EQ(hover("\r\n").word, ""); // beyond the end of the line
    EXPECT_EQ(LinkFinder::hoverAt(text, int(text.indexOf(' '))).word, "");
    EXPECT_FALSE(LinkFinder::hoverAt(QString(), 0).known);

    // A word that already has a scheme comes back unchanged, a bare mail address gains "mailto:",
    // and a plain word gives the empty string, meaning nothing to open.
    EXPECT_EQ(LinkFinder::openTarget("mailto:bob@x.com"), "mailto:bob@x.com");
    EXPECT_EQ(LinkFinder::openTarget("www.x.com"), "www.x.com");
    EXPECT_EQ(LinkFinder::openTarget("bob@x.com"), "mailto:bob@x.com");
    EXPECT_EQ(LinkFinder::openTarget("plain"), "");
}

class BoxLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.resize(600, 300);
        box.show();
        // Each later position depends on the layout, so the test stops here if the window never
        // appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        // HyperLinkFinder reaches the recording shell through this context.
        context.shell = &shell;
    }
    // A character counts as marked when it is underlined and has a pure blue foreground brush. The
    // cursor goes one past the position because charFormat reports the format of the character
    // before the cursor.
    bool isLink(int textPos)
    {
        QTextCursor c(box.document());
        c.setPosition(box.toDocumentPosition(textPos) + 1);
        const QTextCharFormat f = c.charFormat();
        return f.fontUnderline() && f.foreground().style() != Qt::NoBrush &&
               f.foreground().color() == QColor(0, 0, 255);
    }
    // The result is as long as Text(), with every unmarked character turned into "_", including
    // each CR and LF. The expected marking can then be written as one string.
    QString linkedText()
    {
        const QString t = box.Text();
        QString out;
        for (int i = 0; i < t.size(); ++i)
            out += isLink(i) ? t[i] : QChar(QLatin1Char('_'));
        return out;
    }
    // Twips of the middle of the character at a Text() position.
    QPoint twipsOf(int textPos)
    {
        QTextCursor c(box.document());
        c.setPosition(box.toDocumentPosition(textPos));
        const QRect a = box.cursorRect(c);
        c.setPosition(c.position() + 1);
        const QRect b = box.cursorRect(c);
        // The x is the midpoint between this character's cursor rectangle and the next one. When
        // the next position wraps to another line, a 6-pixel width is assumed. For example, x
        // values 40 and 48 give 44.
        const QPoint mid((a.x() + (b.y() == a.y() ? b.x() : a.x() + 6)) / 2, a.center().y());
        const QPoint inBox = box.viewport()->mapTo(&box, mid);
        // Viewport pixels are mapped into the box and multiplied by 15, giving the twips the
        // HyperLinkFinder point calls expect.
        return inBox * 15;
    }

    RichTextBox box;
    AppContext context;
    RecordingShell shell;
};

TEST_F(BoxLinkTest, FullPassMarksOnlyTheLinks)
{
    const QString text =
        "http://start.example first\r\nsee www.x.com and more\r\nmail bob@example.com. ok\r\nlone @ x";
    box.setText(text);
    QSignalSpy changes(&box, &RichTextBox::Change);
    HyperLinkFinder::DetectLinks(box, context);
    EXPECT_EQ(box.Text(), text);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(linkedText().toStdString(), "http://start.example____________www.x.com________________"
                                          "bob@example.com___________@__");
    EXPECT_FALSE(box.CanUndo()); // marking a loaded text is nothing to undo
}

TEST_F(BoxLinkTest, OptionOffMarksNothingButHoverAndClickStillWork)
{
    context.options.DetectUrl = false;
    box.setText("go to www.x.com now");
    HyperLinkFinder::DetectLinks(box, context);
    EXPECT_FALSE(linkedText().contains('w'));
    const QPoint p = twipsOf(8);
    context.CurrentLink = HyperLinkFinder::GetLinkAtPoint(box, p.x(), p.y());
    EXPECT_EQ(context.CurrentLink, "www.x.com");
    EXPECT_EQ(box.ToolTipText(), "Click here to navigate at www.x.com");
    HyperLinkFinder::OpenCurrentLink(context);
    EXPECT_EQ(shell.opened, QStringList{"www.x.com"});
}

TEST_F(BoxLinkTest, TypingMarksTheFinishedAddress)
{
    QObject::connect(&box, &RichTextBox::KeyUp, &box,
                     [this](int key, int) { HyperLinkFinder::MarkTypedLink(box, key); });
    box.setFocus();
    QTest::keyClicks(&box, "see www.x.com more words ");
    EXPECT_EQ(linkedText().toStdString(), "____www.x.com____________");
    QTest::keyClicks(&box, "bob@y.org");
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, "after");
    EXPECT_EQ(box.Text(), "see www.x.com more words bob@y.org\r\nafter");
    // The CR LF after the mail address and the five letters typed after it show as seven
    // underscores. The caret stays at the end with no selection.
    EXPECT_EQ(linkedText().toStdString(), "____www.x.com____________bob@y.org_______");
    EXPECT_EQ(box.SelLength(), 0);
    EXPECT_EQ(box.SelStart(), box.TextLength());
    // Undoing the key that finished a link also takes its mark away.
    box.setText("");
    QTest::keyClicks(&box, "www.a.com ");
    EXPECT_TRUE(isLink(0));
    box.Undo();
    EXPECT_FALSE(isLink(0));
}

TEST_F(BoxLinkTest, HoverShowsPointerAndToolTips)
{
    box.setText("write mailto:bob@x.com or plain words\r\nshort");
    const QPoint mail = twipsOf(10);
    EXPECT_EQ(HyperLinkFinder::GetLinkAtPoint(box, mail.x(), mail.y()), "mailto:bob@x.com");
    EXPECT_EQ(box.ToolTipText(), "Click here to send mail to bob@x.com");
    // Over a link the box switches to its custom pointer, shown as a pointing hand. Over a plain
    // word the pointer returns to the default, while the word is still returned.
    EXPECT_EQ(box.MousePointer(), int(RichTextBox::Custom));
    EXPECT_EQ(box.viewport()->cursor().shape(), Qt::PointingHandCursor);

    const QPoint plain = twipsOf(int(box.Text().indexOf("plain")) + 2);
    EXPECT_EQ(HyperLinkFinder::GetLinkAtPoint(box, plain.x(), plain.y()), "plain");
    EXPECT_EQ(box.ToolTipText(), "");
    EXPECT_EQ(box.MousePointer(), int(RichTextBox::Default));

    // Far right of the short second line: past its end, no word.
    const QPoint shortLine = twipsOf(int(box.Text().indexOf("short")));
    box.setMousePointer(RichTextBox::Custom);
    // 550 pixels, converted to twips, lies right of "short" in the 600-pixel box. No character is
    // under it, so the custom pointer set just before is reset.
    EXPECT_EQ(HyperLinkFinder::GetLinkAtPoint(box, 550 * 15, shortLine.y()), "");
    EXPECT_EQ(box.MousePointer(), int(RichTextBox::Default));

    // Clicking the mail word opens it unchanged, exactly once.
    context.CurrentLink = HyperLinkFinder::GetLinkAtPoint(box, mail.x(), mail.y());
    HyperLinkFinder::OpenCurrentLink(context);
    EXPECT_EQ(shell.opened, QStringList{"mailto:bob@x.com"});
    // The bare address opens in its mailto: form and the plain word opens nothing, which leaves
    // exactly two entries.
    context.CurrentLink = "bob@x.com";
    HyperLinkFinder::OpenCurrentLink(context);
    context.CurrentLink = "plain";
    HyperLinkFinder::OpenCurrentLink(context);
    EXPECT_EQ(shell.opened, (QStringList{"mailto:bob@x.com", "mailto:bob@x.com"}));

    RichTextBox empty;
    empty.setToolTipText("kept");
    // An empty box finds no word and leaves an earlier tooltip in place.
    EXPECT_EQ(HyperLinkFinder::GetLinkAtPoint(empty, 30, 30), "");
    EXPECT_EQ(empty.ToolTipText(), "kept");
}

// A link word of a cheat text that happens to name a program (here ones in
// the current folder, as the desktop would find them) is never run: a word
// with a scheme of its own opens only as that address, one without a place
// to go is refused.
TEST_F(BoxLinkTest, ClickedWordNamingAProgramIsNotRun)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // The working folder moves to a temporary folder holding executable scripts named like the two
    // link words. The folder is switched back at the end.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const char *name : {"www.tool", "http:tool"}) {
        QFile tool(dir.filePath(name));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nexit 0\n");
        tool.close();
        // Owner execute permission makes the files runnable, so running either word as a program
        // would have an effect.
        tool.setPermissions(tool.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }

    // Wired as the windows wire their boxes.
    QObject::connect(&box, &RichTextBox::MouseMove, &box, [this](int, int, int x, int y) {
        // Each move refreshes CurrentLink from the reported point, and each click opens whatever
        // CurrentLink holds. The click therefore acts on the word last hovered.
        context.CurrentLink = HyperLinkFinder::GetLinkAtPoint(box, x, y);
    });
    QObject::connect(&box, &RichTextBox::Click, &box, [this] { HyperLinkFinder::OpenCurrentLink(context); });
    box.resize(400, 200);
    box.show();
    box.setText("run http:tool now or see www.tool");
    auto clickAt = [&](int textPos) {
        // Dividing the twips by 15 and mapping back into the viewport gives the pixel point for
        // the mouse events. Moving first fills CurrentLink before the click.
        const QPoint at = box.viewport()->mapFrom(&box, twipsOf(textPos) / 15);
        QTest::mouseMove(box.viewport(), at);
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, at);
    };
    // Position 6 lies inside "http:tool", which starts at 4.
    clickAt(6);
    EXPECT_EQ(context.CurrentLink, "http:tool");
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(shell.refused, QStringList{"http:tool"});
    clickAt(int(box.Text().indexOf("www.tool")) + 2);
    EXPECT_EQ(context.CurrentLink, "www.tool");
    EXPECT_EQ(shell.addresses, QList<QUrl>{QUrl("http://www.tool")});
    EXPECT_TRUE(shell.programs.isEmpty());
    QDir::setCurrent(before);
}

} // namespace
