/*
 * Reads and writes a text cheat list of "cheats = N" and "cheatN_field = value" lines. ParseCht
 * decodes the bytes and passes each line through readKey. It gathers fields into entries keyed by
 * their number and warns about any line or entry it cannot take as written. WriteCht renumbers
 * entries from 0 and formats values with valueForWriting so they read back the same. ChtTitle
 * cleans a description for display, and ChtSplitCode cuts a code string into lines, using the
 * system name only where the text is ambiguous.
 */
#include "cheatdb/ChtFile.h"
#include "common/CodePage.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>

namespace kova::cheatdb
{

namespace
{

// '\n' is not a blank here, since the text is already split on it; '\r' is one, so CRLF line ends
// trim away.
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// The key of a "key = value" line: "cheats", or "cheatN_field" with N and
// the field name given back; anything else is no key of the format.
struct Key {
    bool valid = false;
    bool count = false;
    qint64 index = -1;
    QString field;
    qsizetype valueStart = 0; // just after the '='
};

// For example, "  Cheat12_Desc = Lives" skips the leading blanks and takes the name
// "Cheat12_Desc". It finds '=' and sets valueStart after it, then reads index 12 and lowercases
// the field to "desc". A name also stops at '=', so "cheat0_code=x" reads the same way.
Key readKey(QStringView line)
{
    Key k;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && isSpace(line[i]))
        ++i;
    const qsizetype start = i;
    while (i < n && line[i] != QLatin1Char('=') && !isSpace(line[i]))
        ++i;
    const QStringView name = line.mid(start, i - start);
    while (i < n && isSpace(line[i]))
        ++i;
    if (i >= n || line[i] != QLatin1Char('='))
        return k;
    k.valueStart = i + 1;
    if (name.compare(QLatin1String("cheats"), Qt::CaseInsensitive) == 0) {
        k.valid = k.count = true;
        return k;
    }
    if (name.size() < 7 || name.left(5).compare(QLatin1String("cheat"), Qt::CaseInsensitive) != 0)
        return k;
    qsizetype p = 5;
    // Only ASCII digits count, although QChar::isDigit also accepts digits of other scripts.
    while (p < name.size() && name[p].isDigit() && name[p].unicode() < 128)
        ++p;
    // Rejected: no digits ("cheat_desc"), more than 12 digits (which keeps the index within
    // qint64), no '_' after the digits, or nothing after the '_'.
    if (p == 5 || p - 5 > 12 || p + 1 >= name.size() || name[p] != QLatin1Char('_'))
        return k;
    for (qsizetype q = p + 1; q < name.size(); ++q) {
        const char16_t c = name[q].unicode();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return k;
    }
    k.index = name.mid(5, p - 5).toLongLong();
    k.field = name.mid(p + 1).toString().toLower();
    k.valid = true;
    return k;
}

QStringView trimmedRight(QStringView s)
{
    qsizetype e = s.size();
    while (e > 0 && isSpace(s[e - 1]))
        --e;
    return s.left(e);
}

QString decodeText(const QByteArray &bytes, bool *notUtf8)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The stateless decoder flags any invalid byte sequence; in that case the whole body is
    // decoded again through CodePage.
    QString text = utf8(body);
    *notUtf8 = utf8.hasError();
    // A file in an old single-byte code page keeps its characters.
    if (*notUtf8)
        text = CodePage::decode(body);
    return text;
}

// A field's value as the writer puts it after "= ".
QString valueForWriting(const ChtField &f)
{
    // desc and code are always written quoted, whatever their flag says, so their blanks and line
    // breaks can survive.
    const bool quoted = f.quoted || f.key == QLatin1String("desc") || f.key == QLatin1String("code");
    QString v = f.value;
    // CRLF becomes one line break and a lone CR a blank, since the reader splits only on '\n'.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!quoted) {
        // A bare value is one line without blanks around it.
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        v = v.trimmed();
        // A bare value beginning with '"' would read back as quoted, so a "'" is put before it.
        if (v.startsWith(QLatin1Char('"')))
            v.prepend(QLatin1Char('\''));
        return v;
    }
    if (v.contains(QLatin1Char('\n'))) {
        // A line break survives only where reading finds the same value
        // again: the quote closes on the last line only, no continuation
        // line reads as a key, the first line keeps its blanks.
        const QStringList lines = v.split(QLatin1Char('\n'));
        // The reader trims the value, so a first line ending in a blank would lose that blank. If
        // the first line is empty, or any check below fails, the line breaks become blanks.
        bool safe = !lines.first().isEmpty() && !isSpace(lines.first().back());
        for (qsizetype i = 0; safe && i < lines.size(); ++i) {
            // For example, in the value say "hi" followed by a line now, the first line ends in a
            // quote, and the reader would take it alone as the whole value.
            if (i + 1 < lines.size() && trimmedRight(lines.at(i)).endsWith(QLatin1Char('"')))
                safe = false;
            // A continuation line that reads as a key would end the value there and be taken as a
            // field of its own.
            if (i > 0 && readKey(lines.at(i)).valid)
                safe = false;
        }
        if (!safe)
            v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// Patterns are cached by the address of the pointer passed, not by its text; each distinct pointer
// is compiled once.
const QRegularExpression &re(const char *pattern)
{
    // One compiled expression per pattern, kept for the program's life.
    static QHash<const char *, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(QLatin1String(pattern)));
    return *it;
}

