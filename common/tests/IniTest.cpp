/*
 * Tests INIFunctions on small files written with CRLF line ends and checked byte for byte
 * afterwards. Each test gets a fresh temporary folder, a ScriptedPrompter that records every
 * message raised, and an INIFunctions bound to it, so tests assert both return values and the
 * exact text, caption, icon and buttons of each message. Section and key indexes are zero-based.
 * ReadCurrentValue and WriteCurrentValue use the CurrentIniFile field, and with SeparateWriteFile
 * set, writes go to CurrentWriteFile instead.
 */
#include "common/INIFunctions.h"
#include "common/ProfileFile.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kova;

namespace
{

// Appended to the name-not-found messages; tests compare full message texts, so this must match
// exactly.
const QString kVerify = QStringLiteral("\r\nVerify spelling and capitilization is correct.  Case-sensative.");

class IniTest : public ::testing::Test
{
protected:
    // A folder name with non-ASCII characters catches path-encoding faults.
    QString file(const QString &name, const QByteArray &content)
    {
        // The file goes into a subfolder whose name holds "ü".
        const QString path = dir.path() + QStringLiteral("/Spiele-\u00fc/") + name;
        test::writeAll(path, content);
        return path;
    }
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // prompter is declared before ini, so it already exists when ini is built from it.
    INIFunctions ini{prompter};
};

TEST_F(IniTest, LineRules)
{
    struct Case {
        const char *line;
        bool section;
        bool key;
    } cases[] = {
        {"[A]", true, false},  {"[A] ", false, false},       {" [A]", false, false},      {"", false, false},
        {"[]", true, false},   {"a=b", false, true},         {";comment=1", false, true}, {"=x", false, true},
        {"[a=b]", true, true}, {"plain text", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(INIFunctions::IsSectionLine(QString::fromLatin1(c.line)), c.section) << c.line;
        EXPECT_EQ(INIFunctions::IsKeyLine(QString::fromLatin1(c.line)), c.key) << c.line;
    }
}

TEST_F(IniTest, CountsAndNames)
{
    // Three sections and five keys: the blank line counts as neither, and [C] has no keys.
    const QString f = file("a.ini", "[A]\r\nk1=1\r\n\r\nk2 = 2\r\n[B]\r\nx=1\r\ny=2\r\nz=3\r\n[C]\r\n");
    EXPECT_EQ(ini.NumSections(f), 3);
    EXPECT_EQ(ini.NumAllKeys(f), 5);
    EXPECT_EQ(ini.NumKeys(f, "A"), 2);
    EXPECT_EQ(ini.NumKeys(f, "B"), 3);
    EXPECT_EQ(ini.NumKeys(f, "C"), 0);
    EXPECT_EQ(ini.GetSection(f, 1), "B");
    // Index 3 is one past the last section and gives "" with no message, as the check at the end
    // confirms.
    EXPECT_EQ(ini.GetSection(f, 3), "");
    EXPECT_EQ(ini.GetKey(f, "A", 1), "k2 "); // blanks before "=" belong to the name
    EXPECT_EQ(ini.GetKey2(f, 0, 1), "k2 ");
    // GetKey2 does not stop at later section lines.
    EXPECT_EQ(ini.GetKey2(f, 0, 2), "x");
    // Section 2 is [C], which nothing follows, so key 0 is "".
    EXPECT_EQ(ini.GetKey2(f, 2, 0), "");
    EXPECT_EQ(ini.GetSectionIndex(f, "C"), 2);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(IniTest, NumKeysOfSectionFollowedBySectionEndingTheFile)
{
    // Section [B] is the last line with no line end, and c.ini ends in a blank line; neither
    // changes A's count of 1.
    const QString f = file("b.ini", "[A]\r\nkey=1\r\n[B]");
    EXPECT_EQ(ini.NumKeys(f, "A"), 1);
    const QString g = file("c.ini", "[A]\r\nkey=1\r\n\r\n");
    EXPECT_EQ(ini.NumKeys(g, "A"), 1);
}

TEST_F(IniTest, KeyExistsIsPrefixAndCaseSensitive)
{
    const QString f = file("d.ini", "[Sec]\r\nNameX=1\r\n[sec2]\r\nOther=2\r\n");
    // "Name" finds "NameX", so keys match by prefix, and the match is case-sensitive.
    EXPECT_TRUE(ini.KeyExists(f, "Sec", "Name"));
    EXPECT_FALSE(ini.KeyExists(f, "Sec", "name"));
    EXPECT_FALSE(ini.KeyExists(f, "Sec", "Other"));
    EXPECT_TRUE(prompter.calls().isEmpty());
    // Section names are case-sensitive too, and only the missing section raises a message; a
    // missing key in an existing section raises none.
    EXPECT_FALSE(ini.KeyExists(f, "SEC2", "Other"));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().text, "Section, SEC2, Not Found. ~(KeyExists)" + kVerify);
    EXPECT_EQ(prompter.last().caption, "Section Not Found.");
    EXPECT_EQ(prompter.last().icon, Icon::Information);
}

TEST_F(IniTest, SectionLineWithTrailingBlankIsNotASection)
{
    const QString f = file("e.ini", "[A] \r\nk=1\r\n");
    EXPECT_FALSE(ini.SectionExists(f, "A"));
    EXPECT_EQ(ini.NumSections(f), 0);
}

TEST_F(IniTest, GetKeyIndexEqualToCountShowsIndexMessage)
{
    // A has two keys, so index 2 equals the count and is rejected.
    const QString f = file("f.ini", "[A]\r\na=1\r\nb=2\r\n");
    EXPECT_EQ(ini.GetKey(f, "A", 2), "");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().text, "2, not a valid Key Index Number. ~(GetKey)");
    EXPECT_EQ(prompter.last().caption, "Invalid Index Number.");
}

TEST_F(IniTest, GetSectionIndexOfMissingSectionAndDuplicates)
{
    const QString f = file("g.ini", "[A]\r\n[B]\r\n[A]\r\n");
    // With a duplicate name the later section's index is returned; a missing section also returns
    // 0, like the first section, so only the message tells them apart.
    EXPECT_EQ(ini.GetSectionIndex(f, "A"), 2); // the later one
    EXPECT_EQ(ini.GetSectionIndex(f, "Z"), 0);
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().text, "Section, Z, Not Found. ~(GetSectionIndex)" + kVerify);
}

