#include "resources/HTMLGen.h"

#include "common/HtmlText.h"
#include "common/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace kova::resources
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");
const QString NameColour = QStringLiteral("<font size=\"4\" color=\"#00FF00\">");
const QString ValueColour = QStringLiteral("<font size=\"4\" color=\"#FF3333\">");
const QString HeadingColour = QStringLiteral("<font color=\"white\">");
const QString LinkOpen = QStringLiteral("<a href=\"");
const QString LinkClose = QStringLiteral("\"");
const QString Indent3 = QStringLiteral("&nbsp;&nbsp;&nbsp");
const QString Indent6 = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp");

QString lines(std::initializer_list<const char *> list)
{
    QString out;
    for (const char *l : list)
        out += QString::fromUtf8(l) + CRLF;
    return out;
}

QString webLink(const QString &base, const QString &path, const QString &file, const QString &caption)
{
    return Indent3 + LinkOpen + Html::address(base) + path + Html::fileAddress(file) + LinkClose +
           QStringLiteral(">") + QStringLiteral("<b>") + caption + QStringLiteral("</b>") +
           QStringLiteral("</a>") + QStringLiteral("<br>") + CRLF;
}

QString ftpLink(const QString &base, const QString &file, const QString &caption)
{
    return Indent6 + LinkOpen + Html::address(base) + Html::fileAddress(file) + LinkClose +
           QStringLiteral(">") + Html::text(caption) + QStringLiteral("</a>") + QStringLiteral("<br>") + CRLF;
}

QString valueLine(const QString &label, const QString &value)
{
    return QStringLiteral("<b>") + label + QStringLiteral("</b>") + QStringLiteral("&nbsp;&nbsp;") +
           ValueColour + QStringLiteral("<b>") + Html::attribute(value) + QStringLiteral("</b>") +
           QStringLiteral("</font>") + QStringLiteral("<br>") + CRLF;
}
} // namespace

DownloadSites DownloadSites::defaults()
{
    DownloadSites s;
    s.MirrorURL1 = QStringLiteral("http://mirror1.kovador.example.com/");
    s.MirrorURL2 = QStringLiteral("http://mirror2.kovador.example.com/");
    s.UhsFilesURL = QStringLiteral("http://www.uhs-hints.example.com/");
    s.FtpMirror1URL = QStringLiteral("ftp://ftp.telenor.example.sk/pub/patches/pc-patches/general-patches/");
    s.FtpMirror2Host = QStringLiteral("ftp.patches.example.ch");
    s.FtpUser = QStringLiteral("anonymous");
    s.FtpPassword = QStringLiteral("kova2k@kovador.example.com");
    s.FtpMirror2Provider = QStringLiteral("Alpine Net Hosting");
    s.BannerScriptURL = QStringLiteral("http://www.kovador.example.com/banner.js");
    return s;
}

DownloadSites DownloadSites::fromSettings(const SettingsStore *store)
{
    DownloadSites s = defaults();
    if (!store)
        return s;
    const QString section = QString::fromLatin1(SettingsSection);
    auto take = [&](QString &field, const char *key) {
        const QString v = store->value(section, QString::fromLatin1(key));
        if (!v.isEmpty())
            field = v;
    };
    take(s.MirrorURL1, "MirrorURL1");
    take(s.MirrorURL2, "MirrorURL2");
    take(s.UhsFilesURL, "UhsFilesURL");
    take(s.FtpMirror1URL, "FtpMirror1URL");
    take(s.FtpMirror2Host, "FtpMirror2Host");
    take(s.FtpUser, "FtpUser");
    take(s.FtpPassword, "FtpPassword");
    take(s.FtpMirror2Provider, "FtpMirror2Provider");
    take(s.BannerScriptURL, "BannerScriptURL");
    return s;
}

QString DownloadSites::ftpMirror2Base() const
{
    QString login = QString::fromLatin1(QUrl::toPercentEncoding(FtpUser));
    if (!FtpPassword.isEmpty())
        login += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(FtpPassword));
    return QStringLiteral("ftp://") + login + QLatin1Char('@') + FtpMirror2Host +
           QStringLiteral("/pub/pc-patches/general-patches/");
}

