// The staged installer updating an installed copy: every file of the archive
// is already there and is replaced (staged, then moved into place with the
// old one set aside until the whole update is in), beside bsdtar -x writing
// the same archive over its own installed copy. Each round's result is
// compared with bsdtar's; a failed check ends with a non-zero exit code.
//   updater_install_bench [files]
#include "updater/Installer.h"

#include "bench/BenchSupport.h"
#include "updater/bench/UpdaterBenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <unistd.h>

using namespace kova;
using namespace kova::bench;
using namespace kova::updater;

namespace
{

bool sameTree(const QString &a, const QString &b, QString &why)
{
    QProcess diff;
    diff.start("diff", {"-r", "-q", a, b});
    diff.waitForFinished(-1);
    why = QString::fromUtf8(diff.readAllStandardOutput() + diff.readAllStandardError()).left(300);
    return diff.exitStatus() == QProcess::NormalExit && diff.exitCode() == 0;
}

void writeArchive(const QString &path, int files, int seed)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    QByteArray data(100 * 1024, Qt::Uninitialized);
    for (int i = 0; i < files; ++i) {
        for (int j = 0; j < data.size(); ++j)
            data[j] = char(j * 17 + i + seed);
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
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 3000;
    QTemporaryDir dir;
    // Two versions of the same pack: each round installs the other one.
    const QString tars[2] = {dir.path() + "/v1.tar", dir.path() + "/v2.tar"};
    writeArchive(tars[0], files, 0);
    writeArchive(tars[1], files, 1);
    const double mb = QFileInfo(tars[0]).size() / 1048576.0;
    const QByteArray figure = "staged update of " + QByteArray::number(files) + " installed files (" +
                              QByteArray::number(qRound(mb)) + " MB) vs bsdtar -x over them";
    const QString ours = dir.path() + "/ours";
    const QString theirs = dir.path() + "/bsdtar";
    QDir().mkpath(theirs);
    SilentPrompter prompter;
    Installer first(prompter);
    if (!benchCheck(first.ExtractArchive(ours, tars[0]) == Installer::Outcome::Completed, figure,
                    QStringLiteral("the first install failed")) ||
        !benchCheck(runTimed("bsdtar", {"-x", "-f", tars[0], "-C", theirs}) > 0, figure,
                    QStringLiteral("bsdtar failed")))
        return benchEnd();

    for (int round = 0; round < rounds(); ++round) {
        const QString &tar = tars[(round + 1) % 2];
        // Each side starts with nothing of the other's left to write back, so
        // neither pays for the other's dirty pages.
        ::sync();
        const double bsdtarSeconds = runTimed("bsdtar", {"-x", "-f", tar, "-C", theirs});
        ::sync();
        Installer installer(prompter);
        QElapsedTimer t;
        t.start();
        const auto outcome = installer.ExtractArchive(ours, tar);
        const double oursSeconds = t.nsecsElapsed() / 1e9;
        std::printf(
            "round %d: update %d files, %.0f MB: installer %.2f s (staged, outcome %d), bsdtar -x %.2f s\n",
            round + 1, files, mb, oursSeconds, int(outcome), bsdtarSeconds);
        QString why;
        if (!benchCheck(outcome == Installer::Outcome::Completed, figure,
                        QStringLiteral("the installer's outcome was %1").arg(int(outcome))) ||
            !benchCheck(bsdtarSeconds > 0, figure, QStringLiteral("bsdtar failed")) ||
            !benchCheck(sameTree(ours, theirs, why), figure,
                        QStringLiteral("our files differ from bsdtar's: ") + why) ||
            !benchCheck(QDir(dir.path())
                            .entryList(QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)
                            .filter(QStringLiteral("kova-install"))
                            .isEmpty(),
                        figure, QStringLiteral("a staging folder was left behind")))
            break;
        benchLine(figure, oursSeconds, bsdtarSeconds, "s", "ratio <= 1.3");
    }
    return benchEnd();
}
