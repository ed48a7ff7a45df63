/*
 * Tests the installer's archive extraction end to end: each test builds or picks an archive, runs
 * Installer::ExtractArchive into a destination two folders deep in a temporary sandbox, then
 * checks the outcome, the prompter's messages and the resulting file tree. Helpers write tar, zip
 * and 7z archives through libarchive, list a tree with link and folder markers, and snapshot modes
 * and contents, so a before/after comparison shows whether a failed, aborted or refused install
 * left the destination exactly as it was. RecordingView stores every label, percent and progress
 * value the installer reports and runs a test's hook at each event pump, which is how aborts and
 * mid-install damage are injected. The fixture keeps one prompter and one view across installs, so
 * tests clear the prompter between cases.
 */
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "updater/Installer.h"
#include "updater/RarAdapter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kova;
using namespace kova::updater;
using namespace kova::updater::rar;

namespace
{

// A view that stores each call in order so tests can compare the exact sequence of labels and
// percentages. Tests that set onPump clear it afterwards, because the view outlives the installer
// that calls it.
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
        // The hook is optional; with none set, pumping does nothing.
        if (onPump)
            onPump();
    }
};

QString md5(const QString &path)
{
    // Hex digest of a file's whole content, compared against fixed digests and used in snapshot()
    // lines.
    return QString::fromLatin1(
        QCryptographicHash::hash(test::readAll(path), QCryptographicHash::Md5).toHex());
}

// Every path below root, "/"-separated and relative, links marked with "@".
QStringList tree(const QString &root)
{
    // Relies on QDirIterator not descending into linked folders by default, so a link to a folder
    // appears once as "name@" and its target's content is not listed.
    QStringList out;
    // Hidden and System are included so dot files, dangling links and special files are not
    // silently skipped.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo info(p);
        // The link test comes first, so a link to a folder is marked "@" rather than "/"; a folder
        // "testdir" gives "testdir/", a link "testlink" gives "testlink@".
        out << QDir(root).relativeFilePath(p) + (info.isSymLink() ? "@" : info.isDir() ? "/" : "");
    }
    // Sorting is case-sensitive, so uppercase names come first: "Sub/", "Sub/b.txt", "a.txt".
    // Expected lists in the tests are written in this order.
    out.sort();
    return out;
}

// Writes an archive with libarchive: format "ustar", "zip" or "7zip".
void makeArchive(const QString &path, const char *format,
                 const QList<std::pair<QString, QByteArray>> &entries)
{
    // Each entry is a regular file with mode 0644 and the given content; links and special modes
    // need writeEntries instead.
    struct archive *a = archive_write_new();
    // The format name goes to libarchive unchanged; tests pass "ustar", "zip", "7zip" and "pax".
    archive_write_set_format_by_name(a, format);
    // ASSERT_EQ in a helper returns only from the helper, so the calling test goes on and fails at
    // its own checks.
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto &[name, data] : entries) {
        struct archive_entry *e = archive_entry_new();
        // The UTF-8 setter keeps non-ASCII names such as "Spiele/Über.txt" intact in every format.
        archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size must be set before the header, since tar stores it there and the data written
        // must match it.
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Which of the three tar entry types writeEntries emits for an Entry.
enum class Kind { File, Symlink, Hardlink };
struct Entry {
    QString name;
    Kind kind;
    QByteArray data; // a file's content, a link's target
    // Used only for Kind::File; links are written with fixed permissions.
    int mode = 0644;
};

// Writes a tar archive with links as well as files.
void writeEntries(const QString &path, const QList<Entry> &entries)
{
    struct archive *a = archive_write_new();
    // A restricted pax tar, which can carry symbolic links, hard links and modes with setuid or
    // setgid bits.
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Entry &en : entries) {
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, en.name.toUtf8().constData());
        if (en.kind == Kind::Symlink) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            // For a symbolic link, data is the target text as stored, e.g. "." or "l2/..", not a
            // resolved path.
            archive_entry_set_symlink(e, en.data.constData());
            archive_write_header(a, e);
        } else if (en.kind == Kind::Hardlink) {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // A hard link names another entry's path in the archive; with size 0 no data follows
            // its header.
            archive_entry_set_hardlink(e, en.data.constData());
            archive_entry_set_size(e, 0);
            archive_write_header(a, e);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            // The mode is written as given, so 04755 or 0 reach the installer unchanged.
            archive_entry_set_perm(e, en.mode);
            archive_entry_set_size(e, en.data.size());
            archive_write_header(a, e);
            archive_write_data(a, en.data.constData(), en.data.size());
        }
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

