// The updater against a real web server: python3's http.server on 127.0.0.1
// serves a settings folder, two catalogues and the archives.
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TabWalk.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/axButton.h"
#include "updater/MasterSettings.h"
#include "updater/UpdateChecks.h"
#include "updater/ui/DownloadForm.h"
#include "updater/ui/frmTest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::updater;

namespace
{
// These servers are not signed: the user chose to take unsigned updates.
kova::updater::UpdateTrust unsignedTrust()
{
    // Every other field of the trust keeps its default. The windows built with this trust, and the
    // startups that set the same switch, accept the test server's unsigned settings and
    // catalogues.
    kova::updater::UpdateTrust t;
    t.allowUnsigned = true;
    return t;
}
} // namespace

namespace
{

// Builds a zip at path with libarchive, one regular file per (name, data) pair, in the given
// order. Names may hold folders and non-ASCII letters.
void makeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &entries)
{
    // archive_write_open_filename does not create folders, so the parent folder of the archive is
    // made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    for (const auto &[name, data] : entries) {
        struct archive_entry *e = archive_entry_new();
        // The name is stored as UTF-8 so that an entry like "Psx/Spyro é.txt" comes out with the
        // same name when the updater unpacks it.
        archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size must be set before archive_write_header, because libarchive writes no more data
        // for an entry than its header declared.
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), data.size());
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory. The file is not a readable archive before this
    // call.
    archive_write_close(a);
    archive_write_free(a);
}

