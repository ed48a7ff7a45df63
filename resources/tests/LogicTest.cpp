/*
 * Unit tests for the resources layer that run without any window. They cover the download pages
 * built and written for each section, compared byte for byte with stored pages; the download
 * addresses read from settings; markup escaping; the splitting and reading of the pipe-separated
 * list files; and reading and writing reviews and companies in INI files. INI access goes through
 * an INIFunctions bound to a scripted prompter, so any message it raises is recorded instead of
 * shown. Each test gets a fresh temporary folder from the fixture.
 */
#include "common/HtmlText.h"
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "resources/CompanyFile.h"
#include "resources/HTMLGen.h"
#include "resources/ReviewFile.h"
#include "resources/SectionList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::resources;

namespace
{

// Fixed addresses for page building, so the built pages depend only on the test data and not on
// the defaults that the settings would supply.
DownloadSites testSites()
{
    DownloadSites s;
    s.MirrorURL1 = "http://m1.test/";
    s.MirrorURL2 = "http://m2.test/";
    s.UhsFilesURL = "http://uhs.test/";
    s.FtpMirror1URL = "ftp://ftp1.test/pub/patches/pc-patches/general-patches/";
    s.FtpMirror2Host = "ftp2.test";
    s.FtpUser = "anonymous";
    s.FtpPassword = "pw@x";
    s.FtpMirror2Provider = "Test Net";
    s.BannerScriptURL = "http://www.test/banner.js";
    return s;
}

// Path of a stored expected page in the source tree; the page test asserts the read is non-empty,
// so an unreadable page fails the case instead of being compared as empty bytes.
QString golden(const QString &name)
{
    return test::sourceDir() + "/resources/tests/data/" + name;
}

class ResourcesLogic : public ::testing::Test
{
protected:
    // Non-ASCII in the folder name catches path-encoding faults.
    QString file(const QString &name, const QByteArray &content)
    {
        // The same name always gives the same path, which the faulty-list loop relies on when it
        // writes each case to bad.kova in turn.
        const QString path = dir.path() + QStringLiteral("/Daten-\u00e9/") + name;
        test::writeAll(path, content);
        return path;
    }
    QTemporaryDir dir;
    // Declared before ini, which takes it in its initializer; members are built in declaration
    // order, so swapping the two would hand ini a prompter not yet constructed.
    ScriptedPrompter prompter;
    INIFunctions ini{prompter};
};

} // namespace

// One page per section, byte for byte against pages written by hand.
TEST_F(ResourcesLogic, PagesMatchTheHandWrittenOnes)
{
    // Each case pairs a section identifier with one entry and the stored page it must reproduce;
    // the crack name carries &, <, > and double quotes, so the stored page also fixes how they are
    // escaped.
    struct Case {
        const char *section;
        SectionEntry entry;
        const char *golden;
    } cases[] = {
        {"Cracks", {"Tom & Jerry <Deluxe> \"Gold\"", "tj&deluxe.zip", {}, {}}, "page-crack.htm"},
        {"Trainers", {"Skyline Racer +4 Trainer", "skyline-plus4.zip", {}, {}}, "page-trainer.htm"},
        {"Patches",
         {"Skyline Racer v1.1 Update", "skyline-v11.zip", "1.2 MB", "03/14/2000"},
         "page-patch.htm"},
        {"UhsHints", {"Lantern Keep Hints", "lanternkeep.uhs", {}, {}}, "page-uhs.htm"},
    };
    for (const Case &c : cases) {
        // Dereferenced without a check, because the four identifiers here are the ones sectionInfo
        // knows.
        const SectionInfo info = *sectionInfo(c.section);
        // The mini folder does not exist before the first case, so writeSectionPage has to create
        // it to return true.
        const QString out = dir.path() + "/mini/" + info.pageFile;
        ASSERT_TRUE(writeSectionPage(out, buildSectionPage(info, c.entry, testSites()))) << c.section;
        const QByteArray expected = test::readAll(golden(c.golden));
        ASSERT_FALSE(expected.isEmpty()) << c.golden;
        // Compared as std::string so that a mismatch prints both byte runs.
        EXPECT_EQ(test::readAll(out).toStdString(), expected.toStdString()) << c.section;
    }
}

TEST_F(ResourcesLogic, HeadPieceHas33Lines)
{
    // The fixed head holds 33 CR LF breaks, and the last of them closes the body tag.
    EXPECT_EQ(headPiece().count("\r\n"), 33);
    EXPECT_TRUE(headPiece().endsWith("<body bgcolor=\"black\" alink=\"silver\" text=\"#FFFFFF\">\r\n"));
}

