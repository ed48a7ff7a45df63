// KOVAUpdate without a window, run as a user would run it, against a copy
// of the sample update server served by python3's http.server on 127.0.0.1
// and signed with a key of the test's own (made with kova-sign).
#include "updater/CommandLine.h"
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::updater;

namespace
{

// Result of one run of the program. The code is -1 when the process did not exit normally, for
// example when it crashed or was killed; stdout and stderr are decoded from the local 8-bit
// encoding.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// One entry a served catalogue lists: its category, the first four '|' fields of its catalogue
// line, the subfolder under files/ that holds its archive (folder), and the catalogue's file name.
struct Offered {
    QString category, description, file, size, date, folder, catalogue;
};

// Recreates the tree under from beneath to, one entry at a time, using each entry's path relative
// to from. Files go through QFile::copy, which does not overwrite a target that already exists.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(p);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(p, target);
    }
}

// Reads the archive's headers with libarchive, accepting any format and compression it supports,
// and keeps only regular-file entries, so directories and links are left out. An archive that
// cannot be opened gives an empty list, and reading stops at the first header that is not
// ARCHIVE_OK.
QStringList archiveNames(const QString &path)
{
    QStringList names;
    struct archive *a = archive_read_new();
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
    // 65536 is the block size libarchive reads with.
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 65536) == ARCHIVE_OK) {
        struct archive_entry *e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK)
            if (archive_entry_filetype(e) == AE_IFREG)
                names << QString::fromUtf8(archive_entry_pathname_utf8(e));
    }
    // Freed whether or not the open succeeded.
    archive_read_free(a);
    return names;
}

