#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

namespace kova::kovadb
{

// Exit codes a script can rely on.
enum ExitCode { Success = 0, Failure = 1, BadUsage = 2 };

// Where a command writes: results to `out`, messages and the one-line
// reason of a failure to `err`. A progress bar is drawn on `err` only when
// it is a terminal.
struct Console {
    std::FILE *out = stdout;
    std::FILE *err = stderr;
    bool progress = false; // draw progress bars
    bool assumeYes = false;
};

// Runs one command line (without the program name) and gives its exit code.
int Run(const QStringList &args, Console &console);

// The usage text of a command, or of the whole program for an empty name.
QString Usage(const QString &command = QString());

} // namespace kova::kovadb
