/*
 * Holds a text file as a list of lines with 1-based access, loading, saving and a plain text
 * search. readLines does the splitting for both Load and LoadListBox, decoding each block through
 * CodePage, and Save writes the lines back through CodePage with CR LF endings. Errors are
 * reported in ErrorNum and ErrorMsg. FindFirst stores the text and case mode that FindNext then
 * reuses from the last hit.
 */
#include "common/TextFile.h"
#include "common/CodePage.h"

#include <QFile>
#include <QSaveFile>

namespace kova
{

QString TextFile::Line(long index) const
{
    // Any index out of range, including every index on an empty file, gives empty text rather than
    // an error.
    if (index < 1 || index > Lines())
        return QString();
    return m_lines.at(index - 1);
}

void TextFile::setLine(long index, const QString &text)
{
    if (index < 1 || index > Lines())
        return;
    QString s = text;
    // One trailing LF and then one trailing CR are dropped, so "x\r\n", "x\n" and "x\r" all store
    // "x".
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    m_lines[index - 1] = s;
}

void TextFile::clearError()
{
    ErrorNum = 0;
    ErrorMsg.clear();
}

void TextFile::setError(long number, const QString &message)
{
    ErrorNum = number;
    ErrorMsg = message;
}

long TextFile::effectiveBlockSize() const
{
    // Zero or a negative value means the default of 32768; anything above 65535 is cut to 65535.
    if (BlockSize <= 0)
        return 32768;
    if (BlockSize > 65535)
        return 65535;
    return BlockSize;
}

bool TextFile::readLines(const QString &fileName, const std::function<void()> &onNotEmpty,
                         const std::function<void(QString &&)> &sink)
{
    clearError();
    QFile f(fileName);
    // A missing file is reported like an empty one; reading never creates it.
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) {
        setError(ErrFileDoesNotExist, QStringLiteral("File Does Not Exist"));
        return false;
    }
    // This runs only once the file has opened with content, so a missing file leaves the caller's
    // lines or list as they were.
    onNotEmpty();
    const qint64 block = effectiveBlockSize();
    QString carry;
    bool skipLeadingLf = false; // a CR ended the previous block
    while (!f.atEnd()) {
        QString text = CodePage::decode(f.read(block));
        qsizetype pos = 0;
        if (skipLeadingLf) {
            if (!text.isEmpty() && text.at(0) == QLatin1Char('\n'))
                pos = 1;
            skipLeadingLf = false;
        }
        // The next line ends at the first CR of the rest of the block when
        // there is one, else at the first LF.
        while (pos < text.size()) {
            qsizetype cr = text.indexOf(QLatin1Char('\r'), pos);
            qsizetype end;
            qsizetype next;
            if (cr >= 0) {
                end = cr;
                next = cr + 1;
                if (next < text.size()) {
                    if (text.at(next) == QLatin1Char('\n'))
                        ++next;
                } else {
                    // The CR is the last character of the block, so an LF opening the next block
                    // belongs to it. For example, blocks "ab\r" and "\ncd" give the lines "ab" and
                    // "cd", with no empty line between them.
                    skipLeadingLf = true;
                }
            } else {
                const qsizetype lf = text.indexOf(QLatin1Char('\n'), pos);
                if (lf < 0)
                    break;
                end = lf;
                next = lf + 1;
            }
            QString line = carry;
            line += QStringView(text).mid(pos, end - pos);
            sink(std::move(line));
            carry.clear();
            pos = next;
        }
        // Text after the last break waits in carry and is put in front of the next line, which
        // joins a line split across blocks.
        if (pos < text.size())
            carry += QStringView(text).mid(pos);
    }
    // A last line without a break still counts, and a file ending in a break adds no empty line.
    if (!carry.isEmpty())
        sink(std::move(carry));
    return true;
}

void TextFile::Load(const QString &szFileName)
{
    QStringList lines;
    // m_lines is replaced only on success; a missing or empty file keeps the old lines.
    if (readLines(
            szFileName, [this] { m_lines.clear(); }, [&lines](QString &&s) { lines.append(std::move(s)); }))
        m_lines = std::move(lines);
}

void TextFile::LoadListBox(const QString &szFileName, const std::function<void()> &clear,
                           const std::function<void(const QString &)> &addItem)
{
    readLines(szFileName, clear, [&addItem](QString &&s) { addItem(s); });
}

void TextFile::Save(const QString &szFileName)
{
    if (m_lines.isEmpty()) {
        setError(ErrNothingToSave, QStringLiteral("Save: There is nothing to save"));
        return;
    }
    if (szFileName.isEmpty()) {
        setError(ErrNoFileSpecified, QStringLiteral("Save: No File Specified"));
        return;
    }
    clearError();
    // Replaced atomically: a failed save never leaves half a file behind.
    QSaveFile f(szFileName);
    if (!f.open(QIODevice::WriteOnly)) {
        setError(ErrCouldNotWrite, QStringLiteral("Save: Could Not Write File ") + szFileName);
        return;
    }
    const long block = effectiveBlockSize();
    QString chunk;
    bool ok = true;
    for (const QString &line : m_lines) {
        chunk += line;
        chunk += QLatin1String("\r\n");
        // A chunk is written once it reaches the block size, so the file is written in pieces of
        // about that length.
        if (chunk.size() >= block) {
            ok = ok && f.write(CodePage::encode(chunk)) >= 0;
            chunk.clear();
        }
    }
    if (!chunk.isEmpty())
        ok = ok && f.write(CodePage::encode(chunk)) >= 0;
    if (!ok || !f.commit())
        setError(ErrCouldNotWrite, QStringLiteral("Save: Could Not Write File ") + szFileName);
}

void TextFile::CreateNew(long lLineCount)
{
    clearError();
    try {
        QStringList lines;
        if (lLineCount > 0) {
            lines.reserve(lLineCount);
            for (long i = 0; i < lLineCount; ++i)
                lines.append(QString());
        }
        m_lines = std::move(lines);
    } catch (const std::exception &e) {
        setError(ErrAllocation, QString::fromLocal8Bit(e.what()));
    }
}

long TextFile::searchFrom(long line, qsizetype from)
{
    // A case value of 0 searches ignoring case; any other value matches case.
    const Qt::CaseSensitivity cs = m_findCase == 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (long i = line; i <= Lines(); ++i) {
        // Only the starting line begins at `from`; the lines after it are searched from their
        // start.
        const qsizetype hit = m_lines.at(i - 1).indexOf(m_findText, i == line ? from : 0, cs);
        if (hit >= 0) {
            m_foundLine = i;
            m_foundPos = long(hit) + 1;
            return i;
        }
    }
    m_foundPos = 0;
    m_foundLine = 0;
    return 0;
}

long TextFile::FindFirst(const QString &szText, int nCase)
{
    m_foundPos = 0;
    m_foundLine = 0;
    m_findCase = nCase;
    m_findText = szText;
    return searchFrom(1, 0);
}

long TextFile::FindNext()
{
    if (m_foundLine < 1) {
        m_foundPos = 0;
        return 0;
    }
    // m_foundPos is 1-based but is used here as a 0-based start, so the next search begins one
    // character after the previous hit. Finding "aa" in "aaa" therefore gives positions 1 and then
    // 2.
    return searchFrom(m_foundLine, m_foundPos);
}

} // namespace kova
