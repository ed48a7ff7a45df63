// Times the full link pass over a 1 MB cheat text holding 2,000 addresses,
// and the type-time marking at the end of that text, in a hidden box and in
// a shown one (which lays its text out as it changes).
//   bench_details_links [megabytes] [addresses]
#include "common/AppContext.h"
#include "details/LinkFinder.h"
#include "details/ui/HyperLinkFinder.h"
#include "details/ui/RichTextBox.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kova;
using namespace kova::bench;
using namespace kova::details;

namespace
{

QString makeText(qsizetype bytes, int addresses)
{
    static const char *const filler[] = {"Infinite lives:",
                                         "Press",
                                         "Up,",
                                         "Down,",
                                         "L1",
                                         "+",
                                         "R1",
                                         "at",
                                         "the",
                                         "title",
                                         "screen.",
                                         "Enter",
                                         "code",
                                         "8009C6E4",
                                         "0063",
                                         "All weapons",
                                         "Level select"};
    static const char *const links[] = {"www.example%1.com", "http://cheats%1.example/page",
                                        "bob%1@example.com", "mailto:ann%1@example.org"};
    QString text;
    text.reserve(bytes + 100);
    const qsizetype every = bytes / addresses;
    int made = 0;
    unsigned seed = 1;
    qsizetype nextLink = every / 2;
    int lineWords = 0;
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        if (text.size() >= nextLink && made < addresses) {
            text += QString::fromLatin1(links[made % 4]).arg(made);
            ++made;
            nextLink += every;
        } else {
            text += QLatin1String(filler[(seed >> 16) % (sizeof filler / sizeof *filler)]);
        }
        if (++lineWords == 9) {
            text += QLatin1String("\r\n");
            lineWords = 0;
        } else {
            text += QLatin1Char(' ');
        }
    }
    return text;
}

// One box, hidden or shown: the full pass, the reading part of it, and
// typing at the end.
void measure(const QString &text, int addresses, bool shown)
{
    AppContext context;
    RichTextBox box;
    box.resize(900, 600);
    box.setRightMargin(14050);
    if (shown) {
        box.show();
        QCoreApplication::processEvents();
    }
    const char *how = shown ? "shown box" : "hidden box";
    const QByteArray size = QByteArray::number(text.size() / 1048576.0, 'f', 1);
    const QByteArray passFigure = "link detection: DetectLinks full pass, " + size + " MB text, " + how;
    const QByteArray typedFigure = QByteArray("link detection: MarkTypedLink while typing, ") + how;
    std::printf("\n%s:\n", how);

    QElapsedTimer t;
    for (int run = 0; run < qMax(rounds(), 5); ++run) {
        t.start();
        box.setText(text);
        const double load = t.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        t.start();
        HyperLinkFinder::DetectLinks(box, context);
        const double detect = t.nsecsElapsed() / 1e6;
        // What the pass leaves to do before the user sees it (the shown box
        // lays out and paints the changed text) is part of it.
        QCoreApplication::processEvents();
        const double pass = t.nsecsElapsed() / 1e6;

        // The part of the pass that only reads: the box's text and the four searches.
        t.start();
        const QString plain = box.Text();
        qsizetype n = LinkFinder::mailAddressRanges(plain).size();
        for (const char *prefix : {"www.", "http:", "mailto:"})
            n += LinkFinder::prefixedLinkRanges(plain, QLatin1String(prefix)).size();
        const double find = t.nsecsElapsed() / 1e6;
        std::printf("  loading the text %8.2f ms, DetectLinks %8.2f ms (%8.2f ms with the events it leaves), "
                    "of which "
                    "reading and searching %8.2f ms\n",
                    load, detect, pass, find);
        if (!benchCheck(n >= addresses, passFigure, QStringLiteral("only %1 links found").arg(n)))
            return;
        benchLine(passFigure, pass, -1, "ms", "ours < 100");
    }

    // Typing at the end: a space after a fresh address, then after a plain word.
    for (int round = 0; round < rounds(); ++round) {
        std::vector<double> typed;
        for (int run = 0; run < 40; ++run) {
            box.setSelStart(box.TextLength());
            box.setSelText(run % 2 ? QStringLiteral("word ") : QStringLiteral("www.typed%1.com ").arg(run));
            t.start();
            HyperLinkFinder::MarkTypedLink(box, 32);
            typed.push_back(t.nsecsElapsed() / 1e6);
            if (shown)
                QCoreApplication::processEvents();
        }
        std::printf("  MarkTypedLink at the end: %8.3f ms (median of %zu)\n", median(typed), typed.size());
        benchLine(typedFigure, median(typed), -1, "ms", "ours < 1");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double megabytes = argc > 1 ? QString::fromLatin1(argv[1]).toDouble() : 1.0;
    const int addresses = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 2000;

    const QString text = makeText(qsizetype(megabytes * 1024 * 1024), addresses);
    std::printf("text: %.2f MB, %d addresses\n", text.size() / 1048576.0, addresses);
    measure(text, addresses, false);
    measure(text, addresses, true);
    return benchEnd();
}
