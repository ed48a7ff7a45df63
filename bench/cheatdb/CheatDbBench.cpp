// Cheat database benchmark. Prints figures; a failed self-check ends it
// with a non-zero exit code.
//   kova_cheatdb_bench [items=100000] [attach-megabytes=256] [folder] [parts=tree,jet,attach]
// 1. tree: a generated database of cheat items (about 2,000 games per
//    100,000 items, four levels, texts of realistic length): opening it and
//    filling the code tree, against a bare tree widget filled with the same
//    number of flat items read from the same table, with peak memory of each.
// 2. jet: converting the largest Jet fixture into SQLite, against the user's
//    own way to the same file (mdb-schema and mdb-export -I sqlite piped into
//    the sqlite3 shell in one transaction; both results compared value by
//    value), and beside reading every row and value of it through the same
//    library in-process without writing anything (rows per second).
// 3. attach: attaching and exporting a large file: time and peak memory.
#include "cheatdb/CFileObject.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/JetConverter.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/ui/QtPrompter.h"

#include "bench/BenchSupport.h"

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
#include <cstring>
#include <mdbtools.h>
#include <numeric>
#include <sqlite3.h>
#include <vector>

using namespace kova;
using namespace kova::bench;
using namespace kova::cheatdb;

namespace
{

// Builds filler text by appending random vocabulary words until the text reaches a random target
// length, so the result is at least that long and may overshoot by one word plus its separator. It
// always ends with a separator.
QString words(QRandomGenerator &rng, int minChars, int maxChars)
{
    static const char *vocabulary[] = {
        "press",    "hold",     "the",   "start",  "button", "enter",    "code",    "level",    "select",
        "infinite", "lives",    "ammo",  "health", "unlock", "all",      "weapons", "secret",   "boss",
        "stage",    "while",    "pause", "menu",   "up",     "down",     "left",    "right",    "square",
        "circle",   "triangle", "cross", "L1",     "R2",     "8007A2C4", "0063",    "D01F2A44", "and",
        "then",     "quickly",  "title", "screen", "jingle", "confirms"};
    // The target lies between minChars and maxChars inclusive. For words(rng, 8, 24), bounded(17)
    // gives 0 to 16, so the target is 8 to 24 characters.
    const int target = minChars + int(rng.bounded(maxChars - minChars + 1));
    QString text;
    int line = 0;
    while (text.size() < target) {
        text += QString::fromLatin1(vocabulary[rng.bounded(int(std::size(vocabulary)))]);
        // Counts the words added. Every twelfth word is followed by CRLF instead of a space, which
        // gives the long texts line breaks.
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
    // Starts from an empty file each time, so nothing from an earlier run or an older schema
    // survives.
    QFile::remove(path);
    {
        QFile f(path);
        // The file is closed at the end of this scope, before the sqlite3 shell opens it.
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
    // A fixed seed gives the same IDs, texts and tree shape on every run with the same item count.
    QRandomGenerator rng(20261212);
    // IDs 1 to items are dealt out in shuffled order. Each row takes the next one, so every ID is
    // used exactly once.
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
    // Each full game uses 1 + 4 categories + 36 cheats + 9 variants = 50 IDs, so 100,000 items
    // make 2,000 games. Every step checks next < items, so the last game may be cut short and the
    // total is exactly items.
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
                // Only the first category, GameShark Codes, gets variants, which accounts for the
                // nine variants per game.
                if (c == 0 && next < items)
                    rows.push_back({ids[next++], cheat, QStringLiteral("Variant ") + words(rng, 5, 20)});
            }
        }
    }
    // Rows are inserted in ID order. Because the IDs were shuffled, a parent's ID is often higher
    // than its children's.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    auto db = Database::Open(path);
    // All inserts go into one transaction, so the file is written once rather than committed row
    // by row.
    db->BeginTrans();
    for (const Row &r : rows) {
        // About 40% of rows get Notes of 300 to 3,000 characters, and about 20% get an Example.
        // Every row gets a Code of 60 to 400 characters.
        const QString notes = rng.bounded(10) < 4 ? words(rng, 300, 3000) : QString();
        const QString example = rng.bounded(10) < 2 ? words(rng, 50, 400) : QString();
        db->Execute(QStringLiteral("insert into codeitems (ID, ParentID, Description, Code, Notes, Example) "
                                   "values (?, ?, ?, ?, ?, ?)"),
                    {r.id, r.parent, r.description, words(rng, 60, 400), notes, example});
    }
    db->CommitTrans();
}

