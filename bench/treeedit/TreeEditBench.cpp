// Tree editing benchmark. Prints figures; a failed self-check ends it with a
// non-zero exit code.
//   kova_treeedit_bench [records=100000] [attach-megabytes=500] [folder] [parts=search,kvd,attach]
// 1. search: the tree search over N labels: time per search beside a plain
//    loop over the same labels in a flat list, and the time and peak memory
//    of building the tree it searches.
// 2. kvd: a ".kvd" file of N records: exported from a generated database
//    beside sqlite3 writing the same rows out as CSV (and that file made
//    durable, as the window's export makes its own), and imported into an
//    empty database (the window's commands, and the file code alone) beside
//    sqlite3's own .import of those CSV rows into an equal table; records per
//    second and peak memory.
// 3. attach: attaching a large file and saving it back, beside the sqlite3
//    shell storing the same file into the same table with readfile() and
//    writing it back with writefile() (same page size, journal mode and
//    synchronous setting): throughput and peak memory. cp of the same file
//    stands beside them without a target: the disk's limit.
#include "cheatdb/CFileObject.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/EditMenu.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/Shell.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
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
    bool runProgram(const QString &) override { return true; }
    bool openAddress(const QString &, const QUrl &) override { return true; }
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

const QString CodeItemsSchema = QStringLiteral(
    "CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID INTEGER NOT NULL DEFAULT 0, "
    "Description TEXT, Code TEXT, Notes TEXT, Example TEXT); CREATE INDEX codeitems_parent ON codeitems "
    "(ParentID);");
const QString BookmarksSchema = QStringLiteral(
    "CREATE TABLE bookmarks (ID INTEGER PRIMARY KEY AUTOINCREMENT, CodeID INTEGER NOT NULL DEFAULT 0, "
    "Description TEXT);");

// Runs sqlite3 on `db` with `script` on its standard input; the seconds it
// took, or -1 (and the reason in `error`) when it failed.
double runSqlite(const QString &db, const QString &script, QString &error)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(-1);
    const double took = seconds(t);
    const QByteArray err = p.readAllStandardError();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.isEmpty()) {
        error = QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(err);
        return -1;
    }
    return took;
}

// Makes a written file durable as a safe save does before it renames it: the
// seconds that took, or -1.
double syncFile(const QString &path)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    return ok ? seconds(t) : -1;
}

qint64 countItems(const QString &db)
{
    return Database::Open(db)
        ->QueryRow(QStringLiteral("select count(*) from codeitems"))
        .value(0)
        .toLongLong();
}

void makeDatabase(const QString &path, const QString &schema)
{
    QFile::remove(path);
    QString error;
    if (runSqlite(path, schema, error) < 0)
        throw KovaError(DbErr::EngineFailure, error);
}

