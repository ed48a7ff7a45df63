/*
 * Wraps the html folder so that pages and the manifest can be listed, read, written whole, patched
 * in place and removed by names relative to it. On Unix it holds an open directory descriptor;
 * elsewhere it holds a path. Writes outside a direct folder go to an unnamed file that is then
 * linked into place, or to the temporary name and then renamed, so a reader sees either the old
 * file or the whole new one. `open` must succeed before any other call. `stamp` and `stampMatches`
 * tie the folder's modification time to the manifest's. `PageWriter` passes pages from the calling
 * thread to its writer threads through a bounded queue of batches and gathers the failures for
 * `settle`.
 */
#include "details/SiteFolder.h"

#include "details/SiteHash.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>
#endif

namespace kova::details::site
{

#ifdef Q_OS_UNIX
namespace
{

// One nanosecond before the manifest's modification time, borrowing from the seconds when the
// nanoseconds are zero: 12 s 0 ns gives 11 s 999999999 ns.
timespec stampOf(const struct stat &manifest)
{
    timespec t = manifest.st_mtim;
    if (t.tv_nsec > 0) {
        --t.tv_nsec;
    } else {
        --t.tv_sec;
        t.tv_nsec = 999999999;
    }
    return t;
}

// A single `::write` may write fewer bytes than asked, or be interrupted. The loop retries on
// EINTR and carries on from where the last write stopped, and it leaves errno set when it returns
// false.
bool writeAll(int fd, QByteArrayView bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// `close` can report an error of its own; it is turned into the message just as a failed write is.
bool closeFile(int fd, QString *error)
{
    if (::close(fd) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace
#endif

SiteFolder::~SiteFolder()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool SiteFolder::open(const QString &path, QString *error)
{
    m_path = path;
#ifdef Q_OS_UNIX
    // O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor
    // out of child processes.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#else
    if (QFileInfo(path).isDir())
        return true;
    *error = QStringLiteral("not a folder");
    return false;
#endif
}

void SiteFolder::list(std::vector<quint64> &files, std::vector<quint64> &others) const
{
#ifdef Q_OS_UNIX
    // A second descriptor for the same folder is opened because `fdopendir` takes over the
    // descriptor it is given and `closedir` closes it. Handing it `m_fd` would close the folder's
    // own descriptor.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool file = entry->d_type == DT_REG;
        // Some file systems report no type. The entry is then checked with `fstatat` without
        // following links, so a link to a file counts among the others, as it does in the non-Unix
        // branch.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            file = ::fstatat(m_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        (file ? files : others).push_back(nameHash(QByteArrayView(name, qsizetype(std::strlen(name)))));
    }
    ::closedir(dir);
#else
    // Hidden and system entries are included so that the listing covers everything except `.` and
    // `..`, as `readdir` does above.
    QDirIterator it(m_path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        (it.fileInfo().isFile() && !it.fileInfo().isSymLink() ? files : others)
            .push_back(nameHash(QFile::encodeName(it.fileName())));
    }
#endif
}

QByteArray SiteFolder::read(const char *name, bool *found, std::shared_ptr<void> *storage) const
{
#ifdef Q_OS_UNIX
    // One read of the size the file has: the manifest of a large site
    // is tens of megabytes.
    QByteArray bytes;
    const int fd = ::openat(m_fd, name, O_RDONLY | O_CLOEXEC);
    *found = fd >= 0;
    if (fd < 0)
        return bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size >= (256 << 10) && st.st_size < (qint64(1) << 31)) {
        // Memory with its pages made present in one call: taking a fault
        // for each page as it is first written costs more than the
        // reading itself.
        const size_t length = size_t(st.st_size) + 1;
        void *p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                         -1, 0);
        if (p != MAP_FAILED) {
            std::shared_ptr<void> memory(p, [length](void *q) { ::munmap(q, length); });
            size_t got = 0;
            ssize_t n = 0;
            while (got < length && ((n = ::read(fd, static_cast<char *>(p) + got, length - got)) > 0 ||
                                    (n < 0 && errno == EINTR)))
                got += size_t(std::max<ssize_t>(n, 0));
            // `n == 0` means the end of the file was reached, and `got < length` means the spare
            // byte stayed unused.
            if (n == 0 && got < length) { // the whole file, as long as it was
                ::close(fd);
                *storage = std::move(memory);
                // `fromRawData` does not copy. The result is valid only while `storage` keeps the
                // mapping alive, so the caller must hold `storage` as long as it uses the bytes.
                return QByteArray::fromRawData(static_cast<const char *>(p), qsizetype(got));
            }
            // It changed meanwhile: read it again the plain way.
            ::lseek(fd, 0, SEEK_SET);
        }
    }
    if (st.st_size > 0)
        bytes.reserve(qsizetype(st.st_size) + 1);
    qsizetype size = 0;
    for (;;) {
        // The buffer grows when less than 4 KiB is free, to twice its capacity or to at least 64
        // KiB.
        if (bytes.capacity() - size < 4096)
            bytes.reserve(std::max<qsizetype>(bytes.capacity() * 2, 65536));
        // The array is sized to its whole capacity so `read` can fill it; the true length is set
        // once the loop ends.
        bytes.resize(bytes.capacity());
        const ssize_t n = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *found = n == 0;
            break;
        }
        size += n;
    }
    ::close(fd);
    bytes.resize(*found ? size : 0);
    return bytes;
#else
    QFile file(QDir(m_path).filePath(QString::fromLatin1(name)));
    *found = file.open(QIODevice::ReadOnly);
    return *found ? file.readAll() : QByteArray();
#endif
}

bool SiteFolder::write(const QByteArray &name, const QByteArray &bytes, bool mayExist, QString *error)
{
#ifdef Q_OS_UNIX
    // `m_direct` is public and set by the caller. In this mode a failed write can leave a partial
    // file under the final name.
    if (m_direct) {
        // A folder no one sees yet: each file is written straight.
        const int fd = ::openat(m_fd, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (!writeAll(fd, bytes)) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        return closeFile(fd, error);
    }
    // An O_TMPFILE file has no name until `linkat` gives it one, so the page appears whole or not
    // at all. `linkat` fails with EEXIST when the name is taken, which is why this path is tried
    // only when no file of that name is expected.
    if (!mayExist && m_unnamed) {
        // A new page: written unnamed, then given its name in one step.
        const int fd = ::openat(m_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (!writeAll(fd, bytes)) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(fd);
                return false;
            }
            if (::linkat(fd, "", m_fd, name.constData(), AT_EMPTY_PATH) == 0)
                return closeFile(fd, error);
            // On EEXIST the code falls through to the temporary file and `renameat`, which
            // replaces the existing file. Any other failure switches this folder to the temporary
            // file for every later write.
            if (errno != EEXIST)
                m_unnamed = false; // not allowed here: named temporary files from now on
            ::close(fd);
        } else {
            m_unnamed = false;
        }
    }
    const int fd = ::openat(m_fd, TempFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, bytes);
    // errno is saved before `close`, which may change it.
    int failure = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::renameat(m_fd, TempFile, m_fd, name.constData()) == 0)
        return true;
    if (ok)
        failure = errno;
    ::unlinkat(m_fd, TempFile, 0);
    *error = QString::fromLocal8Bit(std::strerror(failure));
    return false;
#else
    Q_UNUSED(mayExist);
    // QSaveFile writes to a file of its own and renames it over the target on `commit`.
    QSaveFile file(QDir(m_path).filePath(QFile::decodeName(name)));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = file.errorString();
    return false;
#endif
}