// Times are in milliseconds and memory is in megabytes. Only ours() sets layoutMs.
struct Figures {
    double fillMs = 0, paintMs = 0, peakMb = 0, layoutMs = 0;
    int nodes = 0;
};

// Times one open and fill of the real database window, then the tree layout on its own, then a
// paint. It reports the node count the widget shows.
Figures ours(frmDatabase &window, const QString &path)
{
    Figures f;
    // Switching to the program folder first means each round opens the database from a closed
    // state. The meter starts only after that close.
    window.OpenDatabase(AppPaths::programFolder()); // closes whatever was open
    PeakMeter meter;
    QElapsedTimer t;
    t.start();
    window.OpenDatabase(path); // open, check the tables, FillTree
    f.fillMs = t.nsecsElapsed() / 1e6;
    t.restart();
    // Runs the tree layout alone on the open database, so the reading and tree-building share can
    // be shown apart from the widget work. The result is used only for timing, but its memory
    // falls within the measured peak.
    const CodeTreeLayout layout = BuildCodeTree(*window.database());
    f.layoutMs = t.nsecsElapsed() / 1e6;
    t.restart();
    // grab() renders the window into a pixmap, which forces a full paint. Its time becomes
    // paintMs.
    window.grab();
    f.paintMs = t.nsecsElapsed() / 1e6;
    f.peakMb = meter.megabytes();
    // Counted with the root node, so a complete tree holds items + 1 nodes.
    f.nodes = window.tvCodeItems->NodeCount();
    return f;
}

// The comparison fill: one flat top-level item per row, showing only its Description, with no
// hierarchy. The fill time includes opening the database and creating the widget.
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
        // The snapshot is read to the end. Every row becomes one item, whatever its ParentID.
        for (; !rs->IsEOF(); rs->MoveNext())
            items.append(new QTreeWidgetItem(QStringList(rs->Field(2).toString())));
        // All items are added in one call rather than one insert per row.
        tree->addTopLevelItems(items);
    }
    f.fillMs = t.nsecsElapsed() / 1e6;
    // The widget is shown only after the fill time is taken, so showing it counts toward neither
    // figure.
    tree->show();
    t.restart();
    tree->grab();
    f.paintMs = t.nsecsElapsed() / 1e6;
    f.peakMb = meter.megabytes();
    // Every item is top-level, so this should equal items.
    f.nodes = tree->topLevelItemCount();
    return f;
}