// The second, shorter page must truncate the file; otherwise the tail of the longer first name
// would survive past the new end.
TEST_F(ResourcesLogic, SecondPageOfASectionReplacesTheFirst)
{
    const SectionInfo info = *sectionInfo("Cracks");
    const QString out = dir.path() + "/mini/" + info.pageFile;
    ASSERT_TRUE(
        writeSectionPage(out, buildSectionPage(info, {"A long first name", "a.zip", {}, {}}, testSites())));
    ASSERT_TRUE(writeSectionPage(out, buildSectionPage(info, {"B", "b.zip", {}, {}}, testSites())));
    const QByteArray bytes = test::readAll(out);
    EXPECT_TRUE(bytes.contains("pcfixes/b.zip"));
    EXPECT_FALSE(bytes.contains("first name"));
    // A crack page ends with </html> and one empty CR LF line; the patch page in the window tests
    // ends differently.
    EXPECT_TRUE(bytes.endsWith("</html>\r\n\r\n"));
}

TEST_F(ResourcesLogic, PageCannotBeWrittenWhereAFileBlocksTheFolder)
{
    // A plain file stands where the page's folder would have to be, so the write cannot succeed
    // and must return false.
    const QString blocker = file("blocker", "x");
    EXPECT_FALSE(writeSectionPage(blocker + "/DownloadCrack.htm", "page"));
}

TEST_F(ResourcesLogic, AddressesComeFromTheSettingsWithDefaults)
{
    // The settings file does not exist yet, so every key falls back to its default.
    SettingsStore store(dir.path() + "/settings.ini");
    const DownloadSites defaults = DownloadSites::fromSettings(&store);
    EXPECT_EQ(defaults.MirrorURL1, DownloadSites::defaults().MirrorURL1);
    EXPECT_FALSE(defaults.BannerScriptURL.isEmpty());
    EXPECT_TRUE(defaults.BannerScriptURL.endsWith("banner.js"));

    store.setValue("Downloads", "MirrorURL2", "http://other.test/");
    // The password holds ':', '/' and '@', each of which would split an ftp address; below they
    // appear as %3A, %2F and %40, giving s%3Ae%2Fc%40r.
    store.setValue("Downloads", "FtpPassword", "s:e/c@r");
    store.setValue("Downloads", "FtpMirror2Provider", "Prov");
    const DownloadSites s = DownloadSites::fromSettings(&store);
    EXPECT_EQ(s.MirrorURL2, "http://other.test/");
    EXPECT_EQ(s.MirrorURL1, defaults.MirrorURL1);
    // The login is encoded so the address stays whole; the caption never shows it.
    EXPECT_EQ(s.ftpMirror2Base(), "ftp://anonymous:s%3Ae%2Fc%40r@" + defaults.FtpMirror2Host +
                                      "/pub/pc-patches/general-patches/");
    // The host is not set in the store, so ftpMirror2Base above takes it from the defaults, while
    // the caption takes only the provider.
    EXPECT_EQ(s.ftpMirror2Caption(), "Switzerland : Prov (http)");
    const QString page = buildSectionPage(*sectionInfo("Patches"), {"N", "f.zip", "1", "2"}, s);
    // The raw password must not reach the built page in any form that shows it.
    EXPECT_FALSE(page.contains("s:e/c@r"));
    // A null store yields the defaults as well.
    EXPECT_EQ(DownloadSites::fromSettings(nullptr).FtpUser, "anonymous");
}

TEST_F(ResourcesLogic, EscapesMarkupCharacters)
{
    // Only &, <, > and the double quote are replaced; the single quote stays as it is.
    EXPECT_EQ(Html::attribute("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    // The file name tries to close the href attribute and open a script tag; size and date show
    // how text content is escaped.
    const QString page =
        buildSectionPage(*sectionInfo("Patches"), {"P", "x\"><script>.zip", "<1>", "&2"}, testSites());
    EXPECT_FALSE(page.contains("<script>.zip"));
    EXPECT_TRUE(page.contains("<b>&lt;1&gt;</b>"));
    EXPECT_TRUE(page.contains("<b>&amp;2</b>"));
}

TEST_F(ResourcesLogic, ListLineBreaks)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF", "a|1\r\nb|2\r\n", {"a|1", "b|2"}},
        {"lone CR", "a|1\rb|2\r", {"a|1", "b|2"}},
        {"last line without break", "a|1\r\nb|2", {"a|1", "b|2"}},
        {"lone LF stays in the line", "a|1\nb|2\r\n", {"a|1\nb|2"}},
        {"empty line kept", "a|1\r\n\r\nb|2", {"a|1", "", "b|2"}},
        {"empty file", "", {}},
        {"code page", "Caf\xe9|1\r\n", {QString::fromUtf8("Caf\u00e9|1")}},
    };
    // The cases cover each break rule: CR LF and a lone CR both end a line, a lone LF stays inside
    // it, an empty line between breaks is kept, a final break adds no extra empty line, an empty
    // file gives no lines, and the byte 0xE9 must come back as the character in the expected
    // string.
    for (const Case &c : cases)
        EXPECT_EQ(splitListLines(c.bytes), c.lines) << c.what;
}