bool SiteFolder::change(const char *name, qint64 size,
                        const std::vector<std::pair<qint64, QByteArray>> &pieces, QByteArrayView tail,
                        QString *error)
{
#ifdef Q_OS_UNIX
    const int fd = ::openat(m_fd, name, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    int failure = errno;
    // The size check is the guard that the file is still the one that was read. A file of a
    // different length fails with EAGAIN before any byte is written.
    if (ok && st.st_size != size) {
        ok = false;
        failure = EAGAIN;
    }
    for (size_t i = 0; ok && i < pieces.size(); ++i) {
        const QByteArray &bytes = pieces[i].second;
        ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(pieces[i].first)) == bytes.size();
        // A short `pwrite` need not set errno; where errno is zero, EIO is reported.
        failure = ok ? 0 : (errno ? errno : EIO);
    }
    if (ok && !tail.isEmpty()) {
        // The tail goes at offset `size`, the old end of the file, not through O_APPEND.
        ok = ::pwrite(fd, tail.data(), size_t(tail.size()), off_t(size)) == tail.size();
        failure = ok ? 0 : (errno ? errno : EIO);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok)
        *error = QString::fromLocal8Bit(std::strerror(failure));
    return ok;
#else
    QFile file(QDir(m_path).filePath(QString::fromLatin1(name)));
    bool ok = file.open(QIODevice::ReadWrite) && file.size() == size;
    for (size_t i = 0; ok && i < pieces.size(); ++i)
        ok = file.seek(pieces[i].first) && file.write(pieces[i].second) == pieces[i].second.size();
    if (ok && !tail.isEmpty())
        ok = file.seek(size) && file.write(tail.data(), tail.size()) == tail.size();
    if (!ok)
        *error = file.errorString();
    return ok;
#endif
}

