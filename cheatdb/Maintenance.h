#pragma once
#include <QList>
#include <QString>

namespace kova::cheatdb
{

// The maintenance jobs on a database file (Database::CompactDatabase,
// CompactInPlace, RepairDatabase) are written in Maintenance.cpp.

// What a repair found and did, told alike by the database window and kovadb.
struct RepairReport {
    struct Table {
        QString name;
        qint64 rows = 0; // rows in the repaired file
        qint64 lost = 0; // rows known to the damaged file that could not be read back
        // The table has no index to count its rows by and its reading
        // stopped at a damaged page: more rows may be lost than counted.
        bool uncounted = false;
    };
    QString path;
    bool repaired = false; // the file was damaged and has been rebuilt
    QString damagedCopy;   // where the damaged original is kept
    QList<Table> tables;

    qint64 lostRows() const;
    // "The cheat database … was damaged and has been repaired. …"
    QString text() const;
};

} // namespace kova::cheatdb