TEST_F(ResourcesLogic, ListLayouts)
{
    // File name first for cracks and trainers, name first for hints.
    const QString f = file("l.kova", "F.zip|N\r\nG.zip|M|extra\r\n");
    const SectionListResult cracks = readSectionList(f, ListLayout::FileFirst);
    ASSERT_TRUE(cracks.ok);
    ASSERT_EQ(cracks.entries.size(), 2);
    EXPECT_EQ(cracks.entries[0].name, "N");
    EXPECT_EQ(cracks.entries[0].file, "F.zip");
    EXPECT_EQ(cracks.entries[1].name, "M");
    const SectionListResult hints = readSectionList(f, ListLayout::NameFirst);
    EXPECT_EQ(hints.entries[0].name, "F.zip");
    EXPECT_EQ(hints.entries[0].file, "N");

    // A lone CR separates the two patch lines, and the last line has no break, so both must still
    // be read with all four fields.
    const QString p = file("p.kova", "Patch A|a.zip|1 MB|01/02/2000\rPatch B|b.zip|2 KB|03/04/2001");
    const SectionListResult patches = readSectionList(p, ListLayout::Patches);
    ASSERT_TRUE(patches.ok);
    ASSERT_EQ(patches.entries.size(), 2);
    EXPECT_EQ(patches.entries[1].name, "Patch B");
    EXPECT_EQ(patches.entries[1].file, "b.zip");
    EXPECT_EQ(patches.entries[1].size, "2 KB");
    EXPECT_EQ(patches.entries[1].date, "03/04/2001");
}

TEST_F(ResourcesLogic, FaultyListsStopAtTheFaultyLine)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        ListLayout layout;
        int entries;
        int badLine;
    } cases[] = {
        {"too few fields", "a|1\r\nb\r\nc|3\r\n", ListLayout::FileFirst, 1, 2},
        {"empty line", "a|1\r\n\r\nc|3\r\n", ListLayout::NameFirst, 1, 2},
        {"empty line before the end", "a|1\r\n\r\n", ListLayout::NameFirst, 1, 2},
        {"patch with two fields", "P|p.zip|1|2\r\nQ|q.zip\r\n", ListLayout::Patches, 1, 2},
        {"first line", "nothing here\r\n", ListLayout::FileFirst, 0, 1},
    };
    for (const Case &c : cases) {
        const SectionListResult r = readSectionList(file("bad.kova", c.bytes), c.layout);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.entries.size(), c.entries) << c.what;
        EXPECT_EQ(r.badLine, c.badLine) << c.what;
    }
    const SectionListResult missing = readSectionList(dir.path() + "/none.kova", ListLayout::FileFirst);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.badLine, 0);
    // The single line is 12 characters longer than MaxListLineLength ("f|" plus the limit plus
    // 10), so the limit, not the field count, must end the reading.
    const QByteArray longLine = "f|" + QByteArray(MaxListLineLength + 10, 'x');
    EXPECT_FALSE(readSectionList(file("long.kova", longLine), ListLayout::FileFirst).ok);
}

TEST_F(ResourcesLogic, ShippedListsReadWhole)
{
    // Every shipped list, with its Windows-style path turned to forward slashes, must read without
    // a fault and hold at least three entries.
    for (const SectionInfo &s : allSections()) {
        QString rel = s.listFile;
        rel.replace('\\', '/');
        const SectionListResult r = readSectionList(test::sourceDir() + "/shipped" + rel, s.layout);
        EXPECT_TRUE(r.ok) << s.id.toStdString();
        EXPECT_GE(r.entries.size(), 3) << s.id.toStdString();
    }
}