TEST_F(IniTest, KeyIndexOperationsAndTheirMessages)
{
    const QString f = file("h.ini", "[A]\r\none=1\r\ntwo=2\r\n[B]\r\nthree=3\r\n");
    EXPECT_EQ(ini.GetKeyIndex(f, "A", "two"), 1);
    // Section index 1 is [B], where "three" is key 0; KeyExists2 matches "tw" as a prefix of
    // "two".
    EXPECT_EQ(ini.GetKeyIndex2(f, 1, "three"), 0);
    EXPECT_TRUE(ini.KeyExists2(f, 0, "tw"));
    EXPECT_TRUE(prompter.calls().isEmpty());

    struct Case {
        std::function<void()> call;
        QString text;
        QString caption;
    } cases[] = {
        {[&] { EXPECT_EQ(ini.GetKeyIndex(f, "A", "zz"), 0); }, "Key, zz, Not Found. ~(GetKetIndex)" + kVerify,
         "Key Not Found."},
        {[&] { EXPECT_EQ(ini.GetKeyIndex2(f, 0, "zz"), 0); }, "Key, zz, Not Found. ~(GetKetIndex2)" + kVerify,
         "Key Not Found."},
        {[&] { EXPECT_EQ(ini.GetKeyIndex2(f, 2, "one"), 0); },
         "2, not a valid Section Index Number. ~(GetKeyIndex2)", "Invalid Index Number."},
        {[&] { EXPECT_FALSE(ini.KeyExists2(f, 5, "one")); },
         "5, not a valid Section Index Number. ~(KeyExists2)", "Invalid Index Number."},
        {[&] { EXPECT_EQ(ini.NumKeys(f, "Q"), 0); }, "Section, Q, Not Found. ~(NumKeys)" + kVerify,
         "Section Not Found."},
        {[&] { EXPECT_EQ(ini.GetKey(f, "Q", 0), ""); }, "Section, Q, Not Found. ~(GetKey)" + kVerify,
         "Section Not Found."},
        {[&] { EXPECT_EQ(ini.GetKeyIndex(f, "Q", "one"), 0); },
         "Section, Q, Not Found. ~(GetKeyIndex)" + kVerify, "Section Not Found."},
    };
    // The prompter is cleared before each case, so each call must raise exactly one message,
    // always with only an Ok button.
    for (auto &c : cases) {
        prompter.clear();
        c.call();
        ASSERT_EQ(prompter.calls().size(), 1) << c.text.toStdString();
        EXPECT_EQ(prompter.last().text, c.text);
        EXPECT_EQ(prompter.last().caption, c.caption);
        EXPECT_EQ(prompter.last().buttons, Buttons::Ok);
    }
}

