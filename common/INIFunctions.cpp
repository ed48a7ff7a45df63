/*
 * Provides INI queries and edits over two layers: the file's lines from Profile::readLines,
 * scanned here against exact section headers and "=" tests, and the Profile read, write and remove
 * calls for values. Most public methods call checkFile, load the lines once, find the header with
 * sectionLine or sectionLineByIndex, and walk the body until the next exact section line. Failures
 * are mostly reported through the shared prompter before a neutral result of 0, false or an empty
 * string. CurrentIniFile, SeparateWriteFile and CurrentWriteFile must be set by the caller before
 * ReadCurrentValue or WriteCurrentValue.
 */
#include "common/INIFunctions.h"
#include "common/ProfileFile.h"
#include "common/Prompter.h"

#include <QFileInfo>

namespace kova
{

namespace
{
const QString kCrLf = QStringLiteral("\r\n");
const QString kVerify = QStringLiteral("Verify spelling and capitilization is correct.  Case-sensative.");

// Exact header text with no trimming: "Main" gives "[Main]", while " Main" gives "[ Main]", which
// sectionLine would not match against a "[Main]" line.
QString sectionHeader(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}
} // namespace

INIFunctions::INIFunctions(Prompter &prompter) : m_prompter(prompter) {}

// The brackets must be at both ends exactly as read, so " [a]" is not a section here, although
// Profile's own test trims it first.
bool INIFunctions::IsSectionLine(const QString &line)
{
    return !line.isEmpty() && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

// Any line holding "=" counts as a key, comment lines such as ";x=1" included.
bool INIFunctions::IsKeyLine(const QString &line)
{
    return line.contains(QLatin1Char('='));
}

// A line without "=" gives indexOf -1, and left(-1) returns the whole line.
QString INIFunctions::KeyName(const QString &line)
{
    return line.left(line.indexOf(QLatin1Char('=')));
}

// An empty name, a missing path or a directory all fail the same way, with a critical "not found"
// message.
bool INIFunctions::checkFile(const QString &file)
{
    if (!file.isEmpty() && QFileInfo(file).isFile())
        return true;
    m_prompter.message(file + QStringLiteral(" not found."), QStringLiteral("File Not Found"), Buttons::Ok,
                       Icon::Critical);
    return false;
}

void INIFunctions::sectionMissing(const QString &section, const QString &context)
{
    m_prompter.message(QStringLiteral("Section, ") + section + QStringLiteral(", Not Found. ~(") + context +
                           QLatin1Char(')') + kCrLf + kVerify,
                       QStringLiteral("Section Not Found."), Buttons::Ok, Icon::Information);
}

void INIFunctions::keyMissing(const QString &key, const QString &context)
{
    m_prompter.message(QStringLiteral("Key, ") + key + QStringLiteral(", Not Found. ~(") + context +
                           QLatin1Char(')') + kCrLf + kVerify,
                       QStringLiteral("Key Not Found."), Buttons::Ok, Icon::Information);
}

qsizetype INIFunctions::requireSection(const QStringList &lines, const QString &section,
                                       const QString &context)
{
    const qsizetype header = sectionLine(lines, section);
    if (header < 0)
        sectionMissing(section, context);
    return header;
}

int INIFunctions::countSections(const QStringList &lines)
{
    int n = 0;
    for (const QString &line : lines)
        if (IsSectionLine(line))
            ++n;
    return n;
}

void INIFunctions::badIndex(const QString &text)
{
    m_prompter.message(text, QStringLiteral("Invalid Index Number."), Buttons::Ok, Icon::Information);
}

QStringList INIFunctions::lines(const QString &file)
{
    return Profile::readLines(file);
}

// The first line equal to the exact header wins, so of two "[a]" lines the earlier is returned;
// "[A]" does not match section "a".
qsizetype INIFunctions::sectionLine(const QStringList &lines, const QString &section)
{
    const QString header = sectionHeader(section);
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i) == header)
            return i;
    return -1;
}

// Zero-based count over exact section lines: with lines "x=1", "[a]", "[b]", index 1 returns 2. A
// negative or too large index returns -1.
qsizetype INIFunctions::sectionLineByIndex(const QStringList &lines, int index)
{
    int n = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (IsSectionLine(lines.at(i))) {
            if (n == index)
                return i;
            ++n;
        }
    }
    return -1;
}

