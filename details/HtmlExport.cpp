/*
 * Builds HTML pages of cheat texts. A template is split once by TemplateLines, and the tag values
 * come from PageValues. ExpandTemplate then puts the values into each line and closes the result
 * with "</PRE>". SingleGamePage or WebsitePage adds the credit and closing blocks, and
 * WriteTextFile encodes and writes the page. The default texts and link addresses come from
 * PageTexts, and the escaping and encoding come from Html.
 */
#include "details/HtmlExport.h"

#include "common/HtmlText.h"
#include "common/PageTexts.h"
#include "common/SettingsStore.h"

#include <QFile>
#include <cstring>

namespace kova::details::HtmlExport
{

namespace
{
// Every line joint in the pages is CR LF: the template split, the expansion and the page builders
// all use it.
const QString CrLf = QStringLiteral("\r\n");
} // namespace

QString HomePageAddress(const SettingsStore *settings)
{
    return PageTexts::homePageAddress(settings);
}

QString DownloadPageAddress(const SettingsStore *settings)
{
    return PageTexts::downloadPageAddress(settings);
}

QString DefaultHTMLFormat()
{
    return PageTexts::defaultPageTemplate();
}

QString DefaultCreditBlock(const QString &homePage, const QString &downloadPage)
{
    return PageTexts::defaultCreditBlock(homePage, downloadPage);
}

QString DefaultClosingBlock()
{
    return PageTexts::defaultClosingBlock();
}

PageBlocks DefaultPageBlocks(const SettingsStore *settings)
{
    return {DefaultCreditBlock(HomePageAddress(settings), DownloadPageAddress(settings)),
            DefaultClosingBlock()};
}

QString PageTemplate(const QString &liveTemplate)
{
    return liveTemplate.isEmpty() ? DefaultHTMLFormat() : liveTemplate;
}

QString ReplaceString(const QString &sText, const QString &strFrom, const QString &strTo)
{
    // An empty strFrom would be found at every position without moving forward, so returning early
    // keeps the loop from running forever.
    if (strFrom.isEmpty())
        return sText;
    qsizetype found = sText.indexOf(strFrom);
    if (found < 0)
        return sText;
    QString out;
    out.reserve(sText.size() + strTo.size());
    qsizetype from = 0;
    while (found >= 0) {
        out.append(QStringView(sText).mid(from, found - from));
        out.append(strTo);
        // Searching resumes after the match, so "aXbX" with "X" replaced by "XX" gives "aXXbXX".
        from = found + strFrom.size();
        found = sText.indexOf(strFrom, from);
    }
    out.append(QStringView(sText).mid(from));
    return out;
}

QString ColourComments(const QString &strText)
{
    bool quoted = false;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar c = strText.at(i);
        // A double quote flips the quoted state, so an apostrophe such as the one in "it's"
        // between quotes does not start the coloured part.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\'') && !quoted) {
            return strText.left(i) + QStringLiteral("<font colour=#007F00>") + strText.mid(i) +
                   QStringLiteral("</font>");
        }
    }
    return strText;
}

QString EscapeText(const QString &text)
{
    return Html::text(text);
}

QString EscapeTitle(const QString &title)
{
    return Html::attribute(title);
}

TagValues PageValues(const QString &headTitle, const QString &pageName, const QString &system,
                     const QString &converted)
{
    TagValues values;
    values.gametitlehead = Html::attribute(headTitle);
    values.gametitle = Html::fileAddress(pageName);
    values.gamecheat = converted;
    values.gamesystem = Html::attribute(system);
    return values;
}

QString ConvertLineBreaks(const QString &text)
{
    // The text escaped (<, > and & as references) with every CR LF, and the
    // end of a last line that has none, as "<br>" CR LF: one pass to size
    // the result, one to write it (a page's text goes through here once per
    // page of a whole site).
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype size = 0;
    qsizetype lastBreakEnd = 0;
    // The first pass only counts: 4 for "&lt;" or "&gt;", 5 for "&amp;", 6 for "<br>\r\n" in place
    // of a CR LF pair, and 1 for anything else, a lone CR included.
    for (qsizetype i = 0; i < n; ++i) {
        switch (src[i]) {
        case u'<':
        case u'>':
            size += 4;
            break;
        case u'&':
            size += 5;
            break;
        case u'\r':
            if (i + 1 < n && src[i + 1] == u'\n') {
                size += 6;
                // This skips the LF and records where the last break ends: in "a\r\nb" that is 3.
                lastBreakEnd = ++i + 1;
                break;
            }
            ++size;
            break;
        default:
            ++size;
        }
    }
    // Text after the last CR LF gets its own break, so "a\r\nb" is sized 2 + 6 + 6 = 14 and comes
    // out as "a<br>\r\nb<br>\r\n". A text ending with CR LF, or an empty one, gets nothing extra.
    const bool openEnd = lastBreakEnd < n;
    QString out(size + (openEnd ? 6 : 0), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    auto put = [&dst](const char16_t *piece, int length) {
        std::memcpy(dst, piece, size_t(length) * sizeof(char16_t));
        dst += length;
    };
    // The second pass must write exactly what the first counted, because the buffer is
    // uninitialized and sized to that count.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        switch (c) {
        case u'<':
            put(u"&lt;", 4);
            break;
        case u'>':
            put(u"&gt;", 4);
            break;
        case u'&':
            put(u"&amp;", 5);
            break;
        case u'\r':
            if (i + 1 < n && src[i + 1] == u'\n') {
                put(u"<br>\r\n", 6);
                ++i;
                break;
            }
            *dst++ = c;
            break;
        default:
            *dst++ = c;
        }
    }
    if (openEnd)
        put(u"<br>\r\n", 6);
    return out;
}