// Each test gets a fresh temporary folder with a python http.server serving its Server subfolder.
// The settings name two download servers: Local is live and Dead refuses every connection. The
// main program's folder has a space and a non-ASCII letter in its name, and a current.ini records
// one pack as installed.
class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The served tree lives inside the temporary folder, so it is removed with it.
        root = dir.path() + QStringLiteral("/Server");
        QDir().mkpath(root);
        // The server binds port 0 and says which port it got.
        server.setProgram("python3");
        // "-u" keeps python unbuffered, so the banner reaches the pipe at once. Port 0 lets the
        // system pick a free port, so two runs at once do not collide.
        server.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", root});
        // Merged, so the banner is found on whichever stream http.server prints it.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
        ASSERT_TRUE(server.waitForStarted());
        static const QRegularExpression serving(
            QStringLiteral("Serving HTTP on 127\\.0\\.0\\.1 port (\\d+)"));
        QByteArray said;
        // Output can arrive in pieces, so the whole text read so far is matched again each time.
        // The loop ends when a port is found, the process stops, or 30 seconds pass without
        // output.
        while (port == 0 && server.state() == QProcess::Running && server.waitForReadyRead(30000)) {
            said += server.readAll();
            const QRegularExpressionMatch m = serving.match(QString::fromLocal8Bit(said));
            // toUShort gives 0 for a capture it cannot parse, and a port of 0 is then caught by
            // the assertion below.
            if (m.hasMatch())
                port = m.captured(1).toUShort();
        }
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_NE(port, 0) << "python3 -m http.server did not start: " << said.toStdString();
        ASSERT_NE(dead.port(), 0);
        const QString host = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        // [Categories] maps each category to its catalogue file. [CategoriesDL] names the
        // subfolder used on the server and locally, so "Cheat Files" downloads from files/Cheats/
        // into updaterFolder/Cheats and installs under mainFolder/Cheats. Dead is the second
        // server, so index 1 of cboServer picks it.
        test::writeAll(root + "/settings/KOVASettings.ini",
                       ("[Categories]\nCheat Files=cheats.txt\nCheat Databases=dbs.txt\n"
                        "[CategoriesDL]\nCheat Files=Cheats\nCheat Databases=CheatLibs\n"
                        "[MainSettings]\nNewsPage=" +
                        host + "settings/news.html\nHowToUse=" + host +
                        "settings/howto.html\n[DownloadServers]\nLocal=" + host +
                        "files/\nDead=http://127.0.0.1:" + QString::number(dead.port()) + "/files/\n")
                           .toUtf8());
        // Each catalogue line reads description|file|size|date. gone.zip is never put on the
        // server. Old Pack carries the date that current.ini records under the lower-case key "old
        // pack", and the expected lists leave it out.
        test::writeAll(root + "/settings/cheats.txt", "Psx Pack|psx pack.zip|1 KB|2024-05-01\n"
                                                      "Gone|gone.zip|1 KB|2024-05-02\n"
                                                      "Old Pack|old.zip|1 KB|2001-01-01\n");
        test::writeAll(root + "/settings/dbs.txt", "Db Update|db.zip|1 KB|2024-04-01\n");
        test::writeAll(root + "/settings/news.html", "<html><body>news</body></html>");
        // The file name holds a space, so the download URL must carry it.
        makeZip(root + "/files/Cheats/psx pack.zip",
                {{"Psx/Crash.txt", "Crash lives"}, {QString::fromUtf8("Psx/Spyro \u00e9.txt"), "Spyro"}});
        makeZip(root + "/files/CheatLibs/db.zip", {{"Playstation.mdb", "db"}});

        mainFolder = dir.path() + QStringLiteral("/KOVA \u00fc");
        updaterFolder = mainFolder + "/CheatUpdater";
        QDir().mkpath(updaterFolder);
        // Path is the main program's folder, where archives are installed. SettingsURL is where
        // UpdaterStartup fetches the settings and the catalogues.
        settings = std::make_unique<SettingsStore>(dir.path() + "/config/Kovador!.ini");
        settings->setValue("Settings", "Path", mainFolder);
        settings->setValue("Updater", "SettingsURL", host + "settings/");
        // Installed long ago, with the same date: never listed.
        test::writeAll(updaterFolder + "/current.ini", "[Cheat Files]\r\nold pack=2001-01-01\r\n");
    }
    void TearDown() override
    {
        // The process is waited for so that it has ended before the temporary folder it serves is
        // removed.
        server.kill(); // the process this test started
        server.waitForFinished();
    }
    // Gives the descriptions of the category now shown, in the window's order.
    QStringList listed(frmTest &w) const
    {
        QStringList out;
        for (const CatalogueEntry &e : w.entries())
            out << e.description;
        return out;
    }

    // Declared first, so it is destroyed last, after the server and the settings store that use
    // files inside it.
    QTemporaryDir dir;
    QString root, mainFolder, updaterFolder;
    // Stays 0 until the banner has been parsed.
    quint16 port = 0;
    QProcess server;
    test::RefusingPort dead; // a download server that refuses every connection
    std::unique_ptr<SettingsStore> settings;
    QNetworkAccessManager manager;
    ScriptedPrompter prompter;
    RecordingShell shell;
    // Built from prompter, which is declared above it and so is constructed first.
    INIFunctions ini{prompter};
};

