// kovadb site against the main program's own web-site generation, driven
// from the database window's tree: the two must write the same files, byte
// for byte.
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "details/ui/HtmlPublisher.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kova;

namespace
{

struct Result {
    int code = -1;
    QString out, err;
};

Result kovadb(const QStringList &args)
{
    QProcess p;
    p.start(test::outDir() + QStringLiteral("/kovadb"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), test::readAll(path));
    }
    return files;
}

void sql(const QString &db, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    p.waitForStarted();
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The window's File > Save As > Website on the database, into `folder`.
void programSite(const QString &db, const QString &folder, const QString &system, const QString &pageTemplate,
                 QString *report = nullptr)
{
    ScriptedPrompter prompter;
    SettingsStore settings;
    AppContext context;
    context.prompter = &prompter;
    context.settings = &settings;
    context.options.HTMLFormat = pageTemplate;
    cheatdb::frmDatabase window(context);
    window.OpenDatabase(db);
    ASSERT_TRUE(window.database());
    details::PublishHost host;
    host.context = &context;
    host.database = window.database();
    host.system = system;
    host.htmlFolder = folder;
    host.nodes = [&window] {
        QVector<details::SiteNode> nodes;
        for (QTreeWidgetItem *item : window.tvCodeItems->NodesInAddedOrder())
            nodes.append({cheatdb::CodeTreeWidget::Key(item), item->text(0)});
        return nodes;
    };
    prompter.queueAnswer(Answer::Yes);
    details::SaveWebsite(host);
    window.Terminate();
    if (report)
        *report = prompter.calls().size() > 1 ? prompter.last().text : QString();
}

TEST(KovadbSiteTest, SameFilesAsTheProgram)
{
    test::ProgramFolder dir; // the databases and sites lie in its program folder
    dir.layOut();
    const QString db = dir.filePath(QStringLiteral("psx.mdb"));
    sql(db,
        QString::fromUtf8(test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
            QStringLiteral("insert into codeitems (ID, ParentID, Description, Code, Notes, Example) values "
                           "(7, 0, 'Crash Bandicoot', 'Hold <L1> & press X\r\nthen O', 'Walk right.', NULL),"
                           "(3, 7, 'Passwords', '', NULL, 'Tip: jump'),"
                           "(9, 3, 'Level 1', 'AAAA', 'n', 't'),"
                           "(2, 0, 'Zelda', 'z', '', ''),"
                           "(4, 2, 'Passwords', 'second set', 's', 'x'),"
                           "(5, 2, 'Time: 10:00', 'refused name', '', ''),"
                           "(6, 0, 'abe''s \"oddysee\"', 'q', 'w', 'e');"));
    {
        // Settings both read: the credit block's address.
        SettingsStore settings;
        settings.setValue(QStringLiteral("Settings"), QStringLiteral("HomePage"),
                          QStringLiteral("http://example.org/home/"));
    }

    // The default template.
    const QString ours = dir.filePath(QStringLiteral("kovadb-site"));
    const QString theirs = dir.filePath(QStringLiteral("program-site"));
    QDir().mkpath(theirs);
    programSite(db, theirs, QStringLiteral("Playstation"), QString());
    const Result r =
        kovadb({QStringLiteral("site"), db, ours, QStringLiteral("--system"), QStringLiteral("Playstation")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto expected = tree(theirs);
    ASSERT_EQ(expected.size(),
              16); // five page names (one repeated, two refused), three pages each, the index
    EXPECT_TRUE(expected.contains(QStringLiteral("index.html")));
    EXPECT_EQ(tree(ours), expected);

    // A template of the user's, given as a file.
    const QString templ = QStringLiteral("<html><title><:gametitlehead:></title>\r\n<h1><:gametitle:> "
                                         "(<:gamesystem:>)</h1>\r\n<:gamecheat:>\r\n</html>\r\n");
    const QString templFile = dir.filePath(QStringLiteral("page.tpl"));
    test::writeAll(templFile, templ.toLatin1());
    const QString ours2 = dir.filePath(QStringLiteral("kovadb-site2"));
    const QString theirs2 = dir.filePath(QStringLiteral("program-site2"));
    QDir().mkpath(theirs2);
    programSite(db, theirs2, QStringLiteral("Psone"), templ);
    const Result r2 = kovadb({QStringLiteral("site"), db, ours2, QStringLiteral("--template"), templFile,
                              QStringLiteral("--system"), QStringLiteral("Psone")});
    ASSERT_EQ(r2.code, 0) << r2.err.toStdString();
    EXPECT_EQ(tree(ours2), tree(theirs2));
    EXPECT_NE(tree(ours2), expected);

    const Result missing = kovadb({QStringLiteral("site"), db, ours2, QStringLiteral("--template"),
                                   dir.filePath(QStringLiteral("none.tpl"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("kovadb: cannot read the template ")))
        << missing.err.toStdString();
}

// Pages written by hand (the program's own site test reads the same ones): the
// site of a small database, and of one without items.
TEST(KovadbSiteTest, SameFilesAsWrittenByHand)
{
    const struct {
        const char *golden;
        QString items;
    } cases[] = {
        {"site",
         QStringLiteral("insert into codeitems (ID, ParentID, Description, Code, Notes, Example) values"
                        " (1, 0, 'Metal Gear', 'Hold <L1> & press X' || char(13, 10) || "
                        "'Say \"don''t\" then it''s done', '', 'Tip one' || char(10) || 'Tip two'),"
                        " (2, 0, 'Zelda', 'first', 'strat A', ''),"
                        " (4, 0, 'Half: Life', 'x', 'y', 'z'),"
                        " (3, 1, 'Zelda', 'second', NULL, 'tips B');")},
        {"root_only", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        test::ProgramFolder dir; // the databases and sites lie in its program folder
        dir.layOut();
        {
            // The default template and credit block.
            SettingsStore settings;
            settings.remove(QStringLiteral("Settings"), QStringLiteral("HomePage"));
            settings.remove(QStringLiteral("Settings"), QStringLiteral("HTMLFormat"));
        }
        const QString db = dir.filePath(QStringLiteral("Playstation.mdb"));
        sql(db, QString::fromUtf8(
                    test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
                    c.items);
        const QString out = dir.filePath(QStringLiteral("html"));
        const Result r = kovadb(
            {QStringLiteral("site"), db, out, QStringLiteral("--system"), QStringLiteral("Playstation")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const auto expected =
            tree(test::sourceDir() + QStringLiteral("/details/tests/golden/") + QLatin1String(c.golden));
        ASSERT_FALSE(expected.isEmpty());
        const auto got = tree(out);
        EXPECT_EQ(got.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
    }
}

// Entries whose titles cannot be file names, and entries sharing a title:
// kovadb names them as the window's closing message does.
TEST(KovadbSiteTest, ReportsSkippedAndSharedPagesLikeTheWindow)
{
    test::ProgramFolder dir; // the databases and sites lie in its program folder
    dir.layOut();
    const QString db = dir.filePath(QStringLiteral("psx.mdb"));
    sql(db,
        QString::fromUtf8(test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
            QStringLiteral("insert into codeitems (ID, ParentID, Description, Code, Notes, Example) values "
                           "(1, 0, 'Zelda', 'a', '', ''), (2, 0, 'Time: 10:00', 'b', '', ''),"
                           "(3, 1, 'Zelda', 'c', '', ''), (4, 0, 'Mario', 'd', '', '');"));
    const QString theirs = dir.filePath(QStringLiteral("program-site"));
    QDir().mkpath(theirs);
    QString windowReport;
    programSite(db, theirs, QStringLiteral("Playstation"), QString(), &windowReport);
    ASSERT_FALSE(windowReport.isEmpty());
    EXPECT_TRUE(windowReport.contains(QStringLiteral("\r\n    Time: 10:00")));
    EXPECT_TRUE(windowReport.contains(QStringLiteral("\r\n    Zelda")));

    const QString ours = dir.filePath(QStringLiteral("kovadb-site"));
    const Result r =
        kovadb({QStringLiteral("site"), db, ours, QStringLiteral("--system"), QStringLiteral("Playstation")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QString expected = windowReport;
    expected.replace(QDir::toNativeSeparators(theirs), QDir::toNativeSeparators(ours));
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(r.err.contains(expected)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ours + QStringLiteral("/Time:_10:00.htm")));
    EXPECT_FALSE(test::readAll(ours + QStringLiteral("/index.html")).contains("Time"));

    // A page that cannot be written fails the command, naming it.
    QFile::remove(ours + QStringLiteral("/Mario-tips.htm"));
    ASSERT_TRUE(QDir().mkpath(ours + QStringLiteral("/Mario-tips.htm")));
    const Result failed =
        kovadb({QStringLiteral("site"), db, ours, QStringLiteral("--system"), QStringLiteral("Playstation")});
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.err.contains(
        QStringLiteral("Not saved, because the file could not be written:\n    Mario-tips.htm: ")))
        << failed.err.toStdString();
}

// The manifest's head says a run is under way: marked where it stands
// ("underway") or written again so ("unfinished").
bool markedUnfinished(const QByteArray &manifest)
{
    return manifest.contains("\nunderway\n") || manifest.contains("\nunfinished\n");
}

// Every file of a folder, hidden ones (the manifest) included.
QMap<QString, QByteArray> allFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(it.fileName(), test::readAll(path));
    }
    return files;
}

// A run killed part-way (SIGKILL, nothing cleaned up), then another: the
// folder is the same as a full run into an empty one makes it, pages of
// entries deleted before the killed run included.
TEST(KovadbSiteTest, KilledRunThenAnotherEqualsAFullRun)
{
    test::ProgramFolder dir; // the databases and sites lie in its program folder
    dir.layOut();
    const QString db = dir.filePath(QStringLiteral("psx.mdb"));
    sql(db,
        QString::fromUtf8(test::readAll(test::sourceDir() + QStringLiteral("/shipped/schema/Empty.sql"))) +
            cheatdb::test::numberedGamesSql(2000));
    const QString html = dir.filePath(QStringLiteral("html"));
    const QStringList args = {QStringLiteral("site"), db, html, QStringLiteral("--system"),
                              QStringLiteral("Playstation")};
    ASSERT_EQ(kovadb(args).code, 0);
    // Entries deleted (300 pages go) and renamed (303 pages go, 303 come), and
    // every text edited: every page changes.
    sql(db, QStringLiteral("DELETE FROM codeitems WHERE ID <= 100;"
                           "UPDATE codeitems SET Description = 'Renamed ' || ID WHERE ID BETWEEN 200 AND 300;"
                           "UPDATE codeitems SET Code = Code || ' v2';"));

    QProcess run;
    run.start(test::outDir() + QStringLiteral("/kovadb"), args);
    ASSERT_TRUE(run.waitForStarted());
    // Killed once the run has begun to change the folder.
    bool unfinished = false;
    QElapsedTimer waited;
    waited.start();
    while (!unfinished && run.state() == QProcess::Running && waited.elapsed() < 60000) {
        // The head of the manifest only: the run keeps the processor.
        QFile manifest(html + QStringLiteral("/.kovasite"));
        unfinished = manifest.open(QIODevice::ReadOnly) && markedUnfinished(manifest.read(256));
        if (!unfinished)
            QThread::usleep(500);
    }
    run.kill(); // SIGKILL
    run.waitForFinished();
    ASSERT_TRUE(unfinished) << "the run ended before it could be killed";
    EXPECT_TRUE(markedUnfinished(test::readAll(html + QStringLiteral("/.kovasite"))));
    EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);

    const Result again = kovadb(args);
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("the last run did not finish"))) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral(" 603 removed;"))) << again.out.toStdString();

    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    const Result full = kovadb(
        {QStringLiteral("site"), db, fresh, QStringLiteral("--system"), QStringLiteral("Playstation")});
    ASSERT_EQ(full.code, 0);
    const auto want = allFiles(fresh);
    const auto got = allFiles(html);
    EXPECT_EQ(got.keys(), want.keys());
    EXPECT_TRUE(got == want);

    // And once more: nothing to do.
    const Result idle = kovadb(args);
    EXPECT_TRUE(
        idle.out.contains(QStringLiteral(": 0 pages written, 5703 kept, 0 removed; index.html unchanged.")))
        << idle.out.toStdString();
}

} // namespace
