#include "ShellTexts.h"

#include "AppPaths.h"

#include <QStringList>

namespace kova::shell {

namespace {
const QString Site = QStringLiteral("http://www.kovador.net");
const QString CrLf = QStringLiteral("\r\n");

QString joinLines(const QStringList &lines)
{
    QString out;
    for (const QString &l : lines)
        out += l + CrLf;
    return out;
}
} // namespace

QString homePageAddress()
{
    return Site + QStringLiteral("/");
}

QString productPageAddress()
{
    return Site + QStringLiteral("/prod-kova.htm");
}

QString techSupportAddress()
{
    return Site + QStringLiteral("/cgi-bin/UltimateBB/forumdisplay.cgi?action=topics&forum=Tech+Support!&number=3&DaysPrune=1000&LastLogin=");
}

QString contactMailAddress()
{
    return QStringLiteral("mailto:kova@kovador.net");
}

QString defaultPageTemplate()
{
    return joinLines({
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title><:gametitlehead:> - Made By Kovador!</title>"),
        QStringLiteral("<meta name=\"keywords\"content=\"Cheats for <:gametitlehead:>, <:gamesystem:>, kovador\">"),
        QStringLiteral("<meta name=\"description\"content=\"Cheat codes for <:gametitlehead:> for the <:gamesystem:> made with Kovador!\">"),
        QStringLiteral("<body bgcolor=\"#FFFFFF\" text=\"#000000\">"),
        QStringLiteral("<h1 align=\"center\"><font color=\"#FF3333\"><:gametitlehead:></font></h1>"),
        QStringLiteral("<font face=\"Verdana\" color=\"#000000 size=\"3\">"),
        QStringLiteral("<p>"),
        QStringLiteral("<:gamecheat:>"),
        QStringLiteral("</font>"),
        QStringLiteral("</p>"),
        QStringLiteral("<b> More Resources </b><br>"),
        QStringLiteral("<a href=\"<:gametitle:>.htm\">Cheat Codes</a> | "),
        QStringLiteral("<a href=\"<:gametitle:>-strategy.htm\">Strategy</a> "),
        QStringLiteral("  | <a href=\"<:gametitle:>-tips.htm\">Tips n' Tricks</a>"),
    });
}

QString defaultCreditBlock()
{
    return joinLines({
        QStringLiteral("<center> <table width=\"100%\" border=\"1\" cellspacing=\"2\" cellpadding=\"2\">"),
        QStringLiteral("   <td height=\"20\"><center>This cheat was created with <a href=\"") + homePageAddress()
            + QStringLiteral("\">Kovador!</a></center> </td>"),
        QStringLiteral("  </tr>"),
        QStringLiteral("    <td>"),
        QStringLiteral("    <center>"),
        QStringLiteral("     Download Kovador <a href=\"") + productPageAddress() + QStringLiteral("\">here</a>"),
        QStringLiteral("    </center>"),
        QStringLiteral("   </td>"),
        QStringLiteral("  </tr>"),
        QStringLiteral(" </table>"),
    });
}

QString defaultClosingBlock()
{
    return joinLines({QStringLiteral("</center>"), QStringLiteral("</body>"), QStringLiteral("</html>")});
}

QString progressStatusText(qint64 progress, qint64 maximum)
{
    return QStringLiteral("Reading ") + QString::number(progress) + QStringLiteral(" Bytes  of  ")
        + QString::number(double(maximum) / 1000.0, 'g', 15) + QStringLiteral(" KBytes");
}

QString compiledHelpFile(const QString &programFolder)
{
    return AppPaths::join(programFolder, QStringLiteral("\\HelpCheat.Chm"));
}

QString htmlHelpFile(const QString &programFolder)
{
    return AppPaths::join(programFolder, QStringLiteral("\\help\\HelpCheat.html"));
}

} // namespace kova::shell