// Runs the tree comparison for one item count, reusing or generating bench-<items>.mdb in the
// folder. Each round times the bare widget first and then the real window.
void treeBench(const QString &folder, int items)
{
    const QString path = folder + QStringLiteral("/bench-%1.mdb").arg(items);
    // Started before the reuse check, so the reported generation time includes that check.
    QElapsedTimer t;
    t.start();
    // A database generated by an earlier run in the same folder is used again.
    bool reuse = false;
    if (QFileInfo::exists(path)) {
        try {
            auto db = Database::Open(path);
            auto rs = db->OpenRecordset(QStringLiteral("select count(*) from codeitems"), {},
                                        RecordsetType::Snapshot);
            // Only an exact row count reuses the file. A file of another size, or one that fails
            // to open (the KovaError is swallowed), is generated again.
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

    // The window and its settings are built once and shared by every round. Each round only
    // reopens the database in it.
    QtPrompter prompter;
    SettingsStore settings(folder + QStringLiteral("/settings.ini"));
    AppContext context;
    context.prompter = &prompter;
    context.settings = &settings;
    frmDatabase window(context);
    window.resize(1100, 700);
    window.show();

    // Only the ordinary size has targets; larger ones set the next goal.
    const bool targets = items <= 100000;
    const QByteArray n = QByteArray::number(items);
    const QByteArray fillFigure = "code tree: open + FillTree, " + n + " items, vs bare tree widget";
    const QByteArray underFigure = "code tree: open + FillTree, " + n + " items, under 1 s";
    const QByteArray peakFigure = "code tree: peak memory, " + n + " items, vs bare tree widget";
    std::printf("\nCode tree of %d items, %d rounds (same process, alternating):\n", items, rounds());
    std::printf("  %-44s %10s %10s %10s %8s %8s\n", "", "fill ms", "paint ms", "total ms", "peak MB",
                "nodes");
    // Baseline and ours alternate within each round, so both face the same process state and
    // caches.
    for (int round = 0; round < rounds(); ++round) {
        const Figures b = baseline(path);
        const Figures o = ours(window, path);
        std::printf("  %-44s %10.1f %10.1f %10.1f %8.1f %8d\n", "OpenDatabase + FillTree (tree, sorted)",
                    o.fillMs, o.paintMs, o.fillMs + o.paintMs, o.peakMb, o.nodes);
        std::printf("  %-44s %10.1f %10.1f %10.1f %8.1f %8d\n", "baseline: bare QTreeWidget, flat items",
                    b.fillMs, b.paintMs, b.fillMs + b.paintMs, b.peakMb, b.nodes);
        std::printf("  of which reading the table and working out the tree (no widget): %.1f ms\n",
                    o.layoutMs);
        // Every item in the tree, below the one root node.
        if (!benchCheck(o.nodes == items + 1, fillFigure,
                        QStringLiteral("the tree holds %1 nodes, not %2").arg(o.nodes).arg(items + 1)) ||
            !benchCheck(b.nodes == items, fillFigure,
                        QStringLiteral("the bare tree holds %1 items, not %2").arg(b.nodes).arg(items)))
            return;
        // Reached only when both node counts passed. A wrong count returns from the whole tree
        // part and skips the remaining rounds.
        benchLine(fillFigure, o.fillMs, b.fillMs, "ms", targets ? "ratio <= 2" : "-");
        if (targets)
            benchLine(underFigure, o.fillMs, -1, "ms", "ours < 1000");
        else if (items <= 300000) // the largest public collection's size
            benchLine("code tree: open + FillTree, " + n + " items, under 0.4 s", o.fillMs, -1, "ms",
                      "ours < 400");
        // Peak memory is reported beside the bare widget's, without a goal.
        benchLine(peakFigure, o.peakMb, b.peakMb, "MB", "-");
    }
}

// Every row and value of every user table through libmdb, as a reader that
// only looks at them would: columns bound at the converter's size, long
// binary values read whole. Returns the rows read.
qint64 readAllRows(const QString &path)
{
    // Each column buffer is 16,384 bytes. The bind size is set to the same value below, so libmdb
    // and the buffers agree.
    constexpr size_t BindSize = 16384;
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    // An unopenable file returns -1, which fails the caller's rows > 0 check.
    if (!mdb)
        return -1;
    mdb_set_bind_size(mdb, BindSize);
    qint64 rows = 0;
    // If the catalog cannot be read, no tables are visited and the count stays 0.
    if (mdb_read_catalog(mdb, MDB_TABLE)) {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            // Only user tables are read. System and other catalog objects are skipped.
            if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
                continue;
            MdbTableDef *table = mdb_read_table(entry);
            if (!table)
                continue;
            mdb_read_columns(table);
            // One buffer and one length per column, bound below with libmdb's 1-based column
            // numbers.
            std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(BindSize));
            std::vector<int> lengths(table->num_cols);
            for (unsigned c = 0; c < table->num_cols; ++c)
                mdb_bind_column(table, int(c + 1), buffers[c].data(), &lengths[c]);
            mdb_rewind_table(table);
            while (mdb_fetch_row(table)) {
                ++rows;
                for (unsigned c = 0; c < table->num_cols; ++c) {
                    auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
                    // Only OLE columns whose bound value is at least as long as the memo header
                    // are read further. That header, at the start of the bound value, is what
                    // mdb_ole_read needs.
                    if (col->col_type != MDB_OLE || lengths[c] < MDB_MEMO_OVERHEAD)
                        continue;
                    char header[MDB_MEMO_OVERHEAD];
                    memcpy(header, buffers[c].data(), MDB_MEMO_OVERHEAD);
                    // Reads the long value chunk by chunk until a read returns 0. The data are
                    // discarded, because only the cost of reading counts.
                    for (size_t got = mdb_ole_read(mdb, col, header, BindSize); got > 0;
                         got = mdb_ole_read_next(mdb, col, header)) {
                    }
                }
            }
            mdb_free_tabledef(table);
        }
    }
    mdb_close(mdb);
    return rows;
}

