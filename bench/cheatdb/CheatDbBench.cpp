// Cheat database benchmark. Prints figures and never fails.
//   kova_cheatdb_bench [items=100000] [attach-megabytes=256] [folder to keep the files in]
// 1. A generated database of cheat items (about 2,000 games, four levels,
//    texts of realistic length): opening it and filling the code tree,
//    against a bare tree widget filled with the same number of flat items
//    read from the same table, with peak memory of each.
// 2. Converting the largest Jet fixture, against mdb-export of all its tables.
// 3. Attaching and exporting a large file: time and peak memory.
#include "AppContext.h"
#include "AppPaths.h"
#include "CFileObject.h"
#include "CheatStore.h"
#include "CodeTreeLayout.h"
#include "CodeTreeWidget.h"
#include "Database.h"
#include "JetConverter.h"
#include "QtPrompter.h"
#include "SettingsStore.h"
#include "frmDatabase.h"

#include "../BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace kova;
using namespace kova::bench;
using namespace kova::cheatdb;

namespace
{

QString words(QRandomGenerator &rng, int minChars, int maxChars)
{
    static const char *vocabulary[] = {
        "press",    "hold",     "the",   "start",  "button", "enter",    "code",    "level",    "select",
        "infinite", "lives",    "ammo",  "health", "unlock", "all",      "weapons", "secret",   "boss",
        "stage",    "while",    "pause", "menu",   "up",     "down",     "left",    "right",    "square",
        "circle",   "triangle", "cross", "L1",     "R2",     "8007A2C4", "0063",    "D01F2A44", "and",
        "then",     "quickly",  "title", "screen", "jingle", "confirms"};
    const int target = minChars + int(rng.bounded(maxChars - minChars + 1));
    QString text;
    int line = 0;
    while (text.size() < target) {
        text += QString::fromLatin1(vocabulary[rng.bounded(int(std::size(vocabulary)))]);
        if (++line % 12 == 0)
            text += QStringLiteral("\r\n");
        else
            text += QLatin1Char(' ');
    }
    return text;
}

// About 2,000 games of 50 items each: game > 4 categories > 9 cheats each,
// the first 9 cheats with one variant below. IDs are shuffled, so parents
// often come after their children in ID order.
void generate(const QString &path, int items)
{
    QFile::remove(path);
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    // An empty file is no database yet: make one through SQLite's own tool.
    QProcess::execute(
        QStringLiteral("sqlite3"),
        {path, QStringLiteral("CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "ParentID INTEGER NOT NULL DEFAULT 0, Description TEXT, Code TEXT, "
                              "Notes TEXT, Example TEXT); CREATE INDEX codeitems_parent ON codeitems "
                              "(ParentID); CREATE TABLE bookmarks (ID INTEGER PRIMARY KEY "
                              "AUTOINCREMENT, CodeID INTEGER NOT NULL DEFAULT 0, Description TEXT);")});
    QRandomGenerator rng(20261212);
    std::vector<int> ids(items);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), rng);
    struct Row {
        int id, parent;
        QString description;
    };
    std::vector<Row> rows;
    rows.reserve(items);
    int next = 0;
    static const char *categories[] = {"GameShark Codes", "Passwords", "Unlockables", "Glitches"};
    for (int game = 0; next < items; ++game) {
        const int g = ids[next++];
        rows.push_back(
            {g, 0, QStringLiteral("Game %1 %2").arg(game, 4, 10, QLatin1Char('0')).arg(words(rng, 8, 24))});
        for (int c = 0; c < 4 && next < items; ++c) {
            const int cat = ids[next++];
            rows.push_back({cat, g, QString::fromLatin1(categories[c])});
            for (int k = 0; k < 9 && next < items; ++k) {
                const int cheat = ids[next++];
                rows.push_back({cheat, cat, words(rng, 12, 40)});
                if (c == 0 && next < items)
                    rows.push_back({ids[next++], cheat, QStringLiteral("Variant ") + words(rng, 5, 20)});
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    auto db = Database::Open(path);
    db->BeginTrans();
    for (const Row &r : rows) {
        const QString notes = rng.bounded(10) < 4 ? words(rng, 300, 3000) : QString();
        const QString example = rng.bounded(10) < 2 ? words(rng, 50, 400) : QString();
        db->Execute(QStringLiteral("insert into codeitems (ID, ParentID, Description, Code, Notes, Example) "
                                   "values (?, ?, ?, ?, ?, ?)"),
                    {r.id, r.parent, r.description, words(rng, 60, 400), notes, example});
    }
    db->CommitTrans();
}

struct Figures {
    double fillMs = 0, paintMs = 0, peakMb = 0, layoutMs = 0;
    int nodes = 0;
};

Figures ours(frmDatabase &window, const QString &path)
{
    Figures f;
    window.OpenDatabase(AppPaths::programFolder()); // closes whatever was open
    PeakMeter meter;
    QElapsedTimer t;
    t.start();
    window.OpenDatabase(path); // open, check the tables, FillTree
    f.fillMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const CodeTreeLayout layout = BuildCodeTree(*window.database());
    f.layoutMs = t.nsecsElapsed() / 1e6;
    t.restart();
    window.grab();
    f.paintMs = t.nsecsElapsed() / 1e6;
    f.peakMb = meter.megabytes();
    f.nodes = window.tvCodeItems->NodeCount();
    return f;
}

Figures baseline(const QString &path)
{
    Figures f;
    PeakMeter meter;
    QElapsedTimer t;
    t.start();
    auto tree = std::make_unique<QTreeWidget>();
    tree->resize(900, 600);
    {
        auto db = Database::Open(path);
        auto rs = db->OpenRecordset(QStringLiteral("select ID, ParentID, Description from codeitems"), {},
                                    RecordsetType::Snapshot);
        QList<QTreeWidgetItem *> items;
        for (; !rs->IsEOF(); rs->MoveNext())
            items.append(new QTreeWidgetItem(QStringList(rs->Field(2).toString())));
        tree->addTopLevelItems(items);
    }
    f.fillMs = t.nsecsElapsed() / 1e6;
    tree->show();
    t.restart();
    tree->grab();
    f.paintMs = t.nsecsElapsed() / 1e6;
    f.peakMb = meter.megabytes();
    f.nodes = tree->topLevelItemCount();
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void treeBench(const QString &folder, int items)
{
    const QString path = folder + QStringLiteral("/bench.mdb");
    QElapsedTimer t;
    t.start();
    // A database generated by an earlier run in the same folder is used again.
    bool reuse = false;
    if (QFileInfo::exists(path)) {
        try {
            auto db = Database::Open(path);
            auto rs = db->OpenRecordset(QStringLiteral("select count(*) from codeitems"), {}, RecordsetType::Snapshot);
            reuse = rs->Field(0).toInt() == items;
        } catch (const KovaError &) {
        }
    }
    if (reuse) {
        std::printf("Using the %d items generated earlier in %s\n", items, qPrintable(path));
    } else {
        generate(path, items);
        std::printf("Generated %d items in %.1f s (%.1f MB file)\n", items, t.elapsed() / 1000.0,
                    QFileInfo(path).size() / 1048576.0);
    }

    QtPrompter prompter;
    SettingsStore settings(folder + QStringLiteral("/settings.ini"));
    AppContext context;
    context.prompter = &prompter;
    context.settings = &settings;
    frmDatabase window(context);
    window.resize(1100, 700);
    window.show();

    std::vector<double> oursFill, oursPaint, oursPeak, oursLayout, baseFill, basePaint, basePeak;
    int oursNodes = 0, baseNodes = 0;
    for (int round = 0; round < 3; ++round) {
        const Figures b = baseline(path);
        baseFill.push_back(b.fillMs);
        basePaint.push_back(b.paintMs);
        basePeak.push_back(b.peakMb);
        baseNodes = b.nodes;
        const Figures o = ours(window, path);
        oursFill.push_back(o.fillMs);
        oursPaint.push_back(o.paintMs);
        oursPeak.push_back(o.peakMb);
        oursNodes = o.nodes;
        oursLayout.push_back(o.layoutMs);
    }
    std::printf("\nCode tree, median of 3 runs (same process, alternating):\n");
    std::printf("  %-44s %10s %10s %10s %8s\n", "", "fill ms", "paint ms", "total ms", "peak MB");
    std::printf("  %-44s %10.1f %10.1f %10.1f %8.1f\n", "OpenDatabase + FillTree (tree, sorted)",
                median(oursFill), median(oursPaint), median(oursFill) + median(oursPaint), median(oursPeak));
    std::printf("  %-44s %10.1f %10.1f %10.1f %8.1f\n", "baseline: bare QTreeWidget, flat items",
                median(baseFill), median(basePaint), median(baseFill) + median(basePaint), median(basePeak));
    std::printf("  of which reading the table and working out the tree (no widget): %.1f ms\n",
                median(oursLayout));
    std::printf("  nodes: ours %d (root included), baseline %d\n", oursNodes, baseNodes);
    std::printf("  ratio ours/baseline (fill): %.2fx (target <= 2x); ours under 1 s: %s\n",
                median(oursFill) / median(baseFill), median(oursFill) < 1000 ? "yes" : "no");
    benchLine("code tree: open + FillTree vs bare tree widget", median(oursFill), median(baseFill), "ms",
              "ratio <= 2");
    benchLine("code tree: open + FillTree under 1 s", median(oursFill), -1, "ms", "ours < 1000");
    benchLine("code tree: peak memory vs bare tree widget", median(oursPeak), median(basePeak), "MB", "-");
}

void jetBench(const QString &folder)
{
    QString largest;
    qint64 size = -1;
    const QDir fixtures(QStringLiteral(KOVA_FIXTURES_DIR "/mdb"));
    for (const QFileInfo &info : fixtures.entryInfoList({QStringLiteral("*.mdb")}, QDir::Files)) {
        if (info.size() > size) {
            size = info.size();
            largest = info.filePath();
        }
    }
    if (largest.isEmpty()) {
        std::printf("\nJet conversion: no fixtures found in %s\n", qPrintable(fixtures.path()));
        return;
    }
    const int rounds = 20;
    const QString out = folder + QStringLiteral("/converted.db");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        ConvertJetFile(largest, out);
    const double oursMs = t.nsecsElapsed() / 1e6 / rounds;

    QProcess list;
    list.start(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), largest});
    list.waitForFinished();
    const QStringList tables =
        QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    t.restart();
    for (int i = 0; i < rounds; ++i) {
        for (const QString &table : tables) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("mdb-export"), {largest, table});
            p.waitForFinished();
        }
    }
    const double exportMs = t.nsecsElapsed() / 1e6 / rounds;
    std::printf("\nJet conversion of the largest fixture %s (%lld bytes, %lld tables), mean of %d:\n",
                qPrintable(QFileInfo(largest).fileName()), size, qint64(tables.size()), rounds);
    std::printf("  ConvertJetFile into SQLite:        %8.2f ms\n", oursMs);
    std::printf("  mdb-export of every table:         %8.2f ms (process start included)\n", exportMs);
    std::printf("  ratio: %.2fx (target <= 1.5x)\n", oursMs / exportMs);
    benchLine("Jet conversion of the largest fixture vs mdb-export", oursMs, exportMs, "ms", "ratio <= 1.5");
}

