#include "Installer.h"
#include "RarAdapter.h"
#include "ScriptedPrompter.h"
#include "TestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::updater;
using namespace kova::updater::rar;

namespace {

struct RecordingView : InstallView {
    QStringList files, archives, percents;
    QList<double> fractions;
    std::function<void()> onPump;
    void setFileLabel(const QString &t) override { files << t; }
    void setArchiveLabel(const QString &t) override { archives << t; }
    void setProgress(double f) override { fractions << f; }
    void setPercent(const QString &t) override { percents << t; }
    void pumpEvents() override
    {
        if (onPump)
            onPump();
    }
};

QString md5(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(test::readAll(path), QCryptographicHash::Md5).toHex());
}

// Every path below root, "/"-separated and relative, links marked with "@".
QStringList tree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo info(p);
        out << QDir(root).relativeFilePath(p) + (info.isSymLink() ? "@" : info.isDir() ? "/" : "");
    }
    out.sort();
    return out;
}

// Writes an archive with libarchive: format "ustar", "zip" or "7zip".
void makeArchive(const QString &path, const char *format, const QList<std::pair<QString, QByteArray>> &entries)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_by_name(a, format);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto &[name, data] : entries) {
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The destination sits two folders deep in a sandbox, so anything
        // that climbs out of it lands where the test can see it.
        sandbox = dir.path() + QStringLiteral("/sandbox");
        dest = sandbox + QStringLiteral("/a/b/Ziel-\u00e4/");
        QDir().mkpath(dest);
    }
    Installer::Outcome install(const QString &fixture)
    {
        Installer installer(prompter, &view);
        const auto outcome = installer.ExtractArchive(dest, test::fixture(QStringLiteral("rar/") + fixture));
        extracted = installer.entriesExtracted();
        failed = installer.entriesFailed();
        return outcome;
    }
    QStringList messageTexts() const
    {
        QStringList out;
        for (const auto &m : prompter.messages())
            out << m.text;
        return out;
    }
    // Nothing in the sandbox outside the destination.
    void expectNothingOutside()
    {
        for (const QString &p : tree(sandbox))
            EXPECT_TRUE(p.startsWith(QStringLiteral("a/b/Ziel-\u00e4")) || p == "a/" || p == "a/b/")
                << p.toStdString();
    }

    QTemporaryDir dir;
    QString sandbox, dest;
    ScriptedPrompter prompter;
    RecordingView view;
    int extracted = 0, failed = 0;
};