class CommandLineTest : public ::testing::Test
{
protected:
    // Order matters here. The server copy is made, the HTTP server starts to learn its port, and
    // the settings file is rewritten with that port. Only then is everything signed, since any
    // edit after signing would break the signature. Last, the user config points the program at
    // the main folder and the test's public key.
    void SetUp() override
    {
        program = test::outDir() + "/CheatUpdater/KOVAUpdate";
        signer = QDir::cleanPath(test::outDir() + "/../tools/kova-sign");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        ASSERT_TRUE(QFileInfo(signer).isExecutable()) << signer.toStdString();
        server = dir.path() + "/server";
        copyTree(test::outDir() + "/CheatUpdater/sample-server", server);
        ASSERT_TRUE(QFileInfo::exists(server + "/settings/KOVASettings.ini"));

        // Served from port 0; the settings then name the port it got.
        const QString failure = http.start(server);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        port = http.port();
        // The sample names port 8000; this copy is served elsewhere.
        QByteArray ini = test::readAll(server + "/settings/KOVASettings.ini");
        ini.replace("127.0.0.1:8000", "127.0.0.1:" + QByteArray::number(port));
        test::writeAll(server + "/settings/KOVASettings.ini", ini);
        // keygen writes the secret key to test.key and the public key to test.pub in the temporary
        // folder; a nonzero exit fails setup.
        ASSERT_EQ(QProcess::execute(signer, {"keygen", dir.path() + "/test.key", dir.path() + "/test.pub"}),
                  0);
        resign();

        home = dir.path() + "/home";
        mainFolder = dir.path() + "/KOVA";
        folder = dir.path() + "/updater";
        // The file lies under home/config, which run() passes as XDG_CONFIG_HOME, so the spawned
        // program reads these values and not the real user's.
        QSettings user(home + "/config/Kovador!/Kovador!.ini", QSettings::IniFormat);
        user.setValue("Settings/Path", mainFolder);
        // The public key is stored as the text of test.pub with its trailing newline trimmed.
        user.setValue("Updater/PublicKey",
                      QString::fromLatin1(test::readAll(dir.path() + "/test.pub").trimmed()));
        user.sync();
    }
    void TearDown() override
    {
        http.stop(); // the server this test started
    }
    // Signs the settings and files folders with the test key again; tests call it after changing
    // served files so the new content is accepted.
    void resign()
    {
        ASSERT_EQ(QProcess::execute(
                      signer, {"sign", dir.path() + "/test.key", server + "/settings", server + "/files"}),
                  0);
    }
    // Spawns the program with HOME and the XDG folders moved into the test's home, so it sees only
    // the config that SetUp wrote. Every run gets --folder and --settings-url pointing at the
    // local server, placed before the test's own arguments.
    Outcome run(QStringList args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        QDir().mkpath(home + "/runtime");
        // The runtime folder is given owner-only permissions (0700), which is what a runtime
        // folder is expected to have.
        QFile::setPermissions(home + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        p.setProcessEnvironment(env);
        args = QStringList{"--folder", folder, "--settings-url",
                           QStringLiteral("http://127.0.0.1:%1/settings/").arg(port)} +
               args;
        p.start(program, args);
        // A run that times out still fails the test, but whatever output it produced is collected
        // below.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // What the served catalogues offer, read the way the server holds them.
    QList<Offered> offered()
    {
        // Parses the settings file by hand in two passes. The first pass collects the keys of the
        // [Categories] section in order. The second pass gets, for each category, its catalogue
        // file from the first line anywhere that starts with "Name=", and its subfolder from any
        // later such line. Each catalogue line with at least four '|' fields and a nonempty fourth
        // field becomes one entry.
        QList<Offered> out;
        const QString text = QString::fromLatin1(test::readAll(server + "/settings/KOVASettings.ini"));
        QString section;
        QStringList categories;
        for (const QString &line : text.split('\n')) {
            const QString l = line.trimmed();
            if (l.startsWith('['))
                section = l;
            else if (section == "[Categories]" && l.contains('='))
                categories << l.section('=', 0, 0).trimmed();
        }
        for (const QString &c : categories) {
            QString file, sub;
            for (const QString &line : text.split('\n')) {
                // Lines are not trimmed here and the section is not checked. For example, "Cheat
                // Files=cheats.txt" under [Categories] followed by "Cheat Files=Cheats" under
                // [CategoriesDL] gives file "cheats.txt" and sub "Cheats".
                if (line.startsWith(c + "=")) {
                    if (file.isEmpty())
                        file = line.section('=', 1).trimmed();
                    else
                        sub = line.section('=', 1).trimmed();
                }
            }
            for (const QString &line :
                 QString::fromLatin1(test::readAll(server + "/settings/" + file)).split('\n')) {
                const QStringList f = line.trimmed().split('|');
                // Lines with fewer than four fields or an empty date are skipped; fields past the
                // fourth, such as a checksum, are ignored.
                if (f.size() >= 4 && !f.at(3).isEmpty())
                    out.append({c, f.at(0), f.at(1), f.at(2), f.at(3), sub, file});
            }
        }
        return out;
    }
    // The line --list is expected to print for an entry: category, description, file, size and
    // date, separated by tabs.
    QString line(const Offered &o) const
    {
        return QStringList{o.category, o.description, o.file, o.size, o.date}.join('\t');
    }
    // Where an entry's archive contents are expected after install: Cheats/ for "Cheat Files",
    // CheatLibs/ for "Cheat Databases", and the main folder itself for any other category.
    QString destination(const Offered &o) const
    {
        return mainFolder + (o.category == "Cheat Files"       ? "/Cheats/"
                             : o.category == "Cheat Databases" ? "/CheatLibs/"
                                                               : "/");
    }
    // The archive's path on the served side; it may not exist for some entries.
    QString archive(const Offered &o) const { return server + "/files/" + o.folder + "/" + o.file; }

    // Holds the server copy, the key pair, the fake home, the main folder and the updater folder;
    // it is removed together with the fixture.
    QTemporaryDir dir;
    QString program, signer, server, home, mainFolder, folder;
    quint16 port = 0;
    test::FolderHttpServer http;
};

TEST_F(CommandLineTest, ListsAndInstallsFromTheSampleServer)
{
    const QList<Offered> all = offered();
    // At least two entries are needed so the listing and install checks have something to compare.
    ASSERT_GE(all.size(), 2);
    QStringList expected;
    for (const Offered &o : all)
        expected << line(o);

    Outcome r = run({"--list"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), expected);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // Everything listed: what the server lacks fails, one line each; the rest
    // is installed and recorded as the window records it.
    r = run({"--install-all"});
    QStringList failedLines, left;
    for (const Offered &o : all) {
        // An entry whose archive exists must be installed: every regular file in it matches what
        // bsdtar extracts, and current.ini records "description=date".
        if (QFileInfo::exists(archive(o))) {
            for (const QString &name : archiveNames(archive(o)))
                EXPECT_EQ(test::readAll(destination(o) + name), [&] {
                    // The installed file is the archive's entry, byte for byte.
                    QProcess tar;
                    // -O writes the named entry's bytes to stdout instead of to disk.
                    tar.start("bsdtar", {"-x", "-O", "-f", archive(o), name});
                    tar.waitForFinished();
                    return tar.readAllStandardOutput();
                }()) << name.toStdString();
            EXPECT_EQ(QString::fromLatin1(test::readAll(folder + "/current.ini"))
                          .contains(o.description + "=" + o.date),
                      true)
                << o.description.toStdString();
        } else {
            left << line(o);
            failedLines << o.description;
        }
    }
    // The exit code is 1 when any entry failed, and 0 only when none did.
    EXPECT_EQ(r.code, failedLines.isEmpty() ? 0 : 1);
    const QStringList errLines = r.err.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(errLines.size(), failedLines.size()) << r.err.toStdString();
    // Error lines follow catalogue order, each starting "KOVAUpdate: <description>: ".
    for (int i = 0; i < failedLines.size() && i < errLines.size(); ++i)
        EXPECT_TRUE(errLines.at(i).startsWith("KOVAUpdate: " + failedLines.at(i) + ": "))
            << errLines.at(i).toStdString();

    // A later listing shows only the entries that were not installed.
    r = run({"--list"});
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), left);
}

