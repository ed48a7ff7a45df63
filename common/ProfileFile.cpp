/*
 * Reads and rewrites INI files as whole line lists: readLines decodes through CodePage and splits,
 * findSection gives a section's header and body range, and read, write, removeKey and
 * removeSection work on that range before writeLines passes the joined text to
 * writeFileAtomically. Names are trimmed and compared without regard to case, and each call reads
 * the file afresh, keeping no state between calls.
 */
#include "common/ProfileFile.h"
#include "common/AtomicFile.h"
#include "common/CodePage.h"

#include <QFile>

namespace kova::Profile
{

QStringList readLines(const QString &file, bool *ok)
{
    QFile f(file);
    // An unopenable file gives an empty list and ok false; an empty readable file gives an empty
    // list with ok true.
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    const QString text = CodePage::decode(f.readAll());
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // CR LF is one break, a lone CR or LF one each: "a\r\r\nb" gives "a", "", "b". A break at
        // the very end adds no empty last line.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Each line, the last included, gets CR LF, so a file read and written back gains a final break if
// it had none.
bool writeLines(const QString &file, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return writeFileAtomically(file, CodePage::encode(text));
}

namespace
{

bool isSection(const QString &line, QString *name)
{
    // Trims first, so " [ Main ] " is a section named "Main", and "[]" one with an empty name.
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        if (name)
            *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

bool isComment(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// Comment lines never count as keys; key and value are both trimmed, so "  a = 1 " gives "a" and
// "1".
bool keyOf(const QString &line, QString *key, QString *value)
{
    if (isComment(line))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    if (key)
        *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Range [begin, end) of the section's body lines; begin is the header line.
bool findSection(const QStringList &lines, const QString &section, qsizetype *header, qsizetype *end)
{
    // The first header with a matching name wins; the body ends at the next section line of any
    // name, or at the end.
    const QString want = section.trimmed();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines.at(i), &name) && sameName(name, want)) {
            qsizetype j = i + 1;
            while (j < lines.size() && !isSection(lines.at(j), nullptr))
                ++j;
            *header = i;
            *end = j;
            return true;
        }
    }
    return false;
}

} // namespace

// Only the first matching key in the first matching section is read; a missing file gives
// defaultValue like a missing key.
QString read(const QString &file, const QString &section, const QString &key, const QString &defaultValue)
{
    bool ok = false;
    const QStringList lines = readLines(file, &ok);
    if (!ok)
        return defaultValue;
    qsizetype header = 0, end = 0;
    if (!findSection(lines, section, &header, &end))
        return defaultValue;
    const QString want = key.trimmed();
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k, v;
        if (keyOf(lines.at(i), &k, &v) && sameName(k, want))
            return v;
    }
    return defaultValue;
}

QString unwritableEntry(const QString &section, const QString &key, const QString &value)
{
    auto hasBreak = [](const QString &text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    };
    // The first failing test gives the reason, so a key with both a line break and "=" is reported
    // for the break.
    if (hasBreak(section))
        return QStringLiteral("The section name \"") + section.simplified() +
               QStringLiteral("\" holds a line break.");
    if (hasBreak(key))
        return QStringLiteral("The key name \"") + key.simplified() +
               QStringLiteral("\" holds a line break.");
    if (key.contains(QLatin1Char('=')))
        return QStringLiteral("The key name \"") + key + QStringLiteral("\" holds \"=\".");
    const QString trimmed = key.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) || trimmed.startsWith(QLatin1Char(';')))
        return QStringLiteral("The key name \"") + key + QStringLiteral("\" begins with \"") + trimmed.at(0) +
               QStringLiteral("\".");
    if (hasBreak(value))
        return QStringLiteral("The value of the key \"") + key + QStringLiteral("\" holds a line break.");
    return QString();
}

bool write(const QString &file, const QString &section, const QString &key, const QString &value)
{
    if (!unwritableEntry(section, key, value).isEmpty())
        return false;
    // A missing file reads as no lines, so the header and key are appended and the file is
    // created.
    QStringList lines = readLines(file);
    const QString newLine = key.trimmed() + QLatin1Char('=') + value.trimmed();
    qsizetype header = 0, end = 0;
    if (!findSection(lines, section, &header, &end)) {
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(newLine);
        return writeLines(file, lines);
    }
    const QString want = key.trimmed();
    // Starting at the header puts the first key of an empty section directly under it; otherwise
    // the new line follows the last key line, ahead of trailing comments or blanks.
    qsizetype lastKey = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        if (keyOf(lines.at(i), &k, nullptr)) {
            if (sameName(k, want)) {
                // The key keeps its spelling: the scanning operations compare exactly.
                lines[i] = k + QLatin1Char('=') + value.trimmed();
                return writeLines(file, lines);
            }
            lastKey = i;
        }
    }
    lines.insert(lastKey + 1, newLine);
    return writeLines(file, lines);
}

bool removeKey(const QString &file, const QString &section, const QString &key)
{
    bool ok = false;
    QStringList lines = readLines(file, &ok);
    if (!ok)
        return false;
    qsizetype header = 0, end = 0;
    // A missing section or key leaves the file untouched and still gives true; only the first
    // matching key line is removed.
    if (!findSection(lines, section, &header, &end))
        return true;
    const QString want = key.trimmed();
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        if (keyOf(lines.at(i), &k, nullptr) && sameName(k, want)) {
            lines.removeAt(i);
            return writeLines(file, lines);
        }
    }
    return true;
}

bool removeSection(const QString &file, const QString &section)
{
    bool ok = false;
    QStringList lines = readLines(file, &ok);
    if (!ok)
        return false;
    qsizetype header = 0, end = 0;
    if (!findSection(lines, section, &header, &end))
        return true;
    // Removes the header and every body line up to the next section, comments and blank lines
    // included.
    lines.erase(lines.begin() + header, lines.begin() + end);
    return writeLines(file, lines);
}

} // namespace kova::Profile