// Sums count(*) over every non-internal table of the converted file. jetBench compares this total
// with the row count libmdb read.
qint64 convertedRows(const QString &path)
{
    auto db = Database::Open(path);
    qint64 rows = 0;
    // The table names are gathered inside the lambda, so that recordset is closed before the count
    // queries run.
    const QVariantList tables = [&db] {
        QVariantList names;
        auto rs = db->OpenRecordset(QStringLiteral("select name from sqlite_master where type = 'table' and "
                                                   "name not like 'sqlite_%'"),
                                    {}, RecordsetType::Snapshot);
        for (; !rs->IsEOF(); rs->MoveNext())
            names << rs->Field(0);
        return names;
    }();
    for (const QVariant &table : tables)
        rows += db->QueryRow(QStringLiteral("select count(*) from ") +
                             Database::quoteIdentifier(table.toString()))
                    .value(0)
                    .toLongLong();
    return rows;
}

// Every user table of a SQLite file, row by row in rowid order: each value's
// storage class and bytes. Two conversions that agree give equal lists.
QStringList tableContents(const QString &path)
{
    QStringList out;
    auto db = Database::Open(path);
    // The raw SQLite handle is used so each value's storage class and exact bytes can be read.
    sqlite3 *h = db->handle();
    std::vector<QByteArray> tables;
    {
        sqlite3_stmt *st = nullptr;
        // Tables are ordered by name so that two files with the same tables produce lists that
        // line up.
        sqlite3_prepare_v2(h,
                           "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                           "order by name",
                           -1, &st, nullptr);
        // If prepare fails, st stays null, the loop is skipped and the list of tables is empty.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    for (const QByteArray &table : tables) {
        out << QStringLiteral("table ") + QString::fromUtf8(table);
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "select * from " +
                               Database::quoteIdentifier(QString::fromUtf8(table)).toUtf8() +
                               " order by rowid";
        // A table that cannot be read still gives one line, so the comparison sees the difference.
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            out << QStringLiteral("unreadable");
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The type is read before the blob call, because the blob call may convert the
                // value. For example, an integer 5 becomes "1:35|": class 1, then the bytes of its
                // text form. A NULL gives "5:|".
                const int type = sqlite3_column_type(st, c);
                const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                       sqlite3_column_bytes(st, c));
                row += QString::number(type) + QLatin1Char(':') + QString::fromLatin1(bytes.toHex()) +
                       QLatin1Char('|');
            }
            out << row;
        }
        sqlite3_finalize(st);
    }
    return out;
}

// The user's own way to the same SQLite file: the schema from mdb-schema and
// the rows from mdb-export as INSERT statements, piped into the sqlite3
// shell in one transaction on the converter's journal settings.
const char *JetPipeline =
    "{ echo 'PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;'; mdb-schema \"$1\" sqlite; "
    "mdb-tables -1 \"$1\" | while IFS= read -r t; do mdb-export -I sqlite \"$1\" \"$t\"; done; "
    "echo 'COMMIT;'; } | sqlite3 -bail \"$2\"";

// Runs the shell script with "sh" as $0, the Jet file as $1 and the output as $2, and returns the
// child's exit status, stderr and time.
ChildRun jetPipeline(const QString &jet, const QString &out)
{
    // The output is removed first so the shell builds a fresh file rather than writing into one
    // left by an earlier run.
    QFile::remove(out);
    return runChild(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QString::fromLatin1(JetPipeline), QStringLiteral("sh"), jet, out});
}