TEST_F(CommandLineTest, TamperedFilesAreRefusedWithAKey)
{
    const QList<Offered> all = offered();
    Offered target;
    // Takes the last entry whose archive exists on the server.
    for (const Offered &o : all)
        if (QFileInfo::exists(archive(o)))
            target = o;
    ASSERT_FALSE(target.file.isEmpty());

    // An archive changed on the server after its catalogue was signed.
    QByteArray bytes = test::readAll(archive(target));
    // Appending a byte changes the archive's checksum while the catalogue and its signature stay
    // the same.
    test::writeAll(archive(target), bytes + "x");
    Outcome r = run({"--install", target.description});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "KOVAUpdate: " + target.description + ": The downloaded file " + target.file +
                         " does not match its checksum in the catalogue.\n");
    // Nothing is unpacked to the destination and nothing is recorded in current.ini.
    EXPECT_FALSE(QFileInfo::exists(destination(target) + archiveNames(archive(target)).value(0)));
    EXPECT_FALSE(QString::fromLatin1(test::readAll(folder + "/current.ini")).contains(target.description));
    // Restores the archive for the catalogue part that follows.
    test::writeAll(archive(target), bytes);

    // A catalogue changed after signing: refused, nothing of it is listed,
    // and the copy of the earlier run stays in use.
    const QString catalogue = server + "/settings/" + target.catalogue;
    // The --install run above already stored this catalogue in the updater folder.
    const QByteArray earlier = test::readAll(folder + "/" + QFileInfo(catalogue).fileName());
    ASSERT_FALSE(earlier.isEmpty());
    const QByteArray original = test::readAll(catalogue);
    // The planted line has four fields and a date, so it would be listed if the changed catalogue
    // were accepted.
    test::writeAll(catalogue, original + "Planted|evil.zip|1 KB|2030-01-01\n");
    r = run({"--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The signature of " + QFileInfo(catalogue).fileName() +
                               " does not match the update key"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The new copy was refused; the copy from an earlier run is used."));
    EXPECT_FALSE(r.out.contains("Planted"));
    EXPECT_TRUE(r.out.contains(target.description));
    // The stored copy is left byte for byte as it was.
    EXPECT_EQ(test::readAll(folder + "/" + QFileInfo(catalogue).fileName()), earlier);

    // Signed again by the server's key, it is taken.
    resign();
    r = run({"--list"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Planted"));
}

TEST_F(CommandLineTest, UsageAndUnknownUpdates)
{
    struct Case {
        QStringList args;
        int code;
    } cases[] = {
        {{"--bogus"}, 2},
        {{"--install"}, 2},
        {{"--list", "--install-all"}, 2},
        {{"--list", "stray"}, 2},
        {{"--install", "No Such Update"}, 1},
    };
    // Usage errors exit with 2 and print the usage text on stderr; an unknown update exits with 1
    // and prints one fixed line; stdout stays empty in every case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        if (c.code == 1)
            EXPECT_EQ(r.err, "KOVAUpdate: No Such Update: no such update is waiting to be installed\n");
        else
            EXPECT_TRUE(r.err.contains("Usage: KOVAUpdate")) << r.err.toStdString();
    }
    // The parser alone.
    EXPECT_EQ(CommandLine::parse({"--install", "A", "b c"}).descriptions, QStringList({"A", "b c"}));
    EXPECT_EQ(CommandLine::parse({"--list", "--settings-url", "ftp://x/"}).usageError,
              "--settings-url needs an http:// address");
}

} // namespace
