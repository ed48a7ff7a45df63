/*
 * Fills four tags in a page template to build each page, and builds the index page from site
 * nodes. PageRenderer's constructor compiles each template line once into literal pieces and tag
 * slots, encodes lines without tags ahead of time, and encodes the closing block. render then
 * rebuilds only the lines that hold tags, using the member m_text as scratch space for each line.
 * IndexMaker appends each encoded index line to one buffer through add; take sorts the lines with
 * IndexLineLess and returns them joined, leaving the maker empty.
 */
#include "details/PageRenderer.h"

#include "common/CodePage.h"
#include "common/HtmlText.h"

#include <algorithm>

namespace kova::details::site
{

using namespace HtmlExport;

namespace
{

// Line break used in the closing block; render joins lines with the same CR LF pair.
const QString CrLf = QStringLiteral("\r\n");

// The order must match tagText's table. NoTag marks a literal piece and is the bound of every loop
// over tags.
enum Tag { Head, Title, Cheat, System, NoTag };

// tag must be Head through System: the table has four entries and none for NoTag.
const QString &tagText(int tag)
{
    static const QString texts[4] = {QStringLiteral("<:gametitlehead:>"), QStringLiteral("<:gametitle:>"),
                                     QStringLiteral("<:gamecheat:>"), QStringLiteral("<:gamesystem:>")};
    return texts[tag];
}

} // namespace

PageRenderer::PageRenderer(const QString &pageTemplate, const PageBlocks &blocks)
{
    for (const QString &line : TemplateLines(pageTemplate)) {
        m_lines.push_back(compile(line));
        // A line without tags is the same on every page: made once, in
        // the code page. Each character is encoded alone, so the pieces
        // joined are the page encoded whole.
        Line &made = m_lines.back();
        // A fast line is constant when every piece is literal. A slow line is constant only when
        // it holds no "<:", since a stray ":>" alone is enough to make it slow. For example, "a :>
        // b" is slow but constant.
        made.constant = made.fast ? std::all_of(made.pieces.begin(), made.pieces.end(),
                                                [](const Piece &p) { return p.tag == NoTag; })
                                  : !made.raw.contains(QLatin1String("<:"));
        if (made.constant) {
            m_text = made.raw;
            // Comment colouring runs before encoding, in the same order render uses, so constant
            // lines come out as they would if rendered.
            colourComment(0);
            Html::encodeTo(made.bytes, m_text);
        }
    }
    // render appends this straight after the last line, with no break in between.
    Html::encodeTo(m_tail,
                   QStringLiteral("</PRE>\r\n") + CrLf + blocks.credit + CrLf + blocks.closing + CrLf);
}

void PageRenderer::render(QByteArray &out, const TagValues &values)
{
    // Lines are separated by CR LF, with none before the first and none before the tail.
    out.resize(0);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i)
            out.append("\r\n", 2);
        const Line &line = m_lines[i];
        if (line.constant) {
            out.append(line.bytes);
            continue;
        }
        m_text.resize(0);
        if (line.fast) {
            for (const Piece &piece : line.pieces)
                m_text += piece.tag == NoTag ? piece.literal : value(values, piece.tag);
        } else {
            // Tags are replaced in the fixed order Head, Title, Cheat, System over the whole text.
            // Text from an earlier value can therefore join its surroundings to form a later tag,
            // and that tag is replaced too.
            QString text = line.raw;
            for (int tag = Head; tag < NoTag; ++tag)
                text = ReplaceString(text, tagText(tag), value(values, tag));
            m_text += text;
        }
        // Colouring runs after the values are filled in, so a double quote inside a value moves
        // where the comment starts.
        colourComment(0);
        Html::encodeTo(out, m_text);
    }
    out.append(m_tail);
}

const QString &PageRenderer::value(const TagValues &values, int tag)
{
    switch (tag) {
    case Head:
        return values.gametitlehead;
    case Title:
        return values.gametitle;
    case Cheat:
        return values.gamecheat;
    default:
        return values.gamesystem;
    }
}

