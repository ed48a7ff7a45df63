// Our own reader for rich text markup: enough of the format to show what word
// processors and rich edit controls write, and never to show markup as text.
#include "common/CodePage.h"
#include "details/Rtf.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

namespace kova::details::Rtf
{

namespace
{

// Where the characters of the current group go: shown as text, dropped, or parsed into the font,
// colour or style tables.
enum class Dest { Text, Skip, FontTable, ColorTable, StyleSheet };

// The character format a group carries. The == comparison decides when a run of text must be
// ended. halfPoints 24 is 12 pt. fg and bg index the colour table, where 0 means the default
// colour.
struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int font = -1;
    int halfPoints = 24;
    int fg = 0;
    int bg = 0;
    bool operator==(const CharProps &) const = default;
};

struct State {
    Dest dest = Dest::Text;
    CharProps chars;
    int uc = 1;
    bool ignorableNext = false; // "\*" seen at the start of this group
    bool groupStart = true;     // no token yet in this group
};

// codePage 0 means the font uses the document's code page.
struct FontEntry {
    QString name;
    int codePage = 0;
};

// A formatting word recorded in a style sheet entry, replayed when \s or \cs selects that style.
struct StyleWord {
    QByteArray word;
    int param;
    bool hasParam;
};

// basedOn is -1 when the style names no parent.
struct StyleEntry {
    int basedOn = -1;
    QList<StyleWord> words;
};

// Maps a font charset to a Windows code page; for example, \fcharset204 gives 1251. Charsets not
// listed, 0 among them, give 0.
int codePageForCharset(int charset)
{
    switch (charset) {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0; // the document's code page
    }
}

// Destinations whose content is never text, written without "\*" by older writers.
bool isSkippedDestination(const QByteArray &w)
{
    static const char *const names[] = {"info",
                                        "pict",
                                        "object",
                                        "header",
                                        "headerl",
                                        "headerr",
                                        "headerf",
                                        "footer",
                                        "footerl",
                                        "footerr",
                                        "footerf",
                                        "footnote",
                                        "annotation",
                                        "fldinst",
                                        "xe",
                                        "tc",
                                        "txe",
                                        "rxe",
                                        "nonshppict",
                                        "shppict",
                                        "shp",
                                        "themedata",
                                        "colorschememapping",
                                        "latentstyles",
                                        "datastore",
                                        "listtable",
                                        "listoverridetable",
                                        "revtbl",
                                        "rsidtbl",
                                        "generator",
                                        "filetbl",
                                        "pgdsctbl",
                                        "ftnsep",
                                        "ftnsepc",
                                        "aftnsep",
                                        "aftnsepc",
                                        "bkmkstart",
                                        "bkmkend",
                                        "template",
                                        "author",
                                        "operator",
                                        "title",
                                        "subject",
                                        "keywords",
                                        "comment",
                                        "doccomm",
                                        "userprops",
                                        "xmlnstbl",
                                        "mmathPr",
                                        "stylesheetdef",
                                        "fchars",
                                        "lchars",
                                        "falt",
                                        "panose",
                                        "fontemb",
                                        "fontfile",
                                        "objdata",
                                        "blipuid",
                                        "sp",
                                        "sn",
                                        "sv",
                                        "pnseclvl",
                                        "pntext",
                                        "pntxta",
                                        "pntxtb",
                                        "listtext"};
    // Names are compared byte for byte, so the match is case-sensitive.
    for (const char *n : names)
        if (w == n)
            return true;
    return false;
}

// A single pass over the bytes with a stack of group states. Text moves through two buffers:
// m_bytes holds raw code-page bytes until a decode, so the bytes of a multi-byte character stay
// together, and m_run holds decoded characters that share one format. Bytes are always flushed
// into the run before the run is flushed into the document.
class Reader
{
public:
    // m_in refers to the caller's array, so the Reader must not outlive it.
    Reader(const QByteArray &rtf, QTextDocument *doc) : m_in(rtf), m_doc(doc), m_cursor(doc) {}

