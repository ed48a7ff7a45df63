// Whose updates KOVAUpdate takes, run as a user runs it: installed copies of
// the program (hard links of the built one, each with or without a key
// beside it), the sample update server served by python3's http.server on
// 127.0.0.1 and signed by kova-sign with the test's own key, an attacker's
// key, or not at all.
#include "common/testsupport/TestUtil.h"
#include "updater/UpdateChecks.h"

#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kova;
using namespace kova::updater;

namespace
{

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(p);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else {
            QFile::remove(target);
            QFile::copy(p, target);
        }
    }
}

enum class Signer { Own, Attacker, Nobody };

class TrustTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        built = test::outDir() + "/CheatUpdater/KOVAUpdate";
        signer = QDir::cleanPath(test::outDir() + "/../tools/kova-sign");
        ASSERT_TRUE(QFileInfo(built).isExecutable()) << built.toStdString();
        server = dir.path() + "/server";
        copyTree(test::outDir() + "/CheatUpdater/sample-server", server);
        const QString failure = http.start(server);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        QByteArray ini = test::readAll(server + "/settings/KOVASettings.ini");
        ini.replace("127.0.0.1:8000", "127.0.0.1:" + QByteArray::number(http.port()));
        test::writeAll(server + "/settings/KOVASettings.ini", ini);
        for (const char *who : {"own", "attacker"})
            ASSERT_EQ(QProcess::execute(signer, {"keygen", dir.path() + "/" + who + ".secret",
                                                 dir.path() + "/" + who + ".pub"}),
                      0);
        home = dir.path() + "/home";
        mainFolder = dir.path() + "/KOVA";
        userSettings = home + "/config/Kovador!/Kovador!.ini";
        QSettings user(userSettings, QSettings::IniFormat);
        user.setValue("Settings/Path", mainFolder);
        user.setValue("Updater/SettingsURL",
                      QStringLiteral("http://127.0.0.1:%1/settings/").arg(http.port()));
        user.sync();
    }
    void TearDown() override { http.stop(); }

    QString key(const char *who) const
    {
        return QString::fromLatin1(test::readAll(dir.path() + "/" + who + ".pub"));
    }
    void setUser(const QString &key, const QString &value)
    {
        QSettings user(userSettings, QSettings::IniFormat);
        if (value.isEmpty())
            user.remove(key);
        else
            user.setValue(key, value);
    }
    // Signs the served folder again (a newer release each time), or takes
    // every signature away.
    void sign(Signer by, const QStringList &extra = {})
    {
        QDirIterator it(server + "/settings", {"*.sig"}, QDir::Files);
        if (by == Signer::Nobody) {
            while (it.hasNext())
                QFile::remove(it.next());
            return;
        }
        const QString secret = dir.path() + (by == Signer::Own ? "/own.secret" : "/attacker.secret");
        ASSERT_EQ(QProcess::execute(signer, QStringList{"sign"} + extra +
                                                QStringList{secret, server + "/settings", server + "/files"}),
                  0);
    }
    // An installed copy of the program in its own folder, with the key file
    // of `who` beside it (none for nullptr); `packaged` marks it as a
    // package's, so the user's data lives in their own folder.
    QString install(const QString &name, const char *who, bool packaged = false)
    {
        const QString folder = dir.path() + "/" + name;
        QDir().mkpath(folder + "/CheatUpdater");
        const QString program = folder + "/CheatUpdater/KOVAUpdate";
        QFile::remove(program);
        EXPECT_EQ(::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()), 0);
        if (who)
            test::writeAll(folder + "/CheatUpdater/update-key.pub", key(who).toLatin1());
        if (packaged)
            test::writeAll(folder + "/kovador-package", "test\n");
        return program;
    }
    Outcome run(const QString &program, const QStringList &args, bool runtimeFolder = true)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        if (runtimeFolder) {
            env.insert("XDG_RUNTIME_DIR", home + "/runtime");
            QDir().mkpath(home + "/runtime");
            QFile::setPermissions(home + "/runtime",
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            env.remove("XDG_RUNTIME_DIR");
        }
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QTemporaryDir dir;
    QString built, signer, server, home, mainFolder, userSettings;
    test::FolderHttpServer http;
};