QString BoxText(const QString &text)
{
    // Most texts already end their lines in CR LF and hold none of the
    // characters dropped below: they are handed back as they are, without
    // a copy.
    {
        const char16_t *d = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype n = text.size();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t c = d[i];
            // Characters above CR and below U+2028 never need changing, so one test skips them.
            if (c > u'\r' && c < 0x2028)
                continue;
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n') {
                ++i;
                continue;
            }
            // Any character that would be converted or dropped ends the scan and forces the copy
            // below; a tab passes through unchanged.
            if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1)
                break;
        }
        if (i == n)
            return text;
    }
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // A CR LF pair and a lone CR both become a single CR LF, while U+FDD0 and U+FDD1 are
            // dropped.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += CrLf;
        } else if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += CrLf;
        } else if (c.unicode() != 0xFDD0 && c.unicode() != 0xFDD1) {
            out += c;
        }
    }
    return out;
}

QStringList TemplateLines(const QString &pageTemplate)
{
    QStringList lines = pageTemplate.split(CrLf);
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece, which is dropped; an empty template
    // gives no lines.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString ExpandTemplate(const QStringList &templateLines, const TagValues &values)
{
    static const QString head = QStringLiteral("<:gametitlehead:>");
    static const QString title = QStringLiteral("<:gametitle:>");
    static const QString cheat = QStringLiteral("<:gamecheat:>");
    static const QString system = QStringLiteral("<:gamesystem:>");
    QString out;
    out.reserve(values.gamecheat.size() + 1024);
    for (qsizetype i = 0; i < templateLines.size(); ++i) {
        QString line = templateLines.at(i);
        // A line without "<:" holds no tag, so the four scans are skipped.
        if (line.contains(QLatin1String("<:"))) {
            line = ReplaceString(line, head, values.gametitlehead);
            line = ReplaceString(line, title, values.gametitle);
            line = ReplaceString(line, cheat, values.gamecheat);
            line = ReplaceString(line, system, values.gamesystem);
        }
        // Lines are joined, not ended, so "a" and "b" give "a\r\nb</PRE>\r\n".
        if (i)
            out += CrLf;
        // Colouring runs after the replacement, so an apostrophe inside an inserted value can
        // start the coloured part.
        out += ColourComments(line);
    }
    out += QStringLiteral("</PRE>\r\n");
    return out;
}

QString ExpandTemplate(const QString &pageTemplate, const TagValues &values)
{
    return ExpandTemplate(TemplateLines(pageTemplate), values);
}

QString SingleGamePage(const QString &expanded, const PageBlocks &blocks)
{
    // The single-game page puts the credit block straight after "</PRE>\r\n", while the site page
    // adds a CR LF before and after it.
    return expanded + blocks.credit + blocks.closing + CrLf;
}

QString WebsitePage(const QString &expanded, const PageBlocks &blocks)
{
    return expanded + CrLf + blocks.credit + CrLf + blocks.closing + CrLf;
}

bool IsWritablePageName(const QString &name)
{
    if (name.isEmpty())
        return true; // the page is then ".htm", still a plain file name
    for (QChar c : name) {
        if (c.unicode() < 32)
            return false;
        switch (c.unicode()) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

QString PageName(const QString &title)
{
    QString name = title;
    // Only spaces change, so characters that IsWritablePageName refuses pass through as they are.
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

bool WriteTextFile(const QString &path, const QString &text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = Html::encode(text);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // The error is checked after close, because close flushes buffered data and a failed flush is
    // only reported then.
    if (written && file.error() == QFileDevice::NoError)
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace kova::details::HtmlExport
