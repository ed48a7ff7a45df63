#pragma once
// Making the site's pages: each page from the template, and the index.
#include "details/HtmlExport.h"
#include "details/WebsiteGenerator.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace kova::details::site
{

// The template taken apart once: each line as literal pieces and tags. A line
// with "<:" or ":>" outside its tags could form a new tag out of a value and
// the text around it; such a line is expanded the slow way, tag after tag,
// exactly as the single page does.
class PageRenderer
{
public:
    PageRenderer(const QString &pageTemplate, const HtmlExport::PageBlocks &blocks);

    // WebsitePage(ExpandTemplate(...)) in the code page, into `out`.
    void render(QByteArray &out, const HtmlExport::TagValues &values);

private:
    struct Piece {
        int tag;
        QString literal;
    };
    struct Line {
        bool fast = true;
        QString raw;
        std::vector<Piece> pieces;
        bool constant = false; // no tags: `bytes` is the line made
        QByteArray bytes;
    };

    static const QString &value(const HtmlExport::TagValues &values, int tag);
    static Line compile(const QString &raw);
    // ColourComments on the line that begins at `start`, in place.
    void colourComment(qsizetype start);

    std::vector<Line> m_lines;
    QByteArray m_tail;
    QString m_text;
};

// One line of the index as the bytes it is in the file, and whether they are
// all ASCII.
struct IndexLineBytes {
    QByteArrayView bytes;
    bool ascii;
};

// The index's order: its lines compared case-blind as they read back from the
// file (characters the code page lacks are references by then). Plain ASCII
// lines are compared byte by byte with letters folded, which is what the
// case-blind comparison of their text does; any other pair is compared as
// text. Used with a stable sort: equal lines keep the order they came in.
bool IndexLineLess(const IndexLineBytes &a, const IndexLineBytes &b);

// index.html's content: one line per node given (IndexLine), in the index's
// order, each after a line break, and one line break more at the start.
// The lines are kept as the bytes they are in the file, one after the other
// in one buffer: a million lines as strings of their own would be several
// times the size.
class IndexMaker
{
public:
    explicit IndexMaker(size_t expected);
    void add(const SiteNode &node);
    QByteArray take();

private:
    struct Span {
        qsizetype at;
        qsizetype size;
        bool ascii;
    };
    QByteArray m_all;
    std::vector<Span> m_spans;
};

} // namespace kova::details::site
