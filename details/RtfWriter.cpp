// Our own writer for rich text markup, in the code page Windows-1252 with
// \uN for the characters it cannot hold.
#include "common/CodePage.h"
#include "details/Rtf.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace kova::details::Rtf
{

namespace
{

// The Windows-1252 byte of a character, or -1 when the code page lacks it.
int cp1252Byte(char16_t c)
{
    // Below 0x80, and from 0xA0 to 0xFF, the code page's byte equals the character's own code, so
    // these characters return at once.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // Built once, on first use: a map from each character that a byte 0x80–0x9F decodes to, back
    // to that byte.
    static const QHash<char16_t, int> high = [] {
        QHash<char16_t, int> h;
        for (int b = 0x80; b < 0xA0; ++b) {
            const QString s = CodePage::decode(QByteArray(1, char(b)));
            // Only a single decoded character at or above 0x100 is kept. Characters not in the map
            // give -1 below.
            if (s.size() == 1 && s[0].unicode() >= 0x100)
                h.insert(s[0].unicode(), b);
        }
        return h;
    }();
    return high.value(c, -1);
}

void appendEscaped(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == 0x2028 || c == 0x2029) {
            out += "\\line ";
        } else if (c == 0x00A0) {
            out += "\\~";
        } else if (c < 0x20) {
            // other control characters have no place in the text
        } else if (c < 0x80) {
            out += char(c);
        } else if (const int b = cp1252Byte(c); b >= 0) {
            out += "\\'";
            // Two lower-case hex digits, high nibble first, so byte 0x93 gives "\'93".
            out += hex[(b >> 4) & 15];
            out += hex[b & 15];
        } else {
            // \uN takes a signed 16-bit number; "?" is the fallback for
            // readers without Unicode. Written as \'3f so that readers which
            // skip a whole word after \uN (unrtf) keep the letters after it.
            out += "\\u";
            // Example: U+20AC is 8364 and is written as it is, while U+FFFD (65533) is above 32767
            // and becomes 65533 − 65536 = −3.
            out += QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
            out += "\\'3f";
        }
    }
}

} // namespace

// The body is built first, adding fonts and colours to the tables as fragments use them. The
// header with both tables is then written and the body appended after it, since the tables are
// complete only when the body is done.
QByteArray write(const QTextDocument *document)
{
    QList<QString> fonts;
    QList<QColor> colors;
    const QFont base = document->defaultFont();
    // Returns a family's place in the font table, adding the family on first sight, so each family
    // is listed once and each `\fN` matches the table.
    auto fontIndex = [&](const QString &family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts.append(family);
            i = fonts.size() - 1;
        }
        return int(i);
    };
    auto colorIndex = [&](const QColor &c) {
        // Alpha is dropped, so colours that differ only in transparency share one entry.
        const QColor rgb = QColor(c.red(), c.green(), c.blue());
        qsizetype i = colors.indexOf(rgb);
        if (i < 0) {
            colors.append(rgb);
            i = colors.size() - 1;
        }
        return int(i) + 1; // entry 0 is the automatic colour
    };
    // Registered first so it gets index 0, which `\deff0` in the header names as the default font.
    fontIndex(base.family());

    QByteArray body;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        body += "\\pard";
        const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // Centre wins over right, and right over justify; left or unset alignment writes no
        // control word.
        if (a & Qt::AlignHCenter)
            body += "\\qc";
        else if (a & Qt::AlignRight)
            body += "\\qr";
        else if (a & Qt::AlignJustify)
            body += "\\qj";
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            // Properties the fragment leaves unset come from the document's default font.
            const QFont font = f.font().resolve(base);
            body += "{\\f";
            body += QByteArray::number(fontIndex(font.family()));
            qreal pt = font.pointSizeF();
            // A non-positive point size falls back to the default font's size, and to 10 if that
            // is unset too. `\fs` counts half-points, so 10.5 pt becomes `\fs21`.
            if (pt <= 0)
                pt = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
            body += "\\fs";
            body += QByteArray::number(qRound(pt * 2));
            if (font.bold())
                body += "\\b";
            if (font.italic())
                body += "\\i";
            if (font.underline())
                body += "\\ul";
            if (font.strikeOut())
                body += "\\strike";
            // A colour is written only where the format sets a brush; otherwise the automatic
            // colour applies.
            if (f.foreground().style() != Qt::NoBrush) {
                body += "\\cf";
                body += QByteArray::number(colorIndex(f.foreground().color()));
            }
            if (f.background().style() != Qt::NoBrush) {
                body += "\\highlight";
                body += QByteArray::number(colorIndex(f.background().color()));
            }
            body += ' ';
            appendEscaped(body, frag.text());
            body += '}';
        }
        body += "\\par\r\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        appendEscaped(out, fonts[i]);
        out += ";}";
    }
    // The empty entry before the first semicolon is the automatic colour, which is why
    // `colorIndex` adds one.
    out += "}\r\n{\\colortbl ;";
    for (const QColor &c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\r\n\\viewkind4";
    out += body;
    out += '}';
    return out;
}

} // namespace kova::details::Rtf