    void run();

private:
    // Needs an open group; run calls the token handlers only while the stack is non-empty.
    State &st() { return m_stack.last(); }
    void controlWord(const QByteArray &word, int param, bool hasParam);
    bool charWord(CharProps &p, const QByteArray &word, int param, bool hasParam);
    void applyStyle(int number, int depth = 0);
    void text(QChar c);
    void textBytes(char b);
    void flushBytes();
    void flushText();
    void paragraph();
    void ensureBlock();
    int currentCodePage();
    QTextCharFormat formatOf(const CharProps &p);
    bool consumeFallback();
    void endGroup();

    const QByteArray &m_in;
    QTextDocument *m_doc;
    QTextCursor m_cursor;
    QList<State> m_stack;

    // Windows-1252 is assumed until \ansicpg names another code page.
    int m_docCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    // The font table entry being parsed, and its name gathered up to the ';'.
    int m_fontNumber = -1;
    QString m_fontName;
    QList<QColor> m_colors;
    // Colour components of the entry being parsed; -1 means not given.
    int m_red = -1, m_green = -1, m_blue = -1;
    QHash<int, StyleEntry> m_styles;
    // The style entry being collected. m_styleDepth is the stack size when the entry began, so
    // endGroup stores the entry when that same group closes.
    int m_styleNumber = -1;
    StyleEntry m_style;
    int m_styleDepth = -1;

    QByteArray m_bytes;
    // Code page of the bytes waiting in m_bytes.
    int m_bytesCodePage = 0;
    QString m_run;
    CharProps m_runProps;
    // Applied to a block when it ends; it persists across paragraphs until \pard or a \q word
    // changes it.
    Qt::Alignment m_align = Qt::AlignLeft;
    // Set when a paragraph has ended. The next block is inserted only when more text arrives, so a
    // final \par adds no empty paragraph.
    bool m_needBlock = false;
    int m_skipFallback = 0;
};

// For example, if the current font is \f1 with \fcharset128, the result is 932. Fonts without a
// charset or \cpg use m_docCodePage.
int Reader::currentCodePage()
{
    const auto it = m_fonts.constFind(st().chars.font);
    if (it != m_fonts.constEnd() && it->codePage)
        return it->codePage;
    return m_docCodePage;
}

// A size of 0 or less gives 12 pt, and \fs20 gives 10 pt. Colour index 0, indexes out of range and
// invalid entries leave the colour unset.
QTextCharFormat Reader::formatOf(const CharProps &p)
{
    QTextCharFormat f;
    f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(p.italic);
    f.setFontUnderline(p.underline);
    f.setFontStrikeOut(p.strike);
    f.setFontPointSize(p.halfPoints > 0 ? p.halfPoints / 2.0 : 12.0);
    const auto font = m_fonts.constFind(p.font);
    if (font != m_fonts.constEnd() && !font->name.isEmpty())
        f.setFontFamilies({font->name});
    if (p.fg > 0 && p.fg < m_colors.size() && m_colors[p.fg].isValid())
        f.setForeground(m_colors[p.fg]);
    if (p.bg > 0 && p.bg < m_colors.size() && m_colors[p.bg].isValid())
        f.setBackground(m_colors[p.bg]);
    return f;
}

void Reader::ensureBlock()
{
    if (m_needBlock) {
        m_cursor.insertBlock();
        m_needBlock = false;
    }
}

// Code pages 0 and 1252 go through CodePage. Others use Qt's decoder under "windows-N", then
// "cpN", and fall back to CodePage when neither name is known. The decoded characters pass through
// text(), so they are filtered and grouped like any other text.
void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString decoded;
    if (m_bytesCodePage == 1252 || m_bytesCodePage == 0) {
        decoded = CodePage::decode(m_bytes);
    } else {
        QStringDecoder dec(QByteArray("windows-" + QByteArray::number(m_bytesCodePage)).constData());
        if (!dec.isValid())
            dec = QStringDecoder(QByteArray("cp" + QByteArray::number(m_bytesCodePage)).constData());
        decoded = dec.isValid() ? QString(dec.decode(m_bytes)) : CodePage::decode(m_bytes);
    }
    m_bytes.clear();
    for (QChar c : decoded)
        text(c);
}

