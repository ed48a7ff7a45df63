// Generates the web site of a 10,000-node cheat database (30,003 pages and the
// index) and, in the same run, has Hugo build 30,000 pages of similar size
// from generated content. Prints pages per second for both.
#include "CodeTreeLayout.h"
#include "Database.h"
#include "HtmlExport.h"
#include "SiteTexts.h"
#include "WebsiteGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace kova;
using namespace kova::details;

namespace
{

constexpr int Items = 10000;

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

bool makeDatabase(const QString &path)
{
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
    for (int id = 1; id <= Items; ++id) {
        // 1,000 groups of a folder and nine games.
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
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

struct Figure {
    double seconds = 0;
    int pages = 0;
};

Figure generateSite(const QString &dbPath, const QString &folder)
{
    QElapsedTimer t;
    t.start();
    auto db = cheatdb::Database::Open(dbPath);
    const cheatdb::CodeTreeLayout layout = cheatdb::BuildCodeTree(*db);
    QVector<SiteNode> nodes;
    nodes.reserve(layout.nodes.size() + 1);
    nodes.push_back({QStringLiteral("ROOT"), QStringLiteral("Cheat Library")});
    for (const auto &node : layout.nodes)
        nodes.push_back({node.key(), node.text});
    WebsiteGenerator::Options options;
    options.folder = folder;
    options.pageTemplate = HtmlExport::DefaultHTMLFormat();
    options.system = QStringLiteral("Playstation");
    options.blocks = HtmlExport::DefaultPageBlocks(nullptr);
    options.emptyStateText = QStringLiteral("Welcome to Kovador! Have Fun!!");
    WebsiteGenerator generator(options, nodes);
    generator.Run([&db](SitePhase phase) { return ReadSiteTexts(*db, phase); });
    Figure f;
    f.seconds = t.elapsed() / 1000.0;
    f.pages = generator.pagesWritten() + 1; // and the index
    return f;
}

Figure hugoSite(const QString &hugo, const QString &root, int pages)
{
    QDir().mkpath(root + "/content/games");
    QDir().mkpath(root + "/layouts/_default");
    QFile config(root + "/config.toml");
    config.open(QIODevice::WriteOnly);
    config.write("baseURL = 'http://localhost/'\ntitle = 'Cheats'\n"
                 "disableKinds = ['taxonomy', 'term', 'RSS', 'sitemap', 'robotsTXT', '404']\n");
    config.close();
    QFile single(root + "/layouts/_default/single.html");
    single.open(QIODevice::WriteOnly);
    single.write(
        "<html>\n<head>\n<title>{{ .Title }} - Made By Kovador!</title>\n"
        "<meta name=\"keywords\" content=\"Cheats for {{ .Title }}, Playstation, kovador\">\n</head>\n"
        "<body>\n<h1 align=\"center\">{{ .Title }}</h1>\n<p>\n{{ .Content }}\n</p>\n"
        "<a href=\"{{ .File.BaseFileName }}.htm\">Cheat Codes</a>\n</body>\n</html>\n");
    single.close();
    QFile list(root + "/layouts/_default/list.html");
    list.open(QIODevice::WriteOnly);
    list.write("<html><body>{{ range .Pages }}<a href=\"{{ .RelPermalink }}\">{{ .Title }}</a><br>\n{{ end "
               "}}</body></html>\n");
    list.close();
    for (int i = 0; i < pages; ++i) {
        QFile md(root + QStringLiteral("/content/games/game-%1.md").arg(i));
        md.open(QIODevice::WriteOnly);
        const QString body = bodyText(i, i % 3).replace(QStringLiteral("\r\n"), QStringLiteral("  \n"));
        md.write(QStringLiteral("---\ntitle: \"Game %1\"\n---\n%2\n").arg(i).arg(body).toUtf8());
    }
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(hugo,
            {QStringLiteral("--quiet"), QStringLiteral("-s"), root, QStringLiteral("-d"), root + "/public"});
    p.waitForFinished(-1);
    Figure f;
    f.seconds = t.elapsed() / 1000.0;
    f.pages = p.exitCode() == 0 ? pages : 0;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("Big.mdb"));
    if (!makeDatabase(dbPath)) {
        std::fprintf(stderr, "could not make the database\n");
        return 1;
    }
    const Figure ours = generateSite(dbPath, dir.filePath(QStringLiteral("html")));
    const double oursRate = ours.pages / ours.seconds;
    std::printf("site generation: %d pages in %.2f s, %.0f pages/s\n", ours.pages, ours.seconds, oursRate);

    const QString hugo = QStandardPaths::findExecutable(QStringLiteral("hugo"));
    if (hugo.isEmpty()) {
        std::printf("hugo not found: no reference\n");
        std::printf("BENCH|site pages per second (30,003 pages)|%.0f|-|pages/s|>= 5x hugo\n", oursRate);
        return 0;
    }
    const Figure ref = hugoSite(hugo, dir.filePath(QStringLiteral("hugo")), 30000);
    const double refRate = ref.pages / ref.seconds;
    std::printf("hugo: %d pages in %.2f s, %.0f pages/s\n", ref.pages, ref.seconds, refRate);
    std::printf("ratio: %.1fx (target >= 5x)\n", refRate > 0 ? oursRate / refRate : 0.0);
    std::printf("BENCH|site pages per second (30,003 pages)|%.0f|%.0f|pages/s|>= 5x hugo\n", oursRate,
                refRate);
    return 0;
}
