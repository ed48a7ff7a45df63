#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;

namespace kova
{
class INIFunctions;
class Prompter;
} // namespace kova

namespace kova::updater
{

// Names of the files the updater keeps beside itself.
inline QString settingsFileName()
{
    return QStringLiteral("KOVASettings.ini");
}
inline QString installedFileName()
{
    return QStringLiteral("current.ini");
}

// Key names of a section in file order, read through the INI library (which
// reports a missing file or section).
QStringList sectionKeys(INIFunctions &ini, const QString &file, const QString &section);

// Makes the path the file the settings reads use and gives the category
// names (the keys of "Categories").
QStringList OpenINI(INIFunctions &ini, const QString &path);

// Fetches the address and stores it in the folder under the file name in the
// stored form. A failure shows "The document you requested could not be
// found." and leaves the copy of an earlier run as it was. With a public key,
// the file's signature (the address + ".sig") must match it; a file that is
// unsigned or wrongly signed is refused with its own message, and the copy
// of an earlier run is removed, so that nothing of a refused file is used.
bool DownloadUP(QNetworkAccessManager &manager, Prompter &prompter, const QString &folder,
                const QString &address, const QString &fileName, int stallMs = 30000,
                const QByteArray &publicKey = QByteArray());

// The start-up downloads: the master settings, then each category's catalogue.
class UpdaterStartup
{
public:
    UpdaterStartup(QNetworkAccessManager &manager, Prompter &prompter, INIFunctions &ini,
                   QString updaterFolder, QString settingsUrl);
    // Called with the text of the splash's label before each download.
    std::function<void(const QString &)> onLabel;
    // A request that receives nothing for this long fails.
    int stallMs = 30000;
    // The update key; empty: files are not checked.
    QByteArray publicKey;
    void run();
    const QStringList &categories() const { return m_categories; }

private:
    QNetworkAccessManager &m_manager;
    Prompter &m_prompter;
    INIFunctions &m_ini;
    QString m_folder;
    QString m_url;
    QStringList m_categories;
};

} // namespace kova::updater