// A change of code page flushes first, so each buffer is decoded with one code page. For example,
// \'82\'a0 under font code page 932 stays together as one character.
void Reader::textBytes(char b)
{
    const int cp = currentCodePage();
    if (!m_bytes.isEmpty() && cp != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = cp;
    m_bytes.append(b);
}

// ensureBlock first, so text after a \par lands in a new block.
void Reader::flushText()
{
    if (m_run.isEmpty())
        return;
    ensureBlock();
    m_cursor.insertText(m_run, formatOf(m_runProps));
    m_run.clear();
}

// In the font table, characters up to ';' form the current font's name. In the colour table, only
// ';' matters: it closes an entry, and an entry with no components becomes an invalid QColor that
// formatOf ignores.
void Reader::text(QChar c)
{
    State &s = st();
    switch (s.dest) {
    case Dest::Text:
        break;
    case Dest::FontTable:
        if (c == QLatin1Char(';')) {
            if (m_fontNumber >= 0)
                m_fonts[m_fontNumber].name = m_fontName.trimmed();
            m_fontName.clear();
        } else {
            m_fontName.append(c);
        }
        return;
    case Dest::ColorTable:
        if (c == QLatin1Char(';')) {
            m_colors.append(
                m_red < 0 && m_green < 0 && m_blue < 0
                    ? QColor()
                    : QColor(qBound(0, m_red, 255), qBound(0, m_green, 255), qBound(0, m_blue, 255)));
            m_red = m_green = m_blue = -1;
        }
        return;
    default:
        return;
    }
    // A control character other than the tab (a stray byte of a damaged
    // file, \'01, \u0) is not text: the writer leaves such characters out, so
    // showing them would make a saved document read back different.
    if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
        return;
    if (s.chars.hidden)
        return;
    // A run holds characters of one format only; a change of format flushes the run before the
    // next one starts.
    if (!m_run.isEmpty() && !(m_runProps == s.chars))
        flushText();
    if (m_run.isEmpty())
        m_runProps = s.chars;
    m_run.append(c);
}

// Pending bytes and text are flushed first so they land in the block that is ending. ensureBlock
// comes before that, so two \par in a row leave an empty paragraph.
void Reader::paragraph()
{
    flushBytes();
    flushText();
    ensureBlock();
    QTextBlockFormat bf = m_cursor.blockFormat();
    bf.setAlignment(m_align);
    m_cursor.setBlockFormat(bf);
    m_needBlock = true;
}

// The base style is applied first so the style's own words override it. The self check and the
// depth limit of 8 stop cycles such as A based on B based on A.
void Reader::applyStyle(int number, int depth)
{
    const auto it = m_styles.constFind(number);
    if (it == m_styles.constEnd() || depth > 8)
        return;
    if (it->basedOn >= 0 && it->basedOn != number)
        applyStyle(it->basedOn, depth + 1);
    for (const StyleWord &w : it->words)
        charWord(st().chars, w.word, w.param, w.hasParam);
}

// A word without a parameter, or with a non-zero one, turns the property on, so "\b0" turns bold
// off. Returns whether the word was recognised, which lets the style sheet keep formatting words
// only. \f without a number selects the default font.
bool Reader::charWord(CharProps &p, const QByteArray &w, int param, bool hasParam)
{
    const bool on = !hasParam || param != 0;
    if (w == "b")
        p.bold = on;
    else if (w == "i")
        p.italic = on;
    else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth" ||
             w == "ulwave" || w == "uldashd" || w == "uldashdd" || w == "ulhwave" || w == "ulthd")
        p.underline = on;
    else if (w == "ulnone")
        p.underline = false;
    else if (w == "strike" || w == "striked")
        p.strike = on;
    else if (w == "v")
        p.hidden = on;
    else if (w == "f")
        p.font = hasParam ? param : m_defaultFont;
    else if (w == "fs")
        p.halfPoints = hasParam ? param : 24;
    else if (w == "cf")
        p.fg = param;
    else if (w == "cb" || w == "highlight" || w == "chcbpat")
        p.bg = param;
    else if (w == "plain") {
        p = CharProps();
        p.font = m_defaultFont;
    } else
        return false;
    return true;
}