// Checks the conversion of the largest Jet fixture twice: its row count against libmdb, and its
// values against the mdbtools pipeline. It then times repeated conversions against the pipeline
// and against a bare read.
void jetBench(const QString &folder)
{
    const QByteArray figure = "Jet conversion of the largest fixture vs mdb-schema + mdb-export -I sqlite "
                              "piped into sqlite3 in one transaction (programs started included)";
    const QByteArray readFigure = "Jet conversion of the largest fixture vs only reading its rows through "
                                  "libmdb in-process (half the work, no target)";
    QString largest;
    qint64 size = -1;
    const QDir fixtures(QStringLiteral(KOVA_FIXTURES_DIR "/mdb"));
    // Picks the largest *.mdb by byte size. Among files of equal size, the first one listed wins.
    for (const QFileInfo &info : fixtures.entryInfoList({QStringLiteral("*.mdb")}, QDir::Files)) {
        if (info.size() > size) {
            size = info.size();
            largest = info.filePath();
        }
    }
    if (!benchCheck(!largest.isEmpty(), figure, QStringLiteral("no fixtures in ") + fixtures.path()))
        return;
    const QString out = folder + QStringLiteral("/converted.db");
    const QString ref = folder + QStringLiteral("/converted-mdbtools.db");
    // libmdb's own row count is the reference for the converted file.
    const qint64 rows = readAllRows(largest);
    ConvertJetFile(largest, out);
    const qint64 converted = convertedRows(out);
    // rows > 0 also rules out a file libmdb could not open (-1) or a catalog it could not read
    // (0).
    if (!benchCheck(
            rows > 0 && converted == rows, figure,
            QStringLiteral("libmdb read %1 rows, the converted file holds %2").arg(rows).arg(converted)))
        return;
    // Both ways must give the same tables, rows and values.
    const ChildRun first = jetPipeline(largest, ref);
    // The first pipeline run must also write nothing to stderr. Later timed runs only need to
    // succeed.
    if (!benchCheck(first.ok() && first.errors.isEmpty(), figure,
                    QStringLiteral("the mdbtools pipeline failed: ") + QString::fromUtf8(first.errors)))
        return;
    const QStringList ours = tableContents(out), theirs = tableContents(ref);
    if (ours != theirs) {
        // Finds the first differing line, counted from 1 in the message. value() gives an empty
        // string when one list has ended.
        qsizetype at = 0;
        while (at < ours.size() && at < theirs.size() && ours.at(at) == theirs.at(at))
            ++at;
        benchFailed(figure,
                    QStringLiteral("the converted files differ at line %1: ours \"%2\", mdbtools \"%3\"")
                        .arg(at + 1)
                        .arg(ours.value(at).left(200), theirs.value(at).left(200)));
        return;
    }
    // The file is small: each sample is many conversions, so the timer's
    // resolution and one-off costs do not decide the figure. The pipeline
    // starts four programs each time, so fewer of its runs make a sample.
    const int repeats = 200, pipelineRepeats = 10;
    std::printf("\nJet conversion of the largest fixture %s (%lld bytes, %lld rows, same values both ways), "
                "%d conversions a sample, %d runs of the mdbtools pipeline:\n",
                qPrintable(QFileInfo(largest).fileName()), size, rows, repeats, pipelineRepeats);
    for (int round = 0; round < rounds(); ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < repeats; ++i)
            ConvertJetFile(largest, out);
        // Rows per second over all conversions. For example, 5,000 rows × 200 conversions in 2 s
        // gives 500,000 rows/s.
        const double oursRate = rows * repeats / (t.nsecsElapsed() / 1e9);
        double pipelineSeconds = 0;
        for (int i = 0; i < pipelineRepeats; ++i) {
            const ChildRun run = jetPipeline(largest, ref);
            if (!benchCheck(run.ok(), figure,
                            QStringLiteral("the mdbtools pipeline failed: ") + QString::fromUtf8(run.errors)))
                return;
            pipelineSeconds += run.seconds;
        }
        // Uses the time each child run reported, summed over the pipeline runs.
        const double pipelineRate = rows * pipelineRepeats / pipelineSeconds;
        t.restart();
        for (int i = 0; i < repeats; ++i)
            readAllRows(largest);
        const double readRate = rows * repeats / (t.nsecsElapsed() / 1e9);
        std::printf(
            "  ConvertJetFile into SQLite: %10.0f rows/s; mdb-schema + mdb-export | sqlite3: %10.0f rows/s; "
            "reading through libmdb only: %10.0f rows/s\n",
            oursRate, pipelineRate, readRate);
        // A ratio of at least 1 means the in-process conversion is at least as fast as the
        // pipeline.
        benchLine(figure, oursRate, pipelineRate, "rows/s", "ratio >= 1");
        benchLine(readFigure, oursRate, readRate, "rows/s", "-");
    }
    // Only the pipeline's file is removed. converted.db stays in the folder.
    QFile::remove(ref);
}

