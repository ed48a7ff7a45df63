/*
 * Makes values HTML-safe for each place in a page and turns the page into code-page bytes.
 * escaped() backs text() and attribute(), which differ only in the double quote; address() and
 * fileAddress() percent-encode their chosen characters, then pass the result through attribute().
 * encodeTo() appends to a shared buffer, using CodePage::byteFor beyond ASCII and numeric
 * references for the rest.
 */
#include "common/HtmlText.h"

#include "common/CodePage.h"

#include <cstring>

namespace kova::Html
{

namespace
{
QString escaped(const QString &value, bool quote)
{
    // The first pass sums each entity's growth ("&lt;" is 3 longer than "<"), so a value that
    // needs none is returned as given and the second pass allocates once.
    qsizetype extra = 0;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '<':
        case '>':
            extra += 3;
            break;
        case '&':
            extra += 4;
            break;
        case '"':
            if (quote)
                extra += 5;
            break;
        default:
            break;
        }
    }
    if (!extra)
        return value;
    QString out;
    out.reserve(value.size() + extra);
    for (QChar c : value) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            if (quote) {
                out += QLatin1String("&quot;");
                break;
            }
            out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isBlank(QChar c)
{
    // Controls below 0x20, DEL and any Unicode space count as blank.
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace();
}

// The UTF-8 bytes of one character, each as "%XX".
QString percent(const QString &chars)
{
    QString out;
    // Each UTF-8 byte becomes two upper-case hex digits: a space gives "%20", a non-breaking space
    // "%C2%A0".
    for (char b : chars.toUtf8())
        out += QLatin1Char('%') + QString::number(uchar(b), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return out;
}
} // namespace

QString text(const QString &value)
{
    return escaped(value, false);
}

QString attribute(const QString &value)
{
    return escaped(value, true);
}

QString address(const QString &url)
{
    QString out;
    out.reserve(url.size());
    for (QChar c : url)
        out += isBlank(c) ? percent(QString(c)) : QString(c);
    return attribute(out);
}

QString fileAddress(const QString &fileName)
{
    QString out;
    out.reserve(fileName.size());
    for (QChar c : fileName) {
        // Unlike address(), "%" is encoded too, so "50%.htm" is linked as "50%25.htm" and names
        // exactly that file.
        if (isBlank(c) || c == QLatin1Char('%') || c == QLatin1Char('#') || c == QLatin1Char('?'))
            out += percent(QString(c));
        else
            out += c;
    }
    return attribute(out);
}

QByteArray encode(const QString &page)
{
    QByteArray out;
    encodeTo(out, page);
    return out;
}

void encodeTo(QByteArray &out, QStringView page)
{
    // One pass: plain ASCII is copied as it is, the rest goes through the
    // code page's table or becomes a reference.
    const qsizetype start = out.size();
    // One byte per character covers ASCII and code-page characters; n counts the bytes written so
    // far.
    out.resize(start + page.size());
    char *dst = out.data() + start;
    qsizetype n = 0;
    const QChar *src = page.data();
    const qsizetype size = page.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = src[i].unicode();
        if (u < 0x80) {
            dst[n++] = char(u);
            continue;
        }
        char32_t c = u;
        qsizetype width = 1;
        if (src[i].isHighSurrogate() && i + 1 < size && src[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(src[i], src[i + 1]);
            width = 2;
        }
        // A surrogate pair always becomes a reference: U+1F600 is written "&#128512;".
        const int b = width == 1 ? CodePage::byteFor(c) : -1;
        if (b >= 0) {
            dst[n++] = char(b);
            continue;
        }
        const QByteArray ref = "&#" + QByteArray::number(quint32(c)) + ';';
        // The reference is longer than the character: make room for it and
        // for the rest of the page.
        out.resize(start + n + ref.size() + (size - i - width));
        // The resize may move the buffer, so dst is taken again.
        dst = out.data() + start;
        memcpy(dst + n, ref.constData(), size_t(ref.size()));
        n += ref.size();
        i += width - 1;
    }
    out.resize(start + n);
}

} // namespace kova::Html
