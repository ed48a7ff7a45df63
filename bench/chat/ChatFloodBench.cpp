// A peer floods the chat window with lines; measured are the time until the
// last line is on screen, the peak memory and the longest time the window
// went without handling its events, beside a plain QTextEdit that appends
// the same number of lines in a loop. Each side runs in a process of its
// own (so that one side's freed memory does not flatter the other), several
// times; the medians are printed.
//   bench_chat_flood [lines] [runs]
#include "chat/ui/frmChat.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kova;
using namespace kova::bench;

namespace
{

// Nothing is asked in this run; a question would be a fault.
class NoQuestions : public Prompter
{
public:
    // Counts every question asked; runOurs fails with exit code 3 when it is non-zero.
    int asked = 0;
    // Logs the text and answers Ok, so an unexpected message is counted but does not stall the
    // run.
    Answer message(const QString &text, const QString &, Buttons, Icon, int) override
    {
        ++asked;
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        return Answer::Ok;
    }
    // The dialogs return nothing and are not counted; only message and inputText count as
    // questions.
    QString openFileName(FileDialogOptions &) override { return {}; }
    QString saveFileName(FileDialogOptions &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        ++asked;
        return std::nullopt;
    }
    bool printSetup(PrintRequest &) override { return false; }
    void beep() override {}
};

// After its control bytes are stripped, the display shows the line as "<flooder> flood line N with
// codes …", which is what runOurs waits for.
QByteArray floodLine(int i)
{
    return ":flooder!f@host PRIVMSG #kova :flood line " + QByteArray::number(i) +
           " \x02with\x02 \x03"
           "4codes\x03 and some words to make it a line of usual length\r\n";
}

// Measures the longest stretch between two turns of the event loop.
struct LoopWatch {
    // last and longest are in milliseconds of this clock.
    QElapsedTimer clock;
    QTimer tick;
    qint64 last = 0, longest = 0;
    LoopWatch()
    {
        // Each tick records the gap since the previous one. With a 5 ms timer, a gap near 5 means
        // the loop was free; a long gap means it was blocked.
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    // Resets both figures, so only the stretch after start() is measured.
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        tick.start(5);
    }
    void stop()
    {
        // Counts the gap still open at the end, so a stall just before stop() is not lost.
        longest = std::max(longest, clock.elapsed() - last);
        tick.stop();
    }
};

// Our side: the chat window fed by a line server on 127.0.0.1.
int runOurs(int lines)
{
    // A throwaway program folder whose CheatUpdater/KOVASettings.ini names #kova as the room,
    // which the server below waits to see joined.
    QTemporaryDir program;
    QDir(program.path()).mkpath("CheatUpdater");
    QFile ini(program.filePath("CheatUpdater/KOVASettings.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[MainSettings]\r\nIRCChatRoom=#kova\r\n");
    ini.close();
    AppPaths::setProgramFolder(program.path());

    QTcpServer server;
    // Port 0 lets the system choose a free port; the chosen port goes into the context below.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    QTcpSocket *peer = nullptr;
    QByteArray pending;
    bool flooded = false;
    QByteArray flood;
    // The whole flood is built before anything is timed.
    for (int i = 0; i < lines; ++i)
        flood += floodLine(i);
    LoopWatch watch;
    PeakMeter *meter = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            pending += peer->readAll();
            // pending keeps everything received. The "001 sent" marker appended to it makes sure
            // the welcome is sent only once.
            if (pending.contains("USER ") && !pending.contains("001 sent")) {
                peer->write(":line.test 001 KOVA2kBeta5a :Welcome\r\n");
                pending += "001 sent";
            }
            // On the join, the server sends the names list and then the flood, once. The meter is
            // made here because its constructor resets the high-water mark, and the watch starts
            // here too, so both cover only the flood.
            if (pending.contains("JOIN #kova") && !flooded) {
                flooded = true;
                peer->write(":line.test 353 KOVA2kBeta5a = #kova :KOVA2kBeta5a flooder\r\n"
                            ":line.test 366 KOVA2kBeta5a #kova :End of NAMES list\r\n");
                meter = new PeakMeter;
                watch.start();
                peer->write(flood);
            }
        });
    });

    NoQuestions prompter;
    AppContext context;
    context.prompter = &prompter;
    context.options.Server = "127.0.0.1";
    context.options.Port = QString::number(server.serverPort());
    frmChat chat(context);
    chat.show();
    const QString last = "<flooder> flood line " + QString::number(lines - 1) + " with codes";
    QElapsedTimer limit;
    limit.start();
    // Polls for up to 600000 ms (ten minutes), handling events for at most 5 ms per pass.
    while (limit.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Checks the block before the last one, where the newest line is shown.
        if (flooded && chat.Incoming->document()->lastBlock().previous().text().startsWith(last))
            break;
    }
    if (!flooded || !chat.Incoming->document()->lastBlock().previous().text().startsWith(last)) {
        std::printf("FAILED: the last line never reached the display\n");
        return 2;
    }
    // Read before stop(); the clock has been running since the flood was written.
    const double seconds = watch.clock.elapsed() / 1000.0;
    watch.stop();
    const double megabytes = meter->megabytes();
    const int blocks = chat.Incoming->document()->blockCount();
    std::printf("RESULT %.3f %.1f %lld %d %d\n", seconds, megabytes, watch.longest, blocks, prompter.asked);
    delete meter;
    // Passes only when the window has trimmed its display to its history (plus one block) and no
    // question was asked. Exit codes: 1 for setup, 2 for a missing line, 3 for a failed check.
    return blocks <= chat.historyLines() + 1 && prompter.asked == 0 ? 0 : 3;
}

