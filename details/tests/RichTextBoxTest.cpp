#include "details/ui/RichTextBox.h"
#include "details/tests/QStringPrint.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace kova::details;

namespace
{

TEST(RichTextBoxTest, PlainTextAndPositionsCountCrLf)
{
    RichTextBox box;
    // The lone LF comes back as CR LF too, so the text is 12 characters: six letters and three
    // two-character breaks. The three breaks make four blocks, and the last block is empty.
    box.setText("ab\r\ncd\nef\r\n");
    EXPECT_EQ(box.Text(), "ab\r\ncd\r\nef\r\n");
    EXPECT_EQ(box.TextLength(), 12);
    EXPECT_EQ(box.document()->blockCount(), 4);
    // Selecting by Text() positions takes exactly those characters.
    for (const auto &[start, length] : {std::pair{0, 2}, {4, 2}, {1, 7}, {2, 2}, {8, 4}, {0, 12}}) {
        // {2, 2} is one break alone, while {1, 7} and {8, 4} run across breaks, and each break
        // counts as two positions.
        box.setSelStart(start);
        box.setSelLength(length);
        EXPECT_EQ(box.SelStart(), start);
        EXPECT_EQ(box.SelText(), box.Text().mid(start, length)) << start << "," << length;
    }
    // A non-breaking space and a tab stay what they are.
    box.setText(QString("a\u00A0b\tc"));
    EXPECT_EQ(box.Text(), QString("a\u00A0b\tc"));
}

TEST(RichTextBoxTest, AppendingTakesTheCaretFormatting)
{
    RichTextBox box;
    box.setText("start");
    QSignalSpy changes(&box, &RichTextBox::Change);
    box.setSelStart(box.TextLength());
    box.setSelColor(QColor(255, 0, 0));
    box.setSelBold(true);
    EXPECT_EQ(changes.count(), 0); // formatting is no change of the text
    box.setSelText(" red\r\nline");
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(box.Text(), "start red\r\nline");
    EXPECT_EQ(box.SelStart(), box.TextLength());
    // Position 7 is the 'e' of the appended "red". Position 1 below is a 't' of the old text,
    // which kept its plain format.
    box.setSelStart(7);
    box.setSelLength(2);
    EXPECT_EQ(box.SelColor(), QColor(255, 0, 0));
    EXPECT_TRUE(box.SelBold());
    box.setSelStart(1);
    box.setSelLength(1);
    EXPECT_FALSE(box.SelBold());
    EXPECT_FALSE(box.SelUnderline());
}

TEST(RichTextBoxTest, FindUndoAndMargin)
{
    RichTextBox box;
    box.setText("Www.one www.two\r\nWWW.three");
    EXPECT_EQ(box.Find("www."), 0);
    EXPECT_EQ(box.Find("www.", 1), 8);
    // The window 9 to 20 holds no match: the next one starts at 17, after the break that counts as
    // two, and would end at 21.
    EXPECT_EQ(box.Find("www.", 9, 20), -1);
    EXPECT_EQ(box.Find("www.", 9), 17);
    EXPECT_EQ(box.Find("www.", 1, -1, RichTextBox::MatchCase), 8);
    EXPECT_EQ(box.Find("one", 0, -1, RichTextBox::WholeWord), 4);
    EXPECT_EQ(box.Find("on", 0, -1, RichTextBox::WholeWord), -1);

    EXPECT_FALSE(box.CanUndo()); // a new text has no history
    box.setSelStart(3);
    box.setSelText("X");
    EXPECT_TRUE(box.CanUndo());
    box.Undo();
    EXPECT_EQ(box.Text(), "Www.one www.two\r\nWWW.three");

    box.resize(200, 100);
    box.setRightMargin(1500); // 100 pixels
    EXPECT_EQ(box.lineWrapMode(), QTextEdit::FixedPixelWidth);
    EXPECT_EQ(box.lineWrapColumnOrWidth(), 100);
    box.setRightMargin(0);
    EXPECT_EQ(box.lineWrapMode(), QTextEdit::WidgetWidth);
}

TEST(RichTextBoxTest, CharacterFromPoint)
{
    RichTextBox box;
    box.resize(400, 200);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.CharFromPos(QPoint(20, 20)), -1); // no text
    box.setText("hello world\r\nx");
    // Each point is 2 pixels right of the centre of the caret rectangle at that position, mapped
    // from viewport to box coordinates, which CharFromPos takes. 13 is the x after the CR LF pair.
    for (int pos : {0, 4, 6, 10, 13}) {
        QTextCursor c(box.document());
        c.setPosition(box.toDocumentPosition(pos));
        const QRect r = box.cursorRect(c);
        const QPoint inBox = box.viewport()->mapTo(&box, r.center() + QPoint(2, 0));
        EXPECT_EQ(box.CharFromPos(inBox), pos);
    }
    // Right of the first line's end: its line break.
    QTextCursor c(box.document());
    const QPoint firstLine = box.viewport()->mapTo(&box, box.cursorRect(c).center());
    // x = 380 lies past the end of "hello world", whose 11 characters put its break at position
    // 11.
    EXPECT_EQ(box.CharFromPos(QPoint(380, firstLine.y())), 11);
}

} // namespace
