#include "updater/RarAdapter.h"
#include "updater/UpdaterConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace kova::updater::rar
{

struct Archive {
    struct archive *a = nullptr;
    QString path;
    int mode = RAR_OM_LIST;
    bool haveEntry = false;
    bool dataRead = false;
    QString name;       // the current entry's name
    int type = 0;       // AE_IFREG, AE_IFDIR, AE_IFLNK ...
    QString linkTarget; // for symbolic links
    QString hardlink;   // for hard links
    qint64 size = 0;
    int perm = 0;        // the entry's permission bits
    qint64 unpacked = 0; // bytes all entries tested or extracted so far unpacked to
    qint64 limit = 0;
    QByteArray password;
    // Folders already made or checked in this extraction (none is a link).
    QSet<QString> folders;
};

namespace
{

constexpr size_t BlockSize = 256 * 1024;

int codeForError(struct archive *a, int fallback)
{
    const int e = archive_errno(a);
    if (e == ENOMEM)
        return ERAR_NO_MEMORY;
    return fallback;
}

QString entryName(struct archive_entry *entry)
{
    QString name;
    if (const char *u = archive_entry_pathname_utf8(entry))
        name = QString::fromUtf8(u);
    else if (const wchar_t *w = archive_entry_pathname_w(entry))
        name = QString::fromWCharArray(w);
    else if (const char *p = archive_entry_pathname(entry))
        name = QString::fromLocal8Bit(p);
    // Archives made on Windows may separate folders with a backslash.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    while (name.startsWith(QLatin1String("./")))
        name = name.mid(2);
    return name;
}

QString linkName(const char *utf8, const wchar_t *wide, const char *raw)
{
    QString t;
    if (utf8)
        t = QString::fromUtf8(utf8);
    else if (wide)
        t = QString::fromWCharArray(wide);
    else if (raw)
        t = QString::fromLocal8Bit(raw);
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return t;
}

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Creates the folders of relative (a "/"-separated path below root) one by
// one, refusing to go through a symbolic link.
bool makeFolders(QSet<QString> &known, const QString &root, const QStringList &parts)
{
    QString path = root;
    for (const QString &p : parts) {
        path += QLatin1Char('/') + p;
        if (known.contains(path))
            continue;
        if (isLink(path))
            return false;
        const QFileInfo info(path);
        if (info.exists()) {
            if (!info.isDir())
                return false;
            known.insert(path);
            continue;
        }
        if (!QDir().mkdir(path) && !QFileInfo(path).isDir())
            return false;
        known.insert(path);
    }
    return true;
}

// The target of a link as written, not made absolute.
QString readLink(const QString &path)
{
    QByteArray buf(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf.data(), size_t(buf.size() - 1));
    return n > 0 ? QFile::decodeName(buf.left(n)) : QString();
}

// Link entries are kept (cheat packs made on Linux carry them, and the
// archives we accept elsewhere do too), but a target must have the form
// "../../" up to the link's own depth, then folder and file names going down
// ("." may stand anywhere): never absolute, never ".." after a name. A target of that form can only go
// up through real folders and then down, so no chain of such links, however
// the entries are ordered, and whatever links earlier updates left, can lead
// out of the destination.
bool linkTargetFormIsSafe(const QStringList &linkFolder, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || target.contains(QChar(0)))
        return false;
    qsizetype ups = 0;
    bool goingDown = false;
    for (const QString &p : target.split(QLatin1Char('/'))) {
        if (p.isEmpty() || p == QLatin1String("."))
            continue; // stays where it is
        if (p == QLatin1String("..")) {
            if (goingDown)
                return false;
            ++ups;
        } else {
            goingDown = true;
        }
    }
    return ups <= linkFolder.size();
}

// Resolves a link target the way the system would, against what has been
// written below root so far, following the links found there; false when it
// leaves root or loops.
bool linkResolvesInside(const QString &root, const QStringList &linkFolder, const QString &target)
{
    QStringList resolved = linkFolder; // real folders: extraction never passes through a link
    QStringList pending = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString c = pending.takeFirst();
        if (c == QLatin1String("."))
            continue;
        if (c == QLatin1String("..")) {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
            continue;
        }
        const QString candidate =
            root + QLatin1Char('/') + (resolved + QStringList{c}).join(QLatin1Char('/'));
        if (isLink(candidate)) {
            if (++hops > 40)
                return false;
            const QString next = readLink(candidate);
            if (next.isEmpty() || next.startsWith(QLatin1Char('/')))
                return false;
            pending = next.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            continue;
        }
        resolved << c;
    }
    return true;
}

// A path below root none of whose parts is a symbolic link.
bool pathHasNoLink(const QString &root, const QString &relative)
{
    QString path = root;
    for (const QString &p : relative.split(QLatin1Char('/'))) {
        path += QLatin1Char('/') + p;
        if (isLink(path))
            return false;
    }
    return true;
}

// What an installed file may be: read and write for its owner, the entry's
// read and execute bits kept (an updated program stays runnable), never
// writable by others and never setuid, setgid or sticky.
mode_t installedMode(int archived)
{
    if ((archived & 0777) == 0)
        return 0644;
    return mode_t((archived & 0755) | 0600);
}