// Checks each position for the four tags and keeps the text between them as NoTag pieces. For
// example, "x<:gametitle:>y" gives "x", Title and "y". Any "<:" or ":>" that does not begin a
// known tag makes the line slow and drops its pieces.
PageRenderer::Line PageRenderer::compile(const QString &raw)
{
    Line line;
    line.raw = raw;
    const QStringView text(raw);
    qsizetype i = 0;
    qsizetype literal = 0;
    while (i < text.size()) {
        int found = NoTag;
        for (int tag = Head; tag < NoTag; ++tag) {
            if (text.mid(i).startsWith(tagText(tag))) {
                found = tag;
                break;
            }
        }
        if (found != NoTag) {
            if (i > literal)
                line.pieces.push_back({NoTag, raw.mid(literal, i - literal)});
            line.pieces.push_back({found, QString()});
            i += tagText(found).size();
            literal = i;
            continue;
        }
        if (text.mid(i).startsWith(u"<:") || text.mid(i).startsWith(u":>")) {
            line.fast = false;
            line.pieces.clear();
            return line;
        }
        ++i;
    }
    if (literal < text.size())
        line.pieces.push_back({NoTag, raw.mid(literal)});
    return line;
}

// Double quotes toggle a quoted state. The first apostrophe outside quotes starts a font element
// that runs to the end of the text. In "it's" 'x, the quoted apostrophe is passed over and the one
// before x starts the element. Only one element is added per call.
void PageRenderer::colourComment(qsizetype start)
{
    const QChar *d = m_text.constData();
    bool quoted = false;
    for (qsizetype j = start; j < m_text.size(); ++j) {
        const char16_t c = d[j].unicode();
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\'' && !quoted) {
            m_text.insert(j, QLatin1String("<font colour=#007F00>"));
            m_text += QLatin1String("</font>");
            return;
        }
    }
}

// On the ASCII path only A to Z are folded, and when one line is a prefix of the other the shorter
// comes first: "abc" sorts before "ABCD". Any other pair is decoded from the code page and
// compared case-insensitively.
bool IndexLineLess(const IndexLineBytes &a, const IndexLineBytes &b)
{
    const char *x = a.bytes.data();
    const char *y = b.bytes.data();
    if (a.ascii && b.ascii) {
        const qsizetype n = std::min(a.bytes.size(), b.bytes.size());
        for (qsizetype k = 0; k < n; ++k) {
            const uchar p = uchar(x[k] >= 'A' && x[k] <= 'Z' ? x[k] + 32 : x[k]);
            const uchar q = uchar(y[k] >= 'A' && y[k] <= 'Z' ? y[k] + 32 : y[k]);
            if (p != q)
                return p < q;
        }
        return a.bytes.size() < b.bytes.size();
    }
    return CodePage::decode(QByteArray(x, a.bytes.size()))
               .compare(CodePage::decode(QByteArray(y, b.bytes.size())), Qt::CaseInsensitive) < 0;
}

IndexMaker::IndexMaker(size_t expected)
{
    m_spans.reserve(expected);
}

void IndexMaker::add(const SiteNode &node)
{
    const qsizetype at = m_all.size();
    // The line is appended straight onto m_all. Its span covers the bytes added, from the old size
    // to the new one, and ascii records whether all of them are below 0x80.
    Html::encodeTo(m_all, CodePage::decode(Html::encode(WebsiteGenerator::IndexLine(node))));
    const QByteArrayView bytes(m_all.constData() + at, m_all.size() - at);
    m_spans.push_back(
        {at, bytes.size(), std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })});
}

QByteArray IndexMaker::take()
{
    const char *all = m_all.constData();
    // The sort moves only spans. m_all does not change while sorting, so all stays valid, and the
    // stable sort keeps equal lines in the order they were added.
    std::stable_sort(m_spans.begin(), m_spans.end(), [all](const Span &a, const Span &b) {
        return IndexLineLess({QByteArrayView(all + a.at, a.size), a.ascii},
                             {QByteArrayView(all + b.at, b.size), b.ascii});
    });
    QByteArray index;
    // Space for the content, one break per line and the leading break.
    index.reserve(m_all.size() + qsizetype(m_spans.size()) * 2 + 2);
    index += "\r\n";
    for (const Span &span : m_spans) {
        index.append(all + span.at, span.size);
        index += "\r\n";
    }
    // Assigning fresh objects releases the memory; afterwards the maker is empty and add can start
    // over.
    m_all = QByteArray();
    m_spans = std::vector<Span>();
    return index;
}

} // namespace kova::details::site
