// The order of the site's index: the one rule the generator sorts its lines
// by, on the lines as they stand in index.html.
#include "common/CodePage.h"
#include "details/PageRenderer.h"
#include "details/WebsiteGenerator.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::details;
using namespace kova::details::site;

namespace
{

// index.html's lines for the titles, in the order given.
QList<QByteArray> indexOf(const QStringList &titles)
{
    IndexMaker maker(size_t(titles.size()));
    for (const QString &title : titles)
        maker.add({QStringLiteral("C1"), title});
    QByteArray index = maker.take();
    EXPECT_TRUE(index.startsWith("\r\n"));
    EXPECT_TRUE(titles.isEmpty() || index.endsWith("\r\n"));
    QList<QByteArray> lines = index.split('\n');
    lines.removeFirst(); // the break before the first line
    lines.removeLast();  // after the last
    for (QByteArray &line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    return lines;
}

// A title's line, as an index of that title alone has it.
QByteArray lineOf(const QString &title)
{
    const QList<QByteArray> lines = indexOf({title});
    return lines.size() == 1 ? lines.first() : QByteArray();
}

// Case ignored over the whole line (the link's page name first), and lines
// that are equal but for case kept in the order they came.
TEST(SiteIndex, Order)
{
    const struct {
        QStringList given;
        QStringList sorted;
    } cases[] = {
        {{}, {}},
        {{"zelda", "Banana", "apple"}, {"apple", "Banana", "zelda"}},
        {{"Apple", "apple", "APPLE"}, {"Apple", "apple", "APPLE"}},
        {{"APPLE", "Apple", "apple"}, {"APPLE", "Apple", "apple"}},
        // The page name ends in ".htm": a shorter name goes first.
        {{"mario kart", "Mario"}, {"Mario", "mario kart"}},
        // A blank is "_" in the page name, which comes before every letter
        // once capitals are folded to small ones.
        {{"aZ", "aa", "a b"}, {"a b", "aa", "aZ"}},
        {{"Doom 2", "doom", "DOOM 64", "Doom II"}, {"doom", "Doom 2", "DOOM 64", "Doom II"}},
    };
    for (const auto &c : cases) {
        QList<QByteArray> expected;
        for (const QString &title : c.sorted)
            expected << lineOf(title);
        EXPECT_EQ(indexOf(c.given), expected) << c.given.join(u'|').toStdString();
    }
}

// Lines with characters beyond ASCII (in the code page or not, then written as
// references) are in the order of a case-blind comparison of their text as it
// reads back, as plain ASCII lines are; equal ones keep the order they came in.
TEST(SiteIndex, SameRuleBeyondAscii)
{
    const QStringList titles = {
        "Zelda",
        "zelda",
        QString::fromUtf8("Émile"),
        QString::fromUtf8("émile"),
        "emile",
        "Emile",
        QString::fromUtf8("Ωmega"),
        QString::fromUtf8("ωmega"),
        "omega",
        "Über",
        "uber",
        QString::fromUtf8("über"),
        "Final Fantasy VII",
        "final fantasy vii",
        "Final_Fantasy",
        "[bracket]",
        "~tilde",
        "123",
        QString::fromUtf8("日本"),
        "A&B",
        "a<b",
        "\"quoted\"",
    };
    // Every order of the titles given gives the same index but for the
    // order of lines equal but for case.
    QStringList given = titles;
    for (int round = 0; round < 3; ++round) {
        const QList<QByteArray> lines = indexOf(given);
        ASSERT_EQ(lines.size(), given.size());
        QList<QByteArray> reference;
        for (const QString &title : given)
            reference << lineOf(title);
        std::stable_sort(reference.begin(), reference.end(), [](const QByteArray &a, const QByteArray &b) {
            return CodePage::decode(a).compare(CodePage::decode(b), Qt::CaseInsensitive) < 0;
        });
        EXPECT_EQ(lines, reference) << "round " << round;
        for (qsizetype k = 1; k < lines.size(); ++k) {
            const IndexLineBytes a{lines.at(k - 1),
                                   std::all_of(lines.at(k - 1).begin(), lines.at(k - 1).end(),
                                               [](char c) { return uchar(c) < 0x80; })};
            const IndexLineBytes b{lines.at(k), std::all_of(lines.at(k).begin(), lines.at(k).end(),
                                                            [](char c) { return uchar(c) < 0x80; })};
            EXPECT_FALSE(IndexLineLess(b, a))
                << lines.at(k - 1).constData() << " / " << lines.at(k).constData();
        }
        std::reverse(given.begin(), given.end());
        if (round == 1)
            std::rotate(given.begin(), given.begin() + 5, given.end());
    }
}

} // namespace
