/*
 * Takes one received IRC line apart into tags, prefix parts, command and parameters, and folds
 * nick and channel names under the server's case mapping so they can be compared. parse reads the
 * line from left to right, with one position that nextWord moves forward. foldCase and sameName
 * use the CaseMapping that caseMappingNamed derives from the server's announced name.
 */
#include "chat/IrcMessage.h"

namespace kova
{

namespace
{
// Tag values escape ';', ' ', '\', CR and LF; an unknown escape stands for
// the character itself, and a lone '\' at the end is dropped.
QString unescapeTagValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // The pre-increment moves onto the escaped character. When the backslash was the last
        // character, there is nothing after it.
        if (++i >= value.size())
            break;
        switch (value.at(i).unicode()) {
        case ':':
            out += QLatin1Char(';');
            break;
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        default:
            out += value.at(i);
            break;
        }
    }
    return out;
}

// The next blank-separated word from `pos`; several blanks count as one.
QString nextWord(const QString &line, qsizetype &pos)
{
    while (pos < line.size() && line.at(pos) == QLatin1Char(' '))
        ++pos;
    const qsizetype start = pos;
    while (pos < line.size() && line.at(pos) != QLatin1Char(' '))
        ++pos;
    return line.mid(start, pos - start);
}
} // namespace

IrcMessage IrcMessage::parse(const QString &line)
{
    IrcMessage m;
    qsizetype pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
        const QString tags = nextWord(line, pos).mid(1);
        // For example, "@a=b\sc;d" gives a = "b c" and d = "". A repeated key keeps its last
        // value, because QMap::insert replaces an existing entry.
        for (const QString &tag : tags.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype eq = tag.indexOf(QLatin1Char('='));
            if (eq < 0)
                m.tags.insert(tag, QString());
            else
                m.tags.insert(tag.left(eq), unescapeTagValue(tag.mid(eq + 1)));
        }
    }
    while (pos < line.size() && line.at(pos) == QLatin1Char(' '))
        ++pos;
    if (pos < line.size() && line.at(pos) == QLatin1Char(':')) {
        m.prefix = nextWord(line, pos).mid(1);
        const qsizetype bang = m.prefix.indexOf(QLatin1Char('!'));
        // The '@' is searched for from the '!' onwards. So "n!u@h" gives nick n, user u and host
        // h, while a prefix without '!', such as "n@h", gives nick n and host h only.
        const qsizetype at = m.prefix.indexOf(QLatin1Char('@'), bang < 0 ? 0 : bang);
        const qsizetype nickEnd = bang >= 0 ? bang : at >= 0 ? at : m.prefix.size();
        m.nick = m.prefix.left(nickEnd);
        if (bang >= 0)
            m.user = at >= 0 ? m.prefix.mid(bang + 1, at - bang - 1) : m.prefix.mid(bang + 1);
        if (at >= 0)
            m.host = m.prefix.mid(at + 1);
    }
    m.command = nextWord(line, pos).toUpper();
    for (;;) {
        while (pos < line.size() && line.at(pos) == QLatin1Char(' '))
            ++pos;
        if (pos >= line.size())
            break;
        // A ':' opens the trailing parameter, which takes the rest of the line including its
        // blanks. "PRIVMSG #c :hi there" gives the params "#c" and "hi there".
        if (line.at(pos) == QLatin1Char(':')) {
            m.params << line.mid(pos + 1);
            m.hasTrailing = true;
            break;
        }
        m.params << nextWord(line, pos);
    }
    return m;
}

int IrcMessage::reply() const
{
    if (command.size() != 3)
        return -1;
    for (const QChar c : command)
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
    return command.toInt();
}

CaseMapping caseMappingNamed(const QString &name)
{
    if (name.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0)
        return CaseMapping::Ascii;
    if (name.compare(QLatin1String("strict-rfc1459"), Qt::CaseInsensitive) == 0)
        return CaseMapping::StrictRfc1459;
    // Any other name, the empty name included, gives Rfc1459.
    return CaseMapping::Rfc1459;
}

QString foldCase(const QString &text, CaseMapping mapping)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Letters fold by adding 32. Under both RFC 1459 mappings, '[', ']' and '\' move by the
        // same step to '{', '}' and '|', and plain RFC 1459 also folds '~' to '^'. All other
        // characters stay as they are, non-ASCII letters included.
        if (u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
        else if (mapping != CaseMapping::Ascii && (u == '[' || u == ']' || u == '\\'))
            c = QChar(u + 32); // { } |
        else if (mapping == CaseMapping::Rfc1459 && u == '~')
            c = QLatin1Char('^');
    }
    return out;
}

bool sameName(const QString &a, const QString &b, CaseMapping mapping)
{
    // Folding never changes the length, so a size difference settles the answer without folding.
    return a.size() == b.size() && foldCase(a, mapping) == foldCase(b, mapping);
}

} // namespace kova
