// The site generator over a folder it wrote before: only changed pages are
// written, only its own pages of gone entries are removed, and the folder
// then equals a fresh full run byte for byte.
#include "common/testsupport/TestUtil.h"
#include "details/HtmlExport.h"
#include "details/WebsiteGenerator.h"
#include "details/tests/QStringPrint.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kova;
using namespace kova::details;

namespace
{

// A small database as the generator sees it: the tree's nodes and the texts.
struct Site {
    QVector<SiteNode> nodes;
    QHash<qint64, QString> texts[3];
    QString pageTemplate = HtmlExport::DefaultHTMLFormat();

    void add(qint64 id, const QString &title, const QString &code, const QString &notes, const QString &tips)
    {
        nodes.append({QStringLiteral("C%1").arg(id), title});
        texts[0].insert(id, code);
        texts[1].insert(id, notes);
        texts[2].insert(id, tips);
    }
    void remove(qint64 id)
    {
        for (qsizetype i = 0; i < nodes.size(); ++i)
            if (nodes.at(i).key == QStringLiteral("C%1").arg(id))
                nodes.removeAt(i--);
        for (auto &t : texts)
            t.remove(id);
    }
    void rename(qint64 id, const QString &title)
    {
        for (SiteNode &node : nodes)
            if (node.key == QStringLiteral("C%1").arg(id))
                node.text = title;
    }
};

Site sample()
{
    Site site;
    site.nodes.append({QStringLiteral("ROOT"), QStringLiteral("Cheat Library")});
    site.add(1, "Metal Gear", "Hold <L1> & press X\r\nit's done", "", "Tip one\nTip two");
    site.add(2, "Zelda", "first", "strat A", "");
    site.add(3, "Mario Kart", "mk", "drift", "shortcut");
    site.add(4, "Half: Life", "x", "y", "z"); // no pages: the name cannot be a file
    return site;
}

// How the generator is given the texts: a pass over one phase's texts at a
// time only; or also all three texts of every row in one pass, for hashing
// before writing, with the texts of the pages to write from a second pass
// over the phase; or with those texts read by item; or with the texts'
// hashes made beforehand (as with the tree) in place of the rows.
enum class Reads { PhaseOnly, RowsThenPhase, RowsThenItems, HashesThenItems };
const Reads AllReads[] = {Reads::PhaseOnly, Reads::RowsThenPhase, Reads::RowsThenItems,
                          Reads::HashesThenItems};

SiteReport run(const Site &site, const QString &folder, bool full = false, Reads reads = Reads::RowsThenItems)
{
    WebsiteGenerator::Options options;
    options.folder = folder;
    options.pageTemplate = site.pageTemplate;
    options.system = QStringLiteral("Playstation");
    options.blocks = HtmlExport::DefaultPageBlocks(nullptr);
    options.emptyStateText = QStringLiteral("Welcome to Kovador! Have Fun!!");
    options.full = full;
    WebsiteGenerator generator(options, site.nodes);
    WebsiteGenerator::Texts texts;
    texts.phase = [&site](SitePhase phase, const WebsiteGenerator::TextSink &sink) {
        // Newest first, so the order of the rows is not the order of the tree.
        QList<qint64> ids = site.texts[int(phase)].keys();
        std::sort(ids.begin(), ids.end(), std::greater<>());
        for (qint64 id : ids)
            sink(id, site.texts[int(phase)].value(id).toUtf8());
    };
    std::vector<WebsiteGenerator::RowHashes> hashes;
    if (reads == Reads::HashesThenItems) {
        for (auto it = site.texts[0].cbegin(); it != site.texts[0].cend(); ++it)
            hashes.push_back({it.key(),
                              {WebsiteGenerator::TextHash(it.value().toUtf8()),
                               WebsiteGenerator::TextHash(site.texts[1].value(it.key()).toUtf8()),
                               WebsiteGenerator::TextHash(site.texts[2].value(it.key()).toUtf8())}});
        texts.hashes = &hashes;
    }
    if (reads == Reads::RowsThenPhase || reads == Reads::RowsThenItems) {
        texts.rows = [&site](const WebsiteGenerator::RowSink &sink) {
            QList<qint64> ids = site.texts[0].keys();
            std::sort(ids.begin(), ids.end(), std::greater<>());
            for (qint64 id : ids)
                sink(id, site.texts[0].value(id).toUtf8(), site.texts[1].value(id).toUtf8(),
                     site.texts[2].value(id).toUtf8());
        };
    }
    if (reads == Reads::RowsThenItems || reads == Reads::HashesThenItems) {
        texts.some = [&site](SitePhase phase, const std::vector<qint64> &ids,
                             const WebsiteGenerator::TextSink &sink) {
            for (qint64 id : ids)
                if (site.texts[int(phase)].contains(id))
                    sink(id, site.texts[int(phase)].value(id).toUtf8());
        };
    }
    const auto result = generator.Run(texts);
    EXPECT_EQ(result, WebsiteGenerator::Result::Done);
    return generator.report();
}

// Every file of the folder, hidden ones (the manifest) included.
QMap<QString, QByteArray> files(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        out.insert(it.fileName(), test::readAll(it.filePath()));
    }
    return out;
}