TEST_F(EndToEndTest, ListDownloadInstallRecord)
{
    // Fetches KOVASettings.ini and both catalogues into updaterFolder. The window reads those
    // copies through OpenINI2.
    UpdaterStartup startup(manager, prompter, ini, updaterFolder, settings->value("Updater", "SettingsURL"));
    startup.trust.allowUnsigned = true;
    startup.run();
    // The categories come in the order of the [Categories] section.
    ASSERT_EQ(startup.categories(), QStringList({"Cheat Files", "Cheat Databases"}));
    EXPECT_TRUE(prompter.messages().isEmpty());

    frmTest w({&manager, &prompter, &shell, settings.get(), &ini, updaterFolder, unsignedTrust()});
    w.show();
    w.OpenINI2(updaterFolder + "/KOVASettings.ini");
    w.LoadNews();
    EXPECT_EQ(w.newsAddress(), QStringLiteral("http://127.0.0.1:%1/settings/news.html").arg(port));
    // Gone is listed although the server lacks its archive: the list comes only from the catalogue
    // and current.ini.
    EXPECT_EQ(listed(w), QStringList({"Psx Pack", "Gone"}));
    EXPECT_EQ(w.currentRow(), 0);
    EXPECT_EQ(w.findChild<QComboBox *>("cboServer")->currentText(), "Local");

    // Choosing a row in the size list moves the other three with it.
    w.findChild<QListWidget *>("lstSize")->setCurrentRow(1);
    // Moving lstSize changes the window's current row, and the other three lists follow.
    EXPECT_EQ(w.currentRow(), 1);
    for (const char *name : {"lstUpdates", "lstFileName", "lstDate"})
        EXPECT_EQ(w.findChild<QListWidget *>(name)->currentRow(), 1) << name;

    // A file the server does not have: one clear message, nothing recorded.
    prompter.clear();
    // Row 1 is Gone, whose archive the server answers with "not found".
    w.findChild<kova::axButton *>("cmdDownload")->click();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].text,
              QStringLiteral("The file http://127.0.0.1:%1/files/Cheats/gone.zip was not found!").arg(port));
    EXPECT_EQ(listed(w), QStringList({"Psx Pack", "Gone"}));

    // Downloaded but not installed (a folder holds the place of one of its
    // files): nothing of it is installed, it is not recorded and stays listed.
    prompter.clear();
    w.SelectRow(0);
    // A folder standing at an entry's path makes writing that entry fail. The check below on Spyro
    // shows the install is all or nothing.
    QDir().mkpath(mainFolder + "/Cheats/Psx/Crash.txt");
    w.findChild<kova::axButton *>("cmdDownload")->click();
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0].text, "Error: writing file Psx/Crash.txt");
    EXPECT_EQ(prompter.messages()[1].text,
              "The update \"Psx Pack\" was downloaded but not installed: 1 entry could "
              "not be written (Psx/Crash.txt).\r\nIt stays in the list; nothing of it "
              "was installed.");
    EXPECT_EQ(prompter.messages()[1].caption, "Install Error");
    EXPECT_FALSE(QFileInfo::exists(mainFolder + QString::fromUtf8("/Cheats/Psx/Spyro \u00e9.txt")));
    // ReadValue gives an empty string when the key is absent, so nothing was recorded.
    EXPECT_EQ(ini.ReadValue(updaterFolder + "/current.ini", "Cheat Files", "Psx Pack"), "");
    EXPECT_EQ(listed(w), QStringList({"Psx Pack", "Gone"}));
    // The blocking folder is removed so that the next install can write Crash.txt.
    QDir(mainFolder + "/Cheats/Psx/Crash.txt").removeRecursively();

    // The first one: download, install into the main program's folder, record, leave the list.
    prompter.clear();
    w.SelectRow(0);
    // The answered question is whether to delete the downloaded archive. "No" keeps it in
    // updaterFolder/Cheats, and no path is sent to the trash.
    prompter.queueAnswer(Answer::No); // keep the archive
    w.findChild<kova::axButton *>("cmdDownload")->click();
    EXPECT_EQ(test::readAll(mainFolder + "/Cheats/Psx/Crash.txt"), "Crash lives");
    EXPECT_EQ(test::readAll(mainFolder + QString::fromUtf8("/Cheats/Psx/Spyro \u00e9.txt")), "Spyro");
    EXPECT_TRUE(QFileInfo::exists(updaterFolder + "/Cheats/psx pack.zip"));
    EXPECT_TRUE(shell.trashed.isEmpty());
    // The date recorded in current.ini is the catalogue's date for the pack.
    EXPECT_EQ(ini.ReadValue(updaterFolder + "/current.ini", "Cheat Files", "Psx Pack"), "2024-05-01");
    EXPECT_EQ(listed(w), QStringList({"Gone"}));
    // After the installed row leaves, the selection falls on the row that is left.
    EXPECT_EQ(w.currentRow(), 0);

    // The other category goes to the folder the main program's settings name.
    settings->setValue("Folders", "CheatDatabases", mainFolder + "/MyLibs");
    // Folders/CheatDatabases is set before the switch, and the install below goes to
    // mainFolder/MyLibs rather than mainFolder/CheatLibs.
    w.findChild<QComboBox *>("cboCategory")->setCurrentIndex(1);
    EXPECT_EQ(listed(w), QStringList({"Db Update"}));
    // "Yes" deletes the archive through the shell's trash rather than removing it outright.
    prompter.queueAnswer(Answer::Yes);
    w.DownloadClicked();
    EXPECT_EQ(test::readAll(mainFolder + "/MyLibs/Playstation.mdb"), "db");
    EXPECT_EQ(shell.trashed, QStringList({updaterFolder + "/CheatLibs/db.zip"}));
    EXPECT_TRUE(listed(w).isEmpty());

    // A server that is down.
    prompter.clear();
    w.findChild<QComboBox *>("cboCategory")->setCurrentIndex(0);
    // Index 1 is Dead, and only Gone is left to try in this category.
    w.findChild<QComboBox *>("cboServer")->setCurrentIndex(1);
    w.DownloadClicked();
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0].text, "Error: Connection refused occurred.");
    EXPECT_EQ(prompter.messages()[0].caption, "Error Downloading File");
    EXPECT_EQ(prompter.messages()[1].caption, "Download Error");

    // A new start lists what is left only.
    frmTest again({&manager, &prompter, &shell, settings.get(), &ini, updaterFolder, unsignedTrust()});
    // A new window reads the same current.ini, so only what was never installed comes back.
    again.OpenINI2(updaterFolder + "/KOVASettings.ini");
    EXPECT_EQ(listed(again), QStringList({"Gone"}));
}