void benchKvd(const QString &folder, int count)
{
    std::printf("1. Data-update file of %d records, %d rounds\n", count, rounds());
    const QString program = folder + QStringLiteral("/Kovador");
    QDir().mkpath(program + QStringLiteral("/CheatLibs"));
    AppPaths::setProgramFolder(program);
    const QString dbPath = program + QStringLiteral("/CheatLibs/bench.mdb");
    makeDatabase(dbPath, CodeItemsSchema + BookmarksSchema);
    {
        auto db = Database::Open(dbPath);
        generate(*db, count);
    }
    QFile::remove(program + QStringLiteral("/Empty.mdb"));
    QFile::copy(dbPath, program + QStringLiteral("/Empty.mdb"));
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

    const QByteArray n = QByteArray::number(count);
    const QByteArray exportFigure =
        ".kvd export (window command), " + n +
        " records, vs sqlite3 CSV export of the same rows made durable as ours is";
    const QByteArray exportPlainFigure = ".kvd export (window command), " + n +
                                         " records, vs sqlite3 CSV export left in the page cache (no target)";
    const QByteArray importFigure = ".kvd import (window command), " + n + " records, vs sqlite3 .import";
    const QByteArray plainFigure = ".kvd import (file code), " + n + " records, vs sqlite3 .import";
    const QByteArray importPeakFigure = ".kvd import (window command), " + n + " records: peak memory";
    const QString file = folder + QStringLiteral("/all.kvd");
    const QString csv = folder + QStringLiteral("/rows.csv");
    const QString empty = program + QStringLiteral("/CheatLibs/empty-copy.mdb");
    const QString fresh = folder + QStringLiteral("/fresh.mdb");
    const QString ref = folder + QStringLiteral("/ref.db");
    for (int round = 0; round < rounds(); ++round) {
        // Export from the root through the window's command, and the same
        // rows written out by sqlite3.
        w.OpenDatabase(dbPath);
        w.tvCodeItems->setCurrentItem(w.tvCodeItems->Root());
        QFile::remove(file);
        prompter.files.push_back(file);
        double exportSeconds, exportPeak;
        ::sync(); // each timed step starts on a settled disk
        {
            PeakMeter peak;
            QElapsedTimer t;
            t.start();
            w.ExportCodeItems();
            exportSeconds = seconds(t);
            exportPeak = peak.megabytes();
        }
        QFile::remove(csv);
        QString error;
        ::sync();
        const double sqliteExport = runSqlite(
            dbPath,
            QStringLiteral(".mode csv\n.output ") + csv +
                QStringLiteral("\nselect ID, ParentID, Description, Code, Notes, Example from codeitems;\n"),
            error);
        if (!benchCheck(sqliteExport > 0, exportFigure, error))
            return;
        // The window's export makes its file durable before it puts it in
        // place; the shell's .output does not. The same step for its file.
        const double csvSync = syncFile(csv);
        if (!benchCheck(csvSync >= 0, exportFigure, QStringLiteral("the CSV file could not be synced")))
            return;

        // Import below the root: the window's command (with the tree refill)
        // into an empty database like the reference's.
        makeDatabase(empty, CodeItemsSchema + BookmarksSchema);
        w.OpenDatabase(empty);
        w.tvCodeItems->setCurrentItem(w.tvCodeItems->Root());
        prompter.files.push_back(file);
        prompter.shown.clear();
        double importSeconds, importPeak;
        {
            PeakMeter peak;
            QElapsedTimer t;
            t.start();
            w.ImportCodeItems();
            importSeconds = seconds(t);
            importPeak = peak.megabytes();
        }
        const QString said = prompter.shown.isEmpty() ? QString() : prompter.shown.last();
        double refillSeconds;
        {
            QElapsedTimer t;
            t.start();
            w.FillTree();
            refillSeconds = seconds(t);
        }
        w.OpenDatabase(dbPath); // lets go of the imported copy
        // Every record of the file arrived: the exported file is whole too.
        if (!benchCheck(said == QStringLiteral("Successfully imported %1 Code snippets.").arg(count) &&
                            countItems(empty) == count,
                        importFigure, QStringLiteral("the window's import said: ") + said))
            return;

        // The file code alone into a fresh empty database.
        makeDatabase(fresh, CodeItemsSchema);
        double plainSeconds, plainPeak;
        qint32 plainCount;
        {
            auto db = Database::Open(fresh);
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            PeakMeter peak;
            QElapsedTimer t;
            t.start();
            plainCount = ImportKvd(*db, &in, QStringLiteral("0"));
            plainSeconds = seconds(t);
            plainPeak = peak.megabytes();
        }
        if (!benchCheck(plainCount == count && countItems(fresh) == count, plainFigure,
                        QStringLiteral("the file code imported %1 of %2 records").arg(plainCount).arg(count)))
            return;

        // sqlite3's .import of the CSV rows it wrote, into an equal table.
        makeDatabase(ref, CodeItemsSchema);
        const double sqliteImport = runSqlite(
            ref, QStringLiteral(".mode csv\n.import ") + csv + QStringLiteral(" codeitems\n"), error);
        if (!benchCheck(sqliteImport > 0, importFigure, error) ||
            !benchCheck(countItems(ref) == count, importFigure,
                        QStringLiteral("sqlite3 imported %1 of %2 rows").arg(countItems(ref)).arg(count)))
            return;

        std::printf("  round %d\n", round + 1);
        std::printf(
            "  export (window command, tree walk):    %.2f s  %8.0f records/s  peak +%.1f MB  file %.1f MB\n",
            exportSeconds, count / exportSeconds, exportPeak, QFileInfo(file).size() / 1048576.0);
        std::printf("  sqlite3 export of the rows as CSV:     %.2f s  %8.0f records/s  file %.1f MB\n",
                    sqliteExport, count / sqliteExport, QFileInfo(csv).size() / 1048576.0);
        std::printf("    and its file made durable (fdatasync): %.2f s more, %8.0f records/s in all\n",
                    csvSync, count / (sqliteExport + csvSync));
        std::printf("  import (window command, with refill): %.2f s  %8.0f records/s  peak +%.1f MB\n",
                    importSeconds, count / importSeconds, importPeak);
        std::printf("    of which the tree's refill (%d nodes, old ones removed): about %.2f s\n", count,
                    refillSeconds);
        std::printf("  import (file code alone):              %.2f s  %8.0f records/s  peak +%.1f MB\n",
                    plainSeconds, count / plainSeconds, plainPeak);
        std::printf("  sqlite3 .import of the CSV rows:       %.2f s  %8.0f records/s\n", sqliteImport,
                    count / sqliteImport);
        benchLine(exportFigure, count / exportSeconds, count / (sqliteExport + csvSync), "records/s",
                  "ratio >= 1");
        benchLine(exportPlainFigure, count / exportSeconds, count / sqliteExport, "records/s", "-");
        benchLine(importFigure, count / importSeconds, count / sqliteImport, "records/s", "ratio >= 0.5");
        benchLine(plainFigure, count / plainSeconds, count / sqliteImport, "records/s", "ratio >= 0.5");
        benchLine(importPeakFigure, importPeak, -1, "MB", "-");
    }
    w.Terminate();
    for (const QString &f : {file, csv, empty, fresh, ref})
        QFile::remove(f);
}