bool matches(const char *pattern, const QString &s)
{
    return re(pattern).match(s).hasMatch();
}

// A part of a '+'-joined string that is a whole code by itself.
bool wholeCode(const QString &p)
{
    // Shapes accepted as whole codes include "123456:0A", "12345678 ABCD", "ABCD-EFGH" and
    // "0A3-B2F-E61"; the hex forms also allow '?', 'X' and '#'.
    return matches("^[0-9A-Fa-f?X#]{6,8}:[0-9A-Fa-f?X#]{2,4}$", p) ||          // ADDR:VAL
           matches("^[0-9A-Fa-f?X#]{8} [0-9A-Fa-f?X#]{4}$", p) ||              // N64 "ADDR VAL"
           matches("^[0-9A-Za-z?]{4}-[0-9A-Za-z?]{4}$", p) ||                  // Game Genie
           matches("^[0-9A-Fa-f?]{3}-[0-9A-Fa-f?]{3}(-[0-9A-Fa-f?]{3})?$", p); // Game Genie (8-bit)
}
bool address8(const QString &p)
{
    return matches("^[0-9A-Fa-f?X#]{8}$", p);
}
bool value4(const QString &p)
{
    return matches("^[0-9A-Fa-f?X#]{4}$", p);
}

} // namespace

bool ChtEntry::has(const QString &key) const
{
    for (const ChtField &f : fields)
        if (f.key == key)
            return true;
    return false;
}

QString ChtEntry::value(const QString &key) const
{
    for (const ChtField &f : fields)
        if (f.key == key)
            return f.value;
    return QString();
}

// An existing key is updated in place and a new one is appended, so fields keep their first order
// and WriteCht writes them in it.
void ChtEntry::set(const QString &key, const QString &value, bool quoted)
{
    for (ChtField &f : fields)
        if (f.key == key) {
            f.value = value;
            f.quoted = quoted;
            return;
        }
    fields.append({key, value, quoted});
}

bool LooksLikeCht(const QByteArray &bytes)
{
    // The first line that is neither blank nor a '#' comment decides: true only if it holds a
    // valid key. At most 256 bytes of each line are decoded, and empty input gives false.
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        const QString line = QString::fromUtf8(bytes.constData() + pos, qMin<qsizetype>(end - pos, 256));
        pos = end + 1;
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        return readKey(line).valid;
    }
    return false;
}