int modeOf(const QString &path)
{
    struct stat st;
    // lstat reports a link's own mode rather than its target's; masking with 07777 keeps
    // permission, setuid, setgid and sticky bits and drops the file type, so 0100755 becomes 0755.
    // A missing path gives -1.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Every path below root with its kind, mode and content (or link target),
// to compare a folder byte for byte before and after.
QStringList snapshot(const QString &root)
{
    // One line per path such as "a.txt 644 <digest>", "Sub/ 755" or "top@ 777 -> /full/target";
    // equal snapshots mean equal names, kinds, modes, link targets and contents.
    QStringList out;
    for (const QString &p : tree(root)) {
        // Strips the "@" or "/" marker tree() added, so "Sub/" becomes root + "/Sub".
        const QString full = root + "/" + QString(p).remove(QRegularExpression("[@/]$"));
        QString line = p + " " + QString::number(modeOf(full), 8);
        const QFileInfo info(full);
        // symLinkTarget() gives an absolute path, so a retargeted link changes the line; folders
        // carry only their mode.
        if (info.isSymLink())
            line += " -> " + info.symLinkTarget();
        else if (info.isFile())
            line += " " + md5(full);
        out << line;
    }
    return out;
}

// Each test gets a fresh temporary folder; install() and the helpers share its prompter and view,
// so counters and messages accumulate until cleared.
class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The destination sits two folders deep in a sandbox, so anything
        // that climbs out of it lands where the test can see it.
        sandbox = dir.path() + QStringLiteral("/sandbox");
        // The trailing "/" lets tests write dest + "name"; the "ä" puts a non-ASCII character in
        // every destination path.
        dest = sandbox + QStringLiteral("/a/b/Ziel-\u00e4/");
        // mkpath also creates the sandbox and the "a" and "b" folders that expectNothingOutside()
        // allows.
        QDir().mkpath(dest);
    }
    Installer::Outcome install(const QString &fixture)
    {
        // A new Installer per call, so abort state and counters from one install never carry into
        // the next.
        Installer installer(prompter, &view);
        // Fixture names are relative to the "rar/" test data folder.
        const auto outcome = installer.ExtractArchive(dest, test::fixture(QStringLiteral("rar/") + fixture));
        // Copied out because the installer is destroyed when this method returns.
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
        // Allowed are the two parent folders and anything whose relative path starts with the
        // destination's name, the destination itself included; a file such as "a/escaped.txt" or
        // "a/b/x" fails the check and is printed.
        for (const QString &p : tree(sandbox))
            EXPECT_TRUE(p.startsWith(QStringLiteral("a/b/Ziel-\u00e4")) || p == "a/" || p == "a/b/")
                << p.toStdString();
    }

    // "l2 -> ." stays in the destination, but "a -> l2/.." resolves through l2 to the
    // destination's parent, sandbox/a/b, so "a/escaped.txt" would land beside the destination.
    QString linkChain()
    {
        const QString path = dir.path() + "/chain.tar";
        writeEntries(path, {{"l2", Kind::Symlink, "."},
                            {"a", Kind::Symlink, "l2/.."},
                            {"a/escaped.txt", Kind::File, "out"}});
        return path;
    }
    // "out -> Sub" stays inside, yet the hard link "h" reaches its source "out/x.txt" through that
    // link; the test expects "h" to be refused anyway.
    QString hardLinkThroughLink()
    {
        const QString path = dir.path() + "/hard.tar";
        writeEntries(path, {{"Sub/x.txt", Kind::File, "x"},
                            {"out", Kind::Symlink, "Sub"},
                            {"h", Kind::Hardlink, "out/x.txt"}});
        return path;
    }

    // Removed with everything in it when the test ends.
    QTemporaryDir dir;
    QString sandbox, dest;
    ScriptedPrompter prompter;
    RecordingView view;
    // Filled only by install(); tests that build their own Installer read its counters directly.
    int extracted = 0, failed = 0;
};

// Every valid fixture must complete with no message, no failed entry and exactly the listed tree.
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
         {"test.bin", "test1.bin", "test2.bin", "test3.bin", "test4.bin", "test5.bin", "test6.bin",
          "testdir/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        // Each case starts from an empty destination so files from the previous fixture cannot
        // appear in this tree.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        // Cleared so the message check sees only this fixture's messages.
        prompter.clear();
        EXPECT_EQ(install(c.fixture), Installer::Outcome::Completed);
        EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join("|").toStdString();
        EXPECT_EQ(tree(dest), c.tree) << tree(dest).join(" ").toStdString();
        EXPECT_EQ(failed, 0);
    }
}

