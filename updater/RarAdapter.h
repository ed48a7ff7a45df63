#pragma once
#include <QString>

// The five calls of the RAR extraction library and their result codes, over
// libarchive. libarchive reads RAR 4 and RAR 5, and ZIP, 7-Zip and tar as
// well, so those archives install the same way.
namespace kova::updater::rar
{

enum : int {
    ERAR_SUCCESS = 0,
    ERAR_END_ARCHIVE = 10,
    ERAR_NO_MEMORY = 11,
    ERAR_BAD_DATA = 12,
    ERAR_BAD_ARCHIVE = 13,
    ERAR_UNKNOWN_FORMAT = 14,
    ERAR_EOPEN = 15,
    ERAR_ECREATE = 16,
    ERAR_ECLOSE = 17,
    ERAR_EREAD = 18,
    ERAR_EWRITE = 19,
    ERAR_SMALL_BUF = 20,
    // Ours: the archive unpacks to more than its limit (a compression bomb).
    ERAR_UNPACK_LIMIT = 30,
};

enum : int { RAR_OM_LIST = 0, RAR_OM_EXTRACT = 1 };

// What one archive may unpack to: a hundred times its own size, at least
// 64 MB and never more than 8 GB. Real updates (text, databases) stay far
// below; a compression bomb is refused before it fills the disk.
struct UnpackLimits {
    static constexpr qint64 Floor = qint64(64) * 1024 * 1024;
    static constexpr qint64 Ratio = 100;
    static constexpr qint64 Cap = qint64(8) * 1024 * 1024 * 1024;
};
qint64 UnpackLimit(qint64 archiveBytes);
enum : int { RAR_SKIP = 0, RAR_TEST = 1, RAR_EXTRACT = 2 };

struct RAROpenArchiveData {
    QString ArcName;
    int OpenMode = RAR_OM_LIST;
    int OpenResult = ERAR_SUCCESS; // out
};

struct RARHeaderData {
    QString ArcName;  // the archive's path
    QString FileName; // the entry's path within the archive, "/"-separated
    qint64 UnpSize = 0;
};

struct Archive;
using Handle = Archive *;

// Null when the archive cannot be opened; the reason is in OpenResult.
Handle RAROpenArchive(RAROpenArchiveData &data);
// 0 when the next entry's header was read, ERAR_END_ARCHIVE at the end.
int RARReadHeader(Handle handle, RARHeaderData &header);
// Tests or extracts the entry whose header was read last. Extraction writes
// destName, which must be destPath + the entry's name: an entry whose name is
// absolute or holds "..", or whose path would pass through a symbolic link,
// is refused with ERAR_EWRITE and nothing is written. A link entry must point
// below destPath, resolved against what has been written so far, and a hard
// link must name a file written before through no link. A new file is
// written under its own name (and removed when it cannot be completed); one
// that replaces an existing entry is written under a temporary name and
// renamed when complete. It keeps its execute bits and is never setuid,
// setgid or writable by others.
int RARProcessFile(Handle handle, int operation, const QString &destPath, const QString &destName);
int RARCloseArchive(Handle handle);
void RARSetPassword(Handle handle, const QString &password);

} // namespace kova::updater::rar
