#pragma once
#include <QString>

namespace kova::cheatdb
{

// Cheat databases that users already have are Jet (".mdb") files. They are
// converted once into this program's database format: every user table, its
// rows, memo texts and long binary values whole, automatic numbers kept.
//
// Text of Jet 3 files is stored in the code page of the machine that wrote
// the file. The file's header names a code page; a Windows-1252 or missing
// one means the program's own code page (Windows-1252). Someone whose files
// come from another code page can name it in MDB_JET3_CHARSET (an iconv name
// such as GBK), the same switch the mdbtools programs obey. Jet 4 text is
// Unicode and needs no choice.

// Writes the converted copy of `jetPath` into a new file `sqlitePath`.
void ConvertJetFile(const QString &jetPath, const QString &sqlitePath);

// Converts the file in place: the converted database takes the file's name
// and the original is kept beside it; the result is the backup's path.
QString ConvertJetInPlace(const QString &path);

// The backup name used for a converted file ("psx.mdb" -> "psx.jet-backup.mdb",
// numbered when that exists already).
QString JetBackupPath(const QString &path);

// The code page used for Jet 3 text of the file (an iconv name).
QString Jet3Charset(int headerCodePage);

} // namespace kova::cheatdb
