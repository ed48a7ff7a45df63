// Times the full link pass over a 1 MB cheat text holding 2,000 addresses,
// and the type-time marking at the end of that text.
//   bench_details_links [megabytes] [addresses]
#include "AppContext.h"
#include "HyperLinkFinder.h"
#include "LinkFinder.h"
#include "RichTextBox.h"

#include "../BenchSupport.h"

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    AppContext context;
    RichTextBox box;
    box.resize(900, 600);
    box.setRightMargin(14050);
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        box.show();

    QElapsedTimer t;
    std::vector<double> pass, load;
    for (int run = 0; run < 5; ++run) {
        t.start();
        box.setText(text);
        load.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        t.start();
        HyperLinkFinder::DetectLinks(box, context);
        pass.push_back(t.nsecsElapsed() / 1e6);
    }

    // The part of the pass that only reads: the box's text and the four searches.
    std::vector<double> find;
    for (int run = 0; run < 5; ++run) {
        t.start();
        const QString plain = box.Text();
        qsizetype n = LinkFinder::mailAddressRanges(plain).size();
        for (const char *prefix : {"www.", "http:", "mailto:"})
            n += LinkFinder::prefixedLinkRanges(plain, QLatin1String(prefix)).size();
        find.push_back(t.nsecsElapsed() / 1e6);
        if (n < addresses)
            std::printf("only %lld links found\n", (long long)n);
    }

    // Typing at the end: a space after a fresh address, then after a plain word.
    std::vector<double> typed;
    for (int run = 0; run < 200; ++run) {
        box.setSelStart(box.TextLength());
        box.setSelText(run % 2 ? QStringLiteral("word ") : QStringLiteral("www.typed%1.com ").arg(run));
        t.start();
        HyperLinkFinder::MarkTypedLink(box, 32);
        typed.push_back(t.nsecsElapsed() / 1e6);
    }

    std::printf("text: %.2f MB, %d addresses, %d paragraphs\n", text.size() / 1048576.0, addresses,
                box.document()->blockCount());
    std::printf("loading the text into the box: %8.2f ms (median of %zu)\n", median(load), load.size());
    std::printf("DetectLinks, one full pass:    %8.2f ms (median of %zu; target under 100 ms)\n",
                median(pass), pass.size());
    std::printf("  of which reading and searching: %8.2f ms\n", median(find));
    std::printf("MarkTypedLink at the end:      %8.3f ms (median of %zu; target under 1 ms)\n", median(typed),
                typed.size());
    benchLine("link detection: DetectLinks full pass, 1 MB text", median(pass), -1, "ms", "ours < 100");
    benchLine("link detection: MarkTypedLink while typing", median(typed), -1, "ms", "ours < 1");
    return 0;
}