// A database for an attached file: the program's tables made the same way
// for ours and for the sqlite3 shell, so both write into the same table of
// the same page size and journal mode.
void makeFilesDatabase(const QString &path)
{
    makeDatabase(path, QStringLiteral("CREATE TABLE codeitems (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "ParentID INTEGER, Description TEXT, Code TEXT, Notes TEXT, "
                                      "Example TEXT);"));
    auto db = Database::Open(path);
    SetupCodeFilesTable(*db);
}

QString pragmaText(Database &db, const char *pragma)
{
    return db.QueryRow(QStringLiteral("PRAGMA ") + QLatin1String(pragma)).value(0).toString();
}

void benchAttach(const QString &folder, int megabytes)
{
    std::printf("2. Attaching a %d MB file and saving it back, %d rounds\n", megabytes, rounds());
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
    const QByteArray n = QByteArray::number(megabytes);
    const QByteArray attachFigure =
        "attach a " + n + " MB file vs sqlite3 shell insert of readfile() (same table, page size, journal)";
    const QByteArray saveFigure =
        "save an attached " + n + " MB file back vs sqlite3 shell writefile() of the same row";
    const QByteArray attachCpFigure = "attach a " + n + " MB file vs cp (the disk's limit, no target)";
    const QByteArray saveCpFigure =
        "save an attached " + n + " MB file back vs cp (the disk's limit, no target)";
    const QByteArray peakFigure = "attach and save a " + n + " MB file: peak memory above idle";
    const QByteArray attachPeakFigure =
        "attach a " + n + " MB file: peak memory, ours above idle vs the whole sqlite3 shell";
    const QByteArray savePeakFigure =
        "save an attached " + n + " MB file back: peak memory, ours above idle vs the whole sqlite3 shell";
    const QString dbPath = folder + QStringLiteral("/files.mdb");
    const QString refPath = folder + QStringLiteral("/files-sqlite3.mdb");
    const QString back = folder + QStringLiteral("/back.bin");
    const QString refBack = folder + QStringLiteral("/back-sqlite3.bin");
    const QString copy = folder + QStringLiteral("/copy.bin");
    const double mb = megabytes;
    for (int round = 0; round < rounds(); ++round) {
        for (const QString &f : {back, refBack, copy})
            QFile::remove(f);
        makeFilesDatabase(dbPath);
        auto db = Database::Open(dbPath);
        // The settings the program's connection writes with, given to the
        // shell in the same words.
        const QString pageSize = pragmaText(*db, "page_size");
        const QString journal = pragmaText(*db, "journal_mode");
        const QString synchronous = pragmaText(*db, "synchronous");
        const qint64 idle = procStatus("VmRSS:");
        // Every timed step starts on a settled disk (what the step before
        // wrote is flushed first, untimed).
        ::sync();
        double attachSeconds, attachPeak, saveSeconds, savePeak;
        qint64 attachHighKb, saveHighKb;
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
            attachHighKb = peak.peakKb(); // before the next meter resets the mark
        }
        ::sync();
        {
            PeakMeter peak;
            QElapsedTimer t;
            t.start();
            CFileObject file;
            file.Initialise(db, key);
            file.SaveToFile(back);
            saveSeconds = seconds(t);
            savePeak = peak.megabytes();
            saveHighKb = peak.peakKb();
        }
        db.reset();
        // Both phases: the higher of their two high-water marks.
        const double peakAboveIdle = (qMax(attachHighKb, saveHighKb) - idle) / 1024.0;
        if (!benchCheck(sameFile(back, source), saveFigure,
                        QStringLiteral("the file saved back differs from the attached one")))
            break;
        QFile::remove(back);

        // What a user without the program would do: the sqlite3 shell
        // storing the file into the same table with readfile(), and writing
        // it back out with writefile(), on the same settings.
        makeFilesDatabase(refPath);
        const QString settings = QStringLiteral("PRAGMA page_size = %1; PRAGMA journal_mode = %2; "
                                                "PRAGMA synchronous = %3; ")
                                     .arg(pageSize, journal, synchronous);
        ::sync();
        const ChildRun refIn = runChild(
            QStringLiteral("sqlite3"),
            {QStringLiteral("-bail"), refPath,
             settings + QStringLiteral("INSERT INTO CodeFiles (CodeID, Description, OrigDateTime, DateAdded, "
                                       "File) VALUES (1, 'big.bin', datetime('now'), datetime('now'), "
                                       "readfile(%1));")
                            .arg(sqlText(source))});
        if (!benchCheck(refIn.ok() && refIn.errors.isEmpty(), attachFigure,
                        QStringLiteral("sqlite3 readfile() failed: ") + QString::fromUtf8(refIn.errors)))
            break;
        ::sync();
        const ChildRun refOut =
            runChild(QStringLiteral("sqlite3"),
                     {QStringLiteral("-bail"), refPath,
                      settings + QStringLiteral("SELECT writefile(%1, File) FROM CodeFiles WHERE CodeID = 1;")
                                     .arg(sqlText(refBack))});
        if (!benchCheck(refOut.ok() && refOut.errors.isEmpty() && sameFile(refBack, source), saveFigure,
                        QStringLiteral("sqlite3 writefile() did not give the file back: ") +
                            QString::fromUtf8(refOut.errors)))
            break;
        QFile::remove(refBack);
        QFile::remove(refPath);

        ::sync();
        QProcess cp;
        QElapsedTimer t;
        t.start();
        cp.start(QStringLiteral("cp"), {source, copy});
        cp.waitForFinished(-1);
        const double cpSeconds = seconds(t);
        if (!benchCheck(cp.exitCode() == 0 && sameFile(copy, source), attachCpFigure,
                        QStringLiteral("cp failed")))
            break;
        // The database makes its write durable before it reports success; cp
        // does not. The same copy made durable, for comparison.
        QFile::remove(copy);
        ::sync();
        QProcess cpSync;
        t.restart();
        cpSync.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""), source, copy});
        cpSync.waitForFinished(-1);
        const double cpSyncSeconds = seconds(t);
        QFile::remove(copy);
        std::printf("  round %d\n", round + 1);
        std::printf("  attach:  %.2f s  %7.1f MB/s  peak +%.1f MB\n", attachSeconds, mb / attachSeconds,
                    attachPeak);
        std::printf("  save:    %.2f s  %7.1f MB/s  peak +%.1f MB   (same bytes: yes)\n", saveSeconds,
                    mb / saveSeconds, savePeak);
        std::printf("  sqlite3 shell, page size %s, journal %s, synchronous %s:\n", qPrintable(pageSize),
                    qPrintable(journal), qPrintable(synchronous));
        std::printf("    insert of readfile():  %.2f s  %7.1f MB/s  peak %.1f MB (whole process)\n",
                    refIn.seconds, mb / refIn.seconds, refIn.peakMb);
        std::printf(
            "    writefile() back:      %.2f s  %7.1f MB/s  peak %.1f MB (whole process, same bytes: yes)\n",
            refOut.seconds, mb / refOut.seconds, refOut.peakMb);
        std::printf("  cp:      %.2f s  %7.1f MB/s   (cp + sync of the copy: %.2f s, %.1f MB/s)\n", cpSeconds,
                    mb / cpSeconds, cpSyncSeconds, mb / cpSyncSeconds);
        std::printf("  peak above idle over both phases: %.1f MB\n", peakAboveIdle);
        benchLine(attachFigure, mb / attachSeconds, mb / refIn.seconds, "MB/s", "ratio >= 1");
        benchLine(saveFigure, mb / saveSeconds, mb / refOut.seconds, "MB/s", "ratio >= 1");
        benchLine(attachCpFigure, mb / attachSeconds, mb / cpSeconds, "MB/s", "-");
        benchLine(saveCpFigure, mb / saveSeconds, mb / cpSeconds, "MB/s", "-");
        benchLine(attachPeakFigure, attachPeak, refIn.peakMb, "MB", "ours < 64");
        benchLine(savePeakFigure, savePeak, refOut.peakMb, "MB", "ours < 64");
        benchLine(peakFigure, peakAboveIdle, -1, "MB", "ours < 64");
    }
    for (const QString &f : {source, back, refBack, copy, dbPath, refPath})
        QFile::remove(f);
}

