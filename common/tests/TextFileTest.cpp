/*
 * Exercises TextFile, which reads a file in blocks of BlockSize bytes into 1-based lines, writes
 * them back with CR LF after each line, and searches them with FindFirst, FindNext and FoundPos.
 * Load splits on CR LF, a lone CR or LF, and reports problems through ErrorNum and ErrorMsg; an
 * empty or missing file leaves the earlier lines in place. Text passes through the code page both
 * ways, so a character it cannot hold comes back as a question mark.
 */
#include "common/TextFile.h"
#include "common/testsupport/TestUtil.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;

namespace
{

class TextFileTest : public ::testing::Test
{
protected:
    // Writes the bytes to a file of the given name in the temporary folder and returns its path.
    QString write(const QByteArray &bytes, const QString &name = "t.txt")
    {
        const QString path = dir.path() + "/" + name;
        test::writeAll(path, bytes);
        return path;
    }
    QTemporaryDir dir;
    // Shared across a test's steps, so one load can keep or replace the lines of the load before
    // it.
    TextFile tf;
};

TEST_F(TextFileTest, LineBreakForms)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"x", {"x"}},
        // The next line ends at the first CR of the block when there is one.
        {"a\nb\rc", {"a\nb", "c"}},
    };
    // Every form loads without error; a trailing break adds no empty last line, while a lone CR LF
    // is one empty line.
    for (const Case &c : cases) {
        tf.Load(write(c.bytes));
        EXPECT_EQ(tf.ErrorNum, 0);
        EXPECT_EQ(tf.lineList(), c.lines) << c.bytes.toStdString();
        EXPECT_EQ(tf.Lines(), c.lines.size());
    }
}

TEST_F(TextFileTest, BlockBoundaries)
{
    // A CR LF pair split across blocks is one break; text across a boundary is one line.
    for (long block : {1L, 2L, 3L, 4L, 5L, 7L}) {
        TextFile t;
        t.BlockSize = block;
        t.Load(write("ab\r\ncd\r\n\r\nefgh\rij\nk"));
        EXPECT_EQ(t.lineList(), (QStringList{"ab", "cd", "", "efgh", "ij", "k"})) << block;
    }
    // 0 means 32768, more than 65535 means 65535: both still load correctly.
    for (long block : {0L, 1000000L}) {
        TextFile t;
        t.BlockSize = block;
        t.Load(write("one\r\ntwo"));
        EXPECT_EQ(t.Lines(), 2);
    }
}

TEST_F(TextFileTest, LongLineWithoutBreak)
{
    // 40000 bytes is longer than a 32768-byte block, so the single line spans blocks.
    const QByteArray line(40000, 'x');
    tf.Load(write(line));
    ASSERT_EQ(tf.Lines(), 1);
    EXPECT_EQ(tf.Line(1).size(), 40000);
}

TEST_F(TextFileTest, EmptyOrMissingFileKeepsLinesAndReportsError1)
{
    tf.Load(write("keep\r\nme\r\n"));
    ASSERT_EQ(tf.Lines(), 2);
    tf.Load(write("", "empty.txt"));
    // An empty file gives the same number and message as a missing one, and the two lines from the
    // earlier load stay.
    EXPECT_EQ(tf.ErrorNum, -2147221503);
    EXPECT_EQ(tf.ErrorMsg, "File Does Not Exist");
    EXPECT_EQ(tf.Lines(), 2);
    const QString missing = dir.path() + "/missing.txt";
    tf.Load(missing);
    EXPECT_EQ(tf.ErrorNum, -2147221503);
    EXPECT_EQ(tf.Lines(), 2);
    // A good load clears both error fields.
    tf.Load(write("new"));
    EXPECT_EQ(tf.ErrorNum, 0);
    EXPECT_EQ(tf.ErrorMsg, "");
}