QString DownloadSites::ftpMirror2Caption() const
{
    return QStringLiteral("Switzerland : ") + FtpMirror2Provider + QStringLiteral(" (http)");
}

QString headPiece()
{
    return lines({"<html>",
                  "<head>",
                  "<title>Kovador Database - CD Cracks</title>",
                  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
                  "<style>",
                  "A:VISITED {",
                  "\t",
                  "\tcolor :  #CCCCCC;",
                  "; text-decoration: none",
                  "}",
                  "",
                  "A:LINK {",
                  "\t",
                  "\tcolor :  #CCCCCC;",
                  "\tcursor :  auto;",
                  "; text-decoration: none",
                  "}",
                  "",
                  "A:HOVER {",
                  "\t",
                  "\ttext-decoration :  underline;",
                  "\tcolor :  #00FF00;",
                  "}",
                  "",
                  "A:ACTIVE {",
                  "\t",
                  "\tbackground :  Silver;",
                  "\tcolor :  Red;",
                  "}",
                  "</style>",
                  "</head>",
                  "",
                  "<body bgcolor=\"black\" alink=\"silver\" text=\"#FFFFFF\">"});
}

QString bottomPiece(const QString &bannerScriptURL)
{
    return QStringLiteral("<br>") + CRLF + QStringLiteral(" <script language=\"JavaScript\" src=\"") +
           Html::address(bannerScriptURL) + QStringLiteral("\"></script>") + CRLF +
           QStringLiteral("</body>") + CRLF + QStringLiteral("</html>") + CRLF;
}

QString buildSectionPage(const SectionInfo &section, const SectionEntry &entry, const DownloadSites &sites)
{
    const bool patches = section.layout == ListLayout::Patches;
    QString page = headPiece() + CRLF;
    page += QStringLiteral("<b>") + NameColour + Html::attribute(entry.name) + QStringLiteral("</font>") +
            QStringLiteral("</b>") + QStringLiteral("<br>") + CRLF;
    if (patches) {
        page += valueLine(QStringLiteral("File Size:"), entry.size);
        page += valueLine(QStringLiteral("File Date:"), entry.date);
    }
    page += QStringLiteral("<br>") + CRLF;

    if (section.id == QLatin1String("Cracks")) {
        page += webLink(sites.MirrorURL1, QStringLiteral("pcfixes/"), entry.file,
                        QStringLiteral("Download Crack Mirror 1"));
        page += webLink(sites.MirrorURL2, QStringLiteral("pcfixes/"), entry.file,
                        QStringLiteral("Download Crack Mirror 2"));
    } else if (section.id == QLatin1String("Trainers")) {
        page += webLink(sites.MirrorURL1, QStringLiteral("trainfiles/"), entry.file,
                        QStringLiteral("Download Trainer Mirror 1"));
        page += webLink(sites.MirrorURL2, QStringLiteral("trainfiles/"), entry.file,
                        QStringLiteral("Download Trainer Mirror 2"));
    } else if (section.id == QLatin1String("UhsHints")) {
        page += webLink(sites.UhsFilesURL, QStringLiteral("files/"), entry.file,
                        QStringLiteral("Download UHS File"));
    } else if (patches) {
        page += HeadingColour + Indent3 + QStringLiteral("<b>") + QStringLiteral("<u>") +
                QStringLiteral("Download Sites") + QStringLiteral("</u>") + QStringLiteral("</b>") +
                QStringLiteral("<br>") + CRLF;
        page += QStringLiteral("<br>") + CRLF;
        page += ftpLink(sites.FtpMirror1URL, entry.file, QStringLiteral("Slovakia mirror: Telenor Internet"));
        page += ftpLink(sites.ftpMirror2Base(), entry.file, sites.ftpMirror2Caption());
    }
    page += QStringLiteral("<br>") + CRLF;
    page += bottomPiece(sites.BannerScriptURL);
    if (patches)
        page += QStringLiteral("<br>");
    return page;
}

bool writeSectionPage(const QString &path, const QString &pageText)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Html::encode(pageText + CRLF);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace kova::resources
