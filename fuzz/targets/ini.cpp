// INI scanning (sections, keys, indexes) and the profile reader and writer
// over any file content.
//
// Every INI operation reads the whole file again (as the profile functions
// do), so walking every key of every section costs the square of the file's
// size; a few sections and keys per input, chosen by the input, reach the
// same code at a fraction of the cost.
#include "common/INIFunctions.h"
#include "common/ProfileFile.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;

namespace
{
// The first index and one more chosen by the input, both below count.
QList<int> pick(int count, uint8_t choice)
{
    if (count <= 0)
        return {};
    const int other = choice % count;
    return other == 0 ? QList<int>{0} : QList<int>{0, other};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString file = fuzz::writeScratch(QStringLiteral("fuzz.ini"), bytes);
    fuzz::NullPrompter prompter;
    INIFunctions ini(prompter);
    const uint8_t choice = size ? data[size / 2] : 0;

    for (const QString &line : QString::fromLatin1(bytes).split(QLatin1Char('\n'))) {
        INIFunctions::IsSectionLine(line);
        if (INIFunctions::IsKeyLine(line))
            INIFunctions::KeyName(line);
    }
    const int sections = ini.NumSections(file);
    ini.NumAllKeys(file);
    for (int s : pick(sections, choice)) {
        const QString section = ini.GetSection(file, s);
        if (!ini.SectionExists(file, section))
            fuzz::fail("a listed section does not exist", section);
        ini.GetSectionIndex(file, section);
        const int keys = ini.NumKeys(file, section);
        for (int k : pick(keys, uint8_t(choice / 7 + s))) {
            const QString key = ini.GetKey(file, section, k);
            ini.GetKey2(file, s, k);
            ini.KeyExists(file, section, key);
            ini.KeyExists2(file, s, key);
            ini.GetKeyIndex(file, section, key);
            ini.GetKeyIndex2(file, s, key);
            ini.ReadValue(file, section, key);
            Profile::read(file, section, key, QStringLiteral("default"));
        }
    }
    ini.GetSection(file, sections + 1);
    ini.ReadValue(file, QStringLiteral("Settings"), QStringLiteral("Path"));

    // A value written is the value read afterwards, whatever the file held.
    const QString value = QStringLiteral("written value");
    if (Profile::write(file, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), value)) {
        const QString back = Profile::read(file, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"));
        if (back != value)
            fuzz::fail("a written value does not read back", back);
    }
    return 0;
}
