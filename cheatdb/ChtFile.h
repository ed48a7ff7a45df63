#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kova::cheatdb
{

// Emulator cheat files (".cht", as the RetroArch front end reads them):
// "key = value" lines, one file-level "cheats" count and per-entry keys
// "cheatN_<field>". Real files are untidy (raw quotes inside quoted texts,
// counts that disagree with the entries, a quoted text over two lines, CR LF
// or LF, no final newline), so reading never drops an entry: what cannot be
// understood becomes a warning, not a refusal.

// One "cheatN_<key> = value" of an entry, as the file gives it.
struct ChtField {
    QString key;   // the part after "cheatN_", in lower case: "desc", "code", "enable", "address"…
    QString value; // the text between the quotes, or the bare value trimmed
    bool quoted = false;

    bool operator==(const ChtField &o) const = default;
};

// One entry: its fields in file order (every one the file gives).
struct ChtEntry {
    qint64 index = 0; // N as the file numbers it
    int line = 0;     // line of its first key, for reports (1-based)
    QList<ChtField> fields;

    bool has(const QString &key) const;
    QString value(const QString &key) const;
    // Sets or adds a field (added at the end).
    void set(const QString &key, const QString &value, bool quoted);
};

struct ChtWarning {
    int line = 0;      // 0: the file as a whole
    qint64 entry = -1; // the entry's N, -1 for none
    QString text;
};

struct ChtDocument {
    bool hasCount = false;
    qint64 declaredCount = -1; // -1 when missing or not a number
    QList<ChtEntry> entries;   // by index, ascending
    QList<ChtWarning> warnings;
};

// Whether bytes (a file's start is enough) hold a "cheats" or "cheatN_…" key.
bool LooksLikeCht(const QByteArray &bytes);

// Reads a whole file. Never throws: input the format does not allow is
// reported in `warnings` and read as far as it makes sense.
ChtDocument ParseCht(const QByteArray &bytes);

// Writes entries as a file the emulator reads: the count first, entries
// numbered from 0 in list order, UTF-8, LF line ends, a blank line between
// entries. "desc" and "code" are always quoted, other fields as `quoted`
// says. A line break inside a value is kept where reading it back gives the
// same value, else it becomes a space (the format has no escapes).
QByteArray WriteCht(const QList<ChtEntry> &entries);

// What a description becomes as an item's title: HTML entities decoded,
// UTF-8 that was encoded twice repaired, line breaks made spaces, trimmed.
QString ChtTitle(const QString &desc);

// How a code string shows in the Code box.
struct ChtCodeView {
    QStringList lines;      // one code per line where the split is certain, else the string whole
    QString joiner;         // what joins the lines when an edited code is written back
    bool malformed = false; // joined parts that fit no code shape: imported as written
};
// `system` is the folder the file came from ("Nintendo - Nintendo DS"), or
// empty; it decides splits that the text alone leaves open.
ChtCodeView ChtSplitCode(const QString &code, const QString &system = QString());

} // namespace kova::cheatdb
