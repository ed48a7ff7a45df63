// Emulator cheat files: 1,000 generated files of 10 entries each imported in
// one transaction, beside the sqlite3 shell inserting the same rows (games,
// cheats and their fields) from a prepared SQL file into the same template;
// and the import's peak memory for 1,000 files beside 250.
//
//   kova_cht_bench [FOLDER]   (FOLDER keeps the generated inputs; default: the current folder)
#include "bench/BenchSupport.h"
#include "cheatdb/ChtImport.h"
#include "cheatdb/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

using namespace kova;
using namespace kova::bench;
using namespace kova::cheatdb;

namespace
{

// The import runs over Files × Entries = 10,000 cheats in all. main checks the report against
// exactly these counts, and prepareSql loops over the same Files games, so both sides hold the
// same rows.
constexpr int Files = 1000;
constexpr int Entries = 10;

QString entryDesc(int f, int e)
{
    return QStringLiteral("Infinite item %1 of game %2 (P1 & P2)").arg(e).arg(f);
}
QString entryCode(int f, int e)
{
    // n is unique for each (file, entry) pair. For f = 3 and e = 2, n = 32 becomes hex "0000020",
    // so the code reads "80000020+0002+80000021+0003".
    const int n = f * Entries + e;
    return QStringLiteral("8%1+%2+8%3+%4")
        .arg(n, 7, 16, QLatin1Char('0'))
        .arg(e, 4, 16, QLatin1Char('0'))
        .arg(n + 1, 7, 16, QLatin1Char('0'))
        .arg(e + 1, 4, 16, QLatin1Char('0'))
        .toUpper();
}
QString gameName(int f)
{
    // The number is zero-padded to five digits: f = 7 gives "Game 00007 (USA)". The same name
    // serves as the file name here and as the game row's Description in prepareSql.
    return QStringLiteral("Game %1 (USA)").arg(f, 5, 10, QLatin1Char('0'));
}

void generate(const QString &folder, int files)
{
    QDir().mkpath(folder);
    for (int f = 0; f < files; ++f) {
        const QString path = folder + QLatin1Char('/') + gameName(f) + QStringLiteral(".cht");
        // Files already in the folder are kept as they are, so a FOLDER kept from an earlier run
        // is not written again.
        if (QFile::exists(path))
            continue;
        // The header gives the entry count, then each entry adds desc, code and enable lines
        // numbered from 0.
        QByteArray text = "cheats = " + QByteArray::number(Entries) + "\n";
        for (int e = 0; e < Entries; ++e)
            text += QStringLiteral("\ncheat%1_desc = \"%2\"\ncheat%1_code = \"%3\"\ncheat%1_enable = false\n")
                        .arg(e)
                        .arg(entryDesc(f, e), entryCode(f, e))
                        .toUtf8();
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
}

QString sqlText(const QString &s)
{
    QString q = s;
    // Single quotes are doubled for an SQL literal: O'Neil becomes 'O''Neil'.
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The rows the import makes, as one SQL script: the game, each cheat (its
// code one pair per line, as the Code box shows it) and the cheat's fields.
void prepareSql(const QString &path)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    // The whole script sits in one BEGIN … COMMIT, matching the import's single transaction.
    // chtentries is created only if the template lacks it.
    QString sql = QStringLiteral(
        "BEGIN;\nCREATE TABLE IF NOT EXISTS chtentries (CodeID INTEGER PRIMARY KEY, Fields TEXT NOT NULL, "
        "Description TEXT, Code TEXT, ShownCode TEXT);\n");
    // One counter numbers games and cheats together. Game f gets ID f × 11 + 1 and its cheats the
    // next ten, so game 0 is 1 with cheats 2–11, and game 1 is 12.
    qint64 id = 0;
    for (int f = 0; f < Files; ++f) {
        const qint64 game = ++id;
        sql +=
            QStringLiteral("INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES "
                           "(%1, 0, %2, '', '', '');\n")
                .arg(game)
                .arg(sqlText(gameName(f)));
        for (int e = 0; e < Entries; ++e) {
            const QString code = entryCode(f, e);
            const QStringList parts = code.split(QLatin1Char('+'));
            // The four '+'-separated parts become two lines of two pairs each.
            const QString shown = parts.at(0) + QLatin1Char('+') + parts.at(1) + QLatin1Char('\n') +
                                  parts.at(2) + QLatin1Char('+') + parts.at(3);
            ++id;
            sql += QStringLiteral(
                       "INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES "
                       "(%1, %2, %3, %4, '', '');\n")
                       .arg(id)
                       .arg(game)
                       .arg(sqlText(entryDesc(f, e)), sqlText(shown));
            // The \n and \t escapes put real newline and tab characters inside the quoted Fields
            // value.
            sql +=
                QStringLiteral("INSERT INTO chtentries (CodeID, Fields, Description, Code, ShownCode) VALUES "
                               "(%1, 'desc\ncode\nenable\tbfalse', %2, %3, %4);\n")
                    .arg(id)
                    .arg(sqlText(entryDesc(f, e)), sqlText(code), sqlText(shown));
        }
        // The text is written out every 100 games, so the whole script never has to sit in one
        // string.
        if (f % 100 == 99) {
            out.write(sql.toUtf8());
            sql.clear();
        }
    }
    // COMMIT goes at the end of whatever is still unwritten, so it closes the script.
    sql += QStringLiteral("COMMIT;\n");
    out.write(sql.toUtf8());
}

bool runSqlite(const QString &db, const QString &script)
{
    QProcess p;
    // The script arrives on standard input. -bail makes the shell stop at the first failing
    // statement with a non-zero exit code.
    p.setStandardInputFile(script);
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    // The wait is limited to ten minutes. A timeout, a crash or any non-zero exit counts as
    // failure.
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool freshCopy(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so the target is removed first. Its journal goes too, so
    // nothing left from an earlier file is found beside the copy.
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-journal"));
    return QFile::copy(from, to);
}

// Every row of both tables, as one text.
QString contents(const QString &path)
{
    auto db = Database::Open(path);
    QString out;
    // The left join keeps game rows, which have no chtentries row, and ordering by ID makes the
    // two databases' texts comparable line for line.
    auto rs =
        db->OpenRecordset(QStringLiteral("select i.ID, i.ParentID, i.Description, i.Code, c.Fields, "
                                         "c.Description, c.Code, c.ShownCode from codeitems i left join "
                                         "chtentries c on c.CodeID = i.ID order by i.ID"),
                          {}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        for (int i = 0; i < rs->FieldCount(); ++i)
            out += rs->Field(i).toString() + QLatin1Char('\x1f');
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // This is the child mode. main starts its own executable with --memory, a database and a
    // folder, so the child's peak covers nothing but one import.
    if (argc == 4 && QByteArray(argv[1]) == "--memory") {
        // The child: one import, then its peak resident memory in kB.
        auto db = Database::Open(QString::fromLocal8Bit(argv[2]));
        const ChtImportReport report = ImportCht(*db, {QString::fromLocal8Bit(argv[3])}, {});
        db->Close();
        // VmHWM is the process's peak resident size in kB. The parent reads it from standard
        // output.
        std::printf("%lld\n", procStatus("VmHWM:"));
        // An incomplete import exits with 1, which the parent reports as a failure.
        return report.complete() ? 0 : 1;
    }
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(work);
    const QString in = work + QStringLiteral("/files");
    const QString small = work + QStringLiteral("/files-250");
    generate(in, Files);
    generate(small, Files / 4);
    const QString script = work + QStringLiteral("/rows.sql");
    prepareSql(script);
    const QString empty = work + QStringLiteral("/empty.mdb");
    // The old template is removed so that runSqlite builds it fresh from the schema.
    QFile::remove(empty);
    {
        // The shipped schema is copied into the work folder, and runSqlite then feeds it to the
        // shell as its input file.
        QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/shipped/schema/Empty.sql"));
        schema.open(QIODevice::ReadOnly);
        QFile copy(work + QStringLiteral("/schema.sql"));
        copy.open(QIODevice::WriteOnly);
        copy.write(schema.readAll());
    }
    if (!runSqlite(empty, work + QStringLiteral("/schema.sql"))) {
        benchFailed("cht: setup", QStringLiteral("the template could not be made"));
        return benchEnd();
    }
    const QString ours = work + QStringLiteral("/ours.mdb");
    const QString ref = work + QStringLiteral("/reference.mdb");
    const QByteArray timeFigure =
        "cht: import of 1,000 files of 10 entries (reference: sqlite3 shell, same rows)";
    bool checked = false;
    for (int round = 0; round < rounds(); ++round) {
        // Each round starts the reference from an untouched copy of the template, so rows from the
        // round before cannot clash.
        freshCopy(empty, ref);
        QElapsedTimer t;
        t.start();
        const bool refOk = runSqlite(ref, script);
        // The reference time includes starting the sqlite3 process and parsing the script.
        const double refSeconds = t.nsecsElapsed() / 1e9;
        benchCheck(refOk, timeFigure, QStringLiteral("the sqlite3 shell failed"));

        freshCopy(empty, ours);
        auto db = Database::Open(ours);
        t.restart();
        const ChtImportReport report = ImportCht(*db, {in}, {});
        const double seconds = t.nsecsElapsed() / 1e9;
        db->Close();
        benchCheck(report.complete() && report.gamesAdded == Files && report.cheatsAdded == Files * Entries,
                   timeFigure, QStringLiteral("the import did not bring every file in"));
        // The rows are compared only in the first round, since reading every row of both files is
        // not part of any timing.
        if (!checked) {
            // Like for like: the two files hold the same rows.
            checked = true;
            benchCheck(contents(ours) == contents(ref), timeFigure,
                       QStringLiteral("the import's rows differ from the reference's"));
        }
        benchLine(timeFigure, seconds, refSeconds, "s", "ratio <= 2");
        // Beside the ratio, this is an absolute target of under one second.
        benchLine("cht: import of 1,000 files of 10 entries", seconds, -1, "s", "ours < 1");
    }
    // Memory flat in the number of files: the peak of a whole process that
    // imports 1,000 files beside one that imports 250.
    const QByteArray memFigure = "cht: import process peak memory, 1,000 files (reference: 250 files)";
    for (int round = 0; round < rounds(); ++round) {
        double peak[2] = {0, 0};
        // Index 0 holds the 250-file folder and index 1 the 1,000-file one, so peak[0] is the
        // reference.
        const QString folders[2] = {small, in};
        for (int k = 0; k < 2; ++k) {
            freshCopy(empty, ours);
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--memory"), ours, folders[k]});
            const bool ok = child.waitForFinished(600000) && child.exitCode() == 0;
            benchCheck(ok, memFigure, QStringLiteral("the import process failed"));
            // kB are divided by 1024 to give MB. Output that does not parse as a number gives 0.
            peak[k] = child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
        }
        // The 1,000-file peak may exceed the 250-file one by at most a quarter.
        benchLine(memFigure, peak[1], peak[0], "MB", "ratio <= 1.25");
    }
    return benchEnd();
}
