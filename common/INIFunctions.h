#pragma once
#include <QString>
#include <QStringList>

namespace kova
{

class Prompter;

// Operations on INI-style files. Reading, writing and deleting values go
// through the profile equivalent (names without regard to case); everything
// that enumerates, counts, tests or renames scans the lines itself and
// compares names exactly. Failures are shown through the prompter and the
// result says that nothing was done; nothing is thrown.
class INIFunctions
{
public:
    explicit INIFunctions(Prompter &prompter);

    // The file that ReadCurrentValue and WriteCurrentValue use.
    QString CurrentIniFile;
    // The updater keeps a separate file for WriteCurrentValue.
    bool SeparateWriteFile = false;
    QString CurrentWriteFile;

    QString ReadValue(const QString &file, const QString &section, const QString &key);
    QString ReadCurrentValue(const QString &section, const QString &key);
    int WriteCurrentValue(const QString &value, const QString &section, const QString &key);
    int DeleteSection(const QString &file, const QString &section);
    int DeleteKey(const QString &file, const QString &section, const QString &key);
    int DeleteKeyValue(const QString &file, const QString &section, const QString &key);

    bool SectionExists(const QString &file, const QString &section);
    int NumSections(const QString &file);
    int NumAllKeys(const QString &file);
    int NumKeys(const QString &file, const QString &section);
    QString GetSection(const QString &file, int index);
    int GetSectionIndex(const QString &file, const QString &section);
    QString GetKey(const QString &file, const QString &section, int index);
    QString GetKey2(const QString &file, int sectionIndex, int keyIndex);
    bool KeyExists(const QString &file, const QString &section, const QString &key);
    bool KeyExists2(const QString &file, int sectionIndex, const QString &key);
    int GetKeyIndex(const QString &file, const QString &section, const QString &key);
    int GetKeyIndex2(const QString &file, int sectionIndex, const QString &key);
    int RenameSection(const QString &file, const QString &oldName, const QString &newName);
    int RenameKey(const QString &file, const QString &section, const QString &oldKey, const QString &newKey);

    static bool IsSectionLine(const QString &line);
    static bool IsKeyLine(const QString &line);
    // Text before the first "=", blanks included.
    static QString KeyName(const QString &line);

    // Values read through the profile come back cut to this many characters.
    static constexpr int MaxValueLength = 254;

private:
    bool checkFile(const QString &file);
    // Whether the entry can be written; a message saying why not otherwise.
    bool writable(const QString &file, const QString &section, const QString &key,
                  const QString &value = QString());
    void sectionMissing(const QString &section, const QString &context);
    void keyMissing(const QString &key, const QString &context);
    void badIndex(const QString &text);
    QString profileRead(const QString &file, const QString &section, const QString &key);
    // Scanning helpers without messages.
    static QStringList lines(const QString &file);
    static qsizetype sectionLine(const QStringList &lines, const QString &section);
    // The section's line, or -1 after the section message with the context.
    qsizetype requireSection(const QStringList &lines, const QString &section, const QString &context);
    static int countSections(const QStringList &lines);
    // The file, the section and a key matching the name exist; messages otherwise.
    bool keyPresent(const QString &file, const QString &section, const QString &key, const QString &context);
    static qsizetype sectionLineByIndex(const QStringList &lines, int index);
    static int countKeys(const QStringList &lines, qsizetype header);
    static qsizetype matchingKeyIndex(const QStringList &lines, qsizetype header, const QString &key);

    Prompter &m_prompter;
};

} // namespace kova
