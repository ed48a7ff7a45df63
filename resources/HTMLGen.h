#pragma once
#include "resources/SectionList.h"

#include <QString>

namespace kova
{
class SettingsStore;
}

namespace kova::resources
{

// Addresses that go into the download pages. They are settings (section
// "Downloads" of the per-user store) so a moved mirror needs no new program.
struct DownloadSites {
    QString MirrorURL1;     // crack and trainer mirror 1, ends in "/"
    QString MirrorURL2;     // crack and trainer mirror 2, ends in "/"
    QString UhsFilesURL;    // hint-file site, ends in "/"
    QString FtpMirror1URL;  // first FTP mirror, full base ending in "/"
    QString FtpMirror2Host; // second FTP mirror's host
    QString FtpUser;        // its login
    QString FtpPassword;    // its password: goes into the link only
    QString FtpMirror2Provider;
    QString BannerScriptURL;

    static constexpr const char *SettingsSection = "Downloads";
    static DownloadSites defaults();
    // The stored values, each falling back to its default when absent or
    // empty; with no store, the defaults.
    static DownloadSites fromSettings(const SettingsStore *store);

    // "ftp://user:password@host/pub/pc-patches/general-patches/", the login
    // percent-encoded so any character in it keeps the address whole.
    QString ftpMirror2Base() const;
    QString ftpMirror2Caption() const;
};

// The fixed pieces of the page.
QString headPiece();
QString bottomPiece(const QString &bannerScriptURL);

// The whole page text of one entry (without the final CR LF that the file
// gets when written).
QString buildSectionPage(const SectionInfo &section, const SectionEntry &entry, const DownloadSites &sites);

// Writes the page text and one CR LF, Windows-1252, replacing the file; the
// folder is created when missing. False when it cannot be written.
bool writeSectionPage(const QString &path, const QString &pageText);

} // namespace kova::resources
