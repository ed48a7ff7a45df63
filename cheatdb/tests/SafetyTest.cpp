// The database window as a user drives it: real clicks and keys on the shown
// window, then a look at what the database file holds. Nothing typed may be
// lost, nothing that failed may pass for done.
#include "cheatdb/Database.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/TestUtil.h"
#include "details/CheatFilesFolders.h"
#include "details/ui/RichTextBox.h"
#include "details/ui/ctlCodeDetails.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStorageInfo>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::dumpAll;
using kova::cheatdb::test::fillProgramFolder;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;

namespace
{

// Zelda (1) > Level 1 (2) > Secret (3); Mario (4); files on 2 and 3.
const char *const Items = "INSERT INTO codeitems VALUES (1, 0, 'Zelda', 'zc', 'zn', 'ze');"
                          "INSERT INTO codeitems VALUES (2, 1, 'Level 1', 'lc', 'ln', 'le');"
                          "INSERT INTO codeitems VALUES (3, 2, 'Secret', 'sc', 'sn', 'se');"
                          "INSERT INTO codeitems VALUES (4, 0, 'Mario', 'mc', 'mn', 'me');";
// Tab order of the editor: tab 0 edits Code, 1 Notes, 2 Example. The tab test indexes this array
// by tab number; a fourth tab maps to no column.
const char *const Columns[] = {"Code", "Notes", "Example"};

// SHA-256 of the whole file, used to prove a file is byte for byte unchanged. A file that cannot
// be opened gives an empty array, which never equals a real hash.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A folder in which nothing can be created, renamed or deleted, also for
// root (the tests run as root on the build machines): the immutable flag.
class ReadOnlyFolder
{
public:
    // Locks the folder for the lifetime of the object; the destructor unlocks it when the object
    // goes out of scope.
    explicit ReadOnlyFolder(const QString &path) : m_path(path) { set(true); }
    ~ReadOnlyFolder() { set(false); }

private:
    void set(bool on)
    {
        const QByteArray p = QFile::encodeName(m_path);
        // Without root, removing write permission is enough, and 0755 restores it. Root ignores
        // permission bits, so for root the immutable attribute is set through the file system
        // ioctl instead.
        if (geteuid() != 0) {
            ::chmod(p.constData(), on ? 0555 : 0755);
            return;
        }
        const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        // Reads the current attribute flags first and changes only the immutable bit, so the
        // folder's other attributes are kept.
        int flags = 0;
        ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << "the immutable flag cannot be set here";
        ::close(fd);
    }
    QString m_path;
};

class Safety : public ::testing::Test, public kova::test::TestProgram
{
public:
    // The program folder lies inside dir, so it is removed with everything else at the end of each
    // test.
    void SetUp() override { prepare(dir.path() + QStringLiteral("/Kovador")); }

