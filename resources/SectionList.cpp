#include "resources/SectionList.h"

#include "common/CodePage.h"

#include <QFile>

namespace kova::resources
{

QList<SectionInfo> allSections()
{
    return {
        {QStringLiteral("Cracks"), QStringLiteral("\\data\\cracks.kova"), QStringLiteral("Game Cracks"),
         QStringLiteral("The Cracks"), QStringLiteral("Select this Crack...."),
         QStringLiteral("DownloadCrack.htm"), ListLayout::FileFirst},
        {QStringLiteral("Trainers"), QStringLiteral("\\data\\trainers.kova"), QStringLiteral("Game Trainers"),
         QStringLiteral("The Trainers"), QStringLiteral("Select this Trainer...."),
         QStringLiteral("DownloadTrainer.htm"), ListLayout::FileFirst},
        {QStringLiteral("Patches"), QStringLiteral("\\data\\patches.kova"), QStringLiteral("Game Patches"),
         QStringLiteral("The Patches"), QStringLiteral("Select this Patch...."),
         QStringLiteral("DownloadPatch.htm"), ListLayout::Patches},
        {QStringLiteral("UhsHints"), QStringLiteral("\\data\\uhsfiles.kova"), QStringLiteral("UHS Hints"),
         QStringLiteral("The Uhs Hint Files"), QStringLiteral("Select this UHS File...."),
         QStringLiteral("DownloadUhsFile.htm"), ListLayout::NameFirst},
    };
}

std::optional<SectionInfo> sectionInfo(const QString &id)
{
    for (const SectionInfo &s : allSections())
        if (s.id == id)
            return s;
    return std::nullopt;
}

QStringList splitListLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes.at(i) != '\r')
            continue;
        lines << CodePage::decode(bytes.mid(start, i - start));
        if (i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << CodePage::decode(bytes.mid(start));
    return lines;
}

namespace
{
int fieldsNeeded(ListLayout layout)
{
    return layout == ListLayout::Patches ? 4 : 2;
}
} // namespace

SectionListResult readSectionList(const QString &path, ListLayout layout)
{
    SectionListResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxListFileBytes)
        return result;
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() > MaxListFileBytes)
        return result;

    const QStringList lines = splitListLines(bytes);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QStringList f = line.split(QLatin1Char('|'));
        if (line.size() > MaxListLineLength || f.size() < fieldsNeeded(layout)) {
            result.badLine = i + 1;
            return result;
        }
        SectionEntry e;
        switch (layout) {
        case ListLayout::FileFirst:
            e.file = f.at(0);
            e.name = f.at(1);
            break;
        case ListLayout::NameFirst:
            e.name = f.at(0);
            e.file = f.at(1);
            break;
        case ListLayout::Patches:
            e.name = f.at(0);
            e.file = f.at(1);
            e.size = f.at(2);
            e.date = f.at(3);
            break;
        }
        result.entries << e;
    }
    result.ok = true;
    return result;
}

} // namespace kova::resources
