// Figures for the download engine and the installer beside the reference
// tools, run on the same inputs in the same run; each result is checked
// against the reference's (a failed check ends with a non-zero exit code):
//   updater_bench download [MB]   DownloadEngine vs curl, from python3 -m http.server on 127.0.0.1
//   updater_bench install [files] Installer (both passes) vs bsdtar -x
#include "updater/DownloadEngine.h"
#include "updater/Installer.h"

#include "bench/BenchSupport.h"
#include "updater/bench/UpdaterBenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>

using namespace kova;
using namespace kova::bench;
using namespace kova::updater;

namespace
{

int benchDownload(qint64 mb)
{
    const QByteArray figure = "download " + QByteArray::number(mb) + " MB from 127.0.0.1 vs curl";
    const QByteArray memoryFigure = "download " + QByteArray::number(mb) + " MB: peak memory growth";
    QTemporaryDir dir;
    const QString served = dir.path() + "/srv/big.bin";
    QDir().mkpath(dir.path() + "/srv");
    {
        QFile f(served);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        // Byte j of block i is char(j*131 + i*7 + 7), so consecutive blocks differ.
        for (qint64 i = 0; i < mb; ++i) {
            for (int j = 0; j < block.size(); ++j)
                block[j] = char(j * 131 + i * 7 + 7);
            f.write(block);
        }
    }
    // The server takes a free port itself and says which (no probe that
    // another program could take in between).
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port. The -u flag leaves Python's output unbuffered, so
    // the line naming the port reaches the merged channel at once.
    server.start("python3",
                 {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir.path() + "/srv"});
    quint16 port = 0;
    const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    QByteArray said;
    // There are up to 100 waits of 100 ms each, and the loop ends early once a port is parsed or
    // the server has exited. The output is accumulated because the line may arrive in pieces.
    for (int i = 0; i < 100 && port == 0 && server.state() != QProcess::NotRunning; ++i) {
        server.waitForReadyRead(100);
        said += server.readAll();
        const auto m = serving.match(QString::fromUtf8(said));
        if (m.hasMatch())
            port = quint16(m.captured(1).toUInt());
    }
    if (!benchCheck(port != 0, figure,
                    QStringLiteral("the HTTP server did not start: ") + QString::fromUtf8(said)))
        return benchEnd();
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port);
    const QString ours = dir.path() + "/ours.bin";
    const QString theirs = dir.path() + "/curl.bin";
    // The served file is hashed once, and each round's two copies are compared with that hash.
    const QByteArray expected = fileHash(served);

    for (int round = 0; round < rounds(); ++round) {
        // Removing the last round's files keeps a stale copy from passing the hash check.
        QFile::remove(ours);
        QFile::remove(theirs);
        PeakMeter peak;
        double oursSeconds;
        DownloadEngine::Result result;
        {
            QNetworkAccessManager manager;
            DownloadEngine engine(manager);
            QElapsedTimer t;
            t.start();
            engine.start(QUrl(url), ours);
            result = engine.wait();
            oursSeconds = t.nsecsElapsed() / 1e9;
        }
        const double growth = peak.megabytes();
        // With -f, curl turns an HTTP error into a non-zero exit, which runTimed reports as -1.
        const double curlSeconds = runTimed("curl", {"-s", "-f", "-o", theirs, url});
        std::printf(
            "round %d: download %lld MB: engine %.2f s (%.1f MB/s, result %d), curl %.2f s (%.1f MB/s)\n",
            round + 1, mb, oursSeconds, mb / oursSeconds, int(result), curlSeconds, mb / curlSeconds);
        std::printf("  peak memory growth during the download: %.1f MB\n", growth);
        // The checks short-circuit, and the first one that fails ends the rounds.
        if (!benchCheck(result == DownloadEngine::Result::Success, figure,
                        QStringLiteral("the engine's result was %1").arg(int(result))) ||
            !benchCheck(curlSeconds > 0, figure, QStringLiteral("curl failed")) ||
            !benchCheck(fileHash(ours) == expected, figure,
                        QStringLiteral("our file differs from the served one")) ||
            !benchCheck(fileHash(theirs) == expected, figure,
                        QStringLiteral("curl's file differs from the served one")))
            break;
        benchLine(figure, mb / oursSeconds, mb / curlSeconds, "MB/s", "ratio >= 0.8");
        benchLine(memoryFigure, growth, -1, "MB", "-");
    }
    // Runs after a break as well, so the server never outlives the benchmark.
    server.kill();
    server.waitForFinished();
    return benchEnd();
}