TEST_F(EndToEndTest, TheWindowOpensWhereItWasLeft)
{
    // Both windows share the same settings store, where the first one's position is kept.
    const UpdaterEnvironment env{&manager, &prompter,     &shell,         settings.get(),
                                 &ini,     updaterFolder, unsignedTrust()};
    QPoint left;
    {
        // The scope destroys the first window before the second one is made.
        frmTest w(env);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The offset from the available area's corner keeps the window on screen and away from
        // where it first opened.
        w.move(w.screen()->availableGeometry().topLeft() + QPoint(25, 35));
        // The position is read back rather than taken from the value passed to move, so it holds
        // whatever the window system allowed.
        left = w.pos();
        w.close();
    }
    frmTest w(env);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.pos(), left);
    // The size is fixed at 800 by 640, whatever the first window had.
    EXPECT_EQ(w.size(), QSize(800, 640));
}

TEST_F(EndToEndTest, WithAKeyOnlyArchivesTheCatalogueVouchesForAreFetched)
{
    UpdaterStartup startup(manager, prompter, ini, updaterFolder, settings->value("Updater", "SettingsURL"));
    startup.trust.allowUnsigned = true;
    // The startup still accepts unsigned files, so the catalogues are fetched. Only the window's
    // trust changes below.
    startup.run();
    UpdaterEnvironment env{&manager, &prompter, &shell, settings.get(), &ini, updaterFolder, unsignedTrust()};
    // The unsigned trust is replaced by a default one that carries only a newly generated public
    // key.
    env.trust = UpdateTrust();
    env.trust.publicKey = signing::makeKeyPair().publicKey;
    frmTest w(env);
    w.show();
    w.OpenINI2(updaterFolder + "/KOVASettings.ini");
    // value(0) gives an empty string on an empty list, so the assertion fails instead of reading
    // out of range.
    ASSERT_EQ(listed(w).value(0), "Psx Pack");
    prompter.clear();
    w.findChild<kova::axButton *>("cmdDownload")->click();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text,
              "The catalogue gives no SHA-256 for psx pack.zip. With an update key set only "
              "archives the signed catalogue vouches for are installed.");
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
    // The refusal happens before any download, so neither the archive nor an install folder
    // appears.
    EXPECT_FALSE(QFileInfo::exists(updaterFolder + "/Cheats/psx pack.zip"));
    EXPECT_FALSE(QFileInfo::exists(mainFolder + "/Cheats"));
}