TEST_F(ArchiveTest, ContentsAreExact)
{
    // Installs go into the same destination one after another; each check reads only files of the
    // archive just installed.
    ASSERT_EQ(install("rar4_single_cc0.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(test::readAll(dest + "testfile.txt"), QByteArray("Testing 123\n"));
    ASSERT_EQ(install("rar4_compressed_normal.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(md5(dest + "LibarchiveAddingTest.html"), "78943e839b05c89a973845de122285a2");
    EXPECT_EQ(md5(dest + "testdir/LibarchiveAddingTest.html"), "78943e839b05c89a973845de122285a2");
    // The stored link resolves to the file inside the destination, compared as absolute paths.
    EXPECT_EQ(QFileInfo(dest + "testlink").symLinkTarget(),
              QFileInfo(dest + "LibarchiveAddingTest.html").absoluteFilePath());
    ASSERT_EQ(install("rar5_multi_compressed.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(md5(dest + "test1.bin"), "b0ee823da852a3d713823eb5d04760bb");
    EXPECT_EQ(md5(dest + "test4.bin"), "067610695188b994e2dec3b4543e62e6");
    ASSERT_EQ(install("rar4_empty_file.rar"), Installer::Outcome::Completed);
    // An empty entry still becomes a file, of size 0.
    EXPECT_EQ(QFileInfo(dest + "empty.txt").size(), 0);
    EXPECT_EQ(test::readAll(dest + "bar.txt"), QByteArray("bar"));
    ASSERT_EQ(install("rar4_subdirs.rar"), Installer::Outcome::Completed);
    EXPECT_EQ(test::readAll(dest + QString::fromUtf8("sub/üȵĩöḋè/file.txt")), QByteArray("file\n"));
}

// Each broken fixture must stop with exactly one critical message whose text names the problem.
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
        // ASSERT so the at(0) reads below never run on an empty list.
        ASSERT_EQ(prompter.messages().size(), 1) << messageTexts().join("|").toStdString();
        EXPECT_EQ(prompter.messages().at(0).text, c.message);
        // The caption is the fixed text given here for every case.
        EXPECT_EQ(prompter.messages().at(0).caption, "KOVAUpdate");
        EXPECT_EQ(prompter.messages().at(0).icon, Icon::Critical);
        // Met in the first pass: nothing is extracted.
        EXPECT_TRUE(tree(dest).isEmpty()) << tree(dest).join(" ").toStdString();
    }
    prompter.clear();
    Installer installer(prompter, &view);
    // A path that does not exist gives Missing, not Stopped, and its message names the path.
    EXPECT_EQ(installer.ExtractArchive(dest, dir.path() + "/none.rar"), Installer::Outcome::Missing);
    EXPECT_EQ(prompter.last().text, "Archive " + dir.path() + "/none.rar not found!");
}

// A download that is no usable archive is deleted by the window and the
// command line; one that stopped for a reason of this machine is kept, so it
// need not be downloaded again.
TEST_F(ArchiveTest, OnlyAnUnusableArchiveIsGivenUp)
{
    // A regular file, so a destination below it, "plain-file/Cheats/", can never be created.
    test::writeAll(dir.path() + "/plain-file", "x");
    struct Case {
        const char *name;
        QString destination;
        QString archive;
        Installer::Outcome outcome;
        bool unusable;
    } cases[] = {
        {"cut short", dest, test::fixture("rar/rar4_truncated_derived.rar"), Installer::Outcome::Stopped,
         true},
        {"damaged", dest, test::fixture("rar/rar4_damaged_bad_header_crc.rar"), Installer::Outcome::Stopped,
         true},
        {"not an archive", dest, test::fixture("rar/README.md"), Installer::Outcome::Stopped, true},
        {"no staging folder", dir.path() + "/plain-file/Cheats/", test::fixture("rar/rar4_single_cc0.rar"),
         Installer::Outcome::Stopped, false},
        {"installed", dest, test::fixture("rar/rar4_single_cc0.rar"), Installer::Outcome::Completed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installer installer(prompter, &view);
        EXPECT_EQ(installer.ExtractArchive(c.destination, c.archive), c.outcome);
        // Only the three broken archives count as unusable; the install that failed because of the
        // destination does not.
        EXPECT_EQ(installer.archiveUnusable(), c.unusable);
    }
}

TEST_F(ArchiveTest, EscapeAttemptsWriteNothingOutside)
{
    // Each archive has one entry that would land outside: it is refused, and
    // since an update installs all or nothing, the destination stays as it was.
    struct Case {
        QString archive;
        QString refused;
    } cases[] = {
        {test::fixture("rar/rar4_dotdot_parent_dir.rar"), "../../tmp/existing-file"},
        {test::fixture("rar/rar4_dotdot_sibling_prefix.rar"), "../extract_evil/pwned.txt"},
        {test::fixture("rar/rar4_dotdot_name_derived.rar"), "../tfile.txt"},
        {test::fixture("rar/rar5_dotdot_name_derived.rar"), "../tfile.txt"},
        {test::fixture("rar/rar4_absolute_name_derived.rar"), "/tmp/tfi.txt"},
        {test::fixture("rar/rar5_absolute_name_derived.rar"), "/tmp/tfi.txt"},
        // "up -> .." and then "up/pwned.txt".
        {test::fixture("rar/rar5_symlink_traversal.rar"), "up"},
        // A chain: "l2 -> ." is harmless alone, "a -> l2/.." is the folder
        // above, and "a/escaped.txt" would be written there.
        {linkChain(), "a"},
        // A hard link whose source is reached through a link.
        {hardLinkThroughLink(), "h"},
        // An absolute link target.
        {dir.path() + "/abs.tar", "abs"},
    };
    // Written here because the last case needs it; linkChain() and hardLinkThroughLink() already
    // wrote theirs while the array was built.
    writeEntries(dir.path() + "/abs.tar", {{"abs", Kind::Symlink, "/etc"}});
    // The absolute-name fixtures target this file, so its existence must be the same after all
    // cases as before them.
    const bool tmpFileBefore = QFileInfo::exists("/tmp/tfi.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        // The whole sandbox is removed, so anything a previous case let escape cannot be mistaken
        // for this case's result.
        QDir(sandbox).removeRecursively();
        QDir().mkpath(dest);
        // Pre-existing content; after a refusal the destination must hold exactly this file.
        test::writeAll(dest + "kept.txt", "kept");
        prompter.clear();
        Installer installer(prompter, &view);
        // A refused entry gives Failed, unlike a broken archive, which gives Stopped.
        EXPECT_EQ(installer.ExtractArchive(dest, c.archive), Installer::Outcome::Failed);
        ASSERT_EQ(prompter.messages().size(), 1) << messageTexts().join("|").toStdString();
        // The entry is named as stored in the archive, e.g. "../tfile.txt" or "/tmp/tfi.txt", not
        // as a resolved path.
        EXPECT_EQ(prompter.messages().at(0).text, "Error: writing file " + c.refused);
        // Exactly one failed entry: the links and files around it are not reported.
        EXPECT_EQ(installer.failedEntries(), QStringList({c.refused}));
        EXPECT_EQ(tree(dest), QStringList({"kept.txt"}));
        expectNothingOutside();
    }
    EXPECT_EQ(QFileInfo::exists("/tmp/tfi.txt"), tmpFileBefore);
}

// Links and a hard link whose targets all resolve inside the destination must be installed as they
// are.
TEST_F(ArchiveTest, LinksThatStayInsideAreInstalled)
{
    const QString archive = dir.path() + "/links.tar";
    writeEntries(archive, {{"Sub/file.txt", Kind::File, "data"},
                           {"Sub/same", Kind::Symlink, "./file.txt"},
                           {"Sub/up", Kind::Symlink, "../Other/x.txt"},
                           {"Other/x.txt", Kind::File, "x"},
                           {"top", Kind::Symlink, "Sub"},
                           {"Sub/hard.txt", Kind::Hardlink, "Sub/file.txt"}});
    Installer installer(prompter, &view);
    ASSERT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed)
        << messageTexts().join("|").toStdString();
    // The listing shows three links and "Sub/hard.txt" as a plain file, because the hard link
    // shares its data rather than being a link.
    EXPECT_EQ(tree(dest), QStringList({"Other/", "Other/x.txt", "Sub/", "Sub/file.txt", "Sub/hard.txt",
                                       "Sub/same@", "Sub/up@", "top@"}));
    // Goes through two links: "top" to Sub, then "same" to "./file.txt".
    EXPECT_EQ(test::readAll(dest + "top/same"), "data");
    // "../Other/x.txt" from Sub stays inside the destination, so it is followed.
    EXPECT_EQ(test::readAll(dest + "Sub/up"), "x");
    EXPECT_EQ(test::readAll(dest + "Sub/hard.txt"), "data");
}

// The expected table maps the stored modes: 0755 stays 0755, 04755 and 02775 become 0755, 0666,
// 0644 and 0 become 0644.
TEST_F(ArchiveTest, ExecutableBitsKeptSpecialBitsDropped)
{
    const QString archive = dir.path() + "/modes.tar";
    writeEntries(archive, {{"run.sh", Kind::File, "#!/bin/sh\n", 0755},
                           {"suid", Kind::File, "x", 04755},
                           {"sgid", Kind::File, "x", 02775},
                           {"open.txt", Kind::File, "x", 0666},
                           {"plain.txt", Kind::File, "x", 0644},
                           {"none.txt", Kind::File, "x", 0}});
    Installer installer(prompter, &view);
    ASSERT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
    struct {
        const char *name;
        int mode;
    } expected[] = {{"run.sh", 0755},   {"suid", 0755},      {"sgid", 0755},
                    {"open.txt", 0644}, {"plain.txt", 0644}, {"none.txt", 0644}};
    for (const auto &e : expected)
        EXPECT_EQ(modeOf(dest + e.name), e.mode) << e.name;
    // Also checks the current user can run the script, not only the numeric mode.
    EXPECT_TRUE(QFileInfo(dest + "run.sh").isExecutable());
}

TEST_F(ArchiveTest, ExtractionRefusesToWriteThroughALink)
{
    // A link left in the destination by someone else is not followed, and
    // the update is not installed at all.
    const QString outside = sandbox + "/outside";
    // Created outside the destination, so anything written through the link becomes visible here.
    QDir().mkpath(outside);
    // A link already in the destination named like a folder entry of the fixture.
    ASSERT_TRUE(QFile::link(outside, dest + "testdir"));
    EXPECT_EQ(install("rar4_multi_subdir_symlink.rar"), Installer::Outcome::Failed);
    EXPECT_TRUE(QDir(outside).isEmpty());
    // Both the file inside testdir and the testdir entry itself are refused, in this order.
    EXPECT_EQ(messageTexts(),
              QStringList({"Error: writing file testdir/test.txt", "Error: writing file testdir"}));
    // The link stays and nothing else of the archive is installed.
    EXPECT_EQ(tree(dest), QStringList({"testdir@"}));
}

TEST_F(ArchiveTest, ProgressLabelsAndPercentages)
{
    const QString archive = dir.path() + "/three.tar";
    makeArchive(
        archive, "ustar",
        {{"A.txt", QByteArray(10, 'a')}, {"Dir/B.txt", QByteArray(20, 'b')}, {"c.txt", QByteArray(70, 'c')}});
    Installer installer(prompter, &view);
    ASSERT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
    EXPECT_EQ(installer.totalSize(), 100);
    // Starts at 0% and then adds each entry's size: 10 gives 10%, 10 + 20 gives 30%, 30 + 70 gives
    // 100%.
    EXPECT_EQ(view.percents, QStringList({"0%", "10%", "30%", "100%"}));
    // Labels are lowercased: "A.txt" shows as "a.txt". The first three come with the "testing - "
    // prefix, then the same names again without it.
    EXPECT_EQ(view.files, QStringList({"testing - a.txt", "testing - dir/b.txt", "testing - c.txt", "a.txt",
                                       "dir/b.txt", "c.txt"}));
    EXPECT_EQ(view.archives.first(), "testing - three.tar");
    EXPECT_EQ(view.archives.last(), "three.tar");
    // The file itself keeps its original case on disk.
    EXPECT_EQ(test::readAll(dest + "Dir/B.txt"), QByteArray(20, 'b'));

    // An archive of empty entries is complete at every entry.
    const QString empty = dir.path() + "/empty.zip";
    makeArchive(empty, "zip", {{"e1", {}}, {"e2", {}}});
    view.percents.clear();
    ASSERT_EQ(installer.ExtractArchive(dest, empty), Installer::Outcome::Completed);
    // The same installer is used again; with a total of 0 bytes, each entry reports 100%.
    EXPECT_EQ(view.percents, QStringList({"0%", "100%", "100%"}));
}

TEST_F(ArchiveTest, OtherFormatsInstallToo)
{
    // The same entry, with a non-ASCII folder and name, through three container formats.
    for (const char *format : {"zip", "7zip", "ustar"}) {
        SCOPED_TRACE(format);
        const QString archive = dir.path() + "/pack." + format;
        makeArchive(archive, format, {{QString::fromUtf8("Spiele/Über.txt"), "hello"}});
        Installer installer(prompter, &view);
        EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
        EXPECT_EQ(test::readAll(dest + QString::fromUtf8("Spiele/Über.txt")), QByteArray("hello"));
    }
}

TEST_F(ArchiveTest, AFailedEntryLeavesTheDestinationAsItWas)
{
    const QString archive = dir.path() + "/three.zip";
    // good entries and one that must fail, so the test sees a rollback of entries already done.
    makeArchive(archive, "zip", {{"a.txt", "new 1"}, {"b.txt", "new 2"}, {"Sub/c.txt", "new 3"}});
    // What an earlier install left: a.txt is to be replaced, and a folder
    // holds b.txt's place, so b.txt cannot be written.
    test::writeAll(dest + "a.txt", "old 1");
    // A folder where b.txt should go makes that one entry impossible to write.
    QDir().mkpath(dest + "b.txt");
    test::writeAll(dest + "other.txt", "mine");
    // Taken after the earlier install's leftovers are in place, so the comparison includes the old
    // a.txt.
    const QStringList before = snapshot(dest);
    Installer installer(prompter, &view);
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Failed);
    // Every entry was tried and the failed one named.
    EXPECT_EQ(messageTexts(), QStringList({"Error: writing file b.txt"}));
    // The summary gives the count and the names of failed entries.
    EXPECT_EQ(installer.problem(Installer::Outcome::Failed), "1 entry could not be written (b.txt).");
    // a.txt is still "old 1" though its own entry could be written: success of the others is
    // undone.
    EXPECT_EQ(snapshot(dest), before);
    expectNothingOutside();
}

TEST_F(ArchiveTest, AbortEndsThePassAfterTheCurrentEntry)
{
    const QString archive = dir.path() + "/three.zip";
    makeArchive(archive, "zip", {{"a.txt", "1"}, {"Sub/b.txt", "2"}, {"c.txt", "3"}});
    test::writeAll(dest + "a.txt", "old");
    const QStringList before = snapshot(dest);
    for (const int abortAt : {2, 5}) { // in the staging pass, then after two entries were moved
        SCOPED_TRACE(abortAt);
        Installer installer(prompter, &view);
        // Counts pump calls so abort() fires at a chosen point.
        int pumps = 0;
        view.onPump = [&] {
            if (++pumps == abortAt)
                installer.abort();
        };
        // abort() during a pump ends the pass after the current entry and returns Aborted.
        EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Aborted);
        // No further pump happens after the abort.
        EXPECT_EQ(pumps, abortAt);
        // Even at 5, after two entries were moved, the destination is put back: a.txt is "old"
        // again.
        EXPECT_EQ(snapshot(dest), before);
    }
    // Cleared so later installs with this view do not call a hook that refers to a destroyed
    // installer.
    view.onPump = nullptr;
    expectNothingOutside();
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
        // A non-zero result ends the loop: the end of the archive or an error.
        const int r = RARReadHeader(h, header);
        if (r != 0) {
            results << r;
            break;
        }
        names << header.FileName;
        // Writes the entry to dest + its name; the result is recorded and any failure stops the
        // loop.
        const int p = RARProcessFile(h, RAR_EXTRACT, dest, dest + header.FileName);
        results << p;
        if (p != 0)
            break;
    }
    EXPECT_EQ(RARCloseArchive(h), 0);
    // One result per header read: the first three entries extract and the fourth reports bad data.
    EXPECT_EQ(results, QList<int>({0, 0, 0, ERAR_BAD_DATA}));
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.last(), "testdir/LibarchiveAddingTest.html");
    // The broken entry is not there at all, not even under a temporary name.
    EXPECT_EQ(tree(dest),
              QStringList({"LibarchiveAddingTest.html", "testdir/", "testdir/test.txt", "testlink@"}));
    EXPECT_EQ(md5(dest + "LibarchiveAddingTest.html"), "78943e839b05c89a973845de122285a2");

    // Listing mode is enough to test opening; the missing file fails before any header is read.
    RAROpenArchiveData missing{dir.path() + "/nothing.rar", RAR_OM_LIST};
    EXPECT_EQ(RAROpenArchive(missing), nullptr);
    // OpenResult is read back from the same struct, which the open call filled in.
    EXPECT_EQ(missing.OpenResult, ERAR_EOPEN);
}