// The reference for a label search: the same labels in a flat list, in the
// tree's order, looked through by a plain loop until the first match: a
// literal text with QString::contains (or an equal label for "exact"), a
// text with wildcards (? any character, * any run, # a digit, [..] a class)
// by one regular expression made beforehand. Case does not matter.
qsizetype plainSearch(const QStringList &labels, const QString &text, bool exact)
{
    static const QRegularExpression wild(QStringLiteral("[?*#\\[]"));
    if (!text.contains(wild)) {
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (exact ? labels.at(i).compare(text, Qt::CaseInsensitive) == 0
                      : labels.at(i).contains(text, Qt::CaseInsensitive))
                return i;
        return -1;
    }
    QString pattern;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else if (c == QLatin1Char('*'))
            pattern += QStringLiteral(".*");
        else if (c == QLatin1Char('#'))
            pattern += QStringLiteral("\\d");
        else if (c == QLatin1Char('[')) {
            const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) {
                pattern += QStringLiteral("\\[");
                continue;
            }
            QString set = text.mid(i + 1, end - i - 1);
            if (set.startsWith(QLatin1Char('!')))
                set[0] = QLatin1Char('^');
            pattern += QLatin1Char('[') + set + QLatin1Char(']');
            i = end;
        } else {
            pattern += QRegularExpression::escape(QString(c));
        }
    }
    if (exact)
        pattern = QRegularExpression::anchoredPattern(pattern);
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < labels.size(); ++i)
        if (re.match(labels.at(i)).hasMatch())
            return i;
    return -1;
}

