#pragma once
#include "cheatdb/ChtFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kova::cheatdb
{

class Database;
class TreeOperation;

// Emulator cheat files in and out of a cheat database.
//
// Each imported entry is an ordinary item (its title in Description, its
// code in Code), and its fields as the file gave them sit beside it in the
// table "chtentries", keyed by the item's ID:
//
//   chtentries  CodeID (the item), Fields (the entry's keys in file order:
//               "desc" and "code" stand for the item's own texts, other
//               keys carry their value), Description and Code (as the file
//               wrote them), ShownCode (what the Code box got from it).
//
// A program that knows nothing of the table still sees ordinary items; an
// item without a row there is written out as a plain entry.

// Creates "chtentries" when it is missing.
void SetupChtTable(Database &db);

struct ChtImportOptions {
    qint64 parentId = 0; // the new games go below it (0: the root)
    // Files go under an existing game whose title matches the file's base
    // title (tags in brackets, case, punctuation, "The" set aside).
    bool match = false;
    // Told before each file (done of total); false cancels the whole import.
    std::function<bool(int done, int total, const QString &file)> progress;
};

struct ChtImportReport {
    struct Skipped {
        QString file;
        QString reason;
    };
    struct Warning {
        QString file;
        qint64 entry = -1; // -1: the file as a whole
        int line = 0;
        QString text;
    };
    struct Placement {
        QString file;
        qint64 gameId = 0;
        QString game;
        bool existing = false; // merged into a game that was there before
        int added = 0;
        int present = 0;
    };
    int filesRead = 0;
    int gamesAdded = 0;
    int cheatsAdded = 0;
    int alreadyPresent = 0;
    bool cancelled = false;
    QList<Skipped> skipped;
    QList<Warning> warnings;
    QList<Placement> placements;
    // What the import added directly below an item that was there before:
    // (parent, item), for taking the whole import back in one step.
    QList<QPair<qint64, qint64>> topItems;
    qint64 itemsAdded = 0;

    bool complete() const { return !cancelled && skipped.isEmpty(); }
    // The closing report, as the window and kovadb show it.
    QString text() const;
};

// The files of a path: the file itself, or every file below a folder
// (sub-folders included), in name order. Content decides later which are
// cheat files.
QStringList ChtCandidateFiles(const QString &path);

// Imports files and folders in one transaction: nothing stays after a
// failure or a cancel. Throws only for database failures.
ChtImportReport ImportCht(Database &db, const QStringList &paths, const ChtImportOptions &options);

// A game's title for matching: bracketed tags, case, punctuation and a
// leading or trailing "The" set aside.
QString ChtMatchKey(const QString &title);

// The entries of an item's subtree as a file holds them: its items in the
// order they were added, a folder among them as a heading entry.
QList<ChtEntry> ChtEntriesOf(Database &db, qint64 gameId);
// Whether an item is written as one file (a game): it has an imported entry
// or a cheat with a code among its children.
bool IsChtGame(Database &db, qint64 id);
// A file name for a game's title: characters a file name cannot hold
// replaced, ".cht" added.
QString ChtFileName(const QString &title);

struct ChtExportReport {
    QStringList files; // written
    int entries = 0;
    QStringList leftOut; // items of a folder that are no games
};
// Exports an item: a game to the file `target`, anything else to the folder
// `target` (made when missing), one file per game below it, a folder of
// folders as sub-folders. Each file is replaced whole or not at all.
ChtExportReport ExportCht(Database &db, qint64 id, const QString &target);

// The import as one step of the tree's undo history.
std::unique_ptr<TreeOperation> ChtImportOperation(const ChtImportReport &report, const QString &name);

} // namespace kova::cheatdb