    // Builds fresh files each round: libs, a reset context, settings laid out anew, sys.mdb with
    // the Items tree and other.mdb with one game. The catalogue lists Sys, then Other, then
    // extraCatalogue, which fixes the list indices used below: 0 Sys, 1 Other, 2 onward the extra
    // entries.
    void prepare(const QString &programFolder, const QString &extraCatalogue = QString())
    {
        libs = makeFolder(QStringLiteral("libs"));
        context = AppContext();
        layOut({}, programFolder); // every round starts with fresh settings
        notFirstRun(libs);
        dbPath = libs + QStringLiteral("/sys.mdb");
        // Both files are recreated each time, so an edit, repair or conversion from a previous
        // round never carries over.
        makeCheatDb(dbPath, QString::fromLatin1(Items));
        otherPath = libs + QStringLiteral("/other.mdb");
        makeCheatDb(otherPath,
                    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Other game', 'o', '', '');"));
        // CRLF line ends, as in a catalogue written on Windows.
        fillProgramFolder(program, (QStringLiteral("[CheatDatabases]\r\nSys=sys.mdb\r\nOther=other.mdb\r\n") +
                                    extraCatalogue)
                                       .toUtf8());
    }

    void open()
    {
        // The window takes the fixture's context, which prepare has just reset.
        w = std::make_unique<frmDatabase>(context);
        w->resize(1000, 600);
        ASSERT_TRUE(w->Load());
        w->show();
        // Key clicks go to the focus widget of the active window, so typing needs the window
        // active first.
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        // Expanding every node gives each one a visible rectangle that clickNode can click.
        w->tvCodeItems->expandAll();
        QApplication::processEvents();
        ASSERT_TRUE(w->database());
        // One attachment on item 2 and two on item 3, written straight through the open database;
        // the delete questions count them.
        w->database()->Execute(QStringLiteral("insert into codefiles (CodeID, Description, File) values "
                                              "(2, 'a', x'01'), (3, 'b', x'02'), (3, 'c', x'03')"));
        // Clears anything shown while loading, so each test counts only its own messages.
        prompter.clear();
    }

    details::ctlCodeDetails *editor() const { return w->ctlCodeItemDetails; }
    QTreeWidgetItem *node(const QString &key) const { return w->tvCodeItems->Node(key); }

    void clickNode(const QString &key)
    {
        // On failure, the message shows the key, the open database path and the first top-level
        // text, to tell which tree was loaded.
        QTreeWidgetItem *n = node(key);
        ASSERT_TRUE(n) << key.toStdString() << " " << w->DatabasePath.toStdString() << " "
                       << (w->tvCodeItems->topLevelItem(0)
                               ? w->tvCodeItems->topLevelItem(0)->text(0).toStdString()
                               : "");
        w->tvCodeItems->scrollToItem(n);
        // A real left click at the centre of the node's rectangle, after scrolling it into view,
        // so selection goes through the same path as a user's click.
        QTest::mouseClick(w->tvCodeItems->viewport(), Qt::LeftButton, {},
                          w->tvCodeItems->visualItemRect(n).center());
        QApplication::processEvents();
    }
    void clickTab(int index)
    {
        QTabBar *bar = editor()->tbsTabs->bar();
        // Clicks the tab's own rectangle on the tab bar rather than setting the index, so the
        // window's tab-change handling runs.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    // Clicks into the box (the click takes the focus) and types at the end.
    void typeInBox(const QString &text)
    {
        // The top-left corner of the box; the assertion after it proves that the click gave
        // txtcode the focus.
        QTest::mouseClick(editor()->txtcode->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), editor()->txtcode);
        // Ctrl+End puts the cursor after the existing text, so the typed text is appended, as the
        // expected before + typed values assume.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QApplication::processEvents();
    }
    // Reads the value from the file by its path, so it is what has been stored, not what the
    // editor shows. The column comes from Columns or from literals in the tests.
    QString field(const QString &path, int id, const char *column) const
    {
        return queryText(
            path,
            QStringLiteral("select %1 from codeitems where ID = %2").arg(QLatin1String(column)).arg(id));
    }
    // The same query on sys.mdb, the database the window opens first.
    QString field(int id, const char *column) const { return field(dbPath, id, column); }

    QString libs, dbPath, otherPath;
    std::unique_ptr<frmDatabase> w;
};

TEST_F(Safety, ChangingTabStoresTheTextIntoTheFieldItWasTypedFor)
{
    open();
    clickNode(QStringLiteral("C4"));
    // Every pair of different tabs: from each of the three text tabs to each of the other three
    // tabs, including the fourth tab.
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 4; ++to) {
            if (to == from)
                continue;
            SCOPED_TRACE(QStringLiteral("from tab %1 to tab %2").arg(from).arg(to).toStdString());
            clickTab(from);
            // Read fresh for each pair, because every earlier pair appended to one of the columns.
            QString before[3];
            for (int i = 0; i < 3; ++i)
                before[i] = field(4, Columns[i]);
            // For example, moving from tab 1 to tab 2 types " t12", which must then end the Notes
            // column only.
            const QString typed = QStringLiteral(" t%1%2").arg(from).arg(to);
            typeInBox(typed);
            clickTab(to);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(field(4, Columns[i]), i == from ? before[i] + typed : before[i]) << Columns[i];
            // Only a text tab has a column to compare with what the box now shows.
            if (to < 3) {
                EXPECT_EQ(editor()->text(), field(4, Columns[to]));
            }
        }
    }
    // Switching tabs must store the text without a single message box.
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(Safety, TheLastEditIsStoredOnEveryWayOutOfTheWindow)
{
    const QString exported = dir.path() + QStringLiteral("/out.kvd");
    struct Way {
        const char *name;
        std::function<void(Safety &)> run;
        bool switchesDatabase = false;
    };
    // Each way leaves the item being edited: another system, another file, a cancelled import, an
    // export, compaction, repair, a declined web site, and closing. switchesDatabase marks the
    // ways after which the window must hold other.mdb.
    const Way ways[] = {
        {"another system in the list",
         [](Safety &t) {
             t.w->List->setCurrentIndex(1);
             Q_EMIT t.w->List->activated(1);
         },
         true},
        {"another database opened",
         [](Safety &t) {
             t.prompter.queueFile(t.otherPath);
             t.w->SelectDataBase();
         },
         true},
        {"an import started",
         [](Safety &t) {
             // The file dialog returns no name, which counts as a cancel; the edit must be stored
             // anyway.
             t.prompter.queueFile(QString()); // the user cancels the file dialog
             t.w->ImportCodeItems();
         }},
        {"an export",
         [&exported](Safety &t) {
             t.prompter.queueFile(exported);
             t.w->ExportCodeItems();
         }},
        {"compaction", [](Safety &t) { t.w->CompactDatabase(); }},
        {"repair", [](Safety &t) { t.w->RepairDatabase(); }},
        {"a web site started",
         [](Safety &t) {
             // The No answers the question shown before the site is written, so the only effect
             // left to check is the stored edit.
             t.prompter.queueAnswer(Answer::No); // "Are you sure ..."
             t.w->SaveWebsite();
         }},
        {"closing the window", [](Safety &t) { t.w->close(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // The same program folder with fresh files, so every way starts from the seeded tree.
        prepare(program);
        open();
        clickNode(QStringLiteral("C2"));
        clickTab(1);
        // Types into Notes of item 2 and does not move to another node, so only the way itself can
        // store the edit.
        typeInBox(QStringLiteral(" kept"));
        way.run(*this);
        // Read from sys.mdb even after a switch: the edit must reach that file before it is
        // closed.
        EXPECT_EQ(field(2, "Notes"), QStringLiteral("ln kept"));
        EXPECT_EQ(field(2, "Code"), QStringLiteral("lc"));
        if (way.switchesDatabase) {
            EXPECT_EQ(w->database()->Name(), otherPath);
        }
        // The export file must contain the edit, so the export reads the items after the edit is
        // stored.
        if (QString(way.name) == QLatin1String("an export")) {
            QFile f(exported);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("ln kept"));
        }
        for (const auto &m : prompter.messages())
            EXPECT_FALSE(m.text.contains(QStringLiteral("Object invalid"))) << m.text.toStdString();
        // Destroys the window before the next round's prepare rewrites the files under it.
        w.reset();
    }
}

TEST_F(Safety, AfterCompactionAndRepairTheDatabaseIsOpenAgainAndEditsWork)
{
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compaction" : "repair");
        prepare(program);
        open();
        // Item 3 is selected but not edited; afterwards the window must show the same file, the
        // same selection and its expanded parent.
        clickNode(QStringLiteral("C3"));
        EXPECT_TRUE(compact ? w->CompactDatabase() : w->RepairDatabase());
        ASSERT_TRUE(w->database());
        EXPECT_TRUE(w->database()->IsOpen());
        EXPECT_EQ(w->database()->Name(), dbPath);
        // The tree shows the database, the same item selected and shown.
        ASSERT_TRUE(w->tvCodeItems->currentItem());
        EXPECT_EQ(CodeTreeWidget::Key(w->tvCodeItems->currentItem()), QStringLiteral("C3"));
        EXPECT_TRUE(node(QStringLiteral("C2"))->isExpanded());
        EXPECT_EQ(editor()->text(), QStringLiteral("sc"));
        // Typing and moving on stores the text, without choosing the system again.
        typeInBox(QStringLiteral(" after"));
        clickNode(QStringLiteral("C4"));
        EXPECT_EQ(field(3, "Code"), QStringLiteral("sc after"));
        EXPECT_EQ(editor()->text(), QStringLiteral("mc"));
        EXPECT_TRUE(prompter.messages().isEmpty());
        w.reset();
    }
}

TEST_F(Safety, JetFileIsConvertedOnlyWhenTheUserSaysSo)
{
    const QString jet = libs + QStringLiteral("/old.mdb");
    prepare(program, QStringLiteral("Old=old.mdb\r\n"));
    // A fixture in the old Access format, copied under the catalogue's Old entry at list index 2.
    QFile::copy(kova::test::fixture(QStringLiteral("mdb/jet4_memo_ole_v2003.mdb")), jet);
    QFile::setPermissions(jet, QFile::ReadOwner | QFile::WriteOwner);
    // The hash of the untouched file: after No it must still match, and after Yes the backup must
    // match it.
    const QByteArray original = fileHash(jet);
    open();
    const QString question =
        QStringLiteral("The cheat database ") + jet +
        QStringLiteral(" is in the old Access format. It will be converted to the current "
                       "format; the original is kept as ") +
        libs + QStringLiteral("/old.jet-backup.mdb. Convert now?");

    // No: nothing opened, nothing changed.
    prompter.queueAnswer(Answer::No);
    // Sets index 2 and emits activated, as a user's choice in the list would.
    w->List->setCurrentIndex(2);
    Q_EMIT w->List->activated(2);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.last().text, question);
    EXPECT_EQ(prompter.last().buttons, Buttons::YesNo);
    EXPECT_EQ(fileHash(jet), original);
    EXPECT_FALSE(QFile::exists(libs + QStringLiteral("/old.jet-backup.mdb")));
    // The list falls back to Sys, and the settings still name sys.mdb and system 0, so a restart
    // would not open the old file either.
    EXPECT_EQ(w->List->currentIndex(), 0);
    ASSERT_TRUE(w->database());
    EXPECT_EQ(w->database()->Name(), dbPath);
    EXPECT_TRUE(node(QStringLiteral("C1")));
    EXPECT_EQ(settings->value(QStringLiteral("Settings"), QStringLiteral("LastDB")), dbPath);
    EXPECT_EQ(settings->intValue(QStringLiteral("Settings"), QStringLiteral("LastCheatSystem"), -1), 0);

    // Yes: converted, the original kept where the question said.
    prompter.clear();
    prompter.queueAnswer(Answer::Yes);
    w->List->setCurrentIndex(2);
    Q_EMIT w->List->activated(2);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(fileHash(libs + QStringLiteral("/old.jet-backup.mdb")), original);
    // After Yes, the same path holds a SQLite file, and a table from the fixture's content holds
    // its one row.
    EXPECT_EQ(Database::DetectFileKind(jet), FileKind::SQLite);
    ASSERT_TRUE(w->database());
    EXPECT_EQ(w->database()->Name(), jet);
    EXPECT_EQ(queryText(jet, QStringLiteral("select count(*) from MSP_PROJECTS")), QStringLiteral("1"));
}

TEST_F(Safety, FailedJetConversionSaysWhy)
{
    struct Case {
        const char *name;
        const char *expected;
        bool damaged;
    } cases[] = {{"damaged file", "the file is damaged", true},
                 {"folder not writable", "is not writable", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(program);
        open();
        // A separate folder for each case, jet-d and jet-w, so the lock of one never touches the
        // other.
        const QString jetFolder = dir.path() + QStringLiteral("/jet-") + QLatin1String(c.damaged ? "d" : "w");
        QDir().mkpath(jetFolder);
        const QString jet = jetFolder + QStringLiteral("/old.mdb");
        QFile::remove(jet);
        QByteArray bytes =
            kova::test::readAll(kova::test::fixture(QStringLiteral("mdb/jet4_memo_ole_v2003.mdb")));
        if (c.damaged)
            bytes.truncate(4096); // the header is there, the catalogue is not
        kova::test::writeAll(jet, bytes);
        const QByteArray original = fileHash(jet);
        std::unique_ptr<ReadOnlyFolder> locked;
        // The folder is locked only after the file has been written into it, so conversion can
        // read old.mdb but cannot create anything beside it.
        if (!c.damaged)
            locked = std::make_unique<ReadOnlyFolder>(jetFolder);
        prompter.queueAnswer(Answer::Yes);
        // The Yes answers the conversion question that follows the chosen file; two messages are
        // then expected, that question and the error.
        prompter.queueFile(jet);
        w->SelectDataBase();
        // Unlocks right after the call, before any assertion can leave the loop, so the folder can
        // be written and removed again.
        locked.reset();
        const auto messages = prompter.messages();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(
            messages.at(1).text.startsWith(QStringLiteral("The cheat database ") + jet +
                                           QStringLiteral(" could not be converted to the current format: ")))
            << messages.at(1).text.toStdString();
        EXPECT_TRUE(messages.at(1).text.contains(QLatin1String(c.expected)))
            << messages.at(1).text.toStdString();
        EXPECT_EQ(messages.at(1).icon, Icon::Critical);
        // The tree says the same instead of "no database found".
        ASSERT_EQ(w->tvCodeItems->topLevelItemCount(), 1);
        const QString nodeText = w->tvCodeItems->topLevelItem(0)->text(0);
        EXPECT_TRUE(nodeText.startsWith(QStringLiteral("The database could not be converted: ")))
            << nodeText.toStdString();
        EXPECT_TRUE(nodeText.contains(QLatin1String(c.expected)));
        EXPECT_EQ(fileHash(jet), original);
        // Only old.mdb in the folder: the failed attempt leaves no backup or partly written file.
        EXPECT_EQ(QDir(jetFolder).entryList(QDir::Files), QStringList{QStringLiteral("old.mdb")});
        w.reset();
    }
}

// A database whose codeitems table has one leaf page overwritten: the rows on
// it are gone, the index still names them. The result is how many there were.
int damageOneLeafOfCodeItems(const QString &path)
{
    // The third leaf page of codeitems in page order, read from the dbstat virtual table;
    // manyItems gives the table enough rows for several leaves.
    const QString page = queryText(
        path, QStringLiteral("select pageno from dbstat where name = 'codeitems' and pagetype = 'leaf' "
                             "order by pageno limit 1 offset 2"));
    // ncell is the number of rows stored on that page, the rows the overwrite destroys.
    const int cells =
        queryText(path, QStringLiteral("select ncell from dbstat where pageno = ") + page).toInt();
    const int pageSize = queryText(path, QStringLiteral("pragma page_size")).toInt();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page n starts at (n - 1) * pageSize; for example, page 5 with
    // 4096-byte pages starts at byte 16384.
    f.seek(qint64(page.toLongLong() - 1) * pageSize);
    // Overwrites the whole page with one repeated byte value.
    f.write(QByteArray(pageSize, '\xA5'));
    f.close();
    return cells;
}

// The exit code and output of `kovadb check` on a file.
std::pair<int, QString> kovadbCheck(const QString &path)
{
    QProcess p;
    p.start(kova::test::outDir() + QStringLiteral("/kovadb"), {QStringLiteral("check"), path});
    // The exit code is -1 when the process ended abnormally, and stdout and stderr are joined in
    // one text.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

QString manyItems()
{
    // 300 root items, each with a 200-character code, written in one transaction, plus bookmarks
    // on items 1 and 2. That is over 60000 bytes of rows, spread over several pages.
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 1; i <= 300; ++i)
        sql += QStringLiteral("INSERT INTO codeitems VALUES (%1, 0, 'Game %1', '%2', '', '');")
                   .arg(i)
                   .arg(QString(200, QLatin1Char('c')));
    return sql +
           QStringLiteral("INSERT INTO bookmarks (CodeID, Description) VALUES (1, 'b'), (2, 'c');COMMIT;");
}

TEST_F(Safety, RepairTellsTheLostRowsAndNeverOverwritesAnEarlierDamagedOriginal)
{
    makeCheatDb(dbPath, manyItems());
    open();
    // On a sound file, repair shows no message and keeps no copy.
    EXPECT_TRUE(w->RepairDatabase()); // a sound file: nothing to say, nothing kept aside
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral(".damaged")));
    w.reset();