TEST_F(ArchiveTest, EveryRarFixtureLeavesNothingOutside)
{
    // Whatever lies in the fixture folder, valid or hostile, now or later.
    const QDir fixtures(test::fixture(QStringLiteral("rar")));
    const QStringList names = fixtures.entryList({QStringLiteral("*.rar")}, QDir::Files, QDir::Name);
    // A wrong fixture path would give an empty list and pass the loop without testing anything; at
    // least 20 are required.
    ASSERT_GE(names.size(), 20);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QDir(sandbox).removeRecursively();
        QDir().mkpath(dest);
        prompter.clear();
        const auto outcome = install(name);
        expectNothingOutside();
        // A refused or broken archive says so and leaves the folder empty.
        if (outcome != Installer::Outcome::Completed) {
            EXPECT_FALSE(prompter.messages().isEmpty());
            EXPECT_EQ(tree(dest), QStringList());
        }
    }
}

// Writes a zip of one entry of `bytes` zero bytes, written in 1 MB blocks;
// with `declared` the header states the size, else it only follows the data.
void makeZeroZip(const QString &path, qint64 bytes, bool declared)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    // Level 9 packs a megabyte of zeros to a few kilobytes, giving a very high ratio.
    archive_write_set_options(a, "zip:compression-level=9");
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    struct archive_entry *e = archive_entry_new();
    archive_entry_set_pathname(e, "zeros.bin");
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // Without a size the header has none, so the installer cannot learn the size before unpacking.
    if (declared)
        archive_entry_set_size(e, bytes);
    ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK);
    const QByteArray block(1024 * 1024, '\0');
    // Writes in 1 MB blocks, the last one shorter when bytes is not a multiple; 48 MB is exactly
    // 48 blocks.
    for (qint64 done = 0; done < bytes; done += block.size())
        ASSERT_EQ(archive_write_data(a, block.constData(), size_t(qMin<qint64>(block.size(), bytes - done))),
                  qMin<qint64>(block.size(), bytes - done));
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
}

