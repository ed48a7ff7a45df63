// Generates the web site of a generated cheat database (three pages for every
// node and the index) and, in the same run:
// - the file-creation floor: a loop that only creates the same files (same
//   names, same sizes, same folder) with open, write and close;
// - Hugo building the same pages from the same texts as plain pages: content
//   given as HTML (no Markdown rendering), flat files (uglyURLs), no home,
//   section, taxonomy or feed pages, and a layout made of the same template;
// - the run after one item's text was edited (the manifest lets it write
//   that item's page alone), beside its floor: writing that item's three
//   pages, the index and the manifest again.
// Prints times, pages per second and peak memory. A failed self-check ends it
// with a non-zero exit code; a median that misses its target prints FAILED.
//   bench_publish_site [items=10000] [folder] [hugo|floor|ours]
// "floor" leaves Hugo out; "ours" leaves Hugo and the floor out (the large
// run, which shows its progress); "edits" times thirty one-edit runs after one
// full run, nothing else (to profile them). Beside each time the CPU time (user and
// system) is printed, which a busy machine disturbs less.
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "details/HtmlExport.h"
#include "details/SiteTexts.h"
#include "details/WebsiteGenerator.h"

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace kova;
using namespace kova::bench;
using namespace kova::details;

namespace
{

QString paragraph(int n, int words)
{
    static const char *vocabulary[] = {"press",    "hold",  "Up",    "Down",   "Left",  "Right",
                                       "L1",       "R2",    "Start", "Select", "level", "code",
                                       "infinite", "lives", "ammo",  "unlock"};
    QString out;
    for (int i = 0; i < words; ++i) {
        out += QString::fromLatin1(vocabulary[(n * 7 + i * 13) % 16]);
        out += (i % 12 == 11) ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return out;
}

QString bodyText(int n, int part)
{
    // About 600, 400 and 200 characters for cheats, strategy and tips.
    return paragraph(n + part, part == 0 ? 100 : part == 1 ? 66 : 33);
}

qint64 itemCount(const QString &path)
{
    if (!QFileInfo::exists(path))
        return -1;
    try {
        return cheatdb::Database::Open(path)
            ->QueryRow(QStringLiteral("select count(*) from codeitems"))
            .value(0)
            .toLongLong();
    } catch (const KovaError &) {
        return -1;
    }
}

bool makeDatabase(const QString &path, int items)
{
    QFile::remove(path);
    QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/shipped/schema/Empty.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (?,?,?,?,?,?)",
        -1, &st, nullptr);
    bool ok = st != nullptr;
    for (int id = 1; ok && id <= items; ++id) {
        // Groups of a folder and nine games.
        const int parent = (id % 10 == 1) ? 0 : id - (id - 1) % 10;
        const QByteArray title = QStringLiteral("Game %1 %2")
                                     .arg(id, 5, 10, QLatin1Char('0'))
                                     .arg(parent ? QStringLiteral("Cheats") : QStringLiteral("Series"))
                                     .toUtf8();
        const QByteArray texts[3] = {bodyText(id, 0).toUtf8(), bodyText(id, 1).toUtf8(),
                                     bodyText(id, 2).toUtf8()};
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_int(st, 2, parent);
        sqlite3_bind_text(st, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        for (int i = 0; i < 3; ++i)
            sqlite3_bind_text(st, 4 + i, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// As `kovadb site` reads them: the nodes, and the texts' hashes in the same pass.
QVector<SiteNode> siteNodes(cheatdb::Database &db, std::vector<WebsiteGenerator::RowHashes> *hashes = nullptr)
{
    MapForSiteReading(db);
    const cheatdb::CodeNodeList tree = hashes ? ReadSiteTree(db, *hashes) : cheatdb::ReadCodeNodes(db);
    QVector<SiteNode> nodes;
    nodes.reserve(qsizetype(tree.ids.size()) + 1);
    nodes.push_back({QStringLiteral("ROOT"), QStringLiteral("Cheat Library")});
    for (size_t i = 0; i < tree.ids.size(); ++i)
        nodes.push_back({QLatin1Char('C') + QString::number(tree.ids[i]), tree.texts.at(qsizetype(i))});
    return nodes;
}

WebsiteGenerator::Options siteOptions(const QString &folder)
{
    WebsiteGenerator::Options options;
    options.folder = folder;
    options.pageTemplate = HtmlExport::DefaultHTMLFormat();
    options.system = QStringLiteral("Playstation");
    options.blocks = HtmlExport::DefaultPageBlocks(nullptr);
    options.emptyStateText = QStringLiteral("Welcome to Kovador! Have Fun!!");
    return options;
}

// Each timed step starts on a settled disk: what the steps before wrote is
// flushed first (untimed), so that no step pays for the writing of another
// (the kernel writing 30,000 fresh files back while the next step runs).
void settle()
{
    ::sync();
}

// This process's CPU time so far (user and system), in seconds.
double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figure {
    double seconds = 0;
    double cpu = 0;    // user and system time
    double peakMb = 0; // the whole process's peak resident memory
    int pages = 0;     // pages written (the index not counted)
    SiteReport report;
    QString fault;
};

Figure generateSite(const QString &dbPath, const QString &folder, bool progress = false)
{
    PeakMeter peak;
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    cheatdb::Database::OpenOptions open;
    open.oneThread = true; // as kovadb opens it
    auto db = cheatdb::Database::Open(dbPath, open);
    // As kovadb does: the texts' hashes are read with the tree over an earlier site.
    std::vector<WebsiteGenerator::RowHashes> hashes;
    const bool earlier = QFileInfo::exists(folder + QLatin1Char('/') + WebsiteGenerator::ManifestName());
    QVector<SiteNode> nodes = siteNodes(*db, earlier ? &hashes : nullptr);
    if (progress)
        std::printf("         tree of %lld nodes built after %.1f s, peak %.0f MB\n", qint64(nodes.size()),
                    t.nsecsElapsed() / 1e9, peak.peakKb() / 1024.0);
    WebsiteGenerator generator(siteOptions(folder), std::move(nodes));
    WebsiteGenerator::Observer observer;
    if (progress) {
        // A line every tenth of a phase: how far, how long, how much memory.
        observer.pageDone = [&](SitePhase phase, int, int done, int count) {
            if (done % std::max(1, count / 10) == 0 || done == count)
                std::printf("         phase %d: %d of %d after %.1f s, peak %.0f MB\n", int(phase) + 1, done,
                            count, t.nsecsElapsed() / 1e9, peak.peakKb() / 1024.0),
                    std::fflush(stdout);
        };
    }
    WebsiteGenerator::Texts texts = SiteTexts(*db);
    texts.hashes = earlier ? &hashes : nullptr;
    const WebsiteGenerator::Result result = generator.Run(texts, observer);
    Figure f;
    f.seconds = t.nsecsElapsed() / 1e9;
    f.cpu = cpuSeconds() - cpu;
    f.peakMb = peak.peakKb() / 1024.0;
    f.pages = generator.pagesWritten();
    f.report = generator.report();
    if (result != WebsiteGenerator::Result::Done || generator.pagesSkipped() != 0 ||
        !QFileInfo::exists(generator.indexPath()))
        f.fault =
            QStringLiteral("the site was not written whole (%1 pages skipped)").arg(generator.pagesSkipped());
    return f;
}

// The files of a folder as the floor creates them again: name and size, in
// the order the folder lists them (hidden ones included: the manifest too).
struct FloorFile {
    QByteArray name;
    qint64 size;
};

std::vector<FloorFile> folderFiles(const QString &folder)
{
    std::vector<FloorFile> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        files.push_back({QFile::encodeName(it.fileName()), it.fileInfo().size()});
    }
    return files;
}

// Nothing but creating the files: one open, write and close each, names
// relative to the folder, bytes prepared beforehand; by one thread, or by
// `threads` taking every other file (as our writer's threads share them).
double fileFloor(const QString &folder, const std::vector<FloorFile> &files, double *cpu, int threads = 1)
{
    qint64 largest = 0;
    for (const FloorFile &f : files)
        largest = std::max(largest, f.size);
    const QByteArray bytes(largest, 'x');
    QDir(folder).removeRecursively();
    settle();
    QElapsedTimer t;
    t.start();
    const double cpuStart = cpuSeconds();
    QDir().mkpath(folder);
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    std::atomic<bool> failed = false;
    auto create = [&](size_t first) {
        for (size_t i = first; i < files.size() && !failed; i += size_t(threads)) {
            const FloorFile &f = files[i];
            const int fd = ::openat(dir, f.name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, bytes.constData(), size_t(f.size)) != f.size)
                failed = true;
            if (fd >= 0)
                ::close(fd);
        }
    };
    std::vector<std::thread> others;
    for (int k = 1; k < threads; ++k)
        others.emplace_back(create, size_t(k));
    create(0);
    for (std::thread &other : others)
        other.join();
    ::close(dir);
    if (failed)
        return -1;
    const double seconds = t.nsecsElapsed() / 1e9;
    *cpu = cpuSeconds() - cpuStart;
    QDir(folder).removeRecursively();
    return seconds;
}

// What one edit must write at the least: the edited item's three pages, the
// index and the manifest, each with its size in the site, created with one
// open, write and close each (as the file-creation floor does; writing over
// the old file in place would cost more on ext4, which starts writing back a
// truncated file on its close). The median of a few runs, in seconds; -1
// when a file is not in the site.
double editFloor(const QString &site, const QString &floorFolder, const QStringList &names)
{
    std::vector<FloorFile> files;
    for (const QString &name : names) {
        const QFileInfo info(site + QLatin1Char('/') + name);
        if (!info.isFile()) {
            std::printf("         not in the site: %s\n", qPrintable(name));
            return -1;
        }
        files.push_back({QFile::encodeName(name), info.size()});
    }
    qint64 largest = 0;
    for (const FloorFile &f : files)
        largest = std::max(largest, f.size);
    const QByteArray bytes(largest, 'x');
    QDir(floorFolder).removeRecursively();
    QDir().mkpath(floorFolder);
    const int dir = ::open(QFile::encodeName(floorFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    std::vector<double> times;
    bool ok = true;
    for (int run = 0; ok && run < 5; ++run) {
        for (const FloorFile &f : files)
            ::unlinkat(dir, f.name.constData(), 0);
        settle();
        QElapsedTimer t;
        t.start();
        for (const FloorFile &f : files) {
            const int fd = ::openat(dir, f.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            ok = ok && fd >= 0 && ::write(fd, bytes.constData(), size_t(f.size)) == f.size;
            if (fd >= 0)
                ::close(fd);
        }
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    ::close(dir);
    QDir(floorFolder).removeRecursively();
    return ok ? median(times) : -1;
}

// The files of the site one item's edit must write: its three pages, the
// index and the manifest.
QStringList editedFiles(const QString &dbPath, const QString &html, int id)
{
    const QString title =
        cheatdb::Database::Open(dbPath)
            ->QueryRow(QStringLiteral("select Description from codeitems where ID = ?"), {id})
            .value(0)
            .toString();
    QStringList names;
    for (SitePhase phase : {SitePhase::Cheats, SitePhase::Strategy, SitePhase::Tips})
        names << HtmlExport::PageName(title) + WebsiteGenerator::Suffix(phase) + QStringLiteral(".htm");
    names << QFileInfo(WebsiteGenerator(siteOptions(html), {}).indexPath()).fileName()
          << WebsiteGenerator::ManifestName();
    return names;
}

// One item's cheat text changed in the database file, as an edit would.
bool editItem(const QString &dbPath, int id, int round)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(dbPath).constData(), &db) != SQLITE_OK)
        return false;
    const QByteArray sql = "UPDATE codeitems SET Code = Code || ' edit " + QByteArray::number(round) +
                           "' WHERE ID = " + QByteArray::number(id);
    const bool ok =
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
    sqlite3_close(db);
    return ok;
}

QString escapeHtml(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br>\r\n"));
    return out;
}

QString yamlString(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Hugo's input: the same pages with the same texts, and a layout made of the
// same page template and closing blocks. Returns the number of pages.
int prepareHugo(const QString &dbPath, const QString &root)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/content"));
    QDir().mkpath(root + QStringLiteral("/layouts/_default"));
    QFile config(root + QStringLiteral("/config.toml"));
    config.open(QIODevice::WriteOnly);
    config.write(
        "baseURL = 'http://localhost/'\ntitle = 'Cheats'\nuglyURLs = true\n"
        "disableKinds = ['home', 'section', 'taxonomy', 'term', 'RSS', 'sitemap', 'robotsTXT', '404']\n");
    config.close();
    QString layout =
        HtmlExport::WebsitePage(HtmlExport::DefaultHTMLFormat(), HtmlExport::DefaultPageBlocks(nullptr));
    layout.replace(QStringLiteral("<:gametitlehead:>"), QStringLiteral("{{ .Title }}"));
    layout.replace(QStringLiteral("<:gametitle:>"), QStringLiteral("{{ .Params.page }}"));
    layout.replace(QStringLiteral("<:gamecheat:>"), QStringLiteral("{{ .Content }}"));
    layout.replace(QStringLiteral("<:gamesystem:>"), QStringLiteral("Playstation"));
    // Hugo's templates refuse the template's one unclosed attribute value.
    layout.replace(QStringLiteral("color=\"#000000 size="), QStringLiteral("color=\"#000000\" size="));
    QFile single(root + QStringLiteral("/layouts/_default/single.html"));
    single.open(QIODevice::WriteOnly);
    single.write(layout.toUtf8());
    single.close();

    auto db = cheatdb::Database::Open(dbPath);
    const QVector<SiteNode> nodes = siteNodes(*db);
    const WebsiteGenerator::Options options = siteOptions(QString());
    int pages = 0;
    for (SitePhase phase : {SitePhase::Cheats, SitePhase::Strategy, SitePhase::Tips}) {
        QHash<qint64, QString> texts;
        StreamSiteTexts(*db, phase, [&texts](qint64 id, QByteArrayView utf8) {
            texts.insert(id, QString::fromUtf8(utf8));
        });
        // The text each page shows, as the generator picks it.
        auto pageText = [&](const SiteNode &node) {
            QString text;
            const auto it = texts.constFind(QStringView(node.key).mid(1).toLongLong());
            if (node.key.startsWith(QLatin1Char('C')) && it != texts.constEnd())
                text = HtmlExport::BoxText(*it);
            else if (phase == SitePhase::Cheats)
                text = options.emptyStateText;
            return text.isEmpty() ? WebsiteGenerator::EmptyText(phase) : text;
        };
        for (const SiteNode &node : nodes) {
            const QString name = HtmlExport::PageName(node.text);
            QFile page(root + QStringLiteral("/content/") + name + WebsiteGenerator::Suffix(phase) +
                       QStringLiteral(".html"));
            if (!page.open(QIODevice::WriteOnly))
                return -1;
            page.write((QStringLiteral("---\ntitle: ") + yamlString(node.text) + QStringLiteral("\npage: ") +
                        yamlString(name) + QStringLiteral("\n---\n") + escapeHtml(pageText(node)) +
                        QLatin1Char('\n'))
                           .toUtf8());
            ++pages;
        }
    }
    return pages;
}

int countFiles(const QString &folder, const QString &pattern)
{
    int n = 0;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Hugo's time and peak memory, measured around Hugo alone by a small
// Python parent that waits for it (so neither our process nor the parent's
// start-up is counted).
const char *HugoTimer = "import resource, subprocess, sys, time\n"
                        "start = time.perf_counter()\n"
                        "code = subprocess.run(sys.argv[1:]).returncode\n"
                        "took = time.perf_counter() - start\n"
                        "peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
                        "print('HUGORUN %.6f %d' % (took, peak))\n"
                        "sys.exit(code)\n";

Figure hugoSite(const QString &hugo, const QString &root, int expected)
{
    QDir(root + QStringLiteral("/public")).removeRecursively();
    settle();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QString::fromLatin1(HugoTimer), hugo, QStringLiteral("--quiet"),
             QStringLiteral("-s"), root, QStringLiteral("-d"), root + QStringLiteral("/public")});
    const bool finished = p.waitForFinished(-1);
    const QString output = QString::fromUtf8(p.readAll());
    Figure f;
    const qsizetype at = output.lastIndexOf(QStringLiteral("HUGORUN "));
    if (at >= 0) {
        const QStringList figures = output.mid(at + 8).simplified().split(QLatin1Char(' '));
        f.seconds = figures.value(0).toDouble();
        f.peakMb = figures.value(1).toDouble() / 1024.0;
    }
    f.pages = countFiles(root + QStringLiteral("/public"), QStringLiteral("*.html"));
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || at < 0 || f.seconds <= 0)
        f.fault = QStringLiteral("hugo failed: ") + output;
    else if (f.pages != expected)
        f.fault = QStringLiteral("hugo wrote %1 of %2 pages").arg(f.pages).arg(expected);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const bool oursOnly = argc > 3 && qstrcmp(argv[3], "ours") == 0;
    const bool withHugo = !oursOnly && !(argc > 3 && qstrcmp(argv[3], "floor") == 0);
    QDir().mkpath(folder);
    if (argc > 3 && qstrcmp(argv[3], "edits") == 0) {
        // The database comes from an earlier run in the same folder.
        const QString dbPath = folder + QStringLiteral("/site-%1.db").arg(items);
        const QString html = folder + QStringLiteral("/html");
        generateSite(dbPath, html);
        for (int r = 0; r < 30; ++r) {
            editItem(dbPath, 1 + (r * 7919) % items, r);
            const Figure e = generateSite(dbPath, html);
            std::printf("edit %d: %.1f ms CPU %.1f ms\n", r, e.seconds * 1000, e.cpu * 1000);
        }
        return 0;
    }

    const QByteArray n = QByteArray::number(items);
    const int expected = 3 * (items + 1);
    const QByteArray rateFigure = withHugo ? "site generation, " + n + " items, vs Hugo plain pages"
                                           : "site generation, " + n + " items";
    const QByteArray timeFigure = "site generation, " + n + " items: time";
    const QByteArray peakFigure = withHugo ? "site generation, " + n + " items: peak memory vs Hugo"
                                           : "site generation, " + n + " items: peak memory";
    const QString dbPath = folder + QStringLiteral("/site-%1.db").arg(items);
    // A database generated by an earlier run in the same folder is used again.
    if (itemCount(dbPath) != items && !makeDatabase(dbPath, items)) {
        benchFailed(rateFigure, QStringLiteral("could not make the database"));
        return benchEnd();
    }

    QString hugo;
    int hugoPages = 0;
    if (withHugo) {
        hugo = QStandardPaths::findExecutable(QStringLiteral("hugo"));
        if (!benchCheck(!hugo.isEmpty(), rateFigure, QStringLiteral("hugo not found")))
            return benchEnd();
        hugoPages = prepareHugo(dbPath, folder + QStringLiteral("/hugo"));
        if (!benchCheck(hugoPages == expected, rateFigure,
                        QStringLiteral("Hugo's input has %1 of %2 pages").arg(hugoPages).arg(expected)))
            return benchEnd();
    }

    const QString html = folder + QStringLiteral("/html");
    const QString floorFolder = folder + QStringLiteral("/floor");
    const QByteArray floorFigure = "site generation, " + n + " items: time vs file-creation floor";
    const QByteArray floorCpuFigure = "site generation, " + n + " items: CPU time vs file-creation floor";
    const QByteArray floor2Figure = "site generation, " + n + " items: time vs the floor in two threads";
    const QByteArray floor2CpuFigure =
        "site generation, " + n + " items: CPU time vs the floor in two threads";
    const QByteArray cpuFigure = "site generation, " + n + " items: CPU time";
    const QByteArray editCpuFigure = "site regeneration, " + n + " items, one item edited: CPU time";
    const QByteArray editFloorFigure =
        "site regeneration, " + n +
        " items, one item edited: time vs its floor (its three pages, the index and the manifest written)";
    std::map<QByteArray, std::vector<double>> samples; // for the verdicts at the end
    for (int round = 0; round < rounds(); ++round) {
        QDir(html).removeRecursively();
        settle();
        const Figure ours = generateSite(dbPath, html, oursOnly);
        const double oursRate = ours.pages / ours.seconds;
        std::printf("round %d: site generation: %d pages and the index in %.3f s (CPU %.3f s), %.0f pages/s, "
                    "peak %.0f MB (now: %lld kB anonymous, %lld kB mapped files)\n",
                    round + 1, ours.pages, ours.seconds, ours.cpu, oursRate, ours.peakMb,
                    procStatus("RssAnon:"), procStatus("RssFile:"));
        if (!benchCheck(ours.fault.isEmpty(), rateFigure, ours.fault) ||
            !benchCheck(ours.pages == expected, rateFigure,
                        QStringLiteral("%1 of %2 pages written").arg(ours.pages).arg(expected)))
            break;
        if (oursOnly) {
            benchLine(rateFigure, oursRate, -1, "pages/s", "-");
            benchLine(timeFigure, ours.seconds, -1, "s", "-");
            benchLine(cpuFigure, ours.cpu, -1, "s", "-");
            benchLine(peakFigure, ours.peakMb, -1, "MB", "-");
        } else {
            const std::vector<FloorFile> files = folderFiles(html);
            double floorCpu = 0;
            const double floor = fileFloor(floorFolder, files, &floorCpu);
            std::printf("         floor: %zu files created in %.3f s (CPU %.3f s)\n", files.size(), floor,
                        floorCpu);
            if (!benchCheck(floor > 0 && int(files.size()) == expected + 2, floorFigure,
                            QStringLiteral("the floor created %1 files").arg(files.size())))
                break;
            // Our pages are written by two threads: the same floor in two
            // threads beside it. Its time is for comparison (the floor of
            // the target is the one thread's); its CPU time is the like for
            // like one, as two threads creating files in one folder cost the
            // kernel more than one.
            double floor2Cpu = 0;
            const double floor2 = fileFloor(floorFolder, files, &floor2Cpu, 2);
            std::printf("         floor in two threads: %.3f s (CPU %.3f s)\n", floor2, floor2Cpu);
            if (!benchCheck(floor2 > 0, floor2Figure, QStringLiteral("the floor in two threads failed")))
                break;
            benchLine(floorFigure, ours.seconds, floor, "s", "ratio <= 1.5");
            benchLine(floor2Figure, ours.seconds, floor2, "s", "-");
            benchLine(floorCpuFigure, ours.cpu, floorCpu, "s", "-");
            benchLine(floor2CpuFigure, ours.cpu, floor2Cpu, "s", "ratio <= 1.5");
            samples[floorFigure].push_back(ours.seconds / floor);
            samples[floor2CpuFigure].push_back(ours.cpu / floor2Cpu);
        }
        if (withHugo) {
            const Figure ref = hugoSite(hugo, folder + QStringLiteral("/hugo"), hugoPages);
            const double refRate = ref.pages / ref.seconds;
            std::printf("         hugo: %d pages in %.2f s, %.0f pages/s, peak %.0f MB\n", ref.pages,
                        ref.seconds, refRate, ref.peakMb);
            if (!benchCheck(ref.fault.isEmpty(), rateFigure, ref.fault))
                break;
            benchLine(rateFigure, oursRate, refRate, "pages/s", items <= 10000 ? "ratio >= 5" : "-");
            benchLine(peakFigure, ours.peakMb, ref.peakMb, "MB", "-");
            if (items <= 10000)
                samples[rateFigure].push_back(oursRate / refRate);
        }

        // One item edited: its cheat page alone is written again.
        const int edited = 1 + (round * 7919) % items;
        if (!benchCheck(editItem(dbPath, edited, round), editFloorFigure,
                        QStringLiteral("could not edit the database")))
            break;
        settle();
        const Figure edit = generateSite(dbPath, html);
        std::printf(
            "         one item edited: %d page written, %lld kept, in %.1f ms (CPU %.1f ms), peak %.0f MB\n",
            edit.pages, edit.report.kept, edit.seconds * 1000, edit.cpu * 1000, edit.peakMb);
        if (!benchCheck(edit.fault.isEmpty() && edit.pages == 1 && !edit.report.fullRun &&
                            edit.report.kept == expected - 1,
                        editFloorFigure,
                        QStringLiteral("%1 pages written, %2 kept, full run: %3")
                            .arg(edit.pages)
                            .arg(edit.report.kept)
                            .arg(edit.report.fullRun)))
            break;
        // The least an edit must write, beside it (a floor that does not
        // move when the full run gets faster).
        const double floor =
            editFloor(html, folder + QStringLiteral("/edit-floor"), editedFiles(dbPath, html, edited));
        std::printf("         its floor (three pages, the index and the manifest written): %.2f ms\n",
                    floor * 1000);
        if (!benchCheck(floor > 0, editFloorFigure,
                        QStringLiteral("the edited item's pages, index or manifest are not in the site")))
            break;
        benchLine(editFloorFigure, edit.seconds * 1000, floor * 1000, "ms",
                  items <= 10000 ? "ours <= 15" : "-");
        benchLine(editCpuFigure, edit.cpu * 1000, -1, "ms", "-");
        if (items <= 10000)
            samples[editFloorFigure].push_back(edit.seconds * 1000);
    }
    // The verdicts on the medians; a missed target says FAILED.
    const struct {
        QByteArray figure;
        double target;
        bool atMost;
    } targets[] = {{floorFigure, 1.5, true},
                   {floor2CpuFigure, 1.5, true},
                   {rateFigure, 5, false},
                   {editFloorFigure, 15, true}};
    for (const auto &t : targets) {
        const auto it = samples.find(t.figure);
        if (it == samples.end() || it->second.empty())
            continue;
        const double m = median(it->second);
        const bool met = t.atMost ? m <= t.target : m >= t.target;
        std::printf("%s: %s, median %.3f (target %s %.1f, %zu rounds)\n", met ? "met" : "FAILED",
                    t.figure.constData(), m, t.atMost ? "<=" : ">=", t.target, it->second.size());
    }
    QDir(html).removeRecursively();
    return benchEnd();
}