TEST_F(IniTest, MissingFileShowsFileMessageOnce)
{
    const QString missing = dir.path() + "/nope.ini";
    EXPECT_EQ(ini.ReadValue(missing, "A", "b"), "");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().text, missing + " not found.");
    EXPECT_EQ(prompter.last().caption, "File Not Found");
    EXPECT_EQ(prompter.last().icon, Icon::Critical);

    prompter.clear();
    // ReadCurrentValue takes its file from CurrentIniFile and checks it the same way.
    ini.CurrentIniFile = missing;
    EXPECT_EQ(ini.ReadCurrentValue("A", "b"), "");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.last().text, missing + " not found.");

    // Every operation handed a file checks it first.
    prompter.clear();
    EXPECT_EQ(ini.NumSections(missing), 0);
    EXPECT_FALSE(ini.SectionExists(missing, "A"));
    EXPECT_EQ(ini.DeleteKey(missing, "A", "b"), 0);
    EXPECT_EQ(ini.RenameSection(missing, "A", "B"), 0);
    // Four calls, four messages: one for each operation.
    EXPECT_EQ(prompter.calls().size(), 4);
}

TEST_F(IniTest, WriteCurrentValueCreatesFileAndReadsBackWithoutRegardToCase)
{
    const QString path = dir.path() + "/new/created.ini";
    QDir().mkpath(dir.path() + "/new");
    ini.CurrentIniFile = path;
    EXPECT_EQ(ini.WriteCurrentValue("hello world", "Main", "Greeting"), 1);
    EXPECT_EQ(ini.WriteCurrentValue("2", "Main", "Other"), 1);
    // Section and key match regardless of case, and the key's surrounding blanks are trimmed, so
    // this replaces Greeting; the file keeps the first spelling and the key order.
    EXPECT_EQ(ini.WriteCurrentValue("changed", "main", " GREETING "), 1);
    EXPECT_EQ(ini.ReadCurrentValue("MAIN", "greeting"), "changed");
    EXPECT_EQ(test::readAll(path), QByteArray("[Main]\r\nGreeting=changed\r\nOther=2\r\n"));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(IniTest, ValuesAreTrimmedAndCutTo254)
{
    const QByteArray longValue(300, 'v');
    const QString f = file("v.ini", "[S]\r\n  k  =   padded value  \r\nlong=" + longValue + "\r\n");
    // Key lookup ignores case and blanks, so "K" finds "  k  "; the value loses blanks at both
    // ends.
    EXPECT_EQ(ini.ReadValue(f, "S", "K"), "padded value");
    // A 300-character value is cut to its first 254.
    EXPECT_EQ(ini.ReadValue(f, "S", "long").size(), 254);
    EXPECT_EQ(ini.ReadValue(f, "S", "absent"), "");
}

TEST_F(IniTest, UpdaterKeepsSeparateWriteFile)
{
    const QString readFile = file("read.ini", "[S]\r\nk=fromread\r\n");
    const QString writeFile = dir.path() + "/write.ini";
    ini.SeparateWriteFile = true;
    ini.CurrentIniFile = readFile;
    ini.CurrentWriteFile = writeFile;
    // With SeparateWriteFile set, the write lands in CurrentWriteFile while reads still come from
    // CurrentIniFile.
    ini.WriteCurrentValue("written", "S", "k");
    EXPECT_EQ(ini.ReadCurrentValue("S", "k"), "fromread");
    EXPECT_EQ(Profile::read(writeFile, "S", "k"), "written");
}

TEST_F(IniTest, Deletes)
{
    const QString f = file("del.ini", "[A]\r\na=1\r\nb=2\r\n[B]\r\nc=3\r\n");
    // DeleteKeyValue empties the value but keeps "a=", DeleteKey removes the line, and
    // DeleteSection removes the header with all its keys.
    EXPECT_EQ(ini.DeleteKeyValue(f, "A", "a"), 1);
    EXPECT_EQ(test::readAll(f), QByteArray("[A]\r\na=\r\nb=2\r\n[B]\r\nc=3\r\n"));
    EXPECT_EQ(ini.DeleteKey(f, "A", "b"), 1);
    EXPECT_EQ(test::readAll(f), QByteArray("[A]\r\na=\r\n[B]\r\nc=3\r\n"));
    EXPECT_EQ(ini.DeleteSection(f, "A"), 1);
    EXPECT_EQ(test::readAll(f), QByteArray("[B]\r\nc=3\r\n"));
    EXPECT_TRUE(prompter.calls().isEmpty());

    // Each failed delete returns 0, raises one message and leaves the file unchanged.
    EXPECT_EQ(ini.DeleteKey(f, "B", "zz"), 0);
    EXPECT_EQ(prompter.last().text, "Key, zz, Not Found. ~(DeleteKey)" + kVerify);
    EXPECT_EQ(ini.DeleteKeyValue(f, "X", "c"), 0);
    EXPECT_EQ(prompter.last().text, "Section, X, Not Found. ~(DeleteKeyValue)" + kVerify);
    EXPECT_EQ(ini.DeleteSection(f, "X"), 0);
    EXPECT_EQ(prompter.last().text, "Section, X, Not Found. ~(DeleteSection)" + kVerify);
    EXPECT_EQ(test::readAll(f), QByteArray("[B]\r\nc=3\r\n"));
}

TEST_F(IniTest, RenameSectionKeepsPlaceAndRefusesDuplicates)
{
    // The blank line at the start and the one inside [B] are gone after the rename, since the file
    // is written back without them.
    const QString f = file("r.ini", "\r\n[A]\r\na=1\r\n[B]\r\n\r\nb=2\r\n[C]\r\nc=3\r\n");
    EXPECT_EQ(ini.RenameSection(f, "B", "Bee"), 1);
    EXPECT_EQ(test::readAll(f), QByteArray("[A]\r\na=1\r\n[Bee]\r\nb=2\r\n[C]\r\nc=3\r\n"));

    // Renaming onto an existing section is refused with 0 and the file stays the same.
    EXPECT_EQ(ini.RenameSection(f, "C", "A"), 0);
    EXPECT_EQ(prompter.last().text, "A allready exists.  ~(RenameSection)");
    EXPECT_EQ(prompter.last().caption, "Duplicate Section");
    EXPECT_EQ(test::readAll(f), QByteArray("[A]\r\na=1\r\n[Bee]\r\nb=2\r\n[C]\r\nc=3\r\n"));

    // The last line of the file.
    const QString g = file("r2.ini", "[A]\r\na=1\r\n[Z]");
    EXPECT_EQ(ini.RenameSection(g, "Z", "Y"), 1);
    EXPECT_EQ(test::readAll(g), QByteArray("[A]\r\na=1\r\n[Y]\r\n"));
}

TEST_F(IniTest, RenameKey)
{
    const QString f = file("k.ini", "[A]\r\nold=value 1\r\nkeep=2\r\n[B]\r\nold=other\r\n");
    // Only the key in the named section is renamed; B's "old" keeps its value.
    EXPECT_EQ(ini.RenameKey(f, "A", "old", "fresh"), 1);
    EXPECT_EQ(ini.ReadValue(f, "A", "fresh"), "value 1");
    EXPECT_FALSE(ini.KeyExists(f, "A", "old"));
    EXPECT_EQ(ini.ReadValue(f, "B", "old"), "other");
    // Renaming onto a key that already exists in the section is refused.
    EXPECT_EQ(ini.RenameKey(f, "A", "fresh", "keep"), 0);
    EXPECT_EQ(prompter.last().text, "keep allready exists in the section, A.  ~(RenameKey)");
    EXPECT_EQ(prompter.last().caption, "Duplicate Key.");
    EXPECT_EQ(ini.RenameKey(f, "A", "missing", "x"), 0);
    EXPECT_EQ(prompter.last().text, "Key, missing, Not Found. ~(RenameKey)" + kVerify);
}

TEST_F(IniTest, CodePageTextSurvives)
{
    const QString path = dir.path() + "/cp.ini";
    ini.CurrentIniFile = path;
    ini.WriteCurrentValue(QStringLiteral("Caf\u00e9 \u20ac \u65e5"), "S", "k");
    // The value is stored one byte per character in a code page, not UTF-8; the character the code
    // page cannot hold is written as "?" and reads back as "?".
    EXPECT_EQ(test::readAll(path), QByteArray("[S]\r\nk=Caf\xe9 \x80 ?\r\n"));
    EXPECT_EQ(ini.ReadCurrentValue("S", "k"), QStringLiteral("Caf\u00e9 \u20ac ?"));
}

} // namespace