ChtDocument ParseCht(const QByteArray &bytes)
{
    ChtDocument doc;
    bool notUtf8 = false;
    const QString text = decodeText(bytes, &notUtf8);
    if (notUtf8)
        doc.warnings.append({0, -1, QStringLiteral("not UTF-8: read as Windows-1252")});
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    QMap<qint64, ChtEntry> entries;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        const int lineNo = int(qMin<qsizetype>(i + 1, INT_MAX));
        const Key key = readKey(line);
        if (!key.valid) {
            doc.warnings.append(
                {lineNo, -1, QStringLiteral("not a cheat key, ignored: ") + t.left(80).toString()});
            continue;
        }
        const QStringView v = line.mid(key.valueStart).trimmed();
        QString value;
        bool quoted = false;
        if (v.startsWith(QLatin1Char('"'))) {
            quoted = true;
            // For example, "Infinite lives" in quotes gives Infinite lives; a lone '"' is too
            // short to close itself and goes to the multi-line case.
            if (v.size() >= 2 && v.endsWith(QLatin1Char('"'))) {
                value = v.mid(1, v.size() - 2).toString();
            } else {
                // A quoted value over several lines: it ends at the first
                // line that ends with a quote, unless a key comes first.
                QString joined = v.mid(1).toString();
                // For example, cheat0_desc = "Infinite followed by the line lives" joins into
                // "Infinite\nlives", and i jumps to the closing line. When a key or the end comes
                // first, only the text after the opening quote is kept. The lines scanned are then
                // parsed again on their own.
                qsizetype j = i + 1;
                bool closed = false;
                for (; j < lines.size(); ++j) {
                    QStringView next = lines.at(j);
                    if (next.endsWith(QLatin1Char('\r')))
                        next.chop(1);
                    if (readKey(next).valid)
                        break;
                    const QStringView end = trimmedRight(next);
                    if (end.endsWith(QLatin1Char('"'))) {
                        joined += QLatin1Char('\n') + end.left(end.size() - 1).toString();
                        closed = true;
                        break;
                    }
                    joined += QLatin1Char('\n') + next.toString();
                }
                if (closed) {
                    value = joined;
                    i = j;
                } else {
                    value = v.mid(1).toString();
                    doc.warnings.append({lineNo, key.index, QStringLiteral("a quote that is never closed")});
                }
            }
        } else {
            value = v.toString();
        }
        if (key.count) {
            bool ok = false;
            // "cheats = 3" sets declaredCount to 3; a count that is not a number, or is negative,
            // stores -1 with a warning. A second count line replaces the first, after its own
            // warning.
            const qint64 n = value.trimmed().toLongLong(&ok);
            if (doc.hasCount)
                doc.warnings.append({lineNo, -1, QStringLiteral("a second count")});
            doc.hasCount = true;
            doc.declaredCount = ok && n >= 0 ? n : -1;
            if (!ok || n < 0)
                doc.warnings.append(
                    {lineNo, -1, QStringLiteral("the count is not a number: ") + value.left(40)});
            continue;
        }
        // The map keeps entries in ascending number whatever the file's order, and numbers need
        // not be contiguous: cheat0 and cheat5 alone make two entries. Each entry keeps the line
        // where its number first appeared.
        auto it = entries.find(key.index);
        if (it == entries.end()) {
            it = entries.insert(key.index, ChtEntry());
            it->index = key.index;
            it->line = lineNo;
        }
        if (it->has(key.field))
            doc.warnings.append({lineNo, key.index,
                                 QStringLiteral("the key ") + key.field +
                                     QStringLiteral(" comes twice; the later value is kept")});
        it->set(key.field, value, quoted);
    }
    doc.entries.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it->has(QStringLiteral("desc")))
            doc.warnings.append({it->line, it->index, QStringLiteral("an entry without a description")});
        doc.entries.append(*it);
    }
    // The count is checked against how many entries were read, not against their numbers: "cheats
    // = 3" with cheat0 and cheat5 warns that it holds 2.
    if (!doc.hasCount)
        doc.warnings.append({0, -1, QStringLiteral("no count of entries (cheats = N)")});
    else if (doc.declaredCount >= 0 && doc.declaredCount != doc.entries.size())
        doc.warnings.append(
            {0, -1,
             QStringLiteral("the file says it holds %1 entries but holds %2; all %2 were read")
                 .arg(doc.declaredCount)
                 .arg(doc.entries.size())});
    return doc;
}

QByteArray WriteCht(const QList<ChtEntry> &entries)
{
    // Entries are renumbered by position, so ones read as cheat0 and cheat5 are written as cheat0
    // and cheat1, each after a blank line. Fields with an empty key are dropped, and the output is
    // UTF-8 without a byte order mark.
    QString out = QStringLiteral("cheats = ") + QString::number(entries.size()) + QLatin1Char('\n');
    for (qsizetype n = 0; n < entries.size(); ++n) {
        out += QLatin1Char('\n');
        const QString prefix = QStringLiteral("cheat") + QString::number(n) + QLatin1Char('_');
        for (const ChtField &f : entries.at(n).fields) {
            if (f.key.isEmpty())
                continue;
            out += prefix + f.key + QStringLiteral(" = ") + valueForWriting(f) + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

QString ChtTitle(const QString &desc)
{
    QString t = desc;
    if (t.contains(QLatin1Char('&'))) {
        // Numeric references and six named ones are replaced; an unknown name, or a number that is
        // 0, above 0x10FFFF or a surrogate, is left as written. For example, "Tom &amp; Jerry"
        // becomes "Tom & Jerry" and "&#65;" becomes "A".
        static const QRegularExpression entity(
            QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,6});"));
        QString decoded;
        qsizetype last = 0;
        for (auto it = entity.globalMatch(t); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(1);
            QString with;
            if (name.startsWith(QLatin1Char('#'))) {
                bool ok = false;
                const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                      ? name.mid(2).toUInt(&ok, 16)
                                      : name.mid(1).toUInt(&ok, 10);
                if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                    const char32_t c = char32_t(code);
                    with = QString::fromUcs4(&c, 1);
                }
            } else {
                static const QHash<QString, QString> names{{QStringLiteral("amp"), QStringLiteral("&")},
                                                           {QStringLiteral("quot"), QStringLiteral("\"")},
                                                           {QStringLiteral("lt"), QStringLiteral("<")},
                                                           {QStringLiteral("gt"), QStringLiteral(">")},
                                                           {QStringLiteral("apos"), QStringLiteral("'")},
                                                           {QStringLiteral("nbsp"), QStringLiteral(" ")}};
                with = names.value(name.toLower());
            }
            if (with.isEmpty())
                continue;
            decoded += QStringView(t).mid(last, m.capturedStart() - last);
            decoded += with;
            last = m.capturedEnd();
        }
        // last stays 0 when nothing was replaced, and then t is left as it was.
        if (last > 0)
            t = decoded + QStringView(t).mid(last).toString();
    }
    // UTF-8 read as Latin-1 and encoded again ("UnzerstÃ¶rbar"): every
    // character fits in a byte and those bytes are UTF-8 themselves.
    bool high = false, byteSized = true;
    for (QChar c : std::as_const(t)) {
        high |= c.unicode() >= 0x80;
        byteSized &= c.unicode() <= 0xFF;
    }
    // Pure ASCII is never touched, and the repair is kept only when the bytes decode as UTF-8
    // without error. A lone "é" gives an invalid byte and stays as it is.
    if (high && byteSized) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString repaired = utf8(t.toLatin1());
        if (!utf8.hasError())
            t = repaired;
    }
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.trimmed();
}

