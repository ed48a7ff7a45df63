// Tree editing benchmark. Prints figures and never fails.
//   kova_treeedit_bench [records=100000] [attach-megabytes=500] [folder]
// 1. A ".kvd" file of N records: exported from a generated database and
//    imported into a copy (the window's commands, and the file code alone),
//    beside sqlite3's own .import of the same rows as CSV into an equal
//    table; records per second and peak memory.
// 2. Attaching a large file and saving it back, beside cp of the same file:
//    throughput and peak memory above the idle size.
// 3. The tree search over N labels: time per search.
#include "AppContext.h"
#include "AppPaths.h"
#include "CFileObject.h"
#include "CheatStore.h"
#include "CodeTreeLayout.h"
#include "CodeTreeWidget.h"
#include "Database.h"
#include "EditMenu.h"
#include "KvdFile.h"
#include "Prompter.h"
#include "SettingsStore.h"
#include "Shell.h"
#include "frmDatabase.h"

#include "../BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <deque>

using namespace kova;
using namespace kova::bench;
using namespace kova::cheatdb;

namespace
{

// Answers the window's file dialogs from a queue and every message with OK.
class BenchPrompter : public Prompter
{
public:
    std::deque<QString> files;
    QStringList shown;
    Answer message(const QString &text, const QString &, Buttons, Icon, int) override
    {
        shown << text;
        return Answer::Ok;
    }
    QString openFileName(FileDialogOptions &) override { return next(); }
    QString saveFileName(FileDialogOptions &) override { return next(); }
    QString folderName(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    bool printSetup(PrintRequest &) override { return false; }
    void beep() override {}

private:
    QString next()
    {
        if (files.empty())
            return {};
        const QString f = files.front();
        files.pop_front();
        return f;
    }
};

class NoShell : public Shell
{
public:
    bool openOrRun(const QString &) override { return true; }
    bool moveToTrash(const QString &) override { return true; }
};

QString words(QRandomGenerator &rng, int minChars, int maxChars)
{
    static const char *vocabulary[] = {"press", "hold",   "start",    "button", "enter", "code",
                                       "level", "select", "lives",    "ammo",   "all",   "unlock",
                                       "boss",  "secret", "8007A2C4", "0063",   "up",    "down",
                                       "left",  "right",  "pause",    "menu",   "then",  "quickly"};
    const int target = minChars + int(rng.bounded(maxChars - minChars + 1));
    QString text;
    while (text.size() < target) {
        text += QString::fromLatin1(vocabulary[rng.bounded(int(std::size(vocabulary)))]);
        text += QLatin1Char(' ');
    }
    return text;
}

// N items: games of 50 cheats each, in three levels.
void generate(Database &db, int count)
{
    QRandomGenerator rng(7);
    db.BeginTrans();
    const QString insert = QStringLiteral(
        "insert into codeitems (ID, ParentID, Description, Code, Notes, Example) values (?, ?, ?, ?, ?, ?)");
    qint64 game = 0, group = 0;
    for (int i = 1; i <= count; ++i) {
        qint64 parent = 0;
        if (i % 50 == 1)
            game = i;
        else if (i % 10 == 2)
            parent = game, group = i;
        else
            parent = group ? group : game;
        if (i % 50 == 1)
            parent = 0, group = 0;
        db.QueryRow(insert, {i, parent, words(rng, 8, 30).trimmed().left(50), words(rng, 40, 400),
                             i % 5 == 0 ? words(rng, 200, 1500) : QString(),
                             i % 7 == 0 ? words(rng, 20, 200) : QString()});
    }
    db.CommitTrans();
}

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

QString csvField(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

double runSqliteImport(const QString &folder, Database &source, int count)
{
    // The same rows as CSV, into an equal table.
    const QString csv = folder + QStringLiteral("/rows.csv");
    {
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        for (int id = 1; id <= count; ++id) {
            const QVariantList row = source.QueryRow(
                QStringLiteral(
                    "select ID, ParentID, Description, Code, Notes, Example from codeitems where ID = ?"),
                {id});
            QStringList cells;
            for (const QVariant &v : row)
                cells << csvField(v.toString());
            out.write(cells.join(QLatin1Char(',')).toUtf8() + "\r\n");
        }
    }
    const QString ref = folder + QStringLiteral("/ref.db");
    QFile::remove(ref);
    QProcess make;
    make.start(
        QStringLiteral("sqlite3"),
        {ref, QStringLiteral("CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID INTEGER "
                             "NOT NULL DEFAULT 0, Description TEXT, Code TEXT, Notes TEXT, Example TEXT); "
                             "CREATE INDEX codeitems_parent ON codeitems (ParentID);")});
    make.waitForFinished(-1);
    QProcess import;
    QElapsedTimer t;
    t.start();
    import.start(
        QStringLiteral("sqlite3"),
        {ref, QStringLiteral(".mode csv"), QStringLiteral(".import ") + csv + QStringLiteral(" codeitems")});
    if (!import.waitForFinished(-1) || import.exitCode() != 0) {
        std::printf("  sqlite3 .import failed: %s\n", import.readAllStandardError().constData());
        return -1;
    }
    return seconds(t);
}

void benchKvd(const QString &folder, int count)
{
    std::printf("1. Data-update file of %d records\n", count);
    const QString program = folder + QStringLiteral("/Kovador");
    QDir().mkpath(program + QStringLiteral("/CheatLibs"));
    AppPaths::setProgramFolder(program);
    const QString dbPath = program + QStringLiteral("/CheatLibs/bench.mdb");
    QFile::remove(dbPath);
    {
        // The template's schema, made here.
        QProcess make;
        make.start(
            QStringLiteral("sqlite3"),
            {dbPath,
             QStringLiteral("CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID "
                            "INTEGER NOT NULL DEFAULT 0, Description TEXT, Code TEXT, Notes TEXT, Example "
                            "TEXT); CREATE INDEX codeitems_parent ON codeitems (ParentID); CREATE TABLE "
                            "bookmarks (ID INTEGER PRIMARY KEY AUTOINCREMENT, CodeID INTEGER NOT NULL "
                            "DEFAULT 0, Description TEXT);")});
        make.waitForFinished(-1);
        auto db = Database::Open(dbPath);
        generate(*db, count);
    }
    QFile::copy(dbPath, program + QStringLiteral("/Empty.mdb"));
    QFile(program + QStringLiteral("/CheatDB.ini")).open(QIODevice::WriteOnly);
    {
        QFile ini(program + QStringLiteral("/CheatDB.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[CheatDatabases]\r\nBench=bench.mdb\r\n");
    }
    BenchPrompter prompter;
    NoShell shell;
    SettingsStore settings(folder + QStringLiteral("/settings.ini"));
    settings.setValue(QStringLiteral("Settings"), QStringLiteral("Times"), QStringLiteral("1"));
    settings.setValue(QStringLiteral("Folders"), QStringLiteral("CheatDatabases"),
                      program + QStringLiteral("/CheatLibs"));
    AppContext context;
    context.prompter = &prompter;
    context.shell = &shell;
    context.settings = &settings;
    frmDatabase w(context);
    w.Load();

    // Export from the root through the window's command.
    const QString file = folder + QStringLiteral("/all.kvd");
    w.tvCodeItems->setCurrentItem(w.tvCodeItems->Root());
    prompter.files.push_back(file);
    double exportSeconds, exportPeak;
    {
        PeakMeter peak;
        QElapsedTimer t;
        t.start();
        w.ExportCodeItems();
        exportSeconds = seconds(t);
        exportPeak = peak.megabytes();
    }
    std::printf(
        "  export (window command, tree walk):  %.2f s  %8.0f records/s  peak +%.1f MB  file %.1f MB\n",
        exportSeconds, count / exportSeconds, exportPeak, QFileInfo(file).size() / 1048576.0);

    // Import below the root: the window's command (with the tree refill)
    // into an empty database like the reference's, and the file code alone
    // into a fresh copy of the empty template.
    {
        const QString empty = program + QStringLiteral("/CheatLibs/empty-copy.mdb");
        QFile::remove(empty);
        QProcess make;
        make.start(QStringLiteral("sqlite3"),
                   {empty, QStringLiteral(
                               "CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID "
                               "INTEGER NOT NULL DEFAULT 0, Description TEXT, Code TEXT, Notes TEXT, Example "
                               "TEXT); CREATE INDEX codeitems_parent ON codeitems (ParentID); CREATE TABLE "
                               "bookmarks (ID INTEGER PRIMARY KEY AUTOINCREMENT, CodeID INTEGER NOT NULL "
                               "DEFAULT 0, Description TEXT);")});
        make.waitForFinished(-1);
        w.OpenDatabase(empty);
    }
    w.tvCodeItems->setCurrentItem(w.tvCodeItems->Root());
    prompter.files.push_back(file);
    double importSeconds, importPeak;
    {
        PeakMeter peak;
        QElapsedTimer t;
        t.start();
        w.ImportCodeItems();
        importSeconds = seconds(t);
        importPeak = peak.megabytes();
    }
    std::printf("  import (window command, with refill): %.2f s  %8.0f records/s  peak +%.1f MB  (%s)\n",
                importSeconds, count / importSeconds, importPeak,
                prompter.shown.isEmpty() ? "" : prompter.shown.last().toUtf8().constData());
    benchLine(".kvd import (window command): peak memory", importPeak, -1, "MB", "-");
    {
        QElapsedTimer t;
        t.start();
        w.FillTree();
        std::printf("    of which the tree's refill (%d nodes, old ones removed): about %.2f s\n", count,
                    seconds(t));
    }
    w.Terminate();

    const QString fresh = folder + QStringLiteral("/fresh.mdb");
    QFile::remove(fresh);
    {
        QProcess make;
        make.start(QStringLiteral("sqlite3"),
                   {fresh, QStringLiteral(
                               "CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID "
                               "INTEGER NOT NULL DEFAULT 0, Description TEXT, Code TEXT, Notes TEXT, Example "
                               "TEXT); CREATE INDEX codeitems_parent ON codeitems (ParentID);")});
        make.waitForFinished(-1);
    }
    double plainSeconds = 1e9, plainPeak = 0;
    const QString freshCopy = folder + QStringLiteral("/fresh-copy.mdb");
    QFile::copy(fresh, freshCopy);
    for (int run = 0; run < 3; ++run) {
        QFile::remove(fresh);
        QFile::copy(freshCopy, fresh);
        auto db = Database::Open(fresh);
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        PeakMeter peak;
        QElapsedTimer t;
        t.start();
        ImportKvd(*db, &in, QStringLiteral("0"));
        plainSeconds = qMin(plainSeconds, seconds(t));
        plainPeak = qMax(plainPeak, peak.megabytes());
    }
    std::printf("  import (file code alone, best of 3):             %.2f s  %8.0f records/s  peak +%.1f MB\n",
                plainSeconds, count / plainSeconds, plainPeak);

    auto source = Database::Open(dbPath);
    double ref = 1e9;
    for (int run = 0; run < 3; ++run)
        ref = qMin(ref, runSqliteImport(folder, *source, count));
    if (ref > 0) {
        std::printf("  sqlite3 .import of the same rows (CSV, best of 3): %.2f s  %8.0f records/s\n", ref,
                    count / ref);
        std::printf(
            "  ratio import/sqlite3: window %.2fx, file code %.2fx; export/sqlite3 %.2fx  (target <= 2x)\n",
            importSeconds / ref, plainSeconds / ref, exportSeconds / ref);
        benchLine(".kvd import (window command) vs sqlite3 .import", count / importSeconds, count / ref,
                  "records/s", "ratio >= 0.5");
        benchLine(".kvd import (file code) vs sqlite3 .import", count / plainSeconds, count / ref,
                  "records/s", "ratio >= 0.5");
        benchLine(".kvd export (window command) vs sqlite3 .import", count / exportSeconds, count / ref,
                  "records/s", "ratio >= 0.5");
    }
}

void benchAttach(const QString &folder, int megabytes)
{
    std::printf("2. Attaching a %d MB file and saving it back\n", megabytes);
    const QString source = folder + QStringLiteral("/big.bin");
    {
        QFile out(source);
        out.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator rng(3);
        for (int i = 0; i < megabytes; ++i) {
            rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            out.write(block);
        }
    }
    const QString dbPath = folder + QStringLiteral("/files.mdb");
    QFile::remove(dbPath);
    {
        QProcess make;
        make.start(QStringLiteral("sqlite3"),
                   {dbPath, QStringLiteral("CREATE TABLE codeitems (ID INTEGER PRIMARY KEY "
                                           "AUTOINCREMENT, ParentID INTEGER, Description "
                                           "TEXT, Code TEXT, Notes TEXT, Example TEXT);")});
        make.waitForFinished(-1);
    }
    auto db = Database::Open(dbPath);
    SetupCodeFilesTable(*db);
    const double mb = megabytes;
    const qint64 idle = procStatus("VmRSS:");
    double attachSeconds, attachPeak, saveSeconds, savePeak;
    QString key;
    {
        PeakMeter peak;
        QElapsedTimer t;
        t.start();
        CFileObject file;
        file.Initialise(db, QString());
        file.setCodeID(QStringLiteral("1"));
        file.setStoredFile(source);
        file.Commit();
        key = file.Key();
        attachSeconds = seconds(t);
        attachPeak = peak.megabytes();
    }
    const QString back = folder + QStringLiteral("/back.bin");
    {
        PeakMeter peak;
        QElapsedTimer t;
        t.start();
        CFileObject file;
        file.Initialise(db, key);
        file.SaveToFile(back);
        saveSeconds = seconds(t);
        savePeak = peak.megabytes();
    }
    const double peakAboveIdle = (procStatus("VmHWM:") - idle) / 1024.0;
    const QString copy = folder + QStringLiteral("/copy.bin");
    QFile::remove(copy);
    QProcess cp;
    QElapsedTimer t;
    t.start();
    cp.start(QStringLiteral("cp"), {source, copy});
    cp.waitForFinished(-1);
    const double cpSeconds = seconds(t);
    // The database makes its write durable before it reports success; cp
    // does not. The same copy made durable, for comparison.
    QFile::remove(copy);
    QProcess cpSync;
    t.restart();
    cpSync.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""), source, copy});
    cpSync.waitForFinished(-1);
    const double cpSyncSeconds = seconds(t);
    const bool same = QFileInfo(back).size() == QFileInfo(source).size();
    std::printf("  attach:  %.2f s  %7.1f MB/s  peak +%.1f MB\n", attachSeconds, mb / attachSeconds,
                attachPeak);
    std::printf("  save:    %.2f s  %7.1f MB/s  peak +%.1f MB   (same length: %s)\n", saveSeconds,
                mb / saveSeconds, savePeak, same ? "yes" : "NO");
    std::printf(
        "  cp:      %.2f s  %7.1f MB/s   (cp + sync of the copy: %.2f s, %.1f MB/s; attach %.2fx of it)\n",
        cpSeconds, mb / cpSeconds, cpSyncSeconds, mb / cpSyncSeconds, cpSyncSeconds / attachSeconds);
    std::printf(
        "  ratio to cp (throughput): attach %.2fx, save %.2fx (target >= 0.5x); peak above idle %.1f MB "
        "(target < 64 MB)\n",
        cpSeconds / attachSeconds, cpSeconds / saveSeconds, peakAboveIdle);
    benchLine("attach a large file vs cp", mb / attachSeconds, mb / cpSeconds, "MB/s", "ratio >= 0.5");
    benchLine("save an attached file back vs cp", mb / saveSeconds, mb / cpSeconds, "MB/s", "ratio >= 0.5");
    benchLine("attach and save: peak memory above idle", peakAboveIdle, -1, "MB", "ours < 64");
    for (const QString &f : {source, back, copy, dbPath})
        QFile::remove(f);
}

void benchSearch(int count)
{
    std::printf("3. Tree search over %d labels\n", count);
    QVector<CodeRow> rows;
    rows.reserve(count);
    QRandomGenerator rng(11);
    for (int i = 1; i <= count; ++i)
        rows.append({i, i % 50 == 1 ? 0 : (i - 1) / 50 * 50 + 1, words(rng, 8, 30).trimmed().left(50)});
    rows[count - 1].description = QStringLiteral("The Legend of Zelda");
    const CodeTreeLayout layout = BuildCodeTree(rows);
    CodeTreeWidget tree;
    QTreeWidgetItem *root = tree.AddNode(nullptr, QStringLiteral("ROOT"), QStringLiteral("Cheat Library"));
    tree.AddLayout(root, layout);
    struct Search {
        const char *text;
        bool exact;
    } searches[] = {
        {"zel", false}, {"xyz", false}, {"l?g*#", false}, {"[q-z]ELDA", false}, {"nothing like it", true}};
    for (const Search &s : searches) {
        const int runs = 20;
        QTreeWidgetItem *found = nullptr;
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < runs; ++r)
            found = FindTextTreeView(&tree, QString::fromLatin1(s.text), s.exact);
        std::printf("  %-18s %-8s %6.2f ms per search  (%s)\n", s.text, s.exact ? "exact" : "contains",
                    t.nsecsElapsed() / 1e6 / runs, found ? found->text(0).toUtf8().constData() : "not found");
        const QByteArray figure =
            QByteArray("tree search \"") + s.text + "\" (" + (s.exact ? "exact" : "contains") + ")";
        benchLine(figure.constData(), t.nsecsElapsed() / 1e6 / runs, -1, "ms", "ours < 20");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int megabytes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 500;
    QTemporaryDir temp;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temp.path();
    QDir().mkpath(folder);
    benchSearch(records);
    benchKvd(folder, records);
    benchAttach(folder, megabytes);
    return 0;
}