// Each file's identity on disk: a page that is written again gets a new one.
QMap<QString, quint64> identities(const QString &folder)
{
    QMap<QString, quint64> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        struct stat st;
        if (::stat(QFile::encodeName(it.filePath()).constData(), &st) == 0)
            out.insert(it.fileName(), quint64(st.st_ino));
    }
    return out;
}

// The names whose file is new or was written again since `before`.
QStringList touched(const QMap<QString, quint64> &before, const QString &folder)
{
    QStringList out;
    const auto after = identities(folder);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            out << it.key();
    return out;
}

TEST(SiteUpdate, SecondRunWritesNothing)
{
    QTemporaryDir dir;
    const QString html = dir.filePath("html");
    const Site site = sample();
    const SiteReport first = run(site, html);
    EXPECT_TRUE(first.fullRun);
    EXPECT_EQ(first.written, 12);
    EXPECT_TRUE(first.indexWritten);
    ASSERT_TRUE(QFileInfo::exists(html + "/" + WebsiteGenerator::ManifestName()));

    const auto before = identities(html);
    const auto content = files(html);
    const SiteReport second = run(site, html);
    EXPECT_FALSE(second.fullRun) << second.fullReason.toStdString();
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.kept, 12);
    EXPECT_EQ(second.removed, 0);
    EXPECT_FALSE(second.indexWritten);
    EXPECT_EQ(touched(before, html), QStringList());
    EXPECT_EQ(files(html), content);
    EXPECT_EQ(second.counts(), QString("0 pages written, 12 kept, 0 removed; index.html unchanged."));

    // --full writes every page again, the same bytes.
    const SiteReport full = run(site, html, true);
    EXPECT_TRUE(full.fullRun);
    EXPECT_EQ(full.written, 12);
    EXPECT_EQ(files(html), content);
}

// A site whose manifest is large (read into memory taken whole from the
// system): an unchanged run writes nothing, one edit writes one page, a
// deleted node's pages go, and the folder equals a fresh run.
TEST(SiteUpdate, LargeManifest)
{
    QTemporaryDir dir;
    const QString html = dir.filePath("html");
    Site site;
    site.nodes.append({QStringLiteral("ROOT"), QStringLiteral("Cheat Library")});
    for (int id = 1; id <= 3000; ++id)
        site.add(id, QStringLiteral("Game number %1 with a longer title").arg(id),
                 QStringLiteral("code %1").arg(id), QStringLiteral("notes"), QString());
    run(site, html);
    ASSERT_GT(QFileInfo(html + "/" + WebsiteGenerator::ManifestName()).size(), 256 << 10);
    for (const Reads reads : AllReads) {
        SCOPED_TRACE(int(reads));
        const SiteReport same = run(site, html, false, reads);
        EXPECT_FALSE(same.fullRun) << same.fullReason.toStdString();
        EXPECT_EQ(same.written, 0);
        EXPECT_EQ(same.kept, 9003); // the root has pages too
    }
    site.texts[0][1234] = QStringLiteral("changed");
    site.remove(2000);
    const SiteReport edit = run(site, html);
    EXPECT_FALSE(edit.fullRun) << edit.fullReason.toStdString();
    EXPECT_EQ(edit.written, 1);
    EXPECT_EQ(edit.removed, 3);
    EXPECT_TRUE(edit.indexWritten);
    const QString fresh = dir.filePath("fresh");
    run(site, fresh);
    EXPECT_EQ(files(html), files(fresh));
}

