#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace kova
{

// A text file held as an array of lines (1-based). Errors are reported through
// ErrorNum and ErrorMsg; nothing is thrown.
class TextFile
{
public:
    static constexpr long ErrBase = -2147221504;
    static constexpr long ErrFileDoesNotExist = ErrBase + 1;
    static constexpr long ErrNothingToSave = ErrBase + 2;
    static constexpr long ErrNoFileSpecified = ErrBase + 3;
    static constexpr long ErrCouldNotWrite = ErrBase + 4;
    static constexpr long ErrAllocation = ErrBase + 5;

    long BlockSize = 32768;
    long ErrorNum = 0;
    QString ErrorMsg;

    long Lines() const { return long(m_lines.size()); }
    QString Line(long index) const;
    void setLine(long index, const QString &text);
    long FoundPos() const { return m_foundPos; }

    void Load(const QString &szFileName);
    // Clears the list (only when the file is not empty) and adds the file's
    // lines to it, without keeping them.
    void LoadListBox(const QString &szFileName, const std::function<void()> &clear,
                     const std::function<void(const QString &)> &addItem);
    template <class List> void LoadListBox(const QString &szFileName, List &list)
    {
        LoadListBox(
            szFileName, [&list] { list.clear(); }, [&list](const QString &s) { list.addItem(s); });
    }
    void Save(const QString &szFileName);
    void CreateNew(long lLineCount);
    long FindFirst(const QString &szText, int nCase);
    long FindNext();

    const QStringList &lineList() const { return m_lines; }

private:
    void clearError();
    void setError(long number, const QString &message);
    long effectiveBlockSize() const;
    // Reads the file block by block and hands each line to the sink. False
    // (with error 1) when the file is missing or empty.
    bool readLines(const QString &fileName, const std::function<void()> &onNotEmpty,
                   const std::function<void(QString &&)> &sink);
    long searchFrom(long line, qsizetype from);

    QStringList m_lines;
    long m_foundPos = 0;
    long m_foundLine = 0;
    QString m_findText;
    int m_findCase = 0;
};

} // namespace kova