void attachBench(const QString &folder, int megabytes)
{
    const QString dbPath = folder + QStringLiteral("/attach.mdb");
    QFile::remove(dbPath);
    QProcess::execute(QStringLiteral("sqlite3"), {dbPath, QStringLiteral("PRAGMA user_version = 1;")});
    const QString big = folder + QStringLiteral("/big.bin");
    {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < megabytes; ++i) {
            for (int j = 0; j < block.size(); j += 4)
                *reinterpret_cast<quint32 *>(block.data() + j) = quint32(i * 2654435761u + j);
            f.write(block);
        }
    }
    auto db = Database::Open(dbPath);
    SetupCodeFilesTable(*db);
    PeakMeter inMeter;
    QElapsedTimer t;
    t.start();
    CFileObject f;
    f.Initialise(db, QString());
    f.setCodeID(QStringLiteral("1"));
    f.setStoredFile(big);
    f.Commit();
    const double inMs = t.elapsed();
    const double inPeak = inMeter.megabytes();
    PeakMeter outMeter;
    t.restart();
    CFileObject back;
    back.Initialise(db, f.Key());
    back.SaveToFile(folder + QStringLiteral("/big.out"));
    const double outMs = t.elapsed();
    const double outPeak = outMeter.megabytes();
    const bool same = QFileInfo(folder + QStringLiteral("/big.out")).size() == QFileInfo(big).size();
    std::printf("\nAttached file of %d MB in chunks of 16384 bytes:\n", megabytes);
    std::printf("  attach (CFileObject Commit):  %8.0f ms, peak memory growth %6.1f MB\n", inMs, inPeak);
    std::printf("  export (SaveToFile):          %8.0f ms, peak memory growth %6.1f MB, same size: %s\n",
                outMs, outPeak, same ? "yes" : "NO");
    benchLine("attach a large file: peak memory growth", inPeak, -1, "MB", "-");
    QFile::remove(big);
    QFile::remove(folder + QStringLiteral("/big.out"));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int items = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int megabytes = args.size() > 2 ? args.at(2).toInt() : 256;
    QTemporaryDir dir;
    // A third argument keeps the generated database in that folder.
    const QString folder = args.size() > 3 ? args.at(3) : dir.path();
    QDir().mkpath(folder);
    AppPaths::setProgramFolder(folder);
    try {
        treeBench(folder, items);
        jetBench(folder);
        if (megabytes > 0)
            attachBench(folder, megabytes);
    } catch (const KovaError &e) {
        std::printf("benchmark stopped: %ld %s\n", e.number(), qPrintable(e.description()));
    }
    return 0;
}