// Each change writes exactly the pages it concerns, removes exactly the pages
// of gone entries, and leaves the folder as a fresh full run makes it.
TEST(SiteUpdate, ChangesWriteExactlyTheirPages)
{
    const struct {
        const char *name;
        std::function<void(Site &)> change;
        QStringList written; // pages, the index and the manifest
        QStringList removed;
        bool full;
    } cases[] = {
        // The same pages listed, one hash changed: the manifest is brought
        // up to date where it stands (the same file, not a new one).
        {"one text edited", [](Site &s) { s.texts[1][2] = "strat B"; }, {"Zelda-strategy.htm"}, {}, false},
        {"one entry renamed",
         [](Site &s) { s.rename(3, "Mario Party"); },
         {"Mario_Party.htm", "Mario_Party-strategy.htm", "Mario_Party-tips.htm", "index.html", ".kovasite"},
         {"Mario_Kart.htm", "Mario_Kart-strategy.htm", "Mario_Kart-tips.htm"},
         false},
        {"one entry deleted",
         [](Site &s) { s.remove(2); },
         {"index.html", ".kovasite"},
         {"Zelda.htm", "Zelda-strategy.htm", "Zelda-tips.htm"},
         false},
        // The later entry's texts are on the pages: its strategy and tips
        // are the same as the first one's, so those pages stay.
        {"a second entry of the same title",
         [](Site &s) { s.add(9, "Zelda", "other", "strat A", ""); },
         {"Zelda.htm", "index.html"},
         {},
         false},
        {"the template changed",
         [](Site &s) { s.pageTemplate = "<html><:gametitlehead:>\r\n<:gamecheat:>\r\n</html>\r\n"; },
         {"Cheat_Library.htm", "Cheat_Library-strategy.htm", "Cheat_Library-tips.htm", "Metal_Gear.htm",
          "Metal_Gear-strategy.htm", "Metal_Gear-tips.htm", "Zelda.htm", "Zelda-strategy.htm",
          "Zelda-tips.htm", "Mario_Kart.htm", "Mario_Kart-strategy.htm", "Mario_Kart-tips.htm", "index.html",
          ".kovasite"},
         {},
         true},
    };
    for (const auto &c : cases) {
        for (const Reads reads : AllReads) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int(reads));
            QTemporaryDir dir;
            const QString html = dir.filePath("html");
            Site site = sample();
            run(site, html);
            const auto before = identities(html);
            c.change(site);
            const SiteReport report = run(site, html, false, reads);
            EXPECT_EQ(report.fullRun, c.full) << report.fullReason.toStdString();

            QStringList written = touched(before, html);
            QStringList expected = c.written;
            written.sort();
            expected.sort();
            EXPECT_EQ(written, expected);
            const int pages = int(expected.size()) - (expected.contains(".kovasite") ? 1 : 0) -
                              (expected.contains("index.html") ? 1 : 0);
            EXPECT_EQ(report.written, pages);
            EXPECT_EQ(report.indexWritten, expected.contains("index.html"));
            EXPECT_EQ(report.removed, c.removed.size());
            for (const QString &gone : c.removed)
                EXPECT_FALSE(QFileInfo::exists(html + "/" + gone)) << gone.toStdString();

            const QString fresh = dir.filePath("fresh");
            run(site, fresh);
            EXPECT_EQ(files(html), files(fresh));
        }
    }
}

