// Figures for the download engine and the installer beside the reference
// tools, run on the same inputs in the same run:
//   updater_bench download [MB]   DownloadEngine vs curl, from python3 -m http.server on 127.0.0.1
//   updater_bench install [files] Installer (both passes) vs bsdtar -x
#include "DownloadEngine.h"
#include "Installer.h"
#include "Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <sys/resource.h>

using namespace kova;
using namespace kova::updater;

namespace {

struct SilentPrompter : Prompter {
    Answer message(const QString &text, const QString &, Buttons, Icon, int) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return Answer::No;
    }
    QString openFileName(FileDialogOptions &) override { return {}; }
    QString saveFileName(FileDialogOptions &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return {}; }
    bool printSetup(PrintRequest &) override { return false; }
    void beep() override {}
};

long peakKb()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double runTimed(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return t.nsecsElapsed() / 1e9;
}

int benchDownload(qint64 mb)
{
    QTemporaryDir dir;
    const QString served = dir.path() + "/srv/big.bin";
    QDir().mkpath(dir.path() + "/srv");
    {
        QFile f(served);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + 7);
        for (qint64 i = 0; i < mb; ++i)
            f.write(block);
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.start("python3", {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1", "--directory",
                             dir.path() + "/srv"});
    server.waitForStarted();
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            break;
        QThread::msleep(50);
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port);

    const long before = peakKb();
    QNetworkAccessManager manager;
    DownloadEngine engine(manager);
    QElapsedTimer t;
    t.start();
    engine.start(QUrl(url), dir.path() + "/ours.bin");
    const auto result = engine.wait();
    const double ours = t.nsecsElapsed() / 1e9;
    const long after = peakKb();
    const double theirs = runTimed("curl", {"-s", "-o", dir.path() + "/curl.bin", url});
    server.kill();
    server.waitForFinished();
    std::printf("download %lld MB: engine %.2f s (%.1f MB/s, result %d), curl %.2f s (%.1f MB/s), ratio %.2f of curl\n",
                mb, ours, mb / ours, int(result), theirs, mb / theirs, theirs / ours);
    std::printf("peak memory: %ld KB before, %ld KB after the download (growth %ld KB)\n", before, after,
                after - before);
    return result == DownloadEngine::Result::Success ? 0 : 1;
}

int benchInstall(int files)
{
    QTemporaryDir dir;
    const QString tar = dir.path() + "/big.tar";
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(tar).constData());
    QByteArray data(100 * 1024, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 17);
    for (int i = 0; i < files; ++i) {
        struct archive_entry *e = archive_entry_new();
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
    const double mb = QFileInfo(tar).size() / 1048576.0;

    QDir().mkpath(dir.path() + "/bsdtar");
    const double theirs = runTimed("bsdtar", {"-x", "-f", tar, "-C", dir.path() + "/bsdtar"});
    SilentPrompter prompter;
    Installer installer(prompter);
    QElapsedTimer t;
    t.start();
    const auto outcome = installer.ExtractArchive(dir.path() + "/ours", tar);
    const double ours = t.nsecsElapsed() / 1e9;
    std::printf("install %d files, %.0f MB: installer %.2f s (both passes, outcome %d), bsdtar -x %.2f s, ratio %.2f\n",
                files, mb, ours, int(outcome), theirs, ours / theirs);
    return outcome == Installer::Outcome::Completed ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("download");
    if (mode == QLatin1String("install"))
        return benchInstall(argc > 2 ? atoi(argv[2]) : 3000);
    return benchDownload(argc > 2 ? atoll(argv[2]) : 1024);
}
