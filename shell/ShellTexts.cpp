/*
 * Supplies the product's fixed web and mail addresses, the default texts of the HTML export, the
 * mini browser's progress line and the two help file paths. Most of these hand off to PageTexts;
 * the support forum and contact addresses are built here.
 */
#include "shell/ShellTexts.h"

#include "common/AppPaths.h"
#include "common/PageTexts.h"

#include <QStringList>

namespace kova::shell
{

namespace
{
const QString Site = QStringLiteral("http://www.kovador.net");
} // namespace

QString homePageAddress()
{
    return PageTexts::homePageAddress();
}

QString productPageAddress()
{
    return PageTexts::downloadPageAddress();
}

QString techSupportAddress()
{
    return Site +
           QStringLiteral(
               "/cgi-bin/UltimateBB/"
               "forumdisplay.cgi?action=topics&forum=Tech+Support!&number=3&DaysPrune=1000&LastLogin=");
}

QString contactMailAddress()
{
    return QStringLiteral("mailto:kova@kovador.net");
}

QString defaultPageTemplate()
{
    return PageTexts::defaultPageTemplate();
}

QString defaultCreditBlock(const SettingsStore *settings)
{
    // Both addresses are fetched with the given settings pointer and handed to the credit block
    // builder.
    return PageTexts::defaultCreditBlock(PageTexts::homePageAddress(settings),
                                         PageTexts::downloadPageAddress(settings));
}

QString defaultClosingBlock()
{
    return PageTexts::defaultClosingBlock();
}

QString progressStatusText(qint64 progress, qint64 maximum)
{
    // 'g' with precision 15 drops trailing zeros: progress 2048 with maximum 123456 gives "Reading
    // 2048 Bytes  of  123.456 KBytes", and maximum 5000 shows as "5".
    return QStringLiteral("Reading ") + QString::number(progress) + QStringLiteral(" Bytes  of  ") +
           QString::number(double(maximum) / 1000.0, 'g', 15) + QStringLiteral(" KBytes");
}

QString compiledHelpFile(const QString &programFolder)
{
    // Only builds the path; neither this nor htmlHelpFile checks whether the file exists.
    return AppPaths::join(programFolder, QStringLiteral("\\HelpCheat.Chm"));
}

QString htmlHelpFile(const QString &programFolder)
{
    return AppPaths::join(programFolder, QStringLiteral("\\help\\HelpCheat.html"));
}

} // namespace kova::shell