// Counts what an entry unpacks to (holes too: a copy of the file fills them).
bool countUnpacked(Archive *h, qint64 from, qint64 to)
{
    if (to > from)
        h->unpacked += to - from;
    return h->unpacked <= h->limit;
}

int readData(Archive *h, QFile *out)
{
    const void *buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 position = 0;
    qint64 counted = 0;
    // A size the header announces beyond the limit is refused before any byte.
    if (h->size > h->limit - h->unpacked)
        return ERAR_UNPACK_LIMIT;
    for (;;) {
        const int r = archive_read_data_block(h->a, &buffer, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            return codeForError(h->a, ERAR_BAD_DATA);
        const qint64 end = qint64(offset) + qint64(size);
        if (!countUnpacked(h, counted, end))
            return ERAR_UNPACK_LIMIT;
        counted = qMax(counted, end);
        if (!out)
            continue;
        if (offset != position && !out->seek(offset))
            return ERAR_EWRITE;
        if (out->write(static_cast<const char *>(buffer), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
            return ERAR_EWRITE;
        position = offset + static_cast<qint64>(size);
    }
    // A sparse tail ends in a hole: the file still has its full length.
    if (!countUnpacked(h, counted, h->size))
        return ERAR_UNPACK_LIMIT;
    if (out && position < h->size && !out->resize(h->size))
        return ERAR_EWRITE;
    return ERAR_SUCCESS;
}

int extractEntry(Archive *h, const QString &destPath, const QString &destName)
{
    if (!isSafeRelativeName(h->name, true))
        return ERAR_EWRITE;
    const QString root = QDir::cleanPath(destPath);
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + h->name);
    // The name the caller built must be the entry's place below the folder.
    if (QDir::cleanPath(destName) != target)
        return ERAR_EWRITE;
    QStringList parts = h->name.split(QLatin1Char('/'));
    const QString leaf = parts.takeLast();
    if (!h->folders.contains(root)) {
        if (!QFileInfo(root).isDir() && !QDir().mkpath(root))
            return ERAR_EWRITE;
        h->folders.insert(root);
    }
    if (!makeFolders(h->folders, root, parts))
        return ERAR_EWRITE;

    switch (h->type) {
    case AE_IFDIR:
        return makeFolders(h->folders, root, parts << leaf) ? ERAR_SUCCESS : ERAR_EWRITE;
    case AE_IFLNK: {
        if (!linkTargetFormIsSafe(parts, h->linkTarget) || !linkResolvesInside(root, parts, h->linkTarget))
            return ERAR_EWRITE;
        if (isLink(target) || QFileInfo::exists(target))
            QFile::remove(target);
        const QByteArray from = QFile::encodeName(h->linkTarget);
        return ::symlink(from.constData(), QFile::encodeName(target).constData()) == 0 ? ERAR_SUCCESS
                                                                                       : ERAR_EWRITE;
    }
    case AE_IFREG:
    case 0: {
        if (QFileInfo(target).isDir() && !isLink(target))
            return ERAR_EWRITE;
        if (!h->hardlink.isEmpty()) {
            // A second name for a file already extracted: copy it if it is ours.
            if (!isSafeRelativeName(h->hardlink, true))
                return ERAR_EWRITE;
            // Its source is read only when no part of its path is a link,
            // so it cannot copy anything from outside into the folder.
            const QString source = QDir::cleanPath(root + QLatin1Char('/') + h->hardlink);
            if (!pathHasNoLink(root, h->hardlink) || !QFileInfo(source).isFile())
                return ERAR_EWRITE;
            QFile::remove(target);
            if (!QFile::copy(source, target))
                return ERAR_EWRITE;
            return ::chmod(QFile::encodeName(target).constData(), installedMode(h->perm)) == 0 ? ERAR_SUCCESS
                                                                                               : ERAR_EWRITE;
        }
        // A new file is written under its own name, opened so that it must
        // not exist yet (which also refuses a link planted there); if it
        // cannot be completed it is removed. An existing one is replaced only
        // when the new one is complete: written under a temporary name beside
        // it and renamed, which replaces a link itself, never what it points at.
        struct stat st;
        const bool replacing = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
        const QString written = replacing ? QFileInfo(target).absolutePath() + QStringLiteral("/.") + leaf +
                                                QStringLiteral(".kovapart")
                                          : target;
        QFile out(written);
        // Unbuffered: the blocks the archive hands out go straight to the file.
        // A leftover of an earlier, broken run is removed and the open tried again.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) &&
            (!replacing || !QFile::remove(written) ||
             !out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)))
            return ERAR_EWRITE;
        int r = readData(h, &out);
        h->dataRead = true;
        if (r == ERAR_SUCCESS && ::fchmod(out.handle(), installedMode(h->perm)) != 0)
            r = ERAR_EWRITE;
        out.close();
        if (r == ERAR_SUCCESS && out.error() != QFileDevice::NoError)
            r = ERAR_EWRITE;
        if (r == ERAR_SUCCESS && replacing &&
            ::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0)
            r = ERAR_EWRITE;
        if (r != ERAR_SUCCESS)
            QFile::remove(written);
        return r;
    }
    default:
        // Devices, pipes and sockets are not installed.
        return ERAR_SUCCESS;
    }
}

} // namespace