void Reader::controlWord(const QByteArray &w, int param, bool hasParam)
{
    State &s = st();
    // Only the first token of a group, or one after \*, can open a destination.
    const bool atGroupStart = s.groupStart;
    s.groupStart = false;

    // A destination group: decide whether its text is shown.
    if (atGroupStart || s.ignorableNext) {
        if (w == "fonttbl") {
            s.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            s.dest = Dest::ColorTable;
            m_colors.clear();
            return;
        }
        if (w == "stylesheet") {
            s.dest = Dest::StyleSheet;
            return;
        }
        // The group of a field and its result stays shown text, while fldinst in the skipped list
        // drops the instruction.
        if (w == "fldrslt" || w == "field") {
            s.ignorableNext = false;
            return;
        }
        // A style entry resets the collected words and records its group depth.
        if (s.dest == Dest::StyleSheet && (w == "cs" || w == "ds" || w == "ts" || w == "s")) {
            // A style entry, also when marked ignorable.
            s.ignorableNext = false;
            flushText();
            m_styleNumber = param;
            m_style = StyleEntry();
            m_styleDepth = m_stack.size();
            return;
        }
        // A group marked \* that is not handled above, or a known non-text destination, is dropped
        // whole; nested groups inherit Skip when the state is copied.
        if (s.ignorableNext || isSkippedDestination(w)) {
            s.dest = Dest::Skip;
            s.ignorableNext = false;
            return;
        }
    }
    // Every control word inside a skipped group is ignored.
    if (s.dest == Dest::Skip)
        return;

    if (s.dest == Dest::FontTable) {
        if (w == "f") {
            m_fontNumber = param;
            // Redefining a font number resets its code page until its own \fcharset or \cpg
            // arrives.
            m_fonts[param].codePage = 0;
            m_fontName.clear();
        } else if (w == "fcharset" && m_fontNumber >= 0) {
            m_fonts[m_fontNumber].codePage = codePageForCharset(param);
        } else if (w == "cpg" && m_fontNumber >= 0) {
            m_fonts[m_fontNumber].codePage = param;
        }
        return;
    }
    if (s.dest == Dest::ColorTable) {
        if (w == "red")
            m_red = param;
        else if (w == "green")
            m_green = param;
        else if (w == "blue")
            m_blue = param;
        return;
    }
    if (s.dest == Dest::StyleSheet) {
        if (w == "s" || w == "cs" || w == "ds" || w == "ts") {
            m_styleNumber = param;
            m_style = StyleEntry();
            m_styleDepth = m_stack.size();
        } else if (w == "sbasedon") {
            m_style.basedOn = param;
        } else {
            // Recognition is tested on a scratch copy, so style definitions do not change the
            // current group's format.
            CharProps scratch;
            if (charWord(scratch, w, param, hasParam))
                m_style.words.append({w, param, hasParam});
        }
        return;
    }

    // Document text.
    if (w == "u") {
        int v = param;
        if (v < 0)
            v += 65536;
        text(QChar(char16_t(v)));
        m_skipFallback = s.uc;
        return;
    }
    if (w == "uc") {
        s.uc = qMax(0, param);
        return;
    }
    if (w == "ansicpg") {
        m_docCodePage = param;
        return;
    }
    if (w == "deff") {
        m_defaultFont = param;
        s.chars.font = param;
        return;
    }
    // Line, section and row breaks are all shown as paragraph ends.
    if (w == "par" || w == "line" || w == "sect" || w == "row") {
        paragraph();
        return;
    }
    // \pard resets only the alignment.
    if (w == "pard") {
        m_align = Qt::AlignLeft;
        return;
    }
    if (w == "ql") {
        m_align = Qt::AlignLeft;
        return;
    }
    if (w == "qc") {
        m_align = Qt::AlignHCenter;
        return;
    }
    if (w == "qr") {
        m_align = Qt::AlignRight;
        return;
    }
    if (w == "qj") {
        m_align = Qt::AlignJustify;
        return;
    }

    // Pending bytes are flushed first, so the special characters below keep their place after
    // earlier text.
    flushBytes();
    if (w == "tab" || w == "cell")
        text(QLatin1Char('\t'));
    else if (w == "emdash")
        text(QChar(0x2014));
    else if (w == "endash")
        text(QChar(0x2013));
    else if (w == "bullet")
        text(QChar(0x2022));
    else if (w == "lquote")
        text(QChar(0x2018));
    else if (w == "rquote")
        text(QChar(0x2019));
    else if (w == "ldblquote")
        text(QChar(0x201C));
    else if (w == "rdblquote")
        text(QChar(0x201D));
    else if (w == "emspace" || w == "enspace" || w == "qmspace")
        text(QLatin1Char(' '));
    else if (w == "s" || w == "cs")
        applyStyle(param);
    else
        charWord(s.chars, w, param, hasParam);
}