// Only pages the manifest lists are ever removed: files of the user's, also
// ones named like pages, stay; a manifest that is not ours lists nothing.
TEST(SiteUpdate, FilesOfTheUserAreNeverRemoved)
{
    QTemporaryDir dir;
    const QString html = dir.filePath("html");
    Site site = sample();
    run(site, html);
    test::writeAll(html + "/mine.htm", "my own page");
    test::writeAll(html + "/Old_Game.htm", "a page of an older site");
    QDir().mkpath(html + "/images");
    site.remove(1);
    site.remove(2);
    const SiteReport report = run(site, html);
    EXPECT_FALSE(report.fullRun) << report.fullReason.toStdString();
    EXPECT_EQ(report.removed, 6);
    EXPECT_EQ(test::readAll(html + "/mine.htm"), QByteArray("my own page"));
    EXPECT_EQ(test::readAll(html + "/Old_Game.htm"), QByteArray("a page of an older site"));
    EXPECT_TRUE(QFileInfo(html + "/images").isDir());

    // A manifest the program did not write: a full run that removes nothing.
    test::writeAll(html + "/.kovasite",
                   "kovasite 3\noptions 0\nindex 0\ncomplete\n0000000000000001 mine.htm\n"
                   "0000000000000001 ../outside.htm\n");
    test::writeAll(dir.filePath("outside.htm"), "outside");
    site.remove(3);
    const SiteReport foreign = run(site, html);
    EXPECT_TRUE(foreign.fullRun);
    EXPECT_EQ(foreign.removed, 0);
    EXPECT_TRUE(QFileInfo::exists(html + "/mine.htm"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("outside.htm")));
    // Mario Kart's pages were listed by no manifest this program wrote: they stay.
    EXPECT_TRUE(QFileInfo::exists(html + "/Mario_Kart.htm"));
}

// A run stopped after it marked the manifest where it stands and began to
// add the names of pages it makes: the next run is a full one, removes the
// pages listed (also the added ones), and never a file named by the piece
// of a line the stopped run was adding.
TEST(SiteUpdate, RunStoppedWhileAddingNames)
{
    QTemporaryDir dir;
    const QString html = dir.filePath("html");
    Site site = sample();
    run(site, html);
    QByteArray m = test::readAll(html + "/.kovasite");
    ASSERT_TRUE(m.contains("\ncomplete\n"));
    m.replace("\ncomplete\n", "\nunderway\n");
    m += "0000000000000000 New_Game.htm\n0000000000000000 mine";
    test::writeAll(html + "/.kovasite", m);
    test::writeAll(html + "/New_Game.htm", "a page the stopped run made");
    test::writeAll(html + "/mine", "a file of the user's");
    site.remove(3);
    const SiteReport report = run(site, html);
    EXPECT_TRUE(report.fullRun);
    EXPECT_EQ(report.fullReason, QString("the last run did not finish"));
    EXPECT_EQ(report.removed, 4);
    EXPECT_FALSE(QFileInfo::exists(html + "/New_Game.htm"));
    EXPECT_EQ(test::readAll(html + "/mine"), QByteArray("a file of the user's"));
    QFile::remove(html + "/mine");
    const QString fresh = dir.filePath("fresh");
    run(site, fresh);
    EXPECT_EQ(files(html), files(fresh));
}

