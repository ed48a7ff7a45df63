#pragma once
// What every benchmark here prints and measures the same way.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace kova::bench
{

// One machine-readable line per sample of a figure, which bench/run gathers
// into its table: BENCH|figure|ours|reference|unit|target ("-" where there is
// none). A figure is printed once per round, so the table can show its
// median and spread; the table wants at least three samples of each.
inline void benchLine(const QByteArray &figure, double ours, double reference, const char *unit,
                      const char *target)
{
    if (reference < 0)
        std::printf("BENCH|%s|%.3f|-|%s|%s\n", figure.constData(), ours, unit, target);
    else
        std::printf("BENCH|%s|%.3f|%.3f|%s|%s\n", figure.constData(), ours, reference, unit, target);
    std::fflush(stdout);
}

// Rounds of each figure: KOVA_BENCH_ROUNDS, 3 when unset.
inline int rounds()
{
    const int n = qEnvironmentVariableIntValue("KOVA_BENCH_ROUNDS");
    return n > 0 ? n : 3;
}

inline int &failureCount()
{
    static int count = 0;
    return count;
}

// A self-check that failed: the figure shows FAILED in the table, and the
// benchmark ends with a non-zero exit code.
inline void benchFailed(const QByteArray &figure, const QString &reason)
{
    ++failureCount();
    std::printf("BENCHFAIL|%s|%s\n", figure.constData(), reason.simplified().toUtf8().constData());
    std::fflush(stdout);
}

// Checks `ok`; reports the failure when it does not hold. Returns `ok`.
inline bool benchCheck(bool ok, const QByteArray &figure, const QString &reason)
{
    if (!ok)
        benchFailed(figure, reason);
    return ok;
}

// The last line of a run that went through to its end; without it the table
// counts the run as incomplete. The exit code for main().
inline int benchEnd()
{
    std::printf("BENCHEND|%d\n", failureCount());
    std::fflush(stdout);
    return failureCount() == 0 ? 0 : 1;
}

// A figure of /proc/self/status in kB; -1 when it cannot be read.
inline qint64 procStatus(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Peak resident memory of one phase above its start, in megabytes: the
// high-water mark is reset before it. Read it before the next meter is made,
// which resets the mark again.
struct PeakMeter {
    qint64 start = 0;
    PeakMeter()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
        start = procStatus("VmRSS:");
    }
    // The phase's high-water mark so far, in kB.
    qint64 peakKb() const { return procStatus("VmHWM:"); }
    double megabytes() const { return (peakKb() - start) / 1024.0; }
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// SHA-256 of a file's contents, read in blocks; empty when it cannot be read.
inline QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result();
}

// Whether two files hold the same bytes.
inline bool sameFile(const QString &a, const QString &b)
{
    const QByteArray ha = fileHash(a);
    return !ha.isEmpty() && ha == fileHash(b);
}

// A reference program's run, measured around that program alone: wall time,
// and the peak resident memory of it and every process it waited for (a
// shell's pipeline included), as the kernel reports it on its end.
struct ChildRun {
    double seconds = -1;
    double peakMb = 0;
    int exitCode = -1;
    QByteArray errors; // what it wrote to its standard error
    bool ok() const { return seconds >= 0 && exitCode == 0; }
};

// Runs `program` with `args` (looked up in PATH), standard input from
// /dev/null, standard output thrown away unless `outputFile` names a file.
inline ChildRun runChild(const QString &program, const QStringList &args, const QString &outputFile = {})
{
    ChildRun run;
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        storage.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    char errorsPath[] = "/tmp/kova-bench-errXXXXXX";
    const int errorsFd = ::mkstemp(errorsPath);
    if (errorsFd < 0)
        return run;
    ::unlink(errorsPath);
    const QByteArray out = outputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(outputFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errorsFd, 2);
    timespec start{}, end{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) == pid) {
            ::clock_gettime(CLOCK_MONOTONIC, &end);
            run.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
            run.peakMb = usage.ru_maxrss / 1024.0;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    } else {
        run.errors = "could not start " + storage.front();
    }
    ::lseek(errorsFd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t got; (got = ::read(errorsFd, buffer, sizeof buffer)) > 0;)
        run.errors.append(buffer, got);
    ::close(errorsFd);
    return run;
}

// SQL's quoting of a text literal.
inline QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace kova::bench