// The same as a user does it: the category chosen in its list with the
// keyboard, the pack clicked in the list, the download button clicked.
TEST_F(EndToEndTest, TheUserPicksAndDownloadsWithMouseAndKeys)
{
    UpdaterStartup startup(manager, prompter, ini, updaterFolder, settings->value("Updater", "SettingsURL"));
    startup.trust.allowUnsigned = true;
    startup.run();
    frmTest w({&manager, &prompter, &shell, settings.get(), &ini, updaterFolder, unsignedTrust()});
    w.show();
    w.activateWindow();
    // Keyboard events only reach the window once it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.OpenINI2(updaterFolder + "/KOVASettings.ini");
    ASSERT_EQ(listed(w), QStringList({"Psx Pack", "Gone"}));

    auto *category = w.findChild<QComboBox *>("cboCategory");
    QTest::mouseClick(category, Qt::LeftButton);
    // Lets the click open the combo box's popup list before keys are sent to it.
    QApplication::processEvents();
    ASSERT_TRUE(category->view()->isVisible());
    // The popup's view holds the focus, so the keys go to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(category->currentIndex(), 1);
    EXPECT_EQ(listed(w), QStringList({"Db Update"}));
    QTest::mouseClick(category, Qt::LeftButton);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(listed(w), QStringList({"Psx Pack", "Gone"}));

    // A click on the second row of the names list, then on the first.
    auto *names = w.findChild<QListWidget *>("lstUpdates");
    // Item views take mouse input on their viewport, and visualItemRect is in viewport
    // coordinates.
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(1)).center());
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_EQ(w.findChild<QListWidget *>("lstSize")->currentRow(), 1);
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(0)).center());
    EXPECT_EQ(w.currentRow(), 0);

    prompter.clear();
    prompter.queueAnswer(Answer::No); // keep the archive
    auto *download = w.findChild<kova::axButton *>("cmdDownload");
    // The click goes to the button's centre, as a user's would.
    QTest::mouseClick(download, Qt::LeftButton, {}, download->rect().center());
    EXPECT_EQ(test::readAll(mainFolder + "/Cheats/Psx/Crash.txt"), "Crash lives");
    EXPECT_EQ(ini.ReadValue(updaterFolder + "/current.ini", "Cheat Files", "Psx Pack"), "2024-05-01");
    EXPECT_EQ(listed(w), QStringList({"Gone"}));
    // Every queued answer was asked for, so the delete question came up.
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(EndToEndTest, ServerGoneFallsBackToTheEarlierCopy)
{
    UpdaterStartup first(manager, prompter, ini, updaterFolder, settings->value("Updater", "SettingsURL"));
    first.trust.allowUnsigned = true;
    first.run();
    // With the server gone, every fetch in the second startup fails.
    server.kill();
    server.waitForFinished();
    prompter.clear();
    UpdaterStartup second(manager, prompter, ini, updaterFolder, settings->value("Updater", "SettingsURL"));
    second.trust.allowUnsigned = true;
    second.run();
    // One failure for the settings and one per catalogue; the lists still come from the earlier copies.
    EXPECT_EQ(prompter.messages().size(), 3);
    // The categories come from the KOVASettings.ini kept from the first run.
    EXPECT_EQ(second.categories(), QStringList({"Cheat Files", "Cheat Databases"}));
    frmTest w({&manager, &prompter, &shell, settings.get(), &ini, updaterFolder, unsignedTrust()});
    w.OpenINI2(updaterFolder + "/KOVASettings.ini");
    EXPECT_EQ(listed(w), QStringList({"Psx Pack", "Gone"}));
}

} // namespace

