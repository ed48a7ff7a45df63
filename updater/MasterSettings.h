#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "updater/UpdateChecks.h"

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
// the file's signature (the address + ".sig") must match it, name the file,
// be in date and carry a serial no lower than the last one accepted; a file
// that fails is refused with its own message, which says whether the copy of
// an earlier run (kept as it was) is used. Without a key nothing is taken
// unless the trust allows unsigned files.
// *shown gets the message shown, if any.
bool DownloadUP(QNetworkAccessManager &manager, Prompter &prompter, const QString &folder,
                const QString &address, const QString &fileName, int stallMs = 30000,
                const UpdateTrust &trust = UpdateTrust(), QString *shown = nullptr);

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
    // The update key and what is taken without one.
    UpdateTrust trust;
    void run();
    const QStringList &categories() const { return m_categories; }
    // The files refused for their signature, their name or the missing key,
    // one line each, for the window to keep showing.
    const QStringList &refusals() const { return m_refusals; }

private:
    QNetworkAccessManager &m_manager;
    Prompter &m_prompter;
    INIFunctions &m_ini;
    QString m_folder;
    QString m_url;
    QStringList m_categories;
    QStringList m_refusals;
};

} // namespace kova::updater