TEST_F(ResourcesLogic, ReviewTextJoinsTheLinesAsParagraphs)
{
    Review r;
    // With only the first line set, the text is "One" followed by four empty-line separators of CR
    // LF CR LF each, giving eight breaks in all.
    r.ReviewLine[0] = "One";
    EXPECT_EQ(r.reviewText(), "One\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    // With all five lines set, the separators sit only between lines, and nothing follows "5".
    r.ReviewLine = {"1", "2", "3", "4", "5"};
    EXPECT_EQ(r.reviewText(), "1\r\n\r\n2\r\n\r\n3\r\n\r\n4\r\n\r\n5");
}

TEST_F(ResourcesLogic, SystemsComeFromTheThirdSection)
{
    // Only the [Reviews] section supplies systems, in file order; the keys of the two sections
    // before it are not systems.
    const QString cat = file("CheatDB.ini", "[CheatDatabases]\r\nPsx=psx.mdb\r\nN64=n64.mdb\r\nPc=pc.mdb\r\n"
                                            "[CheatFilesPaths]\r\nPsx=Psx\r\n"
                                            "[Reviews]\r\nPlaystation=psx.ini\r\nOther=psx.ini\r\n");
    EXPECT_EQ(reviewSystems(ini, cat), QStringList({"Playstation", "Other"}));
    const QString folder = dir.path() + "/Reviews";
    // Two systems on the same file read the same games.
    EXPECT_EQ(reviewFileFor(ini, cat, folder, "Playstation"), folder + "/psx.ini");
    EXPECT_EQ(reviewFileFor(ini, cat, folder, "Other"), folder + "/psx.ini");
    // Looking up systems and review files must not raise any prompt.
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(ResourcesLogic, GamesSortWithoutRegardToCase)
{
    // sectionNames keeps file order; the case-blind sort puts Alpha, beta, Gamma, zork, whereas a
    // plain code-point order would put Gamma before beta because capitals sort first.
    const QString f = file("r.ini", "[zork]\r\na=1\r\n[Alpha]\r\n[beta]\r\n[Gamma]\r\n");
    EXPECT_EQ(sectionNames(ini, f), QStringList({"zork", "Alpha", "beta", "Gamma"}));
    EXPECT_EQ(sortedWithoutCase(sectionNames(ini, f)), QStringList({"Alpha", "beta", "Gamma", "zork"}));
}

TEST_F(ResourcesLogic, ReviewWrittenOverAnExistingOneIsListedOnce)
{
    // Writing over an existing section must replace its values without a second [Old Game] heading
    // and leave the following section untouched.
    const QString f =
        file("psx.ini", "[Old Game]\r\nCompany=Old Co\r\nReviewLine1=old\r\n\r\n[Other]\r\nCompany=X\r\n");
    Review r;
    r.Company = "New Co";
    r.OverallRate = "9/10";
    r.ReviewLine[0] = "new";
    ASSERT_TRUE(writeReview(ini, f, "Old Game", r));
    EXPECT_EQ(sectionNames(ini, f), QStringList({"Old Game", "Other"}));
    const Review back = readReview(ini, f, "Old Game");
    EXPECT_EQ(back.Company, "New Co");
    EXPECT_EQ(back.OverallRate, "9/10");
    EXPECT_EQ(back.ReviewLine[0], "new");
    EXPECT_EQ(readReview(ini, f, "Other").Company, "X");

    // A new game gets its keys in the fixed order.
    ASSERT_TRUE(writeReview(ini, f, "New Game", r));
    // All 14 keys are written even when most fields are empty: nine fields, then the five review
    // lines.
    EXPECT_EQ(ini.NumKeys(f, "New Game"), 14);
    const QStringList order = {"Company",     "OverallRate", "Graphics",    "Sound",        "Gameplay",
                               "Control",     "Highs",       "Lows",        "FinalVerdict", "ReviewLine1",
                               "ReviewLine2", "ReviewLine3", "ReviewLine4", "ReviewLine5"};
    for (int k = 0; k < order.size(); ++k)
        EXPECT_EQ(ini.GetKey(f, "New Game", k), order[k]);
}

TEST_F(ResourcesLogic, FailedWriteIsReported)
{
    const QString blocker = file("blocker", "x");
    // Both writers report a blocked folder by returning false.
    EXPECT_FALSE(writeReview(ini, blocker + "/psx.ini", "Game", Review{}));
    EXPECT_FALSE(writeCompany(ini, blocker + "/Companys.ini", "Co", Company{}));
}

TEST_F(ResourcesLogic, CompanyOverAnExistingOneIsListedOnce)
{
    const QString f = file("Companys.ini", "[Acme]\r\nWWW=http://old\r\nFTP=ftp.old\r\n[Zeta]\r\nWWW=z\r\n");
    Company c;
    c.WWW = "www.acme.example";
    c.FTP = "ftp.acme.example";
    // Address[1] and Email[6] are 0-based, so they are stored as Address2 and Email7.
    c.Address[1] = "Line two";
    c.Email[6] = "seven@acme.example";
    ASSERT_TRUE(writeCompany(ini, f, "Acme", c));
    EXPECT_EQ(sectionNames(ini, f), QStringList({"Acme", "Zeta"}));
    const Company back = readCompany(ini, f, "Acme");
    EXPECT_EQ(back.WWW, "www.acme.example");
    // The three address lines are joined with CR LF; with only the middle one set, the result is
    // an empty line, "Line two" and an empty line.
    EXPECT_EQ(back.addressText(), "\r\nLine two\r\n");
    EXPECT_EQ(back.homePageTarget(), "www.acme.example");
    EXPECT_EQ(back.ftpTarget(), "ftp://ftp.acme.example");
    EXPECT_EQ(back.emailTarget(6), "mailto:seven@acme.example");
    // 17 keys: five single fields, three address lines, Games, Other and seven emails.
    EXPECT_EQ(ini.NumKeys(f, "Acme"), 17);
    const QStringList order = {"WWW",      "FTP",      "Telephone", "Fax",    "BBS",    "Address1",
                               "Address2", "Address3", "Games",     "Other",  "Email1", "Email2",
                               "Email3",   "Email4",   "Email5",    "Email6", "Email7"};
    for (int k = 0; k < order.size(); ++k)
        EXPECT_EQ(ini.GetKey(f, "Acme", k), order[k]);

    // A missing file is created by the first company.
    const QString fresh = dir.path() + "/Companys.ini";
    ASSERT_TRUE(writeCompany(ini, fresh, "First", c));
    EXPECT_EQ(sectionNames(ini, fresh), QStringList({"First"}));
}

// A download page keeps names beyond the code page as numeric references,
// and a file name goes into the link so the browser asks for that very file.
TEST_F(ResourcesLogic, PagesKeepEveryCharacterAndLinkTheFileAsNamed)
{
    DownloadSites sites = testSites();
    // A mirror address holding a space and a double quote; in the link the space becomes %20 and
    // the quote is escaped as &quot;.
    sites.MirrorURL1 = "http://m1.test/a b\"/";
    const SectionInfo info = *sectionInfo("Cracks");
    const QString out = dir.path() + "/mini/" + info.pageFile;
    ASSERT_TRUE(writeSectionPage(
        out, buildSectionPage(info, {QString::fromUtf8("\u65e5\u672c Crack <v2>"), "fix #2 100%.zip", {}, {}},
                              sites)));
    const QByteArray bytes = test::readAll(out);
    // Each character outside the code page becomes a decimal character reference, so no '?'
    // replacement may appear anywhere in the bytes.
    EXPECT_TRUE(bytes.contains("&#26085;&#26412; Crack &lt;v2&gt;")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains('?'));
    // In the file name, the space, '#' and '%' are percent-encoded as %20, %23 and %25, so the
    // browser cannot read '#' as a fragment or '%' as the start of an escape.
    EXPECT_TRUE(bytes.contains("<a href=\"http://m1.test/a%20b&quot;/pcfixes/fix%20%232%20100%25.zip\">"))
        << bytes.toStdString();
}

// A review whose game name would make a section of its own is refused as a
// whole: one message, nothing written.
TEST_F(ResourcesLogic, ReviewThatWouldNotReadBackIsNotWritten)
{
    const QByteArray before = "[Old Game]\r\nCompany=Old Co\r\n";
    // The file's exact bytes are kept so the test can show that neither refused write touched it.
    const QString f = file("psx.ini", before);
    Review r;
    r.Company = "New Co";
    // A CR LF inside the game name would start a fresh "[Old Game]" heading line.
    EXPECT_FALSE(writeReview(ini, f, "Game\r\n[Old Game]", r));
    // A line break inside a value would begin a new "Company=" key line, so this write must be
    // refused too.
    r.Highs = "good\r\nCompany=Hacked";
    EXPECT_FALSE(writeReview(ini, f, "Game", r));
    EXPECT_EQ(test::readAll(f), before);
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0].caption, "Cannot Write");
    EXPECT_TRUE(prompter.messages()[1].text.startsWith("The value of the key \"Highs\" holds a line break."));
}