ChtCodeView ChtSplitCode(const QString &code, const QString &system)
{
    ChtCodeView view;
    view.joiner = QStringLiteral("+");
    const QString c = code.trimmed();
    // A blank code gives an empty list of lines.
    if (c.isEmpty())
        return view;
    // Unless a rule below splits it, the untrimmed code stays one line, joined by '+'.
    view.lines = {code};
    // The old N64 set joins lines with ';', which is never part of a code.
    if (c.contains(QLatin1Char(';')) && !c.contains(QLatin1Char('+'))) {
        QStringList parts = c.split(QLatin1Char(';'));
        for (QString &p : parts)
            p = p.trimmed();
        view.joiner = QStringLiteral(";");
        // An empty part, as from a trailing ';', keeps the code as one line while the joiner is
        // already ';'.
        if (!parts.contains(QString()))
            view.lines = parts;
        return view;
    }
    // PSP: "_L 0x… 0x… _L 0x… 0x…", each line begins with its "_L".
    if (matches("^_[A-Z] ", c) && !c.contains(QLatin1Char('+'))) {
        static const QRegularExpression start(QStringLiteral(" (?=_[A-Z] )"));
        view.joiner = QStringLiteral(" ");
        // For example, "_L 0x1 0x2 _L 0x3 0x4" splits at the blank before the second "_L" into two
        // lines.
        view.lines = c.split(start);
        return view;
    }
    if (!c.contains(QLatin1Char('+')))
        return view;
    const QStringList parts = c.split(QLatin1Char('+'));
    bool allWhole = true, allAddress = true;
    for (const QString &p : parts) {
        allWhole &= wholeCode(p);
        allAddress &= address8(p);
    }
    if (allWhole) {
        view.lines = parts;
        return view;
    }
    const bool even = parts.size() % 2 == 0;
    // "ADDR+VAL" pairs: 8 digits then 4, every time.
    bool pairs4 = even;
    // For example, "81234567+1234+81234568+5678" becomes the lines "81234567+1234" and
    // "81234568+5678".
    for (qsizetype i = 0; pairs4 && i < parts.size(); i += 2)
        pairs4 = address8(parts.at(i)) && value4(parts.at(i + 1));
    const bool pairsBySystem =
        system.contains(QLatin1String("Nintendo DS")) || system.contains(QLatin1String("Game Boy Advance"));
    const bool singlesBySystem = system.contains(QLatin1String("Super Nintendo"));
    // An even count of eight-digit parts is paired only for the Nintendo DS and Game Boy Advance
    // system names.
    if (pairs4 || (allAddress && even && pairsBySystem)) {
        view.lines.clear();
        for (qsizetype i = 0; i < parts.size(); i += 2)
            view.lines << parts.at(i) + QLatin1Char('+') + parts.at(i + 1);
        return view;
    }
    // An odd count of eight-digit parts cannot be pairs, so each part is a line; for Super
    // Nintendo an even count is read as single codes too.
    if (allAddress && (!even || singlesBySystem)) {
        view.lines = parts;
        return view;
    }
    // Eight-digit parts in even number: pairs or single codes, which the
    // text alone does not tell; kept whole, and not wrong.
    if (allAddress)
        return view;
    // Anything else, such as "12+AB", is flagged malformed and kept as one line.
    view.malformed = true;
    return view;
}

} // namespace kova::cheatdb
