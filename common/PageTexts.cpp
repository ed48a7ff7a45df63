/*
 * Supplies the stock HTML pieces of a generated cheat page and the two product addresses, taken
 * from a SettingsStore when one is given and from built-in defaults otherwise. Each piece is a
 * fixed list of lines joined by joinLines.
 */
#include "common/PageTexts.h"
#include "common/HtmlText.h"
#include "common/SettingsStore.h"

#include <initializer_list>

namespace kova::PageTexts
{

namespace
{
// Every line, the last included, ends with CR LF, so pieces can be appended one after another
// without adding breaks.
QString joinLines(std::initializer_list<QString> lines)
{
    QString out;
    for (const QString &l : lines)
        out += l + QLatin1String("\r\n");
    return out;
}

// A null store gives the fallback with no lookup; otherwise the key is asked for in the "Settings"
// group, with the fallback as default.
QString setting(const SettingsStore *settings, const QString &key, const QString &fallback)
{
    return settings ? settings->value(QStringLiteral("Settings"), key, fallback) : fallback;
}
} // namespace

QString homePageAddress(const SettingsStore *settings)
{
    return setting(settings, QStringLiteral("HomePage"), QStringLiteral("http://www.kovador.net/"));
}

QString downloadPageAddress(const SettingsStore *settings)
{
    return setting(settings, QStringLiteral("DownloadPage"),
                   QStringLiteral("http://www.kovador.net/prod-kova.htm"));
}

// Markers such as <:gametitlehead:> and <:gamecheat:> are left as is; nothing here replaces them.
// The template ends after the resource links, with body and html still open.
QString defaultPageTemplate()
{
    return joinLines({
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title><:gametitlehead:> - Made By Kovador!</title>"),
        QStringLiteral(
            "<meta name=\"keywords\"content=\"Cheats for <:gametitlehead:>, <:gamesystem:>, kovador\">"),
        QStringLiteral("<meta name=\"description\"content=\"Cheat codes for <:gametitlehead:> for the "
                       "<:gamesystem:> made with Kovador!\">"),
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

// Each address goes through Html::address before it is put between the href quotes; the block
// opens a center element it does not close.
QString defaultCreditBlock(const QString &homePage, const QString &downloadPage)
{
    return joinLines({
        QStringLiteral("<center> <table width=\"100%\" border=\"1\" cellspacing=\"2\" cellpadding=\"2\">"),
        QStringLiteral("   <td height=\"20\"><center>This cheat was created with <a href=\"") +
            Html::address(homePage) + QStringLiteral("\">Kovador!</a></center> </td>"),
        QStringLiteral("  </tr>"),
        QStringLiteral("    <td>"),
        QStringLiteral("    <center>"),
        QStringLiteral("     Download Kovador <a href=\"") + Html::address(downloadPage) +
            QStringLiteral("\">here</a>"),
        QStringLiteral("    </center>"),
        QStringLiteral("   </td>"),
        QStringLiteral("  </tr>"),
        QStringLiteral(" </table>"),
    });
}

// Closes the center element left open by the credit block, then body and html.
QString defaultClosingBlock()
{
    return joinLines({QStringLiteral("</center>"), QStringLiteral("</body>"), QStringLiteral("</html>")});
}

} // namespace kova::PageTexts