int INIFunctions::countKeys(const QStringList &lines, qsizetype header)
{
    int n = 0;
    for (qsizetype i = header + 1; i < lines.size() && !IsSectionLine(lines.at(i)); ++i)
        if (IsKeyLine(lines.at(i)))
            ++n;
    return n;
}

// Returns the key's position among the section's key lines, not a line number. A key line matches
// when it begins with the key text, so with "a=1", "Color=red", key "Col" gives 1. An empty key
// matches the first key line.
qsizetype INIFunctions::matchingKeyIndex(const QStringList &lines, qsizetype header, const QString &key)
{
    int n = 0;
    for (qsizetype i = header + 1; i < lines.size() && !IsSectionLine(lines.at(i)); ++i) {
        if (IsKeyLine(lines.at(i))) {
            if (lines.at(i).startsWith(key))
                return n;
            ++n;
        }
    }
    return -1;
}

// Profile trims names and matches them without regard to case, so this read can find entries the
// exact scans would miss.
QString INIFunctions::profileRead(const QString &file, const QString &section, const QString &key)
{
    return Profile::read(file, section, key).left(MaxValueLength);
}

// Only a missing file raises a message; a missing section or key gives an empty string silently.
QString INIFunctions::ReadValue(const QString &file, const QString &section, const QString &key)
{
    if (!checkFile(file))
        return QString();
    return profileRead(file, section, key);
}

QString INIFunctions::ReadCurrentValue(const QString &section, const QString &key)
{
    return ReadValue(CurrentIniFile, section, key);
}

bool INIFunctions::writable(const QString &file, const QString &section, const QString &key,
                            const QString &value)
{
    const QString reason = Profile::unwritableEntry(section, key, value);
    if (reason.isEmpty())
        return true;
    m_prompter.message(reason + QStringLiteral(" Nothing was written to ") + file + QLatin1Char('.'),
                       QStringLiteral("Cannot Write"), Buttons::Ok, Icon::Critical);
    return false;
}

int INIFunctions::WriteCurrentValue(const QString &value, const QString &section, const QString &key)
{
    // No checkFile here, so Profile::write creates the file, section or key when absent.
    const QString &file = SeparateWriteFile ? CurrentWriteFile : CurrentIniFile;
    // An entry that would not read back as itself (or would make lines of
    // its own) is refused rather than written.
    if (!writable(file, section, key, value))
        return 0;
    Profile::write(file, section, key, value);
    return 1;
}

int INIFunctions::DeleteSection(const QString &file, const QString &section)
{
    if (!checkFile(file))
        return 0;
    // The exact-spelling test comes first; Profile::removeSection then deletes the first section
    // whose trimmed name matches without regard to case, with every line up to the next header.
    if (sectionLine(lines(file), section) < 0) {
        sectionMissing(section, QStringLiteral("DeleteSection"));
        return 0;
    }
    return Profile::removeSection(file, section) ? 1 : 0;
}

bool INIFunctions::keyPresent(const QString &file, const QString &section, const QString &key,
                              const QString &context)
{
    // The checks stop at the first failure, each with its own message under the caller's context;
    // the key test is the prefix match of matchingKeyIndex.
    if (!checkFile(file))
        return false;
    const QStringList l = lines(file);
    const qsizetype header = requireSection(l, section, context);
    if (header < 0)
        return false;
    if (matchingKeyIndex(l, header, key) < 0) {
        keyMissing(key, context);
        return false;
    }
    return true;
}

int INIFunctions::DeleteKey(const QString &file, const QString &section, const QString &key)
{
    if (!keyPresent(file, section, key, QStringLiteral("DeleteKey")))
        return 0;
    return Profile::removeKey(file, section, key) ? 1 : 0;
}

int INIFunctions::DeleteKeyValue(const QString &file, const QString &section, const QString &key)
{
    if (!keyPresent(file, section, key, QStringLiteral("DeleteKeyValue")))
        return 0;
    // The key line stays, with an empty value after the "=".
    return Profile::write(file, section, key, QString()) ? 1 : 0;
}

bool INIFunctions::SectionExists(const QString &file, const QString &section)
{
    if (!checkFile(file))
        return false;
    return sectionLine(lines(file), section) >= 0;
}

int INIFunctions::NumSections(const QString &file)
{
    if (!checkFile(file))
        return 0;
    return countSections(lines(file));
}