// Writes a file of the given number of MiB, attaches it to a fresh database and exports it back.
// It reports the time and peak memory growth of each step and checks that the bytes match.
void attachBench(const QString &folder, int megabytes)
{
    const QString big = folder + QStringLiteral("/big.bin");
    {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        // Each 1 MiB block is refilled from its index and offset, so the blocks differ from one
        // another. A chunk stored in the wrong place would then change the exported bytes.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < megabytes; ++i) {
            for (int j = 0; j < block.size(); j += 4)
                *reinterpret_cast<quint32 *>(block.data() + j) = quint32(i * 2654435761u + j);
            f.write(block);
        }
    }
    const QByteArray n = QByteArray::number(megabytes);
    const QByteArray inFigure = "attach a " + n + " MB file: peak memory growth";
    const QByteArray outFigure = "export an attached " + n + " MB file: peak memory growth";
    std::printf("\nAttached file of %d MB in chunks of 16384 bytes:\n", megabytes);
    const QString dbPath = folder + QStringLiteral("/attach.mdb");
    const QString back = folder + QStringLiteral("/big.out");
    for (int round = 0; round < rounds(); ++round) {
        // Each round starts from no database. Setting user_version through the shell makes sqlite3
        // create the file before the code files table is set up.
        QFile::remove(dbPath);
        QFile::remove(back);
        QProcess::execute(QStringLiteral("sqlite3"), {dbPath, QStringLiteral("PRAGMA user_version = 1;")});
        auto db = Database::Open(dbPath);
        SetupCodeFilesTable(*db);
        double inMs, inPeak;
        QString key;
        {
            PeakMeter inMeter;
            QElapsedTimer t;
            t.start();
            CFileObject f;
            // Starts with an empty key. The key read after Commit is what the export half uses to
            // load the same record.
            f.Initialise(db, QString());
            f.setCodeID(QStringLiteral("1"));
            f.setStoredFile(big);
            f.Commit();
            key = f.Key();
            // Taken after Commit, so the time covers reading the file and storing it.
            inMs = t.elapsed();
            inPeak = inMeter.megabytes();
        }
        double outMs, outPeak;
        {
            PeakMeter outMeter;
            QElapsedTimer t;
            t.start();
            CFileObject f;
            f.Initialise(db, key);
            f.SaveToFile(back);
            outMs = t.elapsed();
            outPeak = outMeter.megabytes();
        }
        const bool same = sameFile(back, big);
        std::printf("  attach (CFileObject Commit):  %8.0f ms, peak memory growth %6.1f MB\n", inMs, inPeak);
        std::printf("  export (SaveToFile):          %8.0f ms, peak memory growth %6.1f MB, same bytes: %s\n",
                    outMs, outPeak, same ? "yes" : "NO");
        // break ends the rounds but still reaches the cleanup below.
        if (!benchCheck(same, outFigure, QStringLiteral("the exported file differs from the attached one")))
            break;
        benchLine(inFigure, inPeak, -1, "MB", "-");
        benchLine(outFigure, outPeak, -1, "MB", "-");
    }
    QFile::remove(big);
    QFile::remove(back);
    QFile::remove(dbPath);
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is already set, so the widgets work without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A non-numeric argument converts to 0. A megabytes value of 0 or less skips the attach part.
    const int items = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int megabytes = args.size() > 2 ? args.at(2).toInt() : 256;
    // The temporary folder is removed at exit and is used only when no folder argument is given.
    QTemporaryDir dir;
    // A third argument keeps the generated database in that folder.
    const QString folder = args.size() > 3 ? args.at(3) : dir.path();
    const QStringList parts =
        (args.size() > 4 ? args.at(4) : QStringLiteral("tree,jet,attach")).split(QLatin1Char(','));
    QDir().mkpath(folder);
    // Pointing the program folder here is what lets ours() close the current database by opening
    // this folder.
    AppPaths::setProgramFolder(folder);
    try {
        if (parts.contains(QLatin1String("tree")))
            treeBench(folder, items);
        if (parts.contains(QLatin1String("jet")))
            jetBench(folder);
        if (megabytes > 0 && parts.contains(QLatin1String("attach")))
            attachBench(folder, megabytes);
    } catch (const KovaError &e) {
        benchFailed("cheat database benchmark",
                    QStringLiteral("stopped: %1 %2").arg(e.number()).arg(e.description()));
    }
    // benchEnd gives the process exit code, which is non-zero after any failed check.
    return benchEnd();
}