    const int lost = damageOneLeafOfCodeItems(dbPath);
    ASSERT_GT(lost, 0);
    // A .damaged file already exists, so the repair must choose the next name, .damaged.1, and
    // leave this one as it is.
    kova::test::writeAll(dbPath + QStringLiteral(".damaged"), "an older damaged original");
    // kovadb check (the same report as the window's) sees the damage first ...
    const auto [damagedCode, damagedReport] = kovadbCheck(dbPath);
    // Exit code 1 and a PROBLEM line mean the check found the damage.
    EXPECT_EQ(damagedCode, 1) << damagedReport.toStdString();
    EXPECT_TRUE(damagedReport.contains(QStringLiteral("PROBLEM: "))) << damagedReport.toStdString();
    open();
    prompter.clear();
    // The hash of the damaged file, which must reappear as .damaged.1.
    const QByteArray firstDamaged = fileHash(dbPath);
    EXPECT_TRUE(w->RepairDatabase());
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString report = prompter.last().text;
    EXPECT_EQ(prompter.last().caption, QStringLiteral("Repair Database"));
    EXPECT_TRUE(report.startsWith(QStringLiteral("The cheat database ") + dbPath +
                                  QStringLiteral(" was damaged and has been repaired.")))
        << report.toStdString();
    // For example, with 14 rows on the lost page, the line reads "codeitems: 14 (286 kept)".
    EXPECT_TRUE(report.contains(QStringLiteral("\r\n  codeitems: %1 (%2 kept)").arg(lost).arg(300 - lost)))
        << report.toStdString();
    // The bookmarks sit on pages of their own, so both are kept.
    EXPECT_TRUE(report.contains(QStringLiteral("\r\n  bookmarks: 0 (2 kept)"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("kept as ") + dbPath + QStringLiteral(".damaged.1.")));
    EXPECT_EQ(kova::test::readAll(dbPath + QStringLiteral(".damaged")),
              QByteArray("an older damaged original"));
    EXPECT_EQ(fileHash(dbPath + QStringLiteral(".damaged.1")), firstDamaged);
    EXPECT_EQ(queryText(dbPath, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // The window shows what the repaired file holds, rows read back past the damaged page too.
    EXPECT_EQ(w->RecursiveCountNodes(w->tvCodeItems->Root(), true), 300 - lost);
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codeitems")),
              QString::number(300 - lost));
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select max(ID) from codeitems")), QStringLiteral("300"));
    // ... and finds nothing wrong with what the window's repair left, window closed or not.
    const auto [openCode, openReport] = kovadbCheck(dbPath);
    EXPECT_EQ(openCode, 0) << openReport.toStdString();
    w.reset();
    const auto [code, checkReport] = kovadbCheck(dbPath);
    EXPECT_EQ(code, 0) << checkReport.toStdString();
    EXPECT_FALSE(checkReport.contains(QStringLiteral("PROBLEM"))) << checkReport.toStdString();
    EXPECT_TRUE(checkReport.contains(QStringLiteral("engine integrity: ok"))) << checkReport.toStdString();
}

TEST_F(Safety, CompactionWorksAcrossFileSystemsAndReportsAFailure)
{
    // The program's folder on another file system than the databases.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/kova-program-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    // The program folder is on /dev/shm and the databases are in the temporary folder; the test
    // requires these to be different devices.
    ASSERT_NE(QStorageInfo(elsewhere.path()).device(), QStorageInfo(libs).device())
        << "needs two file systems: /dev/shm and the temporary folder";
    prepare(elsewhere.path());
    makeCheatDb(dbPath, manyItems());
    open();
    // Deletes 280 of the 300 items, leaving free pages for compaction to reclaim.
    w->database()->Execute(QStringLiteral("delete from codeitems where ID > ?"), {20});
    // Item 7 is selected; its 200 c's must still be in the editor after compaction.
    clickNode(QStringLiteral("C7"));
    const qint64 before = QFileInfo(dbPath).size();
    // A dbbackup.mdb left in the program folder, which must be gone after compaction.
    kova::test::writeAll(program + QStringLiteral("/dbbackup.mdb"), "left by an older version");
    EXPECT_TRUE(w->CompactDatabase());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_LT(QFileInfo(dbPath).size(), before);
    EXPECT_EQ(queryText(dbPath, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codeitems")), QStringLiteral("20"));
    // Only the two catalogue files in libs, so no temporary or journal file is left behind.
    EXPECT_EQ(QDir(libs).entryList(QDir::Files), (QStringList{"other.mdb", "sys.mdb"}));
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/dbbackup.mdb")));
    EXPECT_EQ(editor()->text(), QString(200, QLatin1Char('c')));

    // A folder that cannot take the engine's journal: said, and the data stays.
    const QString dump = dumpAll(dbPath);
    {
        ReadOnlyFolder locked(libs);
        // With libs locked, the engine cannot create its journal beside the file, so compaction
        // returns false.
        EXPECT_FALSE(w->CompactDatabase());
    }
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(
        prompter.last().text.startsWith(QStringLiteral("The cheat database ") + dbPath +
                                        QStringLiteral(" could not be compacted.\r\nThe cheat database ") +
                                        dbPath + QStringLiteral(" could not be written: the journal file")))
        << prompter.last().text.toStdString();
    EXPECT_TRUE(
        prompter.last().text.endsWith(QStringLiteral("its folder can be written to, then try again. (engine: "
                                                     "unable to open database file)\r\nThe database is "
                                                     "unchanged.")))
        << prompter.last().text.toStdString();
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
    // Same contents, and the file is still open, so a failed compaction neither loses data nor
    // closes the window's database.
    EXPECT_EQ(dumpAll(dbPath), dump);
    ASSERT_TRUE(w->database());
    EXPECT_TRUE(w->database()->IsOpen());
    EXPECT_EQ(QDir(libs).entryList(QDir::Files), (QStringList{"other.mdb", "sys.mdb"}));
}

TEST_F(Safety, CatalogueEntriesOutsideTheirFolderAreRefused)
{
    // A real database one level above the databases' folder.
    makeCheatDb(dir.path() + QStringLiteral("/outside.mdb"),
                QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Outside', 'x', '', '');"));
    // Four entries at indices 2 to 5: a parent step, a backslash path that climbs two levels, an
    // absolute path and a drive-letter path. All of them lead outside libs.
    prepare(program, QStringLiteral("Up=../outside.mdb\r\nBack=sub\\..\\..\\outside.mdb\r\nAbsolute=") +
                         dir.path() + QStringLiteral("/outside.mdb\r\nDrive=C:\\outside.mdb\r\n"));
    open();
    for (int index = 2; index < 6; ++index) {
        SCOPED_TRACE(w->List->itemText(index).toStdString());
        prompter.clear();
        w->List->setCurrentIndex(index);
        Q_EMIT w->List->activated(index);
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.last().text.startsWith(QStringLiteral("The catalogue entry of ") +
                                                    w->List->itemText(index) +
                                                    QStringLiteral(" in CheatDB.ini is refused: ")))
            << prompter.last().text.toStdString();
        // Each refusal keeps sys.mdb open and the list on Sys.
        EXPECT_EQ(w->database()->Name(), dbPath);
        EXPECT_EQ(w->List->currentIndex(), 0);
    }
    // The one rule, as the cheat files browser and the reviews use it.
    QString why;
    // Backslashes in the relative part become folder separators inside libs.
    EXPECT_EQ(AppPaths::insideFolder(libs, QStringLiteral("psx\\x.mdb"), &why),
              libs + QStringLiteral("/psx/x.mdb"));
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(AppPaths::insideFolder(libs, QStringLiteral("a/../../b"), &why), QString());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(details::CheatFilesFolders::CheatCodesFolder(libs, QStringLiteral("..\\.."), &why), QString());
    EXPECT_TRUE(why.contains(QStringLiteral("climbs out")));
    EXPECT_EQ(details::CheatFilesFolders::CheatCodesFolder(libs, QStringLiteral("/etc"), &why), QString());
    EXPECT_TRUE(why.contains(QStringLiteral("absolute")));
    // A plain subfolder name is accepted and comes back with a trailing slash.
    EXPECT_EQ(details::CheatFilesFolders::CheatCodesFolder(libs, QStringLiteral("Psx"), &why),
              libs + QStringLiteral("/Psx/"));
}

TEST_F(Safety, DeletingAsksAboutTheNodeAndWhatGoesWithIt)
{
    open();
    struct Case {
        const char *key;
        const char *question;
    } cases[] = {
        {"C1", "Delete \"Zelda\" and all child records?\r\n\r\n3 items and 3 attached files will be moved to "
               "the trash."},
        {"C3", "Delete \"Secret\"?\r\n\r\n1 item and 2 attached files will be moved to the trash."},
        {"C4", "Delete \"Mario\"?\r\n\r\n1 item and 0 attached files will be moved to the trash."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        clickNode(QString::fromLatin1(c.key));
        prompter.clear();
        prompter.queueAnswer(Answer::No);
        // The Delete key goes to whatever has focus after clickNode; the question is expected from
        // that key alone.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QApplication::processEvents();
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.last().text, QString::fromUtf8(c.question));
        EXPECT_EQ(prompter.last().caption, QStringLiteral("Delete Code Record"));
        EXPECT_EQ(prompter.last().buttons, Buttons::YesNo);
    }
    // All three questions were answered No, so the four items remain.
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codeitems")), QStringLiteral("4"));
    clickNode(QStringLiteral("C2"));
    prompter.clear();
    prompter.queueAnswer(Answer::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(prompter.messages().first().text,
              QStringLiteral("Delete \"Level 1\" and all child records?\r\n\r\n2 items and 3 attached files "
                             "will be moved to the "
                             "trash."));
    // Deleting Level 1 takes items 2 and 3, leaving 1 and 4, and all three attachments.
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codeitems")), QStringLiteral("2"));
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codefiles")), QStringLiteral("0"));
}

// The other program of the tests: the engine held open and writing, driven
// line by line (kova_db_holder, built with kovadb's tests).
class OtherProgram
{
public:
    explicit OtherProgram(const QString &db)
    {
        // The helper gets the database path and prints open once it holds the file; the test waits
        // for that line.
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kova_db_holder"), {db});
        EXPECT_TRUE(m_process.waitForStarted());
        EXPECT_EQ(readLine(), QStringLiteral("open"));
    }
    ~OtherProgram()
    {
        // Closing the helper's input ends it; the wait allows up to 60 s.
        m_process.closeWriteChannel();
        m_process.waitForFinished(60000);
    }
    // One command line out, one reply line back.
    QString ask(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        return readLine();
    }

private:
    QString readLine()
    {
        // Waits up to about 60 s for a complete line, then returns whatever it reads, trimmed,
        // which may be empty.
        for (int i = 0; i < 60 && !m_process.canReadLine(); ++i)
            m_process.waitForReadyRead(1000);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
};

// Data > Add on the root through the tree's own menu (a right click, then a
// click on "&Add"), the new item's name taken as it is offered.
void addThroughTreeMenu(frmDatabase &w)
{
    QTreeWidgetItem *root = w.tvCodeItems->Node(QStringLiteral("ROOT"));
    ASSERT_TRUE(root);
    QWidget *viewport = w.tvCodeItems->viewport();
    const QPoint at = w.tvCodeItems->visualItemRect(root).center();
    // A left click first selects the root, so the menu's Add acts on it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    auto *menu = w.findChild<QMenu *>(QStringLiteral("mnuData"));
    ASSERT_TRUE(menu);
    // The popup appears asynchronously; polls for up to about 5 s.
    for (int i = 0; i < 100 && !menu->isVisible(); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(menu->isVisible());
    QAction *add = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QLatin1String("&Add"))
            add = a;
    ASSERT_TRUE(add);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(add).center());
    // The offscreen platform gives the activation back to no window when a
    // popup closes; a desktop gives it back to the window.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The new item's label opens for editing: Enter keeps the offered name.
    for (int i = 0; i < 100 && !qobject_cast<QLineEdit *>(QApplication::focusWidget()); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
}

int runKovadb(const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.start(kova::test::outDir() + QStringLiteral("/kovadb"), args);
    // Allows up to 120 s; the result is -1 when kovadb ended abnormally.
    EXPECT_TRUE(p.waitForFinished(120000));
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// kovadb compacts and repairs the file the window has open; the window
// goes on storing what is typed into it, into the same file. While another
// program writes, the window's own compaction refuses in one sentence.
TEST_F(Safety, KovadbCompactsAndRepairsTheFileTheWindowHasOpenAndTheWindowWorksOn)
{
    open();
    // One filler row of 40000 hex characters for each of the four items, deleted again, so the
    // file has free pages that compaction can reclaim.
    w->database()->Execute(QStringLiteral("insert into codeitems (ParentID, Description, Notes) "
                                          "select 0, 'filler', hex(randomblob(20000)) from codeitems"));
    w->database()->Execute(QStringLiteral("delete from codeitems where Description = 'filler'"));
    const qint64 before = QFileInfo(dbPath).size();
    QString output;
    ASSERT_EQ(runKovadb({QStringLiteral("compact"), dbPath}, &output), 0) << output.toStdString();
    EXPECT_LT(QFileInfo(dbPath).size(), before);
    clickNode(QStringLiteral("C2"));
    typeInBox(QStringLiteral(" after compaction"));
    clickNode(QStringLiteral("C4"));
    EXPECT_EQ(field(2, "Code"), QStringLiteral("lc after compaction"));
    // Adding through the menu still works on the compacted file; the new item keeps its offered
    // name at the root.
    addThroughTreeMenu(*w);
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codeitems where Description = 'New Code "
                                               "item' and ParentID = 0")),
              QStringLiteral("1"));

    // A damaged page in the open file: kovadb repairs it under the window.
    const qint64 page =
        queryText(dbPath,
                  QStringLiteral("select rootpage from sqlite_schema where name = 'codeitems_parent'"))
            .toLongLong();
    ASSERT_GT(page, 1);
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Assumes 4096-byte pages and keeps the first 8 bytes of the page, filling the rest, so
        // the index is damaged while the table rows stay.
        f.seek((page - 1) * 4096 + 8);
        f.write(QByteArray(4088, '\x5a'));
    }
    ASSERT_NE(queryText(dbPath, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    ASSERT_EQ(runKovadb({QStringLiteral("check"), dbPath, QStringLiteral("--repair")}, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(" was damaged and has been repaired.")))
        << output.toStdString();
    clickNode(QStringLiteral("C3"));
    typeInBox(QStringLiteral(" after repair"));
    clickNode(QStringLiteral("C4"));
    EXPECT_EQ(field(3, "Code"), QStringLiteral("sc after repair"));
    addThroughTreeMenu(*w);
    // Two new items now: one after compaction and one after repair.
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codeitems where Description = 'New Code "
                                               "item'")),
              QStringLiteral("2"));
    EXPECT_EQ(queryText(dbPath, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // The three attachments survive the repair.
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codefiles")), QStringLiteral("3"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.last().text.toStdString();

    // Another program in the middle of a write: the window's compaction
    // waits a moment, then says so and changes nothing.
    {
        OtherProgram other(dbPath);
        // The helper answers held while it is in the middle of a write.
        ASSERT_EQ(other.ask(QStringLiteral("hold")), QStringLiteral("held"));
        const QByteArray bytes = fileHash(dbPath);
        EXPECT_FALSE(w->CompactDatabase());
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.last().text, Database::InUseText(dbPath));
        EXPECT_EQ(prompter.last().caption, QStringLiteral("Compact Database"));
        // The refused compaction changes no byte of the file.
        EXPECT_EQ(fileHash(dbPath), bytes);
        EXPECT_EQ(other.ask(QStringLiteral("release")), QStringLiteral("released"));
    }
    prompter.clear();
    EXPECT_TRUE(w->CompactDatabase());
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The helper's row, written during the hold, is in the file after release.
    EXPECT_EQ(queryText(dbPath, QStringLiteral("select count(*) from codeitems where Description = 'Held'")),
              QStringLiteral("1"));
    // The window's tree shows what the other program added.
    EXPECT_EQ(w->RecursiveCountNodes(w->tvCodeItems->Root(), true), 7);
}

// Another program puts a new file in the open database's place: what is
// typed then cannot reach it, and the message says why and what to do.
TEST_F(Safety, AFileReplacedUnderTheWindowIsToldInWords)
{
    open();
    const QString copy = libs + QStringLiteral("/copy.mdb");
    ASSERT_TRUE(QFile::copy(dbPath, copy));
    // rename puts the copy in dbPath's place at once; the window's connection still refers to the
    // old file, which no longer has that name.
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(dbPath).constData()), 0);
    clickNode(QStringLiteral("C3"));
    typeInBox(QStringLiteral(" typed"));
    // Moving on tries to store the typed text and fails; the message names the replaced file.
    clickNode(QStringLiteral("C4"));
    ASSERT_FALSE(prompter.messages().isEmpty());
    const QString text = prompter.messages().first().text;
    EXPECT_TRUE(text.contains(QStringLiteral("The cheat database ") + dbPath +
                              QStringLiteral(" was replaced or removed by another program while it was open "
                                             "here")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(engine: attempt to write a readonly database)")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Disk or file error"))) << text.toStdString();

    // Compacting then works on the file that is there now, and the window
    // goes on with it.
    EXPECT_TRUE(w->CompactDatabase());
    EXPECT_FALSE(w->database()->FileReplaced());
    prompter.clear();
    clickNode(QStringLiteral("C2"));
    typeInBox(QStringLiteral(" again"));
    clickNode(QStringLiteral("C4"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.last().text.toStdString();
    EXPECT_EQ(field(2, "Code"), QStringLiteral("lc again"));
}

} // namespace