// Counts every "=" line in the file, including lines above the first section and comment lines, so
// the total can exceed the sum of NumKeys over all sections.
int INIFunctions::NumAllKeys(const QString &file)
{
    if (!checkFile(file))
        return 0;
    int n = 0;
    for (const QString &line : lines(file))
        if (IsKeyLine(line))
            ++n;
    return n;
}

int INIFunctions::NumKeys(const QString &file, const QString &section)
{
    if (!checkFile(file))
        return 0;
    const QStringList l = lines(file);
    const qsizetype header = requireSection(l, section, QStringLiteral("NumKeys"));
    if (header < 0)
        return 0;
    return countKeys(l, header);
}

QString INIFunctions::GetSection(const QString &file, int index)
{
    if (!checkFile(file))
        return QString();
    const QStringList l = lines(file);
    const qsizetype i = sectionLineByIndex(l, index);
    // An out-of-range index gives an empty string with no message.
    if (i < 0)
        return QString();
    const QString &line = l.at(i);
    // Strips the first and last characters: "[Main]" gives "Main".
    return line.mid(1, line.size() - 2);
}

int INIFunctions::GetSectionIndex(const QString &file, const QString &section)
{
    if (!checkFile(file))
        return 0;
    const QString header = sectionHeader(section);
    int n = 0;
    int found = -1;
    // The scan does not stop at a match, so with duplicate headers the last one's index is
    // returned.
    for (const QString &line : lines(file)) {
        if (IsSectionLine(line)) {
            if (line == header)
                found = n;
            ++n;
        }
    }
    if (found < 0) {
        sectionMissing(section, QStringLiteral("GetSectionIndex"));
        // A missing section returns 0, the same value as a match on the first section.
        return 0;
    }
    return found;
}

QString INIFunctions::GetKey(const QString &file, const QString &section, int index)
{
    if (!checkFile(file))
        return QString();
    const QStringList l = lines(file);
    const qsizetype header = requireSection(l, section, QStringLiteral("GetKey"));
    if (header < 0)
        return QString();
    // A negative index passes this test and the loop finds no match, giving an empty string with
    // no message.
    if (index > countKeys(l, header) - 1) {
        badIndex(QString::number(index) + QStringLiteral(", not a valid Key Index Number. ~(GetKey)"));
        return QString();
    }
    int n = 0;
    // Walks the same range as countKeys, so the index counts key lines of this section only.
    for (qsizetype i = header + 1; i < l.size() && !IsSectionLine(l.at(i)); ++i) {
        if (IsKeyLine(l.at(i))) {
            if (n == index)
                return KeyName(l.at(i));
            ++n;
        }
    }
    return QString();
}

QString INIFunctions::GetKey2(const QString &file, int sectionIndex, int keyIndex)
{
    if (!checkFile(file))
        return QString();
    const QStringList l = lines(file);
    const qsizetype header = sectionLineByIndex(l, sectionIndex);
    if (header < 0)
        return QString();
    // Counting goes on past later section lines: callers keep the key index
    // below the section's key count.
    int n = 0;
    for (qsizetype i = header + 1; i < l.size(); ++i) {
        if (IsKeyLine(l.at(i))) {
            if (n == keyIndex)
                return KeyName(l.at(i));
            ++n;
        }
    }
    return QString();
}

bool INIFunctions::KeyExists(const QString &file, const QString &section, const QString &key)
{
    if (!checkFile(file))
        return false;
    const QStringList l = lines(file);
    const qsizetype header = requireSection(l, section, QStringLiteral("KeyExists"));
    if (header < 0)
        return false;
    return matchingKeyIndex(l, header, key) >= 0;
}

bool INIFunctions::KeyExists2(const QString &file, int sectionIndex, const QString &key)
{
    if (!checkFile(file))
        return false;
    const QStringList l = lines(file);
    // A negative index passes here; sectionLineByIndex then returns -1 and the result is false
    // with no message.
    if (sectionIndex > countSections(l) - 1) {
        badIndex(QString::number(sectionIndex) +
                 QStringLiteral(", not a valid Section Index Number. ~(KeyExists2)"));
        return false;
    }
    const qsizetype header = sectionLineByIndex(l, sectionIndex);
    return header >= 0 && matchingKeyIndex(l, header, key) >= 0;
}

