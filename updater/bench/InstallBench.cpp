// The staged installer beside bsdtar -x on the same archive, and the
// download engine beside curl on the same file, each the median of three
// runs. Prints BENCH lines:
//   BENCH|figure|ours|reference|unit|target
//   updater_install_bench [files] [download MB]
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
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>

using namespace kova;
using namespace kova::updater;

namespace
{

struct SilentPrompter : Prompter {
    Answer message(const QString &text, const QString &, Buttons, Icon, int) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return Answer::No;
    }
    QString openFileName(FileDialogOptions &) override { return {}; }
    QString saveFileName(FileDialogOptions &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    bool printSetup(PrintRequest &) override { return false; }
    void beep() override {}
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Seconds, or a negative number when the program failed.
double runTimed(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

void bench(const QString &figure, double ours, double theirs, const char *unit, const char *target, bool ok)
{
    if (!ok || ours < 0 || theirs < 0) {
        std::printf("BENCH|%s|FAILED|FAILED|%s|%s\n", qPrintable(figure), unit, target);
        return;
    }
    std::printf("BENCH|%s|%.3f|%.3f|%s|%s\n", qPrintable(figure), ours, theirs, unit, target);
    std::fflush(stdout);
}

bool benchInstall(int files)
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

    QList<double> ours, theirs;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        // Each run into a fresh folder, as a first install.
        const QString ref = dir.path() + QStringLiteral("/bsdtar%1").arg(run);
        QDir().mkpath(ref);
        theirs << runTimed("bsdtar", {"-x", "-f", tar, "-C", ref});
        QDir(ref).removeRecursively();
        SilentPrompter prompter;
        Installer installer(prompter);
        const QString dest = dir.path() + QStringLiteral("/ours%1").arg(run);
        QElapsedTimer t;
        t.start();
        const auto outcome = installer.ExtractArchive(dest, tar);
        ours << t.nsecsElapsed() / 1e9;
        ok = ok && outcome == Installer::Outcome::Completed && installer.entriesExtracted() == files;
        QDir(dest).removeRecursively();
    }
    bench(QStringLiteral("install %1 files (%2 MB), staged, vs bsdtar -x").arg(files).arg(qRound(mb)),
          median(ours), median(theirs), "s", "ratio <= 1.3", ok);
    return ok;
}

bool benchDownload(qint64 mb)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/srv");
    {
        QFile f(dir.path() + "/srv/big.bin");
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
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        up = s.waitForConnected(100);
        if (!up)
            QThread::msleep(50);
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port);
    QList<double> ours, theirs;
    bool ok = up;
    QNetworkAccessManager manager;
    for (int run = 0; up && run < 3; ++run) {
        DownloadEngine engine(manager);
        QElapsedTimer t;
        t.start();
        engine.start(QUrl(url), dir.path() + "/ours.bin");
        ok = ok && engine.wait() == DownloadEngine::Result::Success;
        ours << mb / (t.nsecsElapsed() / 1e9);
        QFile::remove(dir.path() + "/ours.bin");
        const double s = runTimed("curl", {"-s", "-o", dir.path() + "/curl.bin", url});
        theirs << (s > 0 ? mb / s : -1);
        QFile::remove(dir.path() + "/curl.bin");
    }
    server.kill(); // the server this benchmark started
    server.waitForFinished();
    bench(QStringLiteral("download %1 MB from 127.0.0.1 vs curl").arg(mb), median(ours), median(theirs),
          "MB/s", "ratio >= 0.8", ok);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 3000;
    const qint64 mb = argc > 2 ? atoll(argv[2]) : 512;
    const bool install = benchInstall(files);
    const bool download = benchDownload(mb);
    return install && download ? 0 : 1;
}
