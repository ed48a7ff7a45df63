#pragma once
#include "kovadb/Kovadb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kova::kovadb
{

// A command that cannot do its work: exit 1 with this one-line reason.
struct CliFailure {
    explicit CliFailure(QString why) : reason(std::move(why)) {}
    QString reason;
};

// A command line that does not fit the command: exit 2 with its usage.
struct UsageError {
    UsageError(QString cmd, QString why) : command(std::move(cmd)), reason(std::move(why)) {}
    QString command;
    QString reason;
};

// The arguments of one command: positional ones in order, flags without a
// value, options with one ("--name VALUE" or "--name=VALUE"). "--" ends the
// options, so a search text may begin with "-".
struct ParsedArgs {
    QString command;
    QStringList positional;
    QSet<QString> flags;
    QHash<QString, QString> options;
    bool help = false;

    static ParsedArgs parse(const QString &command, const QStringList &args, const QSet<QString> &flagNames,
                            const QSet<QString> &optionNames);
    void requireCount(int min, int max) const;
};

void out(Console &console, const QString &line);
int failure(Console &console, const QString &reason);
int usageFailure(Console &console, const QString &command, const QString &reason);
int printUsage(Console &console, const QString &command);
// A text on one line of a listing: tabs and line breaks become spaces.
QString oneLine(QString text);

// A progress bar on the terminal: "label [#####-----]  50% 5/10", redrawn
// at most ten times a second; nothing at all when the output is no terminal.
class Progress
{
public:
    Progress(Console &console, const QString &label, qint64 maximum);
    ~Progress();
    void set(qint64 value);
    void finish();

private:
    void draw();
    Console &m_console;
    QString m_label;
    qint64 m_maximum;
    qint64 m_value = 0;
    bool m_drawn = false;
    bool m_finished = false;
    QElapsedTimer m_sinceDraw;
};

} // namespace kova::kovadb