TEST_F(ArchiveTest, CompressionBombIsRefusedWithAClearMessage)
{
    test::writeAll(dest + "kept.txt", "mine");
    const QStringList before = snapshot(dest);
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "size in the header" : "size only after the data");
        const QString bomb = dir.path() + (declared ? "/bomb.zip" : "/streamed-bomb.zip");
        // 1 GB of zeros, far above the limit for a file this small.
        makeZeroZip(bomb, qint64(1024) * 1024 * 1024, declared);
        const qint64 packed = QFileInfo(bomb).size();
        // Checks the ratio the test relies on actually holds for this libarchive.
        ASSERT_LT(packed, 2 * 1024 * 1024); // 1 GB from about 1 MB
        prompter.clear();
        Installer installer(prompter, &view);
        EXPECT_EQ(installer.ExtractArchive(dest, bomb), Installer::Outcome::Stopped);
        ASSERT_EQ(prompter.messages().size(), 1);
        // The limit in MB is left open, since it depends on the packed size.
        const QRegularExpression expected(
            "^Error: " + QRegularExpression::escape(bomb) +
            " unpacks to more than [0-9.]+ MB \\(over 100 times its own size\\)\\. "
            "It may be a compression bomb and is not installed\\.$");
        EXPECT_TRUE(expected.match(prompter.last().text).hasMatch()) << prompter.last().text.toStdString();
        EXPECT_EQ(snapshot(dest), before);
        expectNothingOutside();
        // The refusal came at the limit, not after the whole gigabyte.
        EXPECT_LE(installer.totalSize(), qint64(1024) * 1024 * 1024);
        // Marked unusable, unlike archives stopped because of the destination.
        EXPECT_TRUE(installer.archiveUnusable());
    }
    // The limit follows the archive: a hundred times its size, 64 MB at least, 8 GB at most.
    EXPECT_EQ(UnpackLimit(1000), UnpackLimits::Floor);
    // 10 MB packed, so the limit is a hundred times that, 1000 MB, between floor and cap.
    EXPECT_EQ(UnpackLimit(qint64(10) * 1024 * 1024), qint64(1000) * 1024 * 1024);
    // A terabyte packed times a hundred is far above the cap, so the cap applies.
    EXPECT_EQ(UnpackLimit(qint64(1) << 40), UnpackLimits::Cap);
}