// Where the key may come from, and where it may not: the whole matrix, each
// case with a fresh installed copy and no earlier downloads.
TEST_F(TrustTest, TheKeyComesOnlyFromTheProgramFolderOrTheUsersSetting)
{
    struct Case {
        const char *what;
        const char *programKey; // beside the program
        const char *settingKey; // [Updater] PublicKey
        const char *folderKey;  // a key planted in the --folder folder
        Signer server;
        bool allowUnsigned;
        bool taken;
    } cases[] = {
        {"program key, own server", "own", nullptr, nullptr, Signer::Own, false, true},
        {"program key, attacker's server", "own", nullptr, nullptr, Signer::Attacker, false, false},
        {"program key, unsigned server", "own", nullptr, nullptr, Signer::Nobody, false, false},
        {"setting, own server", nullptr, "own", nullptr, Signer::Own, false, true},
        {"setting over the program key", "attacker", "own", nullptr, Signer::Own, false, true},
        {"setting, attacker's server", nullptr, "own", nullptr, Signer::Attacker, false, false},
        {"no key, signed server", nullptr, nullptr, nullptr, Signer::Own, false, false},
        {"no key, unsigned server", nullptr, nullptr, nullptr, Signer::Nobody, false, false},
        {"no key, unsigned allowed", nullptr, nullptr, nullptr, Signer::Nobody, true, true},
        {"no key, --folder holds the attacker's", nullptr, nullptr, "attacker", Signer::Attacker, false,
         false},
        {"program key, --folder holds the attacker's", "own", nullptr, "attacker", Signer::Attacker, false,
         false},
        {"setting, --folder holds the attacker's", nullptr, "own", "attacker", Signer::Attacker, false,
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = install(QStringLiteral("inst%1").arg(++n), c.programKey);
        setUser("Updater/PublicKey", c.settingKey ? key(c.settingKey).trimmed() : QString());
        setUser("Updater/AllowUnsigned", c.allowUnsigned ? "1" : "");
        sign(c.server);
        QStringList args{"--install-all"};
        const QString folder = dir.path() + QStringLiteral("/folder%1").arg(n);
        if (c.folderKey) {
            QDir().mkpath(folder);
            test::writeAll(folder + "/update-key.pub", key(c.folderKey).toLatin1());
            args = QStringList{"--folder", folder} + args;
        }
        QDir(mainFolder).removeRecursively();
        const Outcome r = run(program, args);
        const bool installed = QFileInfo::exists(mainFolder + "/Cheats/Psx/Crash.kvx");
        EXPECT_EQ(installed, c.taken) << r.err.toStdString();
        EXPECT_EQ(r.out.contains("Installed Playstation Codes Pack"), c.taken) << r.out.toStdString();
        EXPECT_EQ(r.code, 1) << r.err.toStdString(); // the sample lists one file the server lacks
        // Without a key and without the user's leave, one clear line.
        if (!c.programKey && !c.settingKey && !c.allowUnsigned) {
            EXPECT_TRUE(r.err.contains("No update key is installed, so KOVASettings.ini cannot be checked"))
                << r.err.toStdString();
        }
        // Taking unsigned updates is said on every run.
        EXPECT_EQ(r.err.contains("Warning: no update key is set and [Updater] AllowUnsigned=1"),
                  c.allowUnsigned)
            << r.err.toStdString();
        // The planted key was never read, and still lies where it was put.
        if (c.folderKey) {
            EXPECT_EQ(test::readAll(folder + "/update-key.pub"), key(c.folderKey).toLatin1());
        }
    }
    setUser("Updater/PublicKey", QString());
    setUser("Updater/AllowUnsigned", QString());
}

// An installed package keeps the user's data in their own folder; the key
// stays with the program, is never copied there, and a copy put there (an
// old key, an attacker's) or one gone missing changes nothing.
TEST_F(TrustTest, APerUserCopyOfTheKeyIsNeverUsed)
{
    const QString program = install("pkg", "own", true);
    const QString data = home + "/data/Kovador";
    sign(Signer::Own);
    Outcome r = run(program, {"--list"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Playstation Codes Pack"));
    EXPECT_TRUE(QFileInfo::exists(data + "/CheatUpdater/KOVASettings.ini"));
    EXPECT_FALSE(QFileInfo::exists(data + "/CheatUpdater/update-key.pub"));

    // A stale or planted per-user key and an attacker's server, with an
    // archive of the attacker's: the settings and catalogues are refused,
    // and the earlier (good) catalogue does not vouch for the archive.
    test::writeAll(data + "/CheatUpdater/update-key.pub", key("attacker").toLatin1());
    QFile::remove(server + "/files/Cheats/psx-codes.zip");
    ASSERT_TRUE(
        QFile::copy(server + "/files/Cheats/n64-gameshark.zip", server + "/files/Cheats/psx-codes.zip"));
    sign(Signer::Attacker);
    r = run(program, {"--install", "Playstation Codes Pack"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The signature of KOVASettings.ini does not match the update key"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("does not match its checksum in the catalogue")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(mainFolder + "/Cheats"));
    // No per-user key at all and an unsigned server: still refused.
    QFile::remove(data + "/CheatUpdater/update-key.pub");
    const QString sigs = dir.path() + "/sigs";
    QDir().mkpath(sigs);
    for (const QString &f : QDir(server + "/settings").entryList({"*.sig"}, QDir::Files))
        QFile::rename(server + "/settings/" + f, sigs + "/" + f);
    r = run(program, {"--install", "Playstation Codes Pack"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("KOVASettings.ini from the update server is not signed"))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(mainFolder + "/Cheats"));
    for (const QString &f : QDir(sigs).entryList(QDir::Files))
        QFile::rename(sigs + "/" + f, server + "/settings/" + f);
    // The program's own key, changed by an upgrade, reaches the user at once.
    test::writeAll(dir.path() + "/pkg/CheatUpdater/update-key.pub", key("attacker").toLatin1());
    sign(Signer::Attacker);
    r = run(program, {"--list"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

// A replayed older release, a file served under another name, a settings
// file that fails its check: refused, and the copy of the earlier run stays
// in use.
TEST_F(TrustTest, RefusedFilesLeaveTheEarlierCopyInUse)
{
    const QString program = install("inst", "own");
    const QString folder = dir.path() + "/inst/CheatUpdater";
    sign(Signer::Own);
    const QString snapshot = dir.path() + "/release1";
    copyTree(server + "/settings", snapshot);
    sign(Signer::Own);
    Outcome r = run(program, {"--list"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString listing = r.out;
    ASSERT_TRUE(listing.contains("Playstation Codes Pack"));
    signing::Envelope now, before;
    ASSERT_TRUE(signing::readEnvelope(test::readAll(server + "/settings/KOVASettings.ini.sig"), now));
    ASSERT_TRUE(signing::readEnvelope(test::readAll(snapshot + "/KOVASettings.ini.sig"), before));
    ASSERT_LT(before.serial, now.serial);

    // The older release again, every file of it.
    const QString current = dir.path() + "/release2";
    copyTree(server + "/settings", current);
    copyTree(snapshot, server + "/settings");
    r = run(program, {"--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("KOVAUpdate: KOVASettings.ini: an older release of KOVASettings.ini "
                                      "was offered (serial %1, already have %2) and refused. The new copy "
                                      "was refused; the copy from an earlier run is used.")
                           .arg(before.serial)
                           .arg(now.serial)))
        << r.err.toStdString();
    EXPECT_EQ(r.out, listing);
    copyTree(current, server + "/settings");

    // A catalogue served as another: the signature names the other one.
    QFile::copy(server + "/settings/cheatfiles.txt", dir.path() + "/cheatfiles.txt");
    QFile::remove(server + "/settings/cheatdbs.txt");
    QFile::remove(server + "/settings/cheatdbs.txt.sig");
    QFile::copy(server + "/settings/cheatfiles.txt", server + "/settings/cheatdbs.txt");
    QFile::copy(server + "/settings/cheatfiles.txt.sig", server + "/settings/cheatdbs.txt.sig");
    r = run(program, {"--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains("The file cheatdbs.txt was signed as cheatfiles.txt: a file served under another "
                       "name is refused. The new copy was refused; the copy from an earlier run is used."))
        << r.err.toStdString();
    EXPECT_EQ(r.out, listing);
    copyTree(current, server + "/settings");

    // A settings file changed after signing, with a good copy from before:
    // the good copy is used and says so.
    const QByteArray settings = test::readAll(server + "/settings/KOVASettings.ini");
    test::writeAll(server + "/settings/KOVASettings.ini", settings + "[Categories]\nPlanted=planted.txt\n");
    r = run(program, {"--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The signature of KOVASettings.ini does not match the update key"));
    EXPECT_TRUE(r.err.contains("the copy from an earlier run is used.")) << r.err.toStdString();
    EXPECT_EQ(r.out, listing);
    EXPECT_FALSE(test::readAll(folder + "/KOVASettings.ini").contains("Planted"));

    // An old server, signed the old way: refused with how to sign it.
    test::writeAll(server + "/settings/KOVASettings.ini", settings);
    test::writeAll(server + "/settings/KOVASettings.ini.sig",
                   test::readAll(server + "/settings/KOVASettings.ini.sig").split('\n').value(4).mid(10) +
                       "\n");
    r = run(program, {"--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains("KOVASettings.ini is signed in the old form, which does not cover its name, serial "
                       "and expiry. The server must be signed with \"kova-sign sign"))
        << r.err.toStdString();
    EXPECT_EQ(r.out, listing);
}

// "Installed" only when current.ini says so; otherwise a failure with the
// reason, and the files put back.
TEST_F(TrustTest, AnInstallThatCannotBeRecordedIsPutBack)
{
    const QString program = install("inst", "own");
    sign(Signer::Own);
    QDir().mkpath(mainFolder + "/Cheats/Psx");
    test::writeAll(mainFolder + "/Cheats/Psx/Crash.kvx", "the user's own\n");
    QDir().mkpath(dir.path() + "/inst/CheatUpdater/current.ini"); // a folder: no record can be written
    Outcome r = run(program, {"--install", "Playstation Codes Pack"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.out.contains("Installed")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Playstation Codes Pack: not installed: it could not be recorded in " +
                               dir.path() + "/inst/CheatUpdater/current.ini, so its files were put back."))
        << r.err.toStdString();
    EXPECT_EQ(test::readAll(mainFolder + "/Cheats/Psx/Crash.kvx"), "the user's own\n");
    EXPECT_FALSE(QFileInfo::exists(mainFolder + "/Cheats/Psx/Spyro.kvx"));
    EXPECT_TRUE(QDir(mainFolder).entryList({".*kova-install*"}, QDir::Hidden | QDir::Dirs).isEmpty());

    // Recorded, it is installed and says so.
    QDir(dir.path() + "/inst/CheatUpdater/current.ini").removeRecursively();
    r = run(program, {"--install", "Playstation Codes Pack"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Installed Playstation Codes Pack\n");
    EXPECT_NE(test::readAll(mainFolder + "/Cheats/Psx/Crash.kvx"), "the user's own\n");
}

TEST_F(TrustTest, HelpAndTheSingleInstanceLock)
{
    const QString program = install("inst", "own");
    Outcome r = run(program, {"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: KOVAUpdate")) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // The lock is the user's: in the runtime folder, else the data folder;
    // never a name in /tmp.
    sign(Signer::Own);
    for (bool runtime : {true, false}) {
        SCOPED_TRACE(runtime ? "runtime folder" : "no runtime folder");
        const QString where = runtime ? home + "/runtime" : home + "/data/Kovador";
        QDir().mkpath(where);
        QLockFile held(where + "/KOVAUpdate.lock");
        ASSERT_TRUE(held.tryLock(0));
        r = run(program, {"--list"}, runtime);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("KOVAUpdate: another KOVAUpdate is running\n")) << r.err.toStdString();
        held.unlock();
        r = run(program, {"--list"}, runtime);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
}

// kova-sign keeps secrets secret: a new secret file is its owner's alone, an
// existing one is never overwritten, and each signing is a newer release.
TEST_F(TrustTest, KovaSignKeysAndSerials)
{
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/own.secret").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray secret = test::readAll(dir.path() + "/own.secret");
    QProcess p;
    p.start(signer, {"keygen", dir.path() + "/own.secret", dir.path() + "/other.pub"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("exists; a secret key is never overwritten"));
    EXPECT_EQ(test::readAll(dir.path() + "/own.secret"), secret);

    sign(Signer::Own);
    signing::Envelope first, second;
    ASSERT_TRUE(signing::readEnvelope(test::readAll(server + "/settings/cheatfiles.txt.sig"), first));
    sign(Signer::Own, {"--expires", "3"});
    ASSERT_TRUE(signing::readEnvelope(test::readAll(server + "/settings/cheatfiles.txt.sig"), second));
    EXPECT_EQ(second.name, "cheatfiles.txt");
    EXPECT_EQ(second.serial, first.serial + 1);
    const qint64 left = QDateTime::currentDateTimeUtc().secsTo(second.expires);
    EXPECT_GT(left, 3 * 86400 - 600);
    EXPECT_LE(left, 3 * 86400);
    EXPECT_GT(QDateTime::currentDateTimeUtc().secsTo(first.expires), 29 * 86400);
}

// The keys an updater trusts, the build's and the package's, are the public
// halves of no secret kept in the sources (in any form a key is written:
// base64 or hex, as a 64-byte secret or its 32-byte seed). And the build's
// secret stays outside the program folder, its owner's alone.
TEST_F(TrustTest, NoSecretInTheSourcesMatchesATrustedKey)
{
    ASSERT_GE(sodium_init(), 0);
    QList<QByteArray> trusted;
    const QByteArray buildKey = signing::decode(
        test::readAll(test::outDir() + "/CheatUpdater/update-key.pub"), signing::PublicKeyBytes);
    ASSERT_EQ(buildKey.size(), signing::PublicKeyBytes);
    trusted << buildKey;
#ifdef KOVA_PACKAGE_KEY_FILE
    const QByteArray packageKey =
        signing::decode(test::readAll(KOVA_PACKAGE_KEY_FILE), signing::PublicKeyBytes);
    ASSERT_EQ(packageKey.size(), signing::PublicKeyBytes);
    trusted << packageKey;
#endif
    auto publicOf = [](const QByteArray &raw) {
        QList<QByteArray> out;
        if (raw.size() == 64)
            out << raw.right(32);
        if (raw.size() == 64 || raw.size() == 32) {
            unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
            crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char *>(raw.constData()));
            out << QByteArray(reinterpret_cast<const char *>(pk), sizeof pk);
        }
        return out;
    };
    static const QRegularExpression base64(QStringLiteral("[A-Za-z0-9+/]{42,}={0,2}"));
    static const QRegularExpression hex(QStringLiteral("\\b(?:[0-9a-fA-F]{128}|[0-9a-fA-F]{64})\\b"));
    const QString root = test::sourceDir();
    ASSERT_TRUE(QFileInfo::exists(root + "/updater/CMakeLists.txt"));
    int files = 0, candidates = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (rel.startsWith(".git/") || rel.startsWith("build") || it.fileInfo().size() > 4 * 1024 * 1024)
            continue;
        ++files;
        const QString text = QString::fromLatin1(test::readAll(path));
        for (const QRegularExpression *re : {&base64, &hex}) {
            auto matches = re->globalMatch(text);
            while (matches.hasNext()) {
                const QString token = matches.next().captured(0);
                QList<QByteArray> raws;
                if (re == &hex)
                    raws << QByteArray::fromHex(token.toLatin1());
                else
                    for (int len : {32, 64})
                        raws << signing::decode(token.toLatin1(), len);
                for (const QByteArray &raw : raws)
                    for (const QByteArray &pk : publicOf(raw)) {
                        ++candidates;
                        EXPECT_FALSE(trusted.contains(pk))
                            << "a secret of a trusted key in " << rel.toStdString();
                    }
            }
        }
    }
    EXPECT_GT(files, 100);
    std::printf("%d source files, %d key-like texts looked at\n", files, candidates);

    // The build's own secret: beside the build, never in the program folder.
    const QString secret = QDir::cleanPath(test::outDir() + "/../updater-keys/sample-server.secret");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0) << secret.toStdString();
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QDirIterator out(test::outDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QByteArray secretText = test::readAll(secret).trimmed();
    while (out.hasNext()) {
        const QString path = out.next();
        if (out.fileInfo().size() < 64 * 1024) {
            EXPECT_FALSE(test::readAll(path).contains(secretText)) << path.toStdString();
        }
    }
}

} // namespace