void benchSearch(int count)
{
    std::printf("3. Tree search over %d labels, %d rounds\n", count, rounds());
    struct Search {
        const char *text;
        bool exact;
        const char *expected; // what it must find; nullptr: nothing; "?": not checked
    } searches[] = {{"zel", false, "The Legend of Zelda"},
                    {"xyz", false, nullptr},
                    {"l?g*#", false, "?"},
                    {"[q-z]ELDA", false, "The Legend of Zelda"},
                    {"nothing like it", true, nullptr}};
    // Up to the largest public collection's size (300,000) the searches
    // have a target; larger ones set the next goal.
    const bool targets = count <= 300000;
    const QByteArray n = QByteArray::number(count);
    const QByteArray buildFigure = "tree search: building the tree of " + n + " labels";
    const QByteArray peakFigure = "tree search: peak memory of the tree of " + n + " labels";
    for (int round = 0; round < rounds(); ++round) {
        PeakMeter peak;
        QElapsedTimer build;
        build.start();
        QVector<CodeRow> rows;
        rows.reserve(count);
        QRandomGenerator rng(11);
        for (int i = 1; i <= count; ++i)
            rows.append({i, i % 50 == 1 ? 0 : (i - 1) / 50 * 50 + 1, words(rng, 8, 30).trimmed().left(50)});
        rows[count - 1].description = QStringLiteral("The Legend of Zelda");
        const CodeTreeLayout layout = BuildCodeTree(rows);
        auto tree = std::make_unique<CodeTreeWidget>();
        QTreeWidgetItem *root =
            tree->AddNode(nullptr, QStringLiteral("ROOT"), QStringLiteral("Cheat Library"));
        tree->AddLayout(root, layout);
        const double buildMs = build.nsecsElapsed() / 1e6;
        const double peakMb = peak.megabytes();
        // The reference's flat list of the same labels, in the tree's order
        // (made after the tree's figures).
        QStringList labels;
        labels.reserve(count);
        {
            std::vector<QTreeWidgetItem *> stack{root};
            while (!stack.empty()) {
                QTreeWidgetItem *item = stack.back();
                stack.pop_back();
                if (item != root)
                    labels << item->text(0);
                for (int c = item->childCount() - 1; c >= 0; --c)
                    stack.push_back(item->child(c));
            }
        }
        std::printf("  round %d: tree of %d labels built in %.0f ms, peak +%.1f MB\n", round + 1, count,
                    buildMs, peakMb);
        if (!benchCheck(
                tree->NodeCount() == count + 1, buildFigure,
                QStringLiteral("the tree holds %1 nodes, not %2").arg(tree->NodeCount()).arg(count + 1)))
            return;
        benchLine(buildFigure, buildMs, -1, "ms", "-");
        benchLine(peakFigure, peakMb, -1, "MB", "-");
        for (const Search &s : searches) {
            const QByteArray figure = QByteArray("tree search \"") + s.text + "\" (" +
                                      (s.exact ? "exact" : "contains") + "), " + n +
                                      " labels, vs a plain loop over the same labels";
            const int runs = 5;
            QTreeWidgetItem *found = nullptr;
            QElapsedTimer t;
            t.start();
            for (int r = 0; r < runs; ++r)
                found = FindTextTreeView(tree.get(), QString::fromLatin1(s.text), s.exact);
            const double ms = t.nsecsElapsed() / 1e6 / runs;
            const QString foundText = found ? found->text(0) : QString();
            qsizetype plainFound = -1;
            t.restart();
            for (int r = 0; r < runs; ++r)
                plainFound = plainSearch(labels, QString::fromLatin1(s.text), s.exact);
            const double plainMs = t.nsecsElapsed() / 1e6 / runs;
            const QString plainText = plainFound >= 0 ? labels.at(plainFound) : QString();
            std::printf("  %-18s %-8s %8.2f ms per search  (%s); plain loop over the labels %8.2f ms (%s)\n",
                        s.text, s.exact ? "exact" : "contains", ms,
                        found ? foundText.toUtf8().constData() : "not found", plainMs,
                        plainFound >= 0 ? plainText.toUtf8().constData() : "not found");
            // The reference must find the same label, or it measures other work.
            benchCheck(plainText == foundText, figure,
                       QStringLiteral("the plain loop found \"%1\", the tree search \"%2\"")
                           .arg(plainText, foundText));
            if (!s.expected)
                benchCheck(!found, figure, QStringLiteral("found \"") + foundText + QStringLiteral("\""));
            else if (qstrcmp(s.expected, "?") != 0)
                benchCheck(foundText == QLatin1String(s.expected), figure,
                           QStringLiteral("found \"") + foundText + QStringLiteral("\""));
            benchLine(figure, ms, plainMs, "ms", targets ? "ours < 20" : "-");
        }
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
    const QStringList parts =
        QString::fromLocal8Bit(argc > 4 ? argv[4] : "search,kvd,attach").split(QLatin1Char(','));
    QDir().mkpath(folder);
    try {
        if (parts.contains(QLatin1String("search")))
            benchSearch(records);
        if (parts.contains(QLatin1String("kvd")))
            benchKvd(folder, records);
        if (megabytes > 0 && parts.contains(QLatin1String("attach")))
            benchAttach(folder, megabytes);
    } catch (const KovaError &e) {
        benchFailed("tree editing benchmark",
                    QStringLiteral("stopped: %1 %2").arg(e.number()).arg(e.description()));
    }
    return benchEnd();
}