TEST_F(ArchiveTest, HighlyPackedFilesBelowTheLimitInstall)
{
    // 48 MB of zeros pack to a few kilobytes: far over the ratio, below the floor.
    const QString archive = dir.path() + "/zeros.zip";
    // 48 MB is below the 64 MB floor, so the ratio alone must not refuse it.
    makeZeroZip(archive, qint64(48) * 1024 * 1024, true);
    Installer installer(prompter, &view);
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
    EXPECT_EQ(QFileInfo(dest + "zeros.bin").size(), qint64(48) * 1024 * 1024);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ArchiveTest, DeviceNamesAndOverlongNamesAreRefused)
{
    // 300 characters, above the 255-byte name limit of common file systems.
    const QString longPart(300, QLatin1Char('n'));
    QString longPath;
    // Twelve components of 100 letters plus "/", then "leaf.txt": a 1220-character path of short
    // enough parts.
    for (int i = 0; i < 12; ++i)
        longPath += QString(100, QChar(QLatin1Char('a' + i))) + "/";
    longPath += "leaf.txt";
    const struct {
        QString name;
    } cases[] = {
        {"CON"},   {"Sub/nul.txt"}, {"aux"}, {"COM1.dat"}, {"lpt9"}, {longPart}, {"Sub/" + longPart + ".txt"},
        {longPath}};
    test::writeAll(dest + "kept.txt", "mine");
    const QStringList before = snapshot(dest);
    for (const auto &c : cases) {
        // Trimmed to 60 characters so long names keep the trace readable.
        SCOPED_TRACE(c.name.left(60).toStdString());
        for (const char *format : {"zip", "pax"}) {
            SCOPED_TRACE(format);
            const QString archive = dir.path() + "/names." + format;
            // Removed so each case's archive is written to a fresh file.
            QFile::remove(archive);
            // good.txt comes first, so a kept good.txt would show the refusal did not undo it.
            makeArchive(archive, format, {{"good.txt", "fine"}, {c.name, "bad"}});
            prompter.clear();
            Installer installer(prompter, &view);
            EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Failed);
            EXPECT_EQ(messageTexts(), QStringList({"Error: writing file " + c.name}));
            // good.txt is not installed either: one refused name fails the whole install.
            EXPECT_EQ(snapshot(dest), before);
            expectNothingOutside();
        }
    }
}

