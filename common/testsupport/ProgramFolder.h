#pragma once
#include "common/AppContext.h"
#include "common/SettingsStore.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kova::test
{

// A program folder and settings of their own for a test, in a temporary
// folder that goes with the object:
//   <dir>/Kovador       the program folder (AppPaths::programFolder)
//   <dir>/settings.ini  the settings store
// A test fixture inherits it, so its members read as the test's own.
class ProgramFolder
{
public:
    ProgramFolder() = default;
    virtual ~ProgramFolder() = default;
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    // Makes the program folder at `folder` (by default <dir>/Kovador) with
    // `subFolders` in it, points AppPaths at it and opens fresh settings.
    void layOut(const QStringList &subFolders = {}, const QString &folder = QString());
    // Settings that start empty: a file left by an earlier round is removed.
    virtual void freshSettings();
    // The settings of a user who has started the program before and keeps
    // the cheat databases in `databases`: no first-run questions.
    void notFirstRun(const QString &databases);
    // A folder of the temporary folder (made): <dir>/<name>.
    QString makeFolder(const QString &name) const;
    // A path inside the program folder.
    QString filePath(const QString &relative) const { return program + QLatin1Char('/') + relative; }
    // A file of the program folder, written; false when it cannot be.
    bool write(const QString &relative, const QByteArray &bytes) const;
    // Copies files or folders of the shipped data (the output tree) into the
    // program folder under the same names; false when one is missing.
    bool copyShipped(const QStringList &entries) const;
    // Links every entry of the output tree but `except` into the program
    // folder: the shipped data as it is, for a test that only reads it.
    bool linkShipped(const QStringList &except = {}) const;
    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }

    QTemporaryDir dir;
    QString program;
    std::unique_ptr<SettingsStore> settings;
};

// A program folder with the scripted prompter and recording shell a window
// of the suite is made with; `context` names all three.
class TestProgram : public ProgramFolder
{
public:
    void freshSettings() override;

    ScriptedPrompter prompter;
    RecordingShell shell;
    AppContext context;
};

} // namespace kova::test
