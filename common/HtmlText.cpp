#include "HtmlText.h"

#include "CodePage.h"

namespace kova::Html
{

namespace
{
QString escaped(const QString &value, bool quote)
{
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
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace();
}

// The UTF-8 bytes of one character, each as "%XX".
QString percent(const QString &chars)
{
    QString out;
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
    out.reserve(page.size());
    const QChar *src = page.constData();
    const qsizetype n = page.size();
    qsizetype from = 0; // start of the run that the code page holds
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = src[i].unicode();
        qsizetype width = 1;
        if (src[i].isHighSurrogate() && i + 1 < n && src[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(src[i], src[i + 1]);
            width = 2;
        }
        if (width == 1 && CodePage::holds(c))
            continue;
        out += CodePage::encode(QString(src + from, i - from));
        out += "&#" + QByteArray::number(quint32(c)) + ';';
        i += width - 1;
        from = i + 1;
    }
    out += CodePage::encode(QString(src + from, n - from));
    return out;
}

} // namespace kova::Html
