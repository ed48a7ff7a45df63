#include "resources/ReviewFile.h"

#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/ProfileFile.h"

#include <algorithm>

namespace kova::resources
{

QList<std::pair<QString, QString>> Review::keyValues() const
{
    QList<std::pair<QString, QString>> kv = {
        {QStringLiteral("Company"), Company},
        {QStringLiteral("OverallRate"), OverallRate},
        {QStringLiteral("Graphics"), Graphics},
        {QStringLiteral("Sound"), Sound},
        {QStringLiteral("Gameplay"), Gameplay},
        {QStringLiteral("Control"), Control},
        {QStringLiteral("Highs"), Highs},
        {QStringLiteral("Lows"), Lows},
        {QStringLiteral("FinalVerdict"), FinalVerdict},
    };
    for (int i = 0; i < 5; ++i)
        kv.append({QStringLiteral("ReviewLine%1").arg(i + 1), ReviewLine[i]});
    return kv;
}

QString Review::reviewText() const
{
    QStringList parts(ReviewLine.begin(), ReviewLine.end());
    return parts.join(QStringLiteral("\r\n\r\n"));
}

QStringList reviewSystems(INIFunctions &ini, const QString &catalogue)
{
    QStringList systems;
    const int n = ini.NumKeys(catalogue, QStringLiteral("Reviews"));
    for (int k = 0; k < n; ++k)
        systems << ini.GetKey2(catalogue, 2, k);
    return systems;
}

QString reviewFileFor(INIFunctions &ini, const QString &catalogue, const QString &reviewsFolder,
                      const QString &system, QString *why)
{
    const QString name = ini.ReadValue(catalogue, QStringLiteral("Reviews"), system);
    return AppPaths::insideFolder(reviewsFolder, name, why);
}

QStringList sectionNames(INIFunctions &ini, const QString &file)
{
    QStringList names;
    const int m = ini.NumSections(file);
    for (int i = 0; i < m; ++i)
        names << ini.GetSection(file, i);
    return names;
}

QStringList sortedWithoutCase(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

Review readReview(INIFunctions &ini, const QString &file, const QString &game)
{
    Review r;
    auto read = [&](const char *key) { return ini.ReadValue(file, game, QString::fromLatin1(key)); };
    r.Company = read("Company");
    r.OverallRate = read("OverallRate");
    r.Graphics = read("Graphics");
    r.Sound = read("Sound");
    r.Gameplay = read("Gameplay");
    r.Control = read("Control");
    r.Highs = read("Highs");
    r.Lows = read("Lows");
    r.FinalVerdict = read("FinalVerdict");
    for (int i = 0; i < 5; ++i)
        r.ReviewLine[i] = ini.ReadValue(file, game, QStringLiteral("ReviewLine%1").arg(i + 1));
    return r;
}

bool writeKeys(INIFunctions &ini, const QString &file, const QString &section,
               const QList<std::pair<QString, QString>> &keyValues)
{
    ini.CurrentIniFile = file;
    // An entry the library refuses is found before anything is written, so a
    // refused entry leaves no half entry behind (the library says why).
    for (const auto &[key, value] : keyValues)
        if (!Profile::unwritableEntry(section, key, value).isEmpty()) {
            ini.WriteCurrentValue(value, section, key); // refused: only the message
            return false;
        }
    for (const auto &[key, value] : keyValues)
        ini.WriteCurrentValue(value, section, key);
    // The library's write reports nothing; a read-only file or folder would
    // otherwise pass for a saved entry.
    const QString missing = QStringLiteral("\x01missing\x01");
    for (const auto &[key, value] : keyValues)
        if (Profile::read(file, section, key, missing) != value.trimmed())
            return false;
    return true;
}

bool writeReview(INIFunctions &ini, const QString &file, const QString &game, const Review &review)
{
    return writeKeys(ini, file, game, review.keyValues());
}

} // namespace kova::resources