namespace
{

TEST_F(EndToEndTest, ListsShowTheirTextsWholeAndTheMenusTheirKeys)
{
    // Texts as long as the shipped catalogues have; the window at its only size.
    test::writeAll(root + "/settings/cheats.txt",
                   "Nintendo 64 Game Shark Codes|n64-gameshark.zip|1,024 KB|2024-05-03\n"
                   "Playstation Codes Pack|psx-codes-2024.zip|2 KB|2024-05-01\n"
                   "Sample Cheat Database Update|sample-libs.zip|12,345 KB|2024-04-20\n");
    // The startup fetches the longer catalogue written above.
    UpdaterStartup startup(manager, prompter, ini, updaterFolder, settings->value("Updater", "SettingsURL"));
    startup.trust.allowUnsigned = true;
    startup.run();
    frmTest w({&manager, &prompter, &shell, settings.get(), &ini, updaterFolder, unsignedTrust()});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.OpenINI2(updaterFolder + "/KOVASettings.ini");
    QApplication::processEvents();
    ASSERT_EQ(w.entries().size(), 3);
    // A screenshot is saved only when KOVA_SHOT_DIR names a folder.
    if (const QString folder = qEnvironmentVariable("KOVA_SHOT_DIR"); !folder.isEmpty())
        w.grab().save(folder + "/keys-updater-lists.png");
    for (const char *name : {"lstUpdates", "lstFileName", "lstSize", "lstDate"}) {
        auto *list = w.findChild<QListWidget *>(name);
        ASSERT_TRUE(list) << name;
        // The delegate elides what does not fit between its margins.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        const QFontMetrics fm(list->font());
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            // Each text must fit the viewport width less those margins, or the delegate would
            // elide it.
            EXPECT_GE(list->viewport()->width() - margins, fm.horizontalAdvance(text))
                << name << " cuts \"" << text.toStdString() << "\"";
            // The tooltip repeats the full text of each item.
            EXPECT_EQ(list->item(i)->toolTip(), text) << name;
        }
    }
    // Each menu entry's object name, with the key its shortcut must show.
    const struct {
        const char *entry;
        const char *key;
    } keys[] = {{"mnuExit", "Ctrl+Q"}, {"mnuHowTo", "F1"}};
    for (const auto &k : keys) {
        auto *a = w.findChild<QAction *>(k.entry);
        ASSERT_TRUE(a) << k.entry;
        // NativeText gives the key as the platform shows it.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::NativeText), QString::fromLatin1(k.key)) << k.entry;
    }
}

// Tab walks the window in reading order: the news, the category and the
// four lists of updates, then the server and Download; and round again.
TEST_F(EndToEndTest, TabWalksTheWindowInReadingOrder)
{
    UpdaterStartup startup(manager, prompter, ini, updaterFolder, settings->value("Updater", "SettingsURL"));
    startup.trust.allowUnsigned = true;
    startup.run();
    frmTest w({&manager, &prompter, &shell, settings.get(), &ini, updaterFolder, unsignedTrust()});
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.OpenINI2(updaterFolder + "/KOVASettings.ini");
    QApplication::processEvents();
    // Into the window as a user gets there: a click on the category box,
    // and the list it opens closed again.
    auto *category = w.findChild<QComboBox *>("cboCategory");
    QTest::mouseClick(category, Qt::LeftButton);
    QApplication::processEvents();
    // Some styles open a popup list on a click. Escape closes it so that the box itself holds the
    // focus.
    if (category->view()->isVisible())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Waits up to ten seconds for the focus to settle on the category box. On failure it names the
    // widget that has the focus instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == category; }, 10000))
        << test::describeWidget(QApplication::focusWidget()).toStdString();
    QList<QWidget *> order;
    // Tabs through the window from the focused widget, fills order with the round, and returns any
    // problems it met.
    const QStringList problems = test::walkTabOrder(&w, &order);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    // Each named control's first step in the round, counted from the category.
    const auto stepOf = [&](const char *name) {
        for (int i = 0; i < order.size(); ++i)
            for (QWidget *c = order[i]; c && c != &w; c = c->parentWidget())
                if (c->objectName() == QLatin1String(name))
                    return int((i - order.indexOf(category) + order.size()) % order.size());
        // A control never reached gives -1, which fails the comparison below.
        return -1;
    };
    int previous = -1;
    // fraNews comes last because the round is counted from the category. Tabbing on from Download
    // wraps around to the news.
    for (const char *name : {"cboCategory", "lstUpdates", "lstFileName", "lstSize", "lstDate", "cboServer",
                             "cmdDownload", "fraNews"}) {
        const int step = stepOf(name);
        EXPECT_GT(step, previous) << name << " out of reading order in "
                                  << test::roundText(order).toStdString();
        // Keeping the largest step seen means one control out of order fails only its own check
        // and not every one after it.
        previous = std::max(previous, step);
    }
}

} // namespace
