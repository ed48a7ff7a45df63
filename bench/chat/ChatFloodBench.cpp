// A peer floods the chat window with lines; measured are the time until the
// last line is on screen, the peak memory and the longest time the window
// went without handling its events, beside a plain QTextEdit that appends
// the same number of lines in a loop. Each side runs in a process of its
// own (so that one side's freed memory does not flatter the other), several
// times; the medians are printed.
//   bench_chat_flood [lines] [runs]
#include "AppContext.h"
#include "AppPaths.h"
#include "Prompter.h"
#include "frmChat.h"

#include "../BenchSupport.h"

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
    int asked = 0;
    Answer message(const QString &text, const QString &, Buttons, Icon, int) override
    {
        ++asked;
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        return Answer::Ok;
    }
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

QByteArray floodLine(int i)
{
    return ":flooder!f@host PRIVMSG #kova :flood line " + QByteArray::number(i) +
           " \x02with\x02 \x03" "4codes\x03 and some words to make it a line of usual length\r\n";
}

// Measures the longest stretch between two turns of the event loop.
struct LoopWatch {
    QElapsedTimer clock;
    QTimer tick;
    qint64 last = 0, longest = 0;
    LoopWatch()
    {
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        tick.start(5);
    }
    void stop()
    {
        longest = std::max(longest, clock.elapsed() - last);
        tick.stop();
    }
};

// Our side: the chat window fed by a line server on 127.0.0.1.
int runOurs(int lines)
{
    QTemporaryDir program;
    QDir(program.path()).mkpath("CheatUpdater");
    QFile ini(program.filePath("CheatUpdater/KOVASettings.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[MainSettings]\r\nIRCChatRoom=#kova\r\n");
    ini.close();
    AppPaths::setProgramFolder(program.path());

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    QTcpSocket *peer = nullptr;
    QByteArray pending;
    bool flooded = false;
    QByteArray flood;
    for (int i = 0; i < lines; ++i)
        flood += floodLine(i);
    LoopWatch watch;
    PeakMeter *meter = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            pending += peer->readAll();
            if (pending.contains("USER ") && !pending.contains("001 sent")) {
                peer->write(":line.test 001 KOVA2kBeta5a :Welcome\r\n");
                pending += "001 sent";
            }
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
    while (limit.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (flooded && chat.Incoming->document()->lastBlock().previous().text().startsWith(last))
            break;
    }
    if (!flooded || !chat.Incoming->document()->lastBlock().previous().text().startsWith(last)) {
        std::printf("FAILED: the last line never reached the display\n");
        return 2;
    }
    const double seconds = watch.clock.elapsed() / 1000.0;
    watch.stop();
    const double megabytes = meter->megabytes();
    const int blocks = chat.Incoming->document()->blockCount();
    std::printf("RESULT %.3f %.1f %lld %d %d\n", seconds, megabytes, watch.longest, blocks, prompter.asked);
    delete meter;
    return blocks <= chat.historyLines() + 1 && prompter.asked == 0 ? 0 : 3;
}

// The reference: the same lines appended to a plain QTextEdit in a loop.
int runReference(int lines)
{
    QTextEdit box;
    box.setUndoRedoEnabled(false);
    box.show();
    QApplication::processEvents();
    LoopWatch watch;
    PeakMeter meter;
    watch.start();
    for (int i = 0; i < lines; ++i)
        box.append(QString::fromLatin1(floodLine(i)).trimmed());
    box.ensureCursorVisible();
    QApplication::processEvents();
    const double seconds = watch.clock.elapsed() / 1000.0;
    watch.stop();
    std::printf("RESULT %.3f %.1f %lld %d 0\n", seconds, meter.megabytes(), watch.longest,
                box.document()->blockCount());
    return box.document()->blockCount() >= lines ? 0 : 3;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && (qstrcmp(argv[1], "--ours") == 0 || qstrcmp(argv[1], "--reference") == 0)) {
        QApplication app(argc, argv);
        const int lines = QByteArray(argv[2]).toInt();
        return qstrcmp(argv[1], "--ours") == 0 ? runOurs(lines) : runReference(lines);
    }
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;

    struct Side {
        std::vector<double> seconds, megabytes, longest;
    } ours, reference;
    for (int run = 0; run < runs; ++run) {
        for (const char *side : {"--ours", "--reference"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {side, QString::number(lines)});
            if (!child.waitForFinished(900000)) {
                std::printf("FAILED: %s run %d did not finish\n", side, run + 1);
                return 1;
            }
            const QByteArray out = child.readAllStandardOutput();
            const qsizetype at = out.indexOf("RESULT ");
            if (child.exitCode() != 0 || at < 0) {
                std::printf("FAILED: %s run %d (exit %d): %s\n", side, run + 1, child.exitCode(), out.constData());
                return 1;
            }
            const QList<QByteArray> f = out.mid(at + 7).trimmed().split(' ');
            Side &s = qstrcmp(side, "--ours") == 0 ? ours : reference;
            s.seconds.push_back(f.value(0).toDouble());
            s.megabytes.push_back(f.value(1).toDouble());
            s.longest.push_back(f.value(2).toDouble());
            std::printf("%s run %d: %s s, %s MB peak, longest wait %s ms, %s blocks shown\n", side + 2, run + 1,
                        f.value(0).constData(), f.value(1).constData(), f.value(2).constData(),
                        f.value(3).constData());
            std::fflush(stdout);
        }
    }
    const QByteArray name = "chat flood of " + QByteArray::number(lines) + " lines vs QTextEdit append";
    benchLine((name + ": time to drain").constData(), median(ours.seconds), median(reference.seconds), "s",
              "ratio <= 1");
    benchLine((name + ": peak memory").constData(), median(ours.megabytes), median(reference.megabytes), "MB",
              "ratio <= 0.5");
    benchLine((name + ": longest wait for events").constData(), median(ours.longest), median(reference.longest),
              "ms", "ours <= 250");
    return 0;
}
