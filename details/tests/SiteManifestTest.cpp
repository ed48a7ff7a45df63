// The site's manifest on its own: what the reader makes of well-formed,
// stopped and malformed manifests, and that what the writer's pieces make
// reads back.
#include "details/SiteManifest.h"
#include "details/SiteFolder.h"
#include "details/SiteHash.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <gtest/gtest.h>
#include <iterator>

using namespace kova::details::site;

namespace
{

using State = OldManifest::State;

const QByteArray Head = "kovasite 3\noptions 0123456789abcdef\nindex 00000000000000ff\n";

struct Case {
    const char *name;
    QByteArray bytes;
    State state;
    QList<QByteArray> names; // listed, in any order
    bool inPlace;            // for a manifest read
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class ManifestCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(ManifestCases, Reads)
{
    const Case &c = GetParam();
    const OldManifest m = parseManifest(c.bytes);
    EXPECT_EQ(int(m.state), int(c.state));
    // (A foreign manifest is never brought up to date in place: it is
    // written again whole at the end of the run, whatever it says here.)
    if (m.state != State::Foreign) {
        EXPECT_EQ(m.inPlace, c.inPlace);
    }
    ASSERT_EQ(m.entries.size(), size_t(c.names.size()));
    for (const QByteArray &name : c.names) {
        const OldManifest::Entry *e = m.find(nameHash(name));
        ASSERT_NE(e, nullptr) << name.constData();
        EXPECT_EQ(m.nameOf(*e), name);
    }
    for (size_t k = 1; k < m.entries.size(); ++k)
        EXPECT_LE(m.entries[k - 1].name, m.entries[k].name);
    if (m.state != State::Foreign && m.state != State::Missing) {
        EXPECT_TRUE(m.lines().isEmpty() || m.lines().endsWith('\n'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Manifest, ManifestCases,
    ::testing::Values(
        Case{"complete",
             Head + "complete\n00000000000000a0 Zelda.htm\n00000000000000a1 Zelda-tips.htm\n",
             State::Complete,
             {"Zelda.htm", "Zelda-tips.htm"},
             true},
        Case{"complete without pages", Head + "complete\n", State::Complete, {}, true},
        Case{"upper-case digits",
             Head + "complete\n00000000000000AF Zelda.htm\n",
             State::Complete,
             {"Zelda.htm"},
             true},
        Case{"marked in place",
             Head + "underway\n00000000000000a0 Zelda.htm\n",
             State::Unfinished,
             {"Zelda.htm"},
             true},
        Case{"written again unfinished",
             Head + "unfinished\n0000000000000000 Zelda.htm\n",
             State::Unfinished,
             {"Zelda.htm"},
             false},
        Case{"an earlier version's",
             "kovasite 2" + Head.mid(10) + "complete\n00000000000000a0 Old.htm\n",
             State::Older,
             {"Old.htm"},
             false},
        // A stopped run may leave half a line: not a name it made.
        Case{"unfinished with a cut line",
             Head + "underway\n00000000000000a0 Zelda.htm\n00000000000000a1 Zel",
             State::Unfinished,
             {"Zelda.htm"},
             false},
        // A finished one has none; its last line without a break still counts.
        Case{"complete without the last break",
             Head + "complete\n00000000000000a0 Zelda.htm",
             State::Complete,
             {"Zelda.htm"},
             false},
        Case{"complete with a cut line",
             Head + "complete\n00000000000000a0 Zelda.htm\n00000000000000a1 ",
             State::Foreign,
             {},
             false},
        Case{"empty file", "", State::Foreign, {}, false},
        Case{"another program's", "<html>\n</html>\n", State::Foreign, {}, false},
        Case{"a newer version's", "kovasite 4" + Head.mid(10) + "complete\n", State::Foreign, {}, false},
        Case{"Windows line breaks",
             "kovasite 3\r\noptions 0123456789abcdef\r\nindex 00000000000000ff\r\ncomplete\r\n",
             State::Foreign,
             {},
             false},
        Case{"options hash too short",
             "kovasite 3\noptions 0123456789abcde\nindex 00000000000000ff\ncomplete\n",
             State::Foreign,
             {},
             false},
        Case{"options hash not hexadecimal",
             "kovasite 3\noptions 0123456789abcdeg\nindex 00000000000000ff\ncomplete\n",
             State::Foreign,
             {},
             false},
        Case{"no index line", "kovasite 3\noptions 0123456789abcdef\ncomplete\n", State::Foreign, {}, false},
        Case{"head only", "kovasite 3\n", State::Foreign, {}, false},
        Case{
            "unknown state word", Head + "finished\n00000000000000a0 Zelda.htm\n", State::Foreign, {}, false},
        Case{"line without a name", Head + "complete\n00000000000000a0 \n", State::Foreign, {}, false},
        Case{"hash too short", Head + "complete\n0000000000000a0 Zelda.htm\n", State::Foreign, {}, false},
        Case{"hash not hexadecimal",
             Head + "complete\n00000000000000x0 Zelda.htm\n",
             State::Foreign,
             {},
             false},
        Case{"a name in a sub-folder",
             Head + "complete\n00000000000000a0 sub/Zelda.htm\n",
             State::Foreign,
             {},
             false},
        Case{"a name outside the folder",
             Head + "complete\n00000000000000a0 ..\\Zelda.htm\n",
             State::Foreign,
             {},
             false},
        Case{"the parent folder", Head + "complete\n00000000000000a0 ..\n", State::Foreign, {}, false},
        Case{"the manifest itself",
             Head + "complete\n00000000000000a0 .kovasite\n",
             State::Foreign,
             {},
             false},
        Case{"the temporary file",
             Head + "complete\n00000000000000a0 .kovasite.tmp\n",
             State::Foreign,
             {},
             false},
        Case{"a NUL in a name",
             Head + "complete\n00000000000000a0 Zel" + QByteArray(1, '\0') + "da.htm\n",
             State::Foreign,
             {},
             false},
        // One bad line makes the whole file unreadable: nothing is removed on
        // the word of the lines before it.
        Case{"a bad line after good ones",
             Head + "complete\n00000000000000a0 Zelda.htm\nnot a manifest line at all\n",
             State::Foreign,
             {},
             false}),
    [](const ::testing::TestParamInfo<Case> &info) {
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            name += std::isalnum(uchar(*p)) ? *p : '_';
        return name;
    });

// What the writer's pieces make is read back as written: the head's hashes,
// each line's hash found by its name's, the lines as they stand, and the
// words a run changes in place where they stand.
TEST(Manifest, WrittenPiecesReadBack)
{
    QByteArray bytes = manifestHead(0x0123456789abcdefull, 0xfedcba9876543210ull, Complete);
    appendManifestLine(bytes, 0x1111, "index.html");
    appendManifestLine(bytes, 0xa0a0a0a0a0a0a0a0ull, "Mario_Kart", ".htm");
    appendManifestLine(bytes, 0, "Mario_Kart", "-strategy.htm");
    appendManifestLine(bytes, 0xffffffffffffffffull, "Zelda-tips.htm");
    EXPECT_TRUE(bytes.startsWith("kovasite 3\noptions 0123456789abcdef\nindex fedcba9876543210\ncomplete\n"));
    EXPECT_TRUE(bytes.contains("\n0000000000000000 Mario_Kart-strategy.htm\n"));

    const OldManifest m = parseManifest(bytes);
    ASSERT_EQ(int(m.state), int(State::Complete));
    EXPECT_EQ(m.options, 0x0123456789abcdefull);
    EXPECT_EQ(m.indexInputs, 0xfedcba9876543210ull);
    EXPECT_TRUE(m.inPlace);
    EXPECT_EQ(m.fileSize, bytes.size());
    EXPECT_EQ(bytes.mid(m.stateAt, 8), QByteArray(Complete));
    EXPECT_EQ(bytes.mid(m.indexAt, 16), QByteArray("fedcba9876543210"));
    EXPECT_EQ(m.lines().toByteArray(), bytes.mid(bytes.indexOf("complete\n") + 9));
    const struct {
        const char *name;
        quint64 content;
    } expected[] = {{"index.html", 0x1111},
                    {"Mario_Kart.htm", 0xa0a0a0a0a0a0a0a0ull},
                    {"Mario_Kart-strategy.htm", 0},
                    {"Zelda-tips.htm", 0xffffffffffffffffull}};
    ASSERT_EQ(m.entries.size(), std::size(expected));
    for (const auto &e : expected) {
        const OldManifest::Entry *entry = m.find(nameHash(e.name));
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(entry->content, e.content) << e.name;
        EXPECT_EQ(m.nameOf(*entry), QByteArray(e.name));
        // A hash written over in place stands 17 bytes before its name.
        EXPECT_EQ(bytes.mid(entry->offset - 17, 17), hex(e.content) + ' ');
    }
    EXPECT_EQ(m.find(nameHash("Mario_Kart-tips.htm")), nullptr);

    // The head of a run under way lists no index hash yet.
    EXPECT_EQ(manifestHead(1, 0, Unfinished), QByteArray("kovasite 3\noptions 0000000000000001\n"
                                                         "index 0000000000000000\nunfinished\n"));
}

// A folder without a manifest has a Missing one; with one, the file's bytes
// are read, whatever their size (a large one goes through other memory).
TEST(Manifest, ReadFromTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SiteFolder folder;
    QString error;
    ASSERT_TRUE(folder.open(dir.path(), &error)) << error.toStdString();
    EXPECT_EQ(int(readManifest(folder).state), int(State::Missing));

    for (const int pages : {3, 20000}) {
        QByteArray bytes = manifestHead(7, 8, Complete);
        for (int i = 0; i < pages; ++i)
            appendManifestLine(bytes, quint64(i) + 1, "page" + QByteArray::number(i), ".htm");
        QFile file(dir.filePath(QString::fromLatin1(ManifestFile)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        const OldManifest m = readManifest(folder);
        ASSERT_EQ(int(m.state), int(State::Complete)) << pages;
        EXPECT_EQ(m.bytes, bytes);
        ASSERT_EQ(m.entries.size(), size_t(pages));
        const OldManifest::Entry *last = m.find(nameHash("page" + QByteArray::number(pages - 1) + ".htm"));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->content, quint64(pages));
    }
}

} // namespace