bool SiteFolder::writeChunks(const char *name, const std::function<bool(QByteArray &)> &next, QString *error,
                             QByteArrayView verbatim)
{
    QByteArray chunk;
    chunk.reserve(1 << 17);
#ifdef Q_OS_UNIX
    // Outside direct mode the pieces go to the temporary name and reach `name` only by the rename
    // below.
    const char *written = m_direct ? name : TempFile;
    const int fd = ::openat(m_fd, written, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool ok = true;
    int failure = 0;
    bool first = true;
    // The comma operator empties the chunk before each call, so `next` always fills an empty
    // buffer.
    while (ok && (chunk.resize(0), next(chunk))) {
        ok = writeAll(fd, chunk);
        if (ok && first && !verbatim.isEmpty())
            ok = writeAll(fd, verbatim);
        first = false;
        if (!ok)
            failure = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    // In direct mode the file already carries its name, so no rename is needed.
    if (ok && (m_direct || ::renameat(m_fd, TempFile, m_fd, name) == 0))
        return true;
    if (ok)
        failure = errno;
    if (!m_direct)
        ::unlinkat(m_fd, TempFile, 0);
    *error = QString::fromLocal8Bit(std::strerror(failure));
    return false;
#else
    QSaveFile file(QDir(m_path).filePath(QString::fromLatin1(name)));
    bool ok = file.open(QIODevice::WriteOnly);
    bool first = true;
    while (ok && (chunk.resize(0), next(chunk))) {
        ok = file.write(chunk) == chunk.size();
        if (ok && first && !verbatim.isEmpty())
            ok = file.write(verbatim.data(), verbatim.size()) == verbatim.size();
        first = false;
    }
    if (ok && file.commit())
        return true;
    *error = file.errorString();
    return false;
#endif
}

void SiteFolder::stamp() const
{
#ifdef Q_OS_UNIX
    struct stat manifest;
    if (::fstatat(m_fd, ManifestFile, &manifest, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(manifest.st_mode))
        return;
    // UTIME_OMIT leaves the access time alone, so only the modification time is set. A failing
    // `futimens` is ignored and leaves the time as it was.
    const timespec times[2] = {{0, UTIME_OMIT}, stampOf(manifest)};
    ::futimens(m_fd, times);
#endif
}

bool SiteFolder::stampMatches() const
{
#ifdef Q_OS_UNIX
    struct stat own, manifest;
    if (::fstat(m_fd, &own) != 0 || ::fstatat(m_fd, ManifestFile, &manifest, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(manifest.st_mode))
        return false;
    const timespec stamp = stampOf(manifest);
    // Seconds and nanoseconds must both equal the manifest's time less one nanosecond.
    return own.st_mtim.tv_sec == stamp.tv_sec && own.st_mtim.tv_nsec == stamp.tv_nsec;
#else
    // Where the time cannot be set, the folder always counts as changed.
    return false;
#endif
}

bool SiteFolder::remove(const QByteArray &name, QString *error)
{
#ifdef Q_OS_UNIX
    if (::unlinkat(m_fd, name.constData(), 0) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#else
    QFile file(QDir(m_path).filePath(QFile::decodeName(name)));
    if (file.remove())
        return true;
    *error = file.errorString();
    return false;
#endif
}

PageWriter::PageWriter(SiteFolder &folder) : m_folder(folder)
{
    for (int i = 0; i < Writers; ++i)
        m_threads.emplace_back([this] { loop(); });
}

// The partial batch is handed over before stop is set. A thread returns only once stop is set and
// the queue is empty, so every page handed over is written before `join` returns.
PageWriter::~PageWriter()
{
    hand();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void PageWriter::add(size_t slot, int node, const QByteArray &name, QByteArray &&bytes)
{
    // `m_handed` numbers pages across all batches, so `settle` can put the failures from every
    // thread back into hand-over order.
    m_batch.push_back({slot, node, name, std::move(bytes), m_handed++});
    if (m_batch.size() >= BatchSize)
        hand();
}

std::vector<PageWriter::Failure> PageWriter::settle()
{
    hand();
    std::unique_lock<std::mutex> lock(m_mutex);
    // `m_busy` covers a batch that has left the queue but is not yet written. Without it, `settle`
    // could return while pages were still being written.
    m_changed.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
    std::vector<Failure> failed = std::exchange(m_failures, {});
    lock.unlock();
    std::sort(failed.begin(), failed.end(),
              [](const Failure &a, const Failure &b) { return a.order < b.order; });
    return failed;
}

void PageWriter::hand()
{
    if (m_batch.empty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Back-pressure: the calling thread blocks while four batches wait, so at most about six
    // batches of 64 pages are held at once, counting the two being written.
    m_changed.wait(lock, [this] { return m_queue.size() < BatchesWaiting; });
    m_queue.push_back(std::move(m_batch));
    m_batch = std::vector<Page>();
    m_batch.reserve(BatchSize);
    lock.unlock();
    m_changed.notify_all();
}

void PageWriter::loop()
{
    for (;;) {
        std::vector<Page> batch;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            batch = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_busy;
        }
        // This wakes a caller blocked in `hand`, since a place in the queue is now free.
        m_changed.notify_all();
        std::vector<Failure> failed;
        for (Page &page : batch) {
            QString error;
            // `mayExist` is false because a page of a new folder is not expected to exist yet.
            if (!m_folder.write(page.name, page.bytes, false, &error))
                failed.push_back({page.slot, page.node, std::move(page.name), error, page.order});
        }
        batch = std::vector<Page>(); // freed here, not under the lock
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failures.insert(m_failures.end(), std::make_move_iterator(failed.begin()),
                              std::make_move_iterator(failed.end()));
            --m_busy;
        }
        // This wakes `settle` once `m_busy` drops.
        m_changed.notify_all();
    }
}

} // namespace kova::details::site