TEST_F(ArchiveTest, ValidArchivesExtractCompletely)
{
    struct Case {
        const char *fixture;
        QStringList tree;
    } cases[] = {
        {"rar4_single_cc0.rar", {"testfile.txt"}},
        {"rar5_single_cc0.rar", {"testfile.txt"}},
        {"rar4_multi_subdir_symlink.rar",
         {"test.txt", "testdir/", "testdir/test.txt", "testemptydir/", "testlink@"}},
        {"rar4_subdirs.rar",
         {"sub/", "sub/dir1/", "sub/dir1/file1.txt", "sub/dir2/", "sub/dir2/file2.txt", "sub/empty/",
          "sub/with space/", "sub/with space/long fn.txt", QString::fromUtf8("sub/üȵĩöḋè/"),
          QString::fromUtf8("sub/üȵĩöḋè/file.txt")}},
        {"rar4_empty_file.rar", {"bar.txt", "empty.txt", "foo.txt"}},
        {"rar4_unicode_with_empty_file.rar",
         {QString::fromUtf8("abcdefghijklmnopqrsテスト.txt"), QString::fromUtf8("表だよ/"),
          QString::fromUtf8("表だよ/ファイル@"), QString::fromUtf8("表だよ/新しいフォルダ/"),
          QString::fromUtf8("表だよ/新しいフォルダ/新規テキスト ドキュメント.txt"),
          QString::fromUtf8("表だよ/漢字長いファイル名long-filename-in-漢字.txt")}},
        {"rar5_empty_file.rar", {"afile.txt"}},
        {"rar5_multi_compressed.rar", {"test1.bin", "test2.bin", "test3.bin", "test4.bin"}},
        {"rar5_win32_multi.rar",
         {"test.bin", "test1.bin", "test2.bin", "test3.bin", "test4.bin", "test5.bin", "test6.bin", "testdir/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        prompter.clear();
        EXPECT_EQ(install(c.fixture), Installer::Outcome::Completed);
        EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join("|").toStdString();
        EXPECT_EQ(tree(dest), c.tree) << tree(dest).join(" ").toStdString();
        EXPECT_EQ(failed, 0);
    }
}

TEST_F(ArchiveTest, ContentsAreExact)
{
    ASSERT_EQ(install("rar4_single_cc0.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(test::readAll(dest + "testfile.txt"), QByteArray("Testing 123\n"));
    ASSERT_EQ(install("rar4_compressed_normal.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(md5(dest + "LibarchiveAddingTest.html"), "78943e839b05c89a973845de122285a2");
    EXPECT_EQ(md5(dest + "testdir/LibarchiveAddingTest.html"), "78943e839b05c89a973845de122285a2");
    EXPECT_EQ(QFileInfo(dest + "testlink").symLinkTarget(), QFileInfo(dest + "LibarchiveAddingTest.html").absoluteFilePath());
    ASSERT_EQ(install("rar5_multi_compressed.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(md5(dest + "test1.bin"), "b0ee823da852a3d713823eb5d04760bb");
    EXPECT_EQ(md5(dest + "test4.bin"), "067610695188b994e2dec3b4543e62e6");
    ASSERT_EQ(install("rar4_empty_file.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(QFileInfo(dest + "empty.txt").size(), 0);
    EXPECT_EQ(test::readAll(dest + "bar.txt"), QByteArray("bar"));
    ASSERT_EQ(install("rar4_subdirs.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(test::readAll(dest + QString::fromUtf8("sub/üȵĩöḋè/file.txt")), QByteArray("file\n"));
}

TEST_F(ArchiveTest, DamagedArchivesStopWithTheirCode)
{
    struct Case {
        const char *fixture;
        QString message;
    } cases[] = {
        {"rar4_damaged_invalid1.rar", "Error: archive header broken"},
        {"rar4_damaged_bad_header_crc.rar", "Error: archive header broken"},
        {"rar4_truncated_derived.rar", "Error: archive header broken"},
        {"rar5_damaged_truncated_huff.rar", "Error: archive header broken"},
        {"rar5_truncated_derived.rar", "Error: archive header broken"},
        {"README.md", "Error: this is not a valid rar archive: " + test::fixture("rar/README.md")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        prompter.clear();
        EXPECT_EQ(install(c.fixture), Installer::Outcome::Stopped);
        ASSERT_EQ(prompter.messages().size(), 1) << messageTexts().join("|").toStdString();
        EXPECT_EQ(prompter.messages().at(0).text, c.message);
        EXPECT_EQ(prompter.messages().at(0).caption, "KOVAUpdate");
        EXPECT_EQ(prompter.messages().at(0).icon, Icon::Critical);
        // Met in the first pass: nothing is extracted.
        EXPECT_TRUE(tree(dest).isEmpty()) << tree(dest).join(" ").toStdString();
    }
    prompter.clear();
    Installer installer(prompter, &view);
    EXPECT_EQ(installer.ExtractArchive(dest, dir.path() + "/none.rar"), Installer::Outcome::Missing);
    EXPECT_EQ(prompter.last().text, "Archive " + dir.path() + "/none.rar not found!");
}

TEST_F(ArchiveTest, EscapeAttemptsWriteNothingOutside)
{
    struct Case {
        const char *fixture;
        QString refused;
        QStringList inside;
    } cases[] = {
        {"rar4_dotdot_parent_dir.rar", "../../tmp/existing-file", {}},
        {"rar4_dotdot_sibling_prefix.rar", "../extract_evil/pwned.txt", {}},
        {"rar4_dotdot_name_derived.rar", "../tfile.txt", {}},
        {"rar5_dotdot_name_derived.rar", "../tfile.txt", {}},
        {"rar4_absolute_name_derived.rar", "/tmp/tfi.txt", {}},
        {"rar5_absolute_name_derived.rar", "/tmp/tfi.txt", {}},
        // The link that points out is refused; the file behind it then lands
        // in a real folder inside the destination.
        {"rar5_symlink_traversal.rar", "up", {"up/", "up/pwned.txt"}},
    };
    const bool tmpFileBefore = QFileInfo::exists("/tmp/tfi.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        QDir(sandbox).removeRecursively();
        QDir().mkpath(dest);
        prompter.clear();
        EXPECT_EQ(install(c.fixture), Installer::Outcome::Completed);
        ASSERT_EQ(prompter.messages().size(), 1) << messageTexts().join("|").toStdString();
        EXPECT_EQ(prompter.messages().at(0).text, "Error: writing file " + c.refused);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(tree(dest), c.inside);
        expectNothingOutside();
    }
    EXPECT_EQ(QFileInfo::exists("/tmp/tfi.txt"), tmpFileBefore);
}

TEST_F(ArchiveTest, ExtractionRefusesToWriteThroughALink)
{
    // A link left in the destination by someone else is not followed.
    const QString outside = sandbox + "/outside";
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, dest + "testdir"));
    EXPECT_EQ(install("rar4_multi_subdir_symlink.rar"), Installer::Outcome::Completed);
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(messageTexts().contains("Error: writing file testdir/test.txt"));
    EXPECT_TRUE(QFileInfo::exists(dest + "test.txt"));
}

TEST_F(ArchiveTest, ProgressLabelsAndPercentages)
{
    const QString archive = dir.path() + "/three.tar";
    makeArchive(archive, "ustar", {{"A.txt", QByteArray(10, 'a')}, {"Dir/B.txt", QByteArray(20, 'b')},
                                   {"c.txt", QByteArray(70, 'c')}});
    Installer installer(prompter, &view);
    ASSERT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
    EXPECT_EQ(installer.totalSize(), 100);
    EXPECT_EQ(view.percents, QStringList({"0%", "10%", "30%", "100%"}));
    EXPECT_EQ(view.files, QStringList({"testing - a.txt", "testing - dir/b.txt", "testing - c.txt", "a.txt",
                                       "dir/b.txt", "c.txt"}));
    EXPECT_EQ(view.archives.first(), "testing - three.tar");
    EXPECT_EQ(view.archives.last(), "three.tar");
    EXPECT_EQ(test::readAll(dest + "Dir/B.txt"), QByteArray(20, 'b'));

    // An archive of empty entries is complete at every entry.
    const QString empty = dir.path() + "/empty.zip";
    makeArchive(empty, "zip", {{"e1", {}}, {"e2", {}}});
    view.percents.clear();
    ASSERT_EQ(installer.ExtractArchive(dest, empty), Installer::Outcome::Completed);
    EXPECT_EQ(view.percents, QStringList({"0%", "100%", "100%"}));
}

TEST_F(ArchiveTest, OtherFormatsInstallToo)
{
    for (const char *format : {"zip", "7zip", "ustar"}) {
        SCOPED_TRACE(format);
        const QString archive = dir.path() + "/pack." + format;
        makeArchive(archive, format, {{QString::fromUtf8("Spiele/Über.txt"), "hello"}});
        Installer installer(prompter, &view);
        EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
        EXPECT_EQ(test::readAll(dest + QString::fromUtf8("Spiele/Über.txt")), QByteArray("hello"));
    }
}

TEST_F(ArchiveTest, WriteErrorOnOneEntryDoesNotStopTheOthers)
{
    const QString archive = dir.path() + "/three.zip";
    makeArchive(archive, "zip", {{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}});
    // b.txt cannot be written: a folder holds its place.
    QDir().mkpath(dest + "b.txt");
    Installer installer(prompter, &view);
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
    EXPECT_EQ(messageTexts(), QStringList({"Error: writing file b.txt"}));
    EXPECT_EQ(test::readAll(dest + "a.txt"), "1");
    EXPECT_EQ(test::readAll(dest + "c.txt"), "3");
}

TEST_F(ArchiveTest, AbortEndsThePassAfterTheCurrentEntry)
{
    const QString archive = dir.path() + "/three.zip";
    makeArchive(archive, "zip", {{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}});
    Installer installer(prompter, &view);
    int pumps = 0;
    view.onPump = [&] {
        if (++pumps == 4) // first pass took three; abort after the first extracted entry
            installer.abort();
    };
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Aborted);
    EXPECT_EQ(tree(dest), QStringList({"a.txt"}));
}

TEST_F(ArchiveTest, ABrokenEntryLeavesNoHalfWrittenFile)
{
    // Straight through the adapter: the second pass meets the damage in the
    // fourth entry, whose data cannot be unpacked.
    RAROpenArchiveData open{test::fixture("rar/rar4_truncated_derived.rar"), RAR_OM_EXTRACT};
    Handle h = RAROpenArchive(open);
    ASSERT_NE(h, nullptr);
    QList<int> results;
    QStringList names;
    for (;;) {
        RARHeaderData header;
        const int r = RARReadHeader(h, header);
        if (r != 0) {
            results << r;
            break;
        }
        names << header.FileName;
        const int p = RARProcessFile(h, RAR_EXTRACT, dest, dest + header.FileName);
        results << p;
        if (p != 0)
            break;
    }
    EXPECT_EQ(RARCloseArchive(h), 0);
    EXPECT_EQ(results, QList<int>({0, 0, 0, ERAR_BAD_DATA}));
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.last(), "testdir/LibarchiveAddingTest.html");
    // The broken entry is not there at all, not even under a temporary name.
    EXPECT_EQ(tree(dest), QStringList({"LibarchiveAddingTest.html", "testdir/", "testdir/test.txt", "testlink@"}));
    EXPECT_EQ(md5(dest + "LibarchiveAddingTest.html"), "78943e839b05c89a973845de122285a2");

    RAROpenArchiveData missing{dir.path() + "/nothing.rar", RAR_OM_LIST};
    EXPECT_EQ(RAROpenArchive(missing), nullptr);
    EXPECT_EQ(missing.OpenResult, ERAR_EOPEN);
}

} // namespace