// Character devices, block devices and pipes are skipped silently: the install completes with only
// the regular file.
TEST_F(ArchiveTest, DevicesAndPipesAreNotCreated)
{
    const QString archive = dir.path() + "/nodes.tar";
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(archive).constData()), ARCHIVE_OK);
    for (const auto &[name, type] : {std::pair{"dev/null", AE_IFCHR}, std::pair{"disk", AE_IFBLK},
                                     std::pair{"pipe", AE_IFIFO}, std::pair{"file.txt", AE_IFREG}}) {
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_filetype(e, type);
        archive_entry_set_perm(e, 0666);
        // Device numbers are set for the device entries; libarchive stores them in the header.
        archive_entry_set_rdevmajor(e, 1);
        archive_entry_set_rdevminor(e, 3);
        archive_entry_set_size(e, type == AE_IFREG ? 2 : 0);
        archive_write_header(a, e);
        if (type == AE_IFREG)
            archive_write_data(a, "ok", 2);
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    Installer installer(prompter, &view);
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed)
        << messageTexts().join(" | ").toStdString();
    // No "dev/" folder either, so the skipped entry's parent is not created.
    EXPECT_EQ(tree(dest).join(" ").toStdString(), "file.txt");
    expectNothingOutside();
}

TEST_F(ArchiveTest, AHundredThousandEntriesInstall)
{
    // In memory where the system has it: the test is about the installer's
    // own work per entry, not the disk's.
    QTemporaryDir memory(QDir("/dev/shm").exists() ? "/dev/shm/updater_archive_test-XXXXXX"
                                                   : QDir::tempPath() + "/updater_archive_test-XXXXXX");
    ASSERT_TRUE(memory.isValid());
    // Replaces SetUp's paths so expectNothingOutside() checks the in-memory sandbox.
    sandbox = memory.path() + "/sandbox";
    dest = sandbox + QStringLiteral("/a/b/Ziel-\u00e4/");
    QDir().mkpath(dest);
    const QString archive = memory.path() + "/many.tar";
    QList<std::pair<QString, QByteArray>> entries;
    constexpr int Count = 100000;
    entries.reserve(Count);
    for (int i = 0; i < Count; ++i)
        entries.append({QStringLiteral("d%1/f%2.txt").arg(i / 1000).arg(i), QByteArray::number(i)});
    makeArchive(archive, "ustar", entries);
    test::writeAll(dest + "kept.txt", "mine");
    Installer installer(prompter, &view);
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed);
    EXPECT_EQ(installer.entriesExtracted(), Count);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(test::readAll(dest + "d99/f99999.txt"), QByteArray("99999"));
    // Files already in the destination that the archive does not name are left as they were.
    EXPECT_EQ(test::readAll(dest + "kept.txt"), QByteArray("mine"));
    expectNothingOutside();
}

} // namespace

namespace
{

// An archive made the usual way, "tar -C folder -cf x.tar .", begins with
// the entry "./": the destination itself, which is no reason to refuse it.
TEST_F(ArchiveTest, AnArchiveOfAFoldersDotInstalls)
{
    const QString content = dir.path() + "/content";
    QDir().mkpath(content + "/Psx");
    test::writeAll(content + "/Psx/a.kvx", "a");
    test::writeAll(content + "/top.txt", "t");
    const QString archive = dir.path() + "/dot.tar";
    // Uses the system tar so the archive starts with the "./" entry as real tools write it.
    ASSERT_EQ(QProcess::execute("tar", {"-C", content, "-cf", archive, "."}), 0);
    Installer installer(prompter, &view);
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Completed)
        << messageTexts().join('\n').toStdString();
    // No entry for "./" itself; its content lands directly in the destination.
    EXPECT_EQ(tree(dest), QStringList({"Psx/", "Psx/a.kvx", "top.txt"}));
    expectNothingOutside();
}

// A destination that is a link to a folder: installed into the folder, the
// work done beside it, the link left as it is.
TEST_F(ArchiveTest, ADestinationLinkedToAFolderWorks)
{
    const QString real = sandbox + "/real";
    QDir().mkpath(real);
    const QString linked = sandbox + "/linked";
    ASSERT_TRUE(QFile::link(real, linked));
    const QString archive = dir.path() + "/two.zip";
    makeArchive(archive, "zip", {{"a.txt", "1"}, {"Sub/b.txt", "2"}});
    Installer installer(prompter, &view);
    // The destination is given as the link's path with a trailing "/".
    EXPECT_EQ(installer.ExtractArchive(linked + "/", archive), Installer::Outcome::Completed)
        << messageTexts().join('\n').toStdString();
    // The link itself is not replaced by a real folder.
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(tree(real), QStringList({"Sub/", "Sub/b.txt", "a.txt"}));
    // The full sandbox listing shows nothing left beside the destination after success, and
    // "linked@" is not descended.
    EXPECT_EQ(tree(sandbox), QStringList({"a/", "a/b/", "a/b/Ziel-\u00e4/", "linked@", "real/", "real/Sub/",
                                          "real/Sub/b.txt", "real/a.txt"}));
}

