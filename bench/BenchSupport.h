#pragma once
// What every benchmark here prints and measures the same way.
#include <QByteArray>
#include <QFile>
#include <cstdio>

namespace kova::bench
{

// One machine-readable line per figure, which bench/run gathers into its
// table: BENCH|figure|ours|reference|unit|target ("-" where there is none).
inline void benchLine(const char *figure, double ours, double reference, const char *unit, const char *target)
{
    if (reference < 0)
        std::printf("BENCH|%s|%.3f|-|%s|%s\n", figure, ours, unit, target);
    else
        std::printf("BENCH|%s|%.3f|%.3f|%s|%s\n", figure, ours, reference, unit, target);
    std::fflush(stdout);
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
// high-water mark is reset before it.
struct PeakMeter {
    qint64 start = 0;
    PeakMeter()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
        start = procStatus("VmRSS:");
    }
    double megabytes() const { return (procStatus("VmHWM:") - start) / 1024.0; }
};

} // namespace kova::bench