TEST_F(TextFileTest, SaveWritesCrLfAndReplacesLongerFile)
{
    const QString path = write("this old content is much longer than the new one\r\nand more\r\n");
    // setLine strips a trailing break before Save adds CR LF, so no break is doubled; the shorter
    // result replaces the longer old file entirely, written in 4-byte blocks.
    tf.CreateNew(3);
    tf.setLine(1, "one");
    tf.setLine(2, "two\r\n");
    tf.setLine(3, "three\n");
    tf.BlockSize = 4;
    tf.Save(path);
    EXPECT_EQ(tf.ErrorNum, 0);
    EXPECT_EQ(test::readAll(path), QByteArray("one\r\ntwo\r\nthree\r\n"));
}

TEST_F(TextFileTest, SaveErrors)
{
    // With no lines, Save fails even for a writable path.
    tf.Save(dir.path() + "/x.txt");
    EXPECT_EQ(tf.ErrorNum, -2147221502);
    EXPECT_EQ(tf.ErrorMsg, "Save: There is nothing to save");
    tf.CreateNew(1);
    // A line exists now, but the path is empty.
    tf.Save("");
    EXPECT_EQ(tf.ErrorNum, -2147221501);
    EXPECT_EQ(tf.ErrorMsg, "Save: No File Specified");
    const QString bad = dir.path() + "/no/such/folder/x.txt";
    // A folder that does not exist cannot be written; the message ends with the path.
    tf.Save(bad);
    EXPECT_EQ(tf.ErrorNum, -2147221500);
    EXPECT_EQ(tf.ErrorMsg, "Save: Could Not Write File " + bad);
}

TEST_F(TextFileTest, LineAccessors)
{
    tf.CreateNew(2);
    // Lines are numbered from 1; index 0 and one past the last both give an empty string.
    EXPECT_EQ(tf.Line(0), "");
    EXPECT_EQ(tf.Line(3), "");
    tf.setLine(1, "a\r\n");
    EXPECT_EQ(tf.Line(1), "a");
    tf.setLine(2, "b\n\r"); // only one LF, then one CR, from the very end
    EXPECT_EQ(tf.Line(2), "b\n");
}

TEST_F(TextFileTest, FindFirstAndNext)
{
    tf.Load(write("Alpha beta\r\nnothing\r\nBETA and beta\r\n"));
    EXPECT_EQ(tf.FindFirst("beta", 0), 1);
    EXPECT_EQ(tf.FoundPos(), 7);
    EXPECT_EQ(tf.FindNext(), 3);
    EXPECT_EQ(tf.FoundPos(), 1);
    EXPECT_EQ(tf.FindNext(), 3);
    EXPECT_EQ(tf.FoundPos(), 10);
    // After the last match FindNext returns 0, resets FoundPos to 0 and keeps returning 0.
    EXPECT_EQ(tf.FindNext(), 0);
    EXPECT_EQ(tf.FoundPos(), 0);
    EXPECT_EQ(tf.FindNext(), 0);

    EXPECT_EQ(tf.FindFirst("BETA", 1), 3);
    EXPECT_EQ(tf.FindNext(), 0);
    EXPECT_EQ(tf.FindFirst("zzz", 0), 0);
    EXPECT_EQ(tf.FoundPos(), 0);
}

TEST_F(TextFileTest, LoadListBox)
{
    QListWidget list;
    list.addItem("old");
    // The list is replaced, not appended to: the old item is gone.
    tf.LoadListBox(write("x\r\ny\r\n"), list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text(), "y");
    EXPECT_EQ(tf.Lines(), 0); // lines are not kept
    tf.LoadListBox(write("", "e.txt"), list);
    EXPECT_EQ(list.count(), 2); // an empty file leaves the list alone
    EXPECT_EQ(tf.ErrorNum, -2147221503);
}

TEST_F(TextFileTest, CodePageRoundTrip)
{
    const QString path = dir.path() + "/cp.txt";
    tf.CreateNew(1);
    tf.setLine(1, QStringLiteral("Caf\u00e9 \u20ac \u65e5"));
    tf.Save(path);
    // U+65E5 is beyond the code page and is saved as "?"; reading back yields the question mark
    // itself, so the character is lost.
    EXPECT_EQ(test::readAll(path), QByteArray("Caf\xe9 \x80 ?\r\n"));
    TextFile back;
    back.Load(path);
    EXPECT_EQ(back.Line(1), QStringLiteral("Caf\u00e9 \u20ac ?"));
}

} // namespace