// The reference: the same lines appended to a plain QTextEdit in a loop.
int runReference(int lines)
{
    QTextEdit box;
    // Undo is off, so the reference keeps no undo history to inflate its memory.
    box.setUndoRedoEnabled(false);
    box.show();
    QApplication::processEvents();
    LoopWatch watch;
    PeakMeter meter;
    watch.start();
    // The loop never yields to the event loop, so the longest wait is about the whole append time.
    for (int i = 0; i < lines; ++i)
        box.append(QString::fromLatin1(floodLine(i)).trimmed());
    box.ensureCursorVisible();
    QApplication::processEvents();
    const double seconds = watch.clock.elapsed() / 1000.0;
    watch.stop();
    std::printf("RESULT %.3f %.1f %lld %d 0\n", seconds, meter.megabytes(), watch.longest,
                box.document()->blockCount());
    // The reference must keep every line.
    return box.document()->blockCount() >= lines ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode: --ours or --reference with a line count runs one side under a full QApplication.
    // The parent only spawns processes, so a QCoreApplication is enough for it.
    if (argc >= 3 && (qstrcmp(argv[1], "--ours") == 0 || qstrcmp(argv[1], "--reference") == 0)) {
        QApplication app(argc, argv);
        const int lines = QByteArray(argv[2]).toInt();
        return qstrcmp(argv[1], "--ours") == 0 ? runOurs(lines) : runReference(lines);
    }
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // The second argument sets the runs, at least 1; without it, rounds() decides (3 by default).
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : rounds();
    const QByteArray name = "chat flood of " + QByteArray::number(lines) + " lines vs QTextEdit append";
    const QByteArray drain = name + ": time to drain", memory = name + ": peak memory",
                     wait = name + ": longest wait for events";

    // One round runs both sides, each in a process of its own.
    for (int run = 0; run < runs; ++run) {
        QList<QByteArray> result[2];
        bool ok = true;
        for (int side = 0; side < 2; ++side) {
            const char *flag = side == 0 ? "--ours" : "--reference";
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The benchmark runs its own executable again in child mode, once per side.
            child.start(QCoreApplication::applicationFilePath(), {flag, QString::number(lines)});
            // Waits up to 900000 ms (fifteen minutes) for a side.
            const bool finished = child.waitForFinished(900000);
            const QByteArray out = child.readAllStandardOutput();
            const qsizetype at = out.indexOf("RESULT ");
            // A failed side is reported and ends the round; no BENCH lines are printed for that
            // round.
            if (!benchCheck(finished && child.exitCode() == 0 && at >= 0, drain,
                            QStringLiteral("%1 run %2 failed (exit %3): %4")
                                .arg(QLatin1String(flag + 2))
                                .arg(run + 1)
                                .arg(child.exitCode())
                                .arg(QString::fromLocal8Bit(out)))) {
                ok = false;
                break;
            }
            // The fields after "RESULT " (7 characters) are seconds, megabytes, the longest wait
            // in ms, the blocks shown and the questions asked.
            result[side] = out.mid(at + 7).trimmed().split(' ');
            std::printf("%s run %d: %s s, %s MB peak, longest wait %s ms, %s blocks shown\n", flag + 2,
                        run + 1, result[side].value(0).constData(), result[side].value(1).constData(),
                        result[side].value(2).constData(), result[side].value(3).constData());
            std::fflush(stdout);
        }
        if (!ok)
            continue;
        // The reference shows every line; ours keeps the history's worth.
        benchCheck(result[1].value(3).toInt() >= lines, drain, QStringLiteral("the reference lost lines"));
        benchLine(drain, result[0].value(0).toDouble(), result[1].value(0).toDouble(), "s", "ratio <= 1");
        benchLine(memory, result[0].value(1).toDouble(), result[1].value(1).toDouble(), "MB", "ratio <= 0.5");
        benchLine(wait, result[0].value(2).toDouble(), result[1].value(2).toDouble(), "ms", "ours <= 250");
    }
    // Prints BENCHEND and exits non-zero if any check failed.
    return benchEnd();
}
