#pragma once
#include <QString>

namespace kova {
class Prompter;
class SettingsStore;
}

namespace kova::updater {

// The folder an update of a category is installed into, from the main
// program's settings; empty for an unknown category or when the main
// program's folder is not known.
QString InstallDestination(const QString &category, const SettingsStore &settings);

// What the installer shows while it works. The window implements it; tests
// record it.
class InstallView {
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

// Shows the message of a library result and says whether to go on.
bool CheckRarResult(int code, const QString &archiveName, const QString &fileName, Prompter &prompter);

// Unpacks an archive in two passes: the first tests every entry and adds up
// the sizes, the second extracts with progress.
class Installer {
public:
    enum class Outcome { Completed, Stopped, Aborted, Missing };

    Installer(Prompter &prompter, InstallView *view = nullptr);

    Outcome ExtractArchive(const QString &destination, const QString &archivePath,
                           const QString &password = QString());
    // Ends the running pass after the current entry.
    void abort() { m_abort = true; }
    bool aborted() const { return m_abort; }

    qint64 totalSize() const { return m_total; }
    qint64 extractedSize() const { return m_extracted; }
    int entriesExtracted() const { return m_count; }
    // Entries refused or not written (the others went on).
    int entriesFailed() const { return m_failed; }

private:
    bool check(int code);

    Prompter &m_prompter;
    InstallView *m_view;
    qint64 m_total = 0;
    qint64 m_extracted = 0;
    int m_count = 0;
    int m_failed = 0;
    bool m_abort = false;
    bool m_goOn = true;
    QString m_archiveName;
    QString m_fileName;
};

} // namespace kova::updater