// No update writes the updater's own files: its key, its records.
TEST_F(ArchiveTest, TheUpdatersOwnFilesAreNeverWritten)
{
    QDir().mkpath(dest + "CheatUpdater");
    test::writeAll(dest + "CheatUpdater/update-key.pub", "the key\n");
    // The mixed-case variant is refused too, so the comparison ignores letter case.
    for (const char *name : {"CheatUpdater/update-key.pub", "CheatUpdater/Update-Key.Pub",
                             "CheatUpdater/current.ini", "update-serials.ini"}) {
        SCOPED_TRACE(name);
        prompter.clear();
        const QString archive = dir.path() + "/key.zip";
        QFile::remove(archive);
        // a.txt is valid, so the failure comes only from the protected name.
        makeArchive(archive, "zip", {{"a.txt", "1"}, {name, "an attacker's key\n"}});
        Installer installer(prompter, &view);
        EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::Failed);
        EXPECT_EQ(messageTexts(), QStringList({QStringLiteral("Error: writing file ") + name}));
        EXPECT_EQ(test::readAll(dest + "CheatUpdater/update-key.pub"), "the key\n");
        // a.txt is not installed either, and the pre-existing key keeps its content.
        EXPECT_EQ(tree(dest), QStringList({"CheatUpdater/", "CheatUpdater/update-key.pub"}));
    }
}

// The install is recorded as its last step; a record that cannot be written
// puts every file back. An undo step that fails is reported, and what it
// could not put back is kept (never deleted with the work folder), for the
// next start to put back.
TEST_F(ArchiveTest, ARecordThatFailsPutsTheFilesBackAndAFailedUndoIsReported)
{
    const QString archive = dir.path() + "/two.zip";
    makeArchive(archive, "zip", {{"a.txt", "new 1"}, {"Sub/c.txt", "new 3"}});
    test::writeAll(dest + "a.txt", "old 1");
    QDir().mkpath(dest + "Sub");
    test::writeAll(dest + "Sub/c.txt", "old 3");
    const QStringList before = snapshot(dest);
    const QString record = dir.path() + "/current.ini";
    // A folder where the record file should be written makes recording fail.
    QDir().mkpath(record); // a folder: nothing can be recorded there
    InstallRecord r{record, "Cheat Files", CatalogueEntry{"Pack", "two.zip", "1 KB", "2026", QString()}};
    {
        Installer installer(prompter, &view);
        installer.setRecord(r);
        // Every file is written, then the record fails, so all of it is undone and NotRecorded
        // returned.
        EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::NotRecorded);
        EXPECT_EQ(installer.problem(Installer::Outcome::NotRecorded),
                  "it could not be recorded in " + record + ", so its files were put back.");
        EXPECT_EQ(snapshot(dest), before);
        expectNothingOutside();
    }
    // Now the undo itself fails for one entry: its staging folder is gone
    // when every entry has been moved.
    prompter.clear();
    view.percents.clear();
    // The folder holding the destination, where the hidden work folders are placed.
    const QString parent = QFileInfo(QDir::cleanPath(dest)).absolutePath();
    view.onPump = [&] {
        // Waits until progress has reached 100%, i.e. every entry has been moved.
        if (view.percents.isEmpty() || view.percents.last() != "100%")
            return;
        // Deletes "new/Sub" in every hidden work folder so the undo step for "Sub/c.txt" has
        // nowhere to return the new file.
        for (const QString &w : QDir(parent).entryList({".*kova-install-*"}, QDir::Dirs | QDir::Hidden))
            QDir(parent + "/" + w + "/new/Sub").removeRecursively();
    };
    Installer installer(prompter, &view);
    installer.setRecord(r);
    EXPECT_EQ(installer.ExtractArchive(dest, archive), Installer::Outcome::NotRecorded);
    view.onPump = nullptr;
    ASSERT_EQ(prompter.messages().size(), 1);
    // The single message names the first file whose new version could not be taken back.
    EXPECT_TRUE(prompter.last().text.startsWith("Error: cannot take back the new " + QDir::cleanPath(dest) +
                                                "/Sub/c.txt"))
        << prompter.last().text.toStdString();
    EXPECT_TRUE(installer.problem(Installer::Outcome::NotRecorded).contains("putting its files back failed"));
    // Undo steps that could run did: a.txt is back to its old content.
    EXPECT_EQ(test::readAll(dest + "a.txt"), "old 1");
    // The replaced file is kept in the work folder, which stays...
    const QStringList works = QDir(parent).entryList({".*kova-install-*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(works.size(), 1);
    // The "old" folder holds the replaced "Sub/c.txt" under a generated name, so only the count
    // and content are checked.
    const QStringList kept = QDir(parent + "/" + works.first() + "/old").entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(test::readAll(parent + "/" + works.first() + "/old/" + kept.first()), "old 3");
    // ...until the next start puts it back, once the way is clear.
    QDir().mkpath(parent + "/" + works.first() + "/new/Sub");
    // One line per install it rolled back, here just this one.
    const QStringList lines = RecoverInterruptedInstalls({dest});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), "An interrupted install of \"Pack\" into " + QDir::cleanPath(dest) +
                                 " was rolled back; the folder is as it was before.");
    // After recovery the destination matches the snapshot taken before either install.
    EXPECT_EQ(snapshot(dest), before);
    expectNothingOutside();
    // A second call finds nothing left to recover.
    EXPECT_TRUE(RecoverInterruptedInstalls({dest}).isEmpty());
}

} // namespace