// After \uN the next characters are its fallback for readers without
// Unicode; each token counts once.
bool Reader::consumeFallback()
{
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return true;
    }
    return false;
}

// Stores a style entry when the group it began in closes. A font name not ended by ';' is stored
// when the font table group closes, unless the font already has a name.
void Reader::endGroup()
{
    flushBytes();
    if (st().dest == Dest::StyleSheet && m_styleDepth == m_stack.size() && m_styleNumber >= 0) {
        m_styles.insert(m_styleNumber, m_style);
        m_styleNumber = -1;
        m_styleDepth = -1;
    }
    if (st().dest == Dest::FontTable && m_fontNumber >= 0 && !m_fontName.trimmed().isEmpty() &&
        m_fonts[m_fontNumber].name.isEmpty())
        m_fonts[m_fontNumber].name = m_fontName.trimmed();
    m_stack.removeLast();
}

void Reader::run()
{
    // Undo is off while loading and restored at the end; the whole load is one edit block.
    const bool undo = m_doc->isUndoRedoEnabled();
    m_doc->setUndoRedoEnabled(false);
    m_doc->clear();
    m_cursor = QTextCursor(m_doc);
    m_cursor.beginEditBlock();

    const qsizetype n = m_in.size();
    qsizetype i = 0;
    // Everything outside the outer group (a NUL after the last brace, blanks) is ignored.
    while (i < n && m_in[i] != '{')
        ++i;
    while (i < n) {
        const char c = m_in[i];
        // Pending bytes and any fallback count do not cross a group boundary. The new group copies
        // its parent's state but starts fresh as a group.
        if (c == '{') {
            flushBytes();
            m_skipFallback = 0;
            State next = m_stack.isEmpty() ? State() : st();
            next.ignorableNext = false;
            next.groupStart = true;
            m_stack.append(next);
            ++i;
            continue;
        }
        // A '}' with no open group, or the close of the outer group, ends parsing.
        if (c == '}') {
            m_skipFallback = 0;
            if (m_stack.isEmpty())
                break;
            endGroup();
            ++i;
            if (m_stack.isEmpty())
                break;
            continue;
        }
        // Characters are skipped while no group is open, because st() needs one.
        if (m_stack.isEmpty()) {
            ++i;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= n)
                break;
            const char d = m_in[i + 1];
            // A control word is read as letters up to 32 long, then an optional '-' (kept only
            // before a digit), then digits. Only the first ten digits count toward the value, but
            // all of them are consumed, and one space after them is part of the word.
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                qsizetype j = i + 1;
                while (j < n && j - i <= 32 &&
                       ((m_in[j] >= 'a' && m_in[j] <= 'z') || (m_in[j] >= 'A' && m_in[j] <= 'Z')))
                    ++j;
                const QByteArray word = m_in.mid(i + 1, j - i - 1);
                bool hasParam = false;
                bool neg = false;
                long long param = 0;
                if (j < n && m_in[j] == '-' && j + 1 < n && m_in[j + 1] >= '0' && m_in[j + 1] <= '9') {
                    neg = true;
                    ++j;
                }
                int digits = 0;
                while (j < n && m_in[j] >= '0' && m_in[j] <= '9') {
                    if (digits < 10)
                        param = param * 10 + (m_in[j] - '0');
                    ++digits;
                    hasParam = true;
                    ++j;
                }
                if (j < n && m_in[j] == ' ')
                    ++j;
                i = j;
                if (word == "bin") {
                    // Binary data: skip its bytes whatever the destination.
                    i += qBound<long long>(0, param, n - i);
                    continue;
                }
                // A control word counts as one fallback token.
                if (consumeFallback())
                    continue;
                // Clamped so that the ten digits allowed cannot overflow an int.
                const int p = int(qBound<long long>(-2147483647LL, neg ? -param : param, 2147483647LL));
                flushBytes();
                controlWord(word, p, hasParam);
                continue;
            }
            i += 2;
            switch (d) {
            // \'hh reads two hex digits. Bad hex is dropped, but its two bytes are still consumed.
            // Bytes are kept only in text and in the font table, where names may be in a font's
            // code page.
            case '\'': {
                int value = -1;
                if (i + 1 < n) {
                    bool ok = false;
                    value = m_in.mid(i, 2).toInt(&ok, 16);
                    if (!ok)
                        value = -1;
                    i += 2;
                }
                st().groupStart = false;
                if (consumeFallback() || value < 0)
                    break;
                if (st().dest == Dest::Text || st().dest == Dest::FontTable)
                    textBytes(char(value));
                break;
            }
            case '*':
                st().ignorableNext = true;
                break;
            case '\\':
            case '{':
            case '}':
                st().groupStart = false;
                if (!consumeFallback()) {
                    flushBytes();
                    text(QLatin1Char(d));
                }
                break;
            case '~':
                if (!consumeFallback()) {
                    flushBytes();
                    text(QChar(0x00A0));
                }
                break;
            case '_':
                if (!consumeFallback()) {
                    flushBytes();
                    text(QLatin1Char('-'));
                }
                break;
            // A backslash before a line break ends a paragraph in shown text.
            case '\r':
            case '\n':
                if (st().dest == Dest::Text)
                    paragraph();
                break;
            case '\t':
                if (!consumeFallback()) {
                    flushBytes();
                    text(QLatin1Char('\t'));
                }
                break;
            default: // "\-" optional hyphen, "\:" and the like show nothing
                break;
            }
            continue;
        }
        // CR, LF and NUL are ignored and do not count as fallback tokens. Bytes from 0x80 up wait
        // in m_bytes for decoding; ASCII goes straight to text().
        ++i;
        if (c == '\r' || c == '\n' || c == '\0')
            continue;
        st().groupStart = false;
        if (consumeFallback())
            continue;
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (st().dest == Dest::Text || st().dest == Dest::FontTable)
                textBytes(c);
            continue;
        }
        flushBytes();
        text(c == '\t' ? QChar(QLatin1Char('\t')) : QChar(QLatin1Char(c)));
    }
    // Groups still open at the end are closed so pending style and font entries are stored.
    while (!m_stack.isEmpty())
        endGroup();
    flushBytes();
    flushText();
    // A last \par ends the last paragraph; it does not start an empty one.
    if (!m_needBlock) {
        QTextBlockFormat bf = m_cursor.blockFormat();
        bf.setAlignment(m_align);
        m_cursor.setBlockFormat(bf);
    }
    m_cursor.endEditBlock();
    m_doc->setUndoRedoEnabled(undo);
}

} // namespace

// Skips a UTF-8 byte order mark and leading spaces, tabs and line breaks, then needs "{\rtf"
// exactly, case-sensitive.
bool looksLikeRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    // A byte order mark or leading blanks do not make it something else.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

bool read(const QByteArray &rtf, QTextDocument *document)
{
    // Returns false for a null document or bytes that are not rich text, before the document is
    // cleared.
    if (!document || !looksLikeRtf(rtf))
        return false;
    Reader reader(rtf, document);
    reader.run();
    return true;
}

} // namespace kova::details::Rtf
