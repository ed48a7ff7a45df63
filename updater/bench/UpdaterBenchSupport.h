#pragma once
// What the updater's benchmarks share: a prompter that answers nothing and
// only logs, and a timed run of a reference tool.
#include "common/Prompter.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace kova::bench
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

// Runs a program; the seconds it took, or -1 when it failed.
inline double runTimed(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(-1);
    const double took = t.nsecsElapsed() / 1e9;
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return took;
}

} // namespace kova::bench
