// INI scanning (sections, keys, indexes) and the profile reader and writer
// over any file content.
#include "FuzzSupport.h"
#include "INIFunctions.h"
#include "ProfileFile.h"

using namespace kova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString file = fuzz::writeScratch(QStringLiteral("fuzz.ini"), bytes);
    fuzz::NullPrompter prompter;
    INIFunctions ini(prompter);

    for (const QString &line : QString::fromLatin1(bytes).split(QLatin1Char('\n'))) {
        INIFunctions::IsSectionLine(line);
        if (INIFunctions::IsKeyLine(line))
            INIFunctions::KeyName(line);
    }
    const int sections = qMin(ini.NumSections(file), 32);
    ini.NumAllKeys(file);
    for (int s = 0; s < sections; ++s) {
        const QString section = ini.GetSection(file, s);
        ini.SectionExists(file, section);
        ini.GetSectionIndex(file, section);
        const int keys = qMin(ini.NumKeys(file, section), 32);
        for (int k = 0; k < keys; ++k) {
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