int INIFunctions::GetKeyIndex(const QString &file, const QString &section, const QString &key)
{
    if (!checkFile(file))
        return 0;
    const QStringList l = lines(file);
    const qsizetype header = requireSection(l, section, QStringLiteral("GetKeyIndex"));
    if (header < 0)
        return 0;
    const qsizetype index = matchingKeyIndex(l, header, key);
    if (index < 0) {
        keyMissing(key, QStringLiteral("GetKetIndex"));
        return 0;
    }
    // A missing file, section or key also gives 0, after its message.
    return int(index);
}

int INIFunctions::GetKeyIndex2(const QString &file, int sectionIndex, const QString &key)
{
    if (!checkFile(file))
        return 0;
    const QStringList l = lines(file);
    if (sectionIndex > countSections(l) - 1) {
        badIndex(QString::number(sectionIndex) +
                 QStringLiteral(", not a valid Section Index Number. ~(GetKeyIndex2)"));
        return 0;
    }
    // The section is found again by its name, as the first line of that name.
    const qsizetype byIndex = sectionLineByIndex(l, sectionIndex);
    // With duplicate headers, sectionLine below returns the first of that name, which may lie
    // above the indexed line.
    const QString name = byIndex < 0 ? QString() : l.at(byIndex).mid(1, l.at(byIndex).size() - 2);
    const qsizetype header = sectionLine(l, name);
    const qsizetype index = header < 0 ? -1 : matchingKeyIndex(l, header, key);
    if (index < 0) {
        keyMissing(key, QStringLiteral("GetKetIndex2"));
        return 0;
    }
    return int(index);
}

int INIFunctions::RenameSection(const QString &file, const QString &oldName, const QString &newName)
{
    if (!checkFile(file))
        return 0;
    const QStringList l = lines(file);
    const qsizetype header = requireSection(l, oldName, QStringLiteral("RenameSection"));
    if (header < 0)
        return 0;
    // The empty key and value leave only the new section name to be tested.
    if (!writable(file, newName, QString()))
        return 0;
    if (sectionLine(l, newName) >= 0) {
        m_prompter.message(newName + QStringLiteral(" allready exists.  ~(RenameSection)"),
                           QStringLiteral("Duplicate Section"), Buttons::Ok, Icon::Information);
        return 0;
    }
    // Drops only the empty or all-blank lines at the start of a part; later blank lines stay.
    auto dropLeadingBlanks = [](QStringList part) {
        while (!part.isEmpty() && part.first().trimmed().isEmpty())
            part.removeFirst();
        return part;
    };
    // Example: lines "", "[a]", "", "x=1" renamed to b give empty head, tail "x=1", output "[b]",
    // "x=1"; blank lines at the file's top and under the old header are lost.
    const QStringList head = dropLeadingBlanks(l.mid(0, header));
    const QStringList tail = dropLeadingBlanks(l.mid(header + 1));
    QStringList out;
    if (!head.isEmpty())
        out += head;
    out.append(sectionHeader(newName));
    out += tail;
    return Profile::writeLines(file, out) ? 1 : 0;
}

int INIFunctions::RenameKey(const QString &file, const QString &section, const QString &oldKey,
                            const QString &newKey)
{
    if (!checkFile(file))
        return 0;
    const QStringList l = lines(file);
    const qsizetype header = requireSection(l, section, QStringLiteral("RenameKey"));
    if (header < 0)
        return 0;
    if (matchingKeyIndex(l, header, oldKey) < 0) {
        keyMissing(oldKey, QStringLiteral("RenameKey"));
        return 0;
    }
    if (!writable(file, section, newKey))
        return 0;
    // Uses the same prefix match, so renaming to "Col" is refused when "Color=red" is in the
    // section.
    if (matchingKeyIndex(l, header, newKey) >= 0) {
        m_prompter.message(newKey + QStringLiteral(" allready exists in the section, ") + section +
                               QStringLiteral(".  ~(RenameKey)"),
                           QStringLiteral("Duplicate Key."), Buttons::Ok, Icon::Information);
        return 0;
    }
    // Read before the old line is removed; the value is trimmed and cut to MaxValueLength.
    const QString value = profileRead(file, section, oldKey);
    if (!Profile::removeKey(file, section, oldKey))
        return 0;
    // With no line matching the new name, Profile::write inserts it after the section's last key
    // line, so the key moves to the end of its section's keys.
    return Profile::write(file, section, newKey, value) ? 1 : 0;
}

} // namespace kova