// Whether two folders hold the same files with the same bytes.
bool sameTree(const QString &a, const QString &b, QString &why)
{
    QProcess diff;
    // With -r -q, diff exits with 0 only when both trees hold the same names and bytes. why keeps
    // the first 300 characters of its output for the failure message.
    diff.start("diff", {"-r", "-q", a, b});
    diff.waitForFinished(-1);
    why = QString::fromUtf8(diff.readAllStandardOutput() + diff.readAllStandardError()).left(300);
    return diff.exitStatus() == QProcess::NormalExit && diff.exitCode() == 0;
}

// Builds one pax archive of files entries of 100 KiB each and installs it every round into an
// emptied folder, next to bsdtar extracting it into another one.
int benchInstall(int files)
{
    QTemporaryDir dir;
    const QString tar = dir.path() + "/big.tar";
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(tar).constData());
    QByteArray data(100 * 1024, Qt::Uninitialized);
    for (int i = 0; i < files; ++i) {
        for (int j = 0; j < data.size(); ++j)
            data[j] = char(j * 17 + i);
        struct archive_entry *e = archive_entry_new();
        // Files go 100 to a folder; for example, i = 250 becomes Cheats/Dir2/file250.txt.
        const QByteArray name = QStringLiteral("Cheats/Dir%1/file%2.txt").arg(i / 100).arg(i).toUtf8();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    // The size includes the tar headers, not only the file data.
    const double mb = QFileInfo(tar).size() / 1048576.0;
    const QByteArray figure = "install " + QByteArray::number(files) + " files (" +
                              QByteArray::number(qRound(mb)) + " MB) vs bsdtar -x";

    for (int round = 0; round < rounds(); ++round) {
        const QString bsdtar = dir.path() + "/bsdtar";
        const QString ours = dir.path() + "/ours";
        QDir(bsdtar).removeRecursively();
        QDir(ours).removeRecursively();
        // Clearing both trees makes each round a fresh install, and bsdtar's -C needs its folder
        // to exist first.
        QDir().mkpath(bsdtar);
        const double theirs = runTimed("bsdtar", {"-x", "-f", tar, "-C", bsdtar});
        SilentPrompter prompter;
        Installer installer(prompter);
        QElapsedTimer t;
        t.start();
        const auto outcome = installer.ExtractArchive(ours, tar);
        const double oursSeconds = t.nsecsElapsed() / 1e9;
        std::printf("round %d: install %d files, %.0f MB: installer %.2f s (both passes, outcome %d), bsdtar "
                    "-x %.2f s\n",
                    round + 1, files, mb, oursSeconds, int(outcome), theirs);
        QString why;
        if (!benchCheck(outcome == Installer::Outcome::Completed, figure,
                        QStringLiteral("the installer's outcome was %1").arg(int(outcome))) ||
            !benchCheck(theirs > 0, figure, QStringLiteral("bsdtar failed")) ||
            !benchCheck(sameTree(ours, bsdtar, why), figure,
                        QStringLiteral("our files differ from bsdtar's: ") + why))
            break;
        // Here lower is better: the installer's seconds are set against bsdtar's.
        benchLine(figure, oursSeconds, theirs, "s", "ratio <= 1.3");
    }
    return benchEnd();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Any mode other than "install", or no mode at all, runs the download figure.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("download");
    if (mode == QLatin1String("install"))
        return benchInstall(argc > 2 ? atoi(argv[2]) : 3000);
    // The default is 1024 MB, and atoll gives 0 for text that is not a number.
    return benchDownload(argc > 2 ? atoll(argv[2]) : 1024);
}