// A first site is made in a new folder, its pages written by threads of
// their own; one made beside a file of the user's is written page by page.
// Both give the same pages, manifest and report, also when some pages cannot
// be written (names too long for the file system), spread over many batches.
TEST(SiteUpdate, PagesWrittenBesideTheMakingAsOneByOne)
{
    Site site;
    site.nodes.append({QStringLiteral("ROOT"), QStringLiteral("Cheat Library")});
    for (int id = 1; id <= 600; ++id) {
        QString title = QStringLiteral("Game %1").arg(id);
        if (id % 97 == 0)
            title = QString(300, QLatin1Char('L')) + QString::number(id); // no page can be written
        else if (id % 89 == 0)
            title = QString(248, QLatin1Char('Q')) + QString::number(id); // only the cheats page can
        site.add(id, title, QStringLiteral("code %1").arg(id), id % 3 ? QStringLiteral("notes") : QString(),
                 QStringLiteral("tips %1").arg(id));
    }
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh");
    const SiteReport made = run(site, fresh);
    const QString beside = dir.filePath("beside");
    QDir().mkpath(beside);
    test::writeAll(beside + "/mine.txt", "mine");
    const SiteReport oneByOne = run(site, beside);

    // 6 nodes without any page, 6 without their strategy and tips pages.
    EXPECT_EQ(made.notWritten.size(), 6 * 3 + 6 * 2);
    EXPECT_EQ(made.notWritten, oneByOne.notWritten);
    EXPECT_EQ(made.written, oneByOne.written);
    EXPECT_EQ(made.written, 601 * 3 - 30); // the root's pages too
    QMap<QString, QByteArray> besideFiles = files(beside);
    EXPECT_EQ(besideFiles.take("mine.txt"), "mine");
    EXPECT_EQ(files(fresh), besideFiles);
    const QByteArray index = test::readAll(fresh + "/index.html");
    EXPECT_FALSE(index.contains("LLLL"));
    EXPECT_TRUE(index.contains("QQQQ"));
    // The next run over it tries the same pages again (in its own order)
    // and writes nothing else.
    const SiteReport again = run(site, fresh);
    EXPECT_EQ(again.written, 0);
    QStringList tried = again.notWritten, failed = made.notWritten;
    tried.sort();
    failed.sort();
    EXPECT_EQ(tried, failed);
}

// A manifest that does not match the folder, or one of a run that did not
// finish, means a full run, which still removes the pages it listed.
TEST(SiteUpdate, UnexpectedStateMeansAFullRun)
{
    const struct {
        const char *name;
        std::function<void(const QString &html)> damage;
        QString reason;
        int written = 9;
    } cases[] = {
        {"a listed page is gone", [](const QString &html) { QFile::remove(html + "/Zelda-tips.htm"); },
         "the manifest does not match the files in the folder"},
        {"a listed page is a folder now",
         [](const QString &html) {
             QFile::remove(html + "/Zelda-tips.htm");
             QDir().mkpath(html + "/Zelda-tips.htm/x");
         },
         "the manifest does not match the files in the folder", 8},
        // The run that found nothing to do vouches for the folder as it is
        // then; a page removed after it is still noticed.
        {"a listed page is gone after a run that changed nothing",
         [](const QString &html) {
             const SiteReport again = run(sample(), html);
             EXPECT_EQ(again.written, 0);
             QFile::remove(html + "/Zelda-tips.htm");
         },
         "the manifest does not match the files in the folder"},
        {"the manifest is gone", [](const QString &html) { QFile::remove(html + "/.kovasite"); },
         "the folder has no manifest of an earlier run"},
        {"the last run did not finish",
         [](const QString &html) {
             QByteArray m = test::readAll(html + "/.kovasite");
             m.replace("\ncomplete\n", "\nunfinished\n");
             test::writeAll(html + "/.kovasite", m);
         },
         "the last run did not finish"},
        // A manifest of the version before: its pages are still removed.
        {"the manifest was written by an earlier version",
         [](const QString &html) {
             QByteArray m = test::readAll(html + "/.kovasite");
             m.replace("kovasite 3\n", "kovasite 2\n");
             test::writeAll(html + "/.kovasite", m);
         },
         "the manifest was written by an earlier version"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString html = dir.filePath("html");
        Site site = sample();
        run(site, html);
        c.damage(html);
        site.remove(3);
        const SiteReport report = run(site, html);
        EXPECT_TRUE(report.fullRun);
        EXPECT_EQ(report.fullReason, c.reason);
        EXPECT_EQ(report.written, c.written);
        const bool listed = QString(c.name) != "the manifest is gone";
        EXPECT_EQ(report.removed, listed ? 3 : 0);
        const QString fresh = dir.filePath("fresh");
        run(site, fresh);
        if (QString(c.name) == "a listed page is a folder now") {
            EXPECT_EQ(report.notWritten.size(), 1);
            continue;
        }
        if (listed) {
            EXPECT_EQ(files(html), files(fresh));
        }
    }
}

} // namespace