qint64 UnpackLimit(qint64 archiveBytes)
{
    const qint64 byRatio = archiveBytes > UnpackLimits::Cap / UnpackLimits::Ratio
                               ? UnpackLimits::Cap
                               : archiveBytes * UnpackLimits::Ratio;
    return qBound(UnpackLimits::Floor, byRatio, UnpackLimits::Cap);
}

Handle RAROpenArchive(RAROpenArchiveData &data)
{
    data.OpenResult = ERAR_SUCCESS;
    const QFileInfo info(data.ArcName);
    if (!info.isFile()) {
        data.OpenResult = ERAR_EOPEN;
        return nullptr;
    }
    struct archive *a = archive_read_new();
    if (!a) {
        data.OpenResult = ERAR_NO_MEMORY;
        return nullptr;
    }
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    const QByteArray path = QFile::encodeName(data.ArcName);
    if (archive_read_open_filename(a, path.constData(), BlockSize) != ARCHIVE_OK) {
        const int e = archive_errno(a);
        data.OpenResult = e == ENOMEM                                               ? ERAR_NO_MEMORY
                          : (e == ENOENT || e == EACCES || e == EISDIR || e == EIO) ? ERAR_EOPEN
                                                                                    : ERAR_BAD_ARCHIVE;
        archive_read_free(a);
        return nullptr;
    }
    auto *h = new Archive;
    h->a = a;
    h->limit = UnpackLimit(info.size());
    h->path = data.ArcName;
    h->mode = data.OpenMode;
    return h;
}

int RARReadHeader(Handle h, RARHeaderData &header)
{
    if (!h)
        return ERAR_BAD_ARCHIVE;
    struct archive_entry *entry = nullptr;
    int r = archive_read_next_header(h->a, &entry);
    // "./" (an archive made with "tar -C folder -cf x.tar ."): the folder
    // the entries go into, which is there already. It is no entry of its own.
    while (r >= ARCHIVE_WARN && archive_entry_filetype(entry) == AE_IFDIR &&
           (entryName(entry) == QLatin1String(".") || entryName(entry).isEmpty()))
        r = archive_read_next_header(h->a, &entry);
    h->haveEntry = false;
    if (r == ARCHIVE_EOF)
        return ERAR_END_ARCHIVE;
    if (r < ARCHIVE_WARN) {
        // libarchive cannot tell an unknown format once the archive is open:
        // a file it could not even start to read is no archive.
        if (archive_file_count(h->a) == 0 && archive_format(h->a) == 0)
            return ERAR_BAD_ARCHIVE;
        return codeForError(h->a, ERAR_BAD_DATA);
    }
    h->haveEntry = true;
    h->dataRead = false;
    h->name = entryName(entry);
    h->type = archive_entry_filetype(entry);
    h->linkTarget = h->type == AE_IFLNK
                        ? linkName(archive_entry_symlink_utf8(entry), archive_entry_symlink_w(entry),
                                   archive_entry_symlink(entry))
                        : QString();
    const char *hl = archive_entry_hardlink_utf8(entry);
    h->hardlink = hl || archive_entry_hardlink(entry)
                      ? linkName(hl, archive_entry_hardlink_w(entry), archive_entry_hardlink(entry))
                      : QString();
    h->size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    h->perm = int(archive_entry_perm(entry));
    header.ArcName = h->path;
    header.FileName = h->name;
    header.UnpSize = h->size;
    return ERAR_SUCCESS;
}

int RARProcessFile(Handle h, int operation, const QString &destPath, const QString &destName)
{
    if (!h || !h->haveEntry)
        return ERAR_BAD_ARCHIVE;
    switch (operation) {
    case RAR_SKIP:
        return ERAR_SUCCESS; // the next header read skips the data
    case RAR_TEST:
        h->dataRead = true;
        return h->type == AE_IFREG ? readData(h, nullptr) : ERAR_SUCCESS;
    case RAR_EXTRACT:
        if (h->mode != RAR_OM_EXTRACT)
            return ERAR_BAD_ARCHIVE;
        return extractEntry(h, destPath, destName);
    default:
        return ERAR_UNKNOWN_FORMAT;
    }
}

int RARCloseArchive(Handle h)
{
    if (!h)
        return ERAR_ECLOSE;
    const int r = archive_read_free(h->a);
    delete h;
    return r == ARCHIVE_OK ? ERAR_SUCCESS : ERAR_ECLOSE;
}

void RARSetPassword(Handle h, const QString &password)
{
    if (!h)
        return;
    h->password = password.toUtf8();
#if ARCHIVE_VERSION_NUMBER >= 3006000
    archive_read_add_passphrase(h->a, h->password.constData());
#endif
}

} // namespace kova::updater::rar
