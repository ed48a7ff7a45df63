#pragma once
#include "updater/Catalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kova
{
class Prompter;
class SettingsStore;
} // namespace kova

namespace kova::updater
{

// The folder an update of a category is installed into, from the main
// program's settings; empty for an unknown category or when the main
// program's folder is not known.
QString InstallDestination(const QString &category, const SettingsStore &settings);

// What the installer shows while it works. The window implements it; tests
// record it.
class InstallView
{
public:
    virtual ~InstallView() = default;
    virtual void setFileLabel(const QString &text) = 0;
    virtual void setArchiveLabel(const QString &text) = 0;
    // Fills the progress strip from the left over the fraction (0 clears it).
    virtual void setProgress(double fraction) = 0;
    virtual void setPercent(const QString &text) = 0;
    // Lets the window process its events (the view decides how often).
    virtual void pumpEvents() = 0;
};

// Where a completed install is recorded: the update counts as installed
// only once "current.ini" holds it.
struct InstallRecord {
    QString currentIni;
    QString category;
    CatalogueEntry entry;

    bool isSet() const { return !currentIni.isEmpty(); }
};

// Looks beside each destination for installs that a kill or a power cut
// interrupted, and puts each back exactly as it was before (or finishes it,
// when every entry had been moved into place and only the record was
// missing), removing what they left behind. One line per install dealt with,
// for the user; a line beginning with "Error" when a file could not be put
// back (it then stays in the install's work folder, which is kept).
QStringList RecoverInterruptedInstalls(const QStringList &destinations);
// The destinations of every category, from the main program's settings.
QStringList AllInstallDestinations(const SettingsStore &settings);

// Shows the message of a library result and says whether to go on.
bool CheckRarResult(int code, const QString &archiveName, const QString &fileName, Prompter &prompter);

// Writes all the bytes to an open file, flushes them to the disk and closes it; false when any of
// it failed. The file is closed either way.
bool WriteAllSyncedAndClose(int fd, const QByteArray &bytes);

// Installs an archive all or nothing, in two passes. The first ("testing")
// unpacks every entry into a staging folder beside the destination, which
// decompresses and checks each one once and adds up the sizes; the second
// moves the entries into the destination with progress. A failed entry, a
// stop or an abort in either pass leaves the destination as it was: the
// second pass starts only when every entry was staged and puts back what it
// replaced when it cannot finish.
class Installer
{
public:
    enum class Outcome {
        Completed,   // every entry installed
        Stopped,     // a library result ended it
        Aborted,     // Cancel
        Missing,     // no archive
        Failed,      // some entries could not be written: none was installed
        NotRecorded, // "current.ini" could not record it: its files were put back
    };

    Installer(Prompter &prompter, InstallView *view = nullptr);

    Outcome ExtractArchive(const QString &destination, const QString &archivePath,
                           const QString &password = QString());
    // Record the update in "current.ini" as the last step of the install.
    void setRecord(const InstallRecord &record) { m_record = record; }
    // Ends the running pass after the current entry.
    void abort() { m_abort = true; }
    bool aborted() const { return m_abort; }

    qint64 totalSize() const { return m_total; }
    qint64 extractedSize() const { return m_extracted; }
    int entriesExtracted() const { return m_count; }
    // Entries refused or not written (the others went on).
    int entriesFailed() const { return m_failedNames.size(); }
    const QStringList &failedEntries() const { return m_failedNames; }
    // One sentence on why the archive was not installed, for the outcome.
    QString problem(Outcome outcome) const;
    // The archive itself is of no use (not an archive, cut short, damaged, a
    // compression bomb): downloading it again is the only way on. A stop for
    // any other reason (no staging folder, a full disk) keeps the download.
    bool archiveUnusable() const;

private:
    struct Staged {
        QString name;
        qint64 size = 0;
    };
    bool check(int code);
    void entryFailed(const QString &name, int code);
    Outcome stage(const QString &staging, const QString &archivePath, const QString &password);
    Outcome moveIntoPlace(const QString &work, const QString &root, const QString &archivePath);
    void setLabels(const QString &archive, const QString &file);

    Prompter &m_prompter;
    InstallView *m_view;
    qint64 m_total = 0;
    qint64 m_extracted = 0;
    int m_count = 0;
    QStringList m_failedNames;
    QList<Staged> m_staged;
    bool m_abort = false;
    bool m_goOn = true;
    int m_stopCode = 0;
    QString m_archiveName;
    QString m_fileName;
    InstallRecord m_record;
    QString m_recordProblem;
    QStringList m_undoProblems;
};

} // namespace kova::updater
