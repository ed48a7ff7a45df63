#include "details/WebsiteGenerator.h"

#include "common/CodePage.h"
#include "common/HtmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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

namespace kova::details
{

using namespace HtmlExport;

namespace
{

const QString CrLf = QStringLiteral("\r\n");
// Names of the generator's own in the html folder: the manifest and the
// temporary file a page is written to before it takes the page's place.
const char ManifestFile[] = ".kovasite";
const char TempFile[] = ".kovasite.tmp";
const char IndexFile[] = "index.html";
// Changes whenever the pages made from the same inputs change, so that a
// manifest of an older program means a full run.
const char ManifestHead[] = "kovasite 3";
// Manifests of earlier versions: read for their page names only (a full run
// that still removes the pages they list).
const char OlderManifestHead[] = "kovasite 2";
// The state words: a finished run's; a manifest marked in place while a
// run changes the folder (as long as the first, so it can be written over
// it); one marked by being written again.
const char Complete[] = "complete";
const char UnderWay[] = "underway";
const char Unfinished[] = "unfinished";
static_assert(sizeof(UnderWay) == sizeof(Complete));

// ------------------------------------------------------------------ hashes

// A 64-bit hash that is quick on whole texts: words through an invertible
// mix, so a change of one word always changes the result. Long texts go
// four words at a time through four separate states (the processor works on
// them side by side), folded into one at the end by the same kind of mix.
quint64 hashBytes(const void *data, qsizetype size, quint64 seed)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ull;
    const auto *p = static_cast<const unsigned char *>(data);
    quint64 h = seed ^ (quint64(size) * 0xC2B2AE3D27D4EB4Full);
    auto step = [](quint64 state, quint64 word) {
        state ^= word;
        state *= K;
        return state ^ (state >> 29);
    };
    if (size >= 32) {
        quint64 lane[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull,
                           h ^ 0xA4093822299F31D0ull};
        while (size >= 32) {
            for (int k = 0; k < 4; ++k) {
                quint64 w;
                std::memcpy(&w, p + 8 * k, 8);
                lane[k] = step(lane[k], w);
            }
            p += 32;
            size -= 32;
        }
        for (int k = 0; k < 4; ++k)
            h = step(h, lane[k]);
    }
    while (size >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = step(h, w);
        p += 8;
        size -= 8;
    }
    quint64 w = 0;
    if (size > 0)
        std::memcpy(&w, p, size_t(size));
    h ^= w ^ (quint64(size) << 56);
    h *= K;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

quint64 hashText(QStringView text, quint64 seed)
{
    return hashBytes(text.data(), text.size() * qsizetype(sizeof(QChar)), seed);
}

quint64 nameHash(QByteArrayView fileName)
{
    return hashBytes(fileName.data(), fileName.size(), 0x6B6F7661);
}

QByteArray hex(quint64 value)
{
    return QByteArray::number(value, 16).rightJustified(16, '0');
}

// 16 hexadecimal digits, either case.
bool parseHex(QByteArrayView text, quint64 *value)
{
    // Each byte's digit value, or 16 for a byte that is none.
    static const auto digits = [] {
        std::array<quint8, 256> t{};
        t.fill(16);
        for (int c = 0; c < 10; ++c)
            t[size_t('0' + c)] = quint8(c);
        for (int c = 0; c < 6; ++c)
            t[size_t('a' + c)] = t[size_t('A' + c)] = quint8(10 + c);
        return t;
    }();
    if (text.size() != 16)
        return false;
    quint64 v = 0;
    unsigned bad = 0;
    for (const char c : text) {
        const quint8 d = digits[uchar(c)];
        bad |= d & 16;
        v = v << 4 | quint64(d & 15);
    }
    if (bad)
        return false;
    *value = v;
    return true;
}

// Sorts (hash, slot) pairs as std::sort would. The hashes are evenly
// spread: a list of a site's size is put in buckets by the hashes' top bits
// in place (each pair swapped straight to its bucket, no second list), and
// each small bucket then sorted on its own. A very large list is left to
// std::sort: its swaps would go all over memory.
void sortByHash(std::vector<std::pair<quint64, size_t>> &pairs)
{
    const size_t n = pairs.size();
    if (n < 4096 || n > (size_t(1) << 20)) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    const int bits = int(std::bit_width(n)) - 3; // about eight a bucket
    const int shift = 64 - bits;
    const size_t buckets = size_t(1) << bits;
    std::vector<quint32> start(buckets + 1, 0);
    for (const auto &p : pairs)
        ++start[size_t(p.first >> shift) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    std::vector<quint32> next(start.begin(), start.end() - 1);
    for (size_t b = 0; b < buckets; ++b) {
        while (next[b] < start[b + 1]) {
            auto pair = pairs[next[b]];
            for (size_t to = size_t(pair.first >> shift); to != b; to = size_t(pair.first >> shift))
                std::swap(pair, pairs[next[to]++]);
            pairs[next[b]++] = pair;
        }
    }
    for (size_t b = 0; b < buckets; ++b)
        if (start[b + 1] - start[b] > 1)
            std::sort(pairs.begin() + start[b], pairs.begin() + start[b + 1]);
}

bool contains(const std::vector<quint64> &sorted, quint64 value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

// ------------------------------------------------------------------ pages

enum Tag { Head, Title, Cheat, System, NoTag };

const QString &tagText(int tag)
{
    static const QString texts[4] = {QStringLiteral("<:gametitlehead:>"), QStringLiteral("<:gametitle:>"),
                                     QStringLiteral("<:gamecheat:>"), QStringLiteral("<:gamesystem:>")};
    return texts[tag];
}

// The template taken apart once: each line as literal pieces and tags. A line
// with "<:" or ":>" outside its tags could form a new tag out of a value and
// the text around it; such a line is expanded the slow way, tag after tag,
// exactly as the single page does.
class PageRenderer
{
public:
    PageRenderer(const QString &pageTemplate, const PageBlocks &blocks)
    {
        for (const QString &line : TemplateLines(pageTemplate)) {
            m_lines.push_back(compile(line));
            // A line without tags is the same on every page: made once, in
            // the code page. Each character is encoded alone, so the pieces
            // joined are the page encoded whole.
            Line &made = m_lines.back();
            made.constant = made.fast ? std::all_of(made.pieces.begin(), made.pieces.end(),
                                                    [](const Piece &p) { return p.tag == NoTag; })
                                      : !made.raw.contains(QLatin1String("<:"));
            if (made.constant) {
                m_text = made.raw;
                colourComment(0);
                Html::encodeTo(made.bytes, m_text);
            }
        }
        Html::encodeTo(m_tail,
                       QStringLiteral("</PRE>\r\n") + CrLf + blocks.credit + CrLf + blocks.closing + CrLf);
    }

    // WebsitePage(ExpandTemplate(...)) in the code page, into `out`.
    void render(QByteArray &out, const TagValues &values)
    {
        out.resize(0);
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (i)
                out.append("\r\n", 2);
            const Line &line = m_lines[i];
            if (line.constant) {
                out.append(line.bytes);
                continue;
            }
            m_text.resize(0);
            if (line.fast) {
                for (const Piece &piece : line.pieces)
                    m_text += piece.tag == NoTag ? piece.literal : value(values, piece.tag);
            } else {
                QString text = line.raw;
                for (int tag = Head; tag < NoTag; ++tag)
                    text = ReplaceString(text, tagText(tag), value(values, tag));
                m_text += text;
            }
            colourComment(0);
            Html::encodeTo(out, m_text);
        }
        out.append(m_tail);
    }

private:
    struct Piece {
        int tag = NoTag;
        QString literal;
    };
    struct Line {
        bool fast = true;
        QString raw;
        std::vector<Piece> pieces;
        bool constant = false; // no tags: `bytes` is the line made
        QByteArray bytes;
    };

    static const QString &value(const TagValues &values, int tag)
    {
        switch (tag) {
        case Head:
            return values.gametitlehead;
        case Title:
            return values.gametitle;
        case Cheat:
            return values.gamecheat;
        default:
            return values.gamesystem;
        }
    }

    static Line compile(const QString &raw)
    {
        Line line;
        line.raw = raw;
        const QStringView text(raw);
        qsizetype i = 0;
        qsizetype literal = 0;
        while (i < text.size()) {
            int found = NoTag;
            for (int tag = Head; tag < NoTag; ++tag) {
                if (text.mid(i).startsWith(tagText(tag))) {
                    found = tag;
                    break;
                }
            }
            if (found != NoTag) {
                if (i > literal)
                    line.pieces.push_back({NoTag, raw.mid(literal, i - literal)});
                line.pieces.push_back({found, QString()});
                i += tagText(found).size();
                literal = i;
                continue;
            }
            if (text.mid(i).startsWith(u"<:") || text.mid(i).startsWith(u":>")) {
                line.fast = false;
                line.pieces.clear();
                return line;
            }
            ++i;
        }
        if (literal < text.size())
            line.pieces.push_back({NoTag, raw.mid(literal)});
        return line;
    }

    // ColourComments on the line that begins at `start`, in place.
    void colourComment(qsizetype start)
    {
        const QChar *d = m_text.constData();
        bool quoted = false;
        for (qsizetype j = start; j < m_text.size(); ++j) {
            const char16_t c = d[j].unicode();
            if (c == u'"') {
                quoted = !quoted;
            } else if (c == u'\'' && !quoted) {
                m_text.insert(j, QLatin1String("<font colour=#007F00>"));
                m_text += QLatin1String("</font>");
                return;
            }
        }
    }

    std::vector<Line> m_lines;
    QByteArray m_tail;
    QString m_text;
};

// ------------------------------------------------------------------ the folder

// The html folder, addressed by names relative to it. A page goes to an
// unnamed or temporary file first and takes its name only when it is whole.
class SiteFolder
{
public:
    ~SiteFolder()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }

    bool open(const QString &path, QString *error)
    {
        m_path = path;
#ifdef Q_OS_UNIX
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

    // The hashes of the names of the regular files and of everything else.
    void list(std::vector<quint64> &files, std::vector<quint64> &others) const
    {
#ifdef Q_OS_UNIX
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
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st;
                file = ::fstatat(m_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
            }
            (file ? files : others).push_back(nameHash(QByteArrayView(name, qsizetype(std::strlen(name)))));
        }
        ::closedir(dir);
#else
        QDirIterator it(m_path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            (it.fileInfo().isFile() && !it.fileInfo().isSymLink() ? files : others)
                .push_back(nameHash(QFile::encodeName(it.fileName())));
        }
#endif
    }

    // `storage` keeps the memory of a large file's bytes.
    QByteArray read(const char *name, bool *found, std::shared_ptr<void> *storage) const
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
            void *p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (p != MAP_FAILED) {
                std::shared_ptr<void> memory(p, [length](void *q) { ::munmap(q, length); });
                size_t got = 0;
                ssize_t n = 0;
                while (got < length && ((n = ::read(fd, static_cast<char *>(p) + got, length - got)) > 0 ||
                                        (n < 0 && errno == EINTR)))
                    got += size_t(std::max<ssize_t>(n, 0));
                if (n == 0 && got < length) { // the whole file, as long as it was
                    ::close(fd);
                    *storage = std::move(memory);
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
            if (bytes.capacity() - size < 4096)
                bytes.reserve(std::max<qsizetype>(bytes.capacity() * 2, 65536));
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

    // Writes a file whole in place of any file of that name. `mayExist`
    // says whether a file or folder of that name may be there already.
    bool write(const QByteArray &name, const QByteArray &bytes, bool mayExist, QString *error)
    {
#ifdef Q_OS_UNIX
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
        QSaveFile file(QDir(m_path).filePath(QFile::decodeName(name)));
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return true;
        *error = file.errorString();
        return false;
#endif
    }

    // Changes a file of the generator's own (the manifest) in place: each
    // piece written over the bytes at its offset, in the order given, then
    // `tail` added at the end in one write. Only while the file is still
    // `size` bytes long, as it was read (else false, errno EAGAIN).
    bool change(const char *name, qint64 size, const std::vector<std::pair<qint64, QByteArray>> &pieces,
                QByteArrayView tail, QString *error)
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
        if (ok && st.st_size != size) {
            ok = false;
            failure = EAGAIN;
        }
        for (size_t i = 0; ok && i < pieces.size(); ++i) {
            const QByteArray &bytes = pieces[i].second;
            ok =
                ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(pieces[i].first)) == bytes.size();
            failure = ok ? 0 : (errno ? errno : EIO);
        }
        if (ok && !tail.isEmpty()) {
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

    // Writes a file of the generator's own (the manifest) whole, in pieces:
    // `next` fills the buffer with the next piece and says whether there was
    // one. Written to the temporary file and renamed over the old one.
    // `verbatim` is written as it is after the first piece.
    bool writeChunks(const char *name, const std::function<bool(QByteArray &)> &next, QString *error,
                     QByteArrayView verbatim = {})
    {
        QByteArray chunk;
        chunk.reserve(1 << 17);
#ifdef Q_OS_UNIX
        const char *written = m_direct ? name : TempFile;
        const int fd = ::openat(m_fd, written, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        bool ok = true;
        int failure = 0;
        bool first = true;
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

    // The folder's own time set one nanosecond before its manifest's: every
    // later name added, removed or renamed in it sets the folder's time to
    // the clock's, which cannot be that (the clock has passed the manifest's
    // writing), and a manifest written again has a new time of its own. So
    // while the two still stand so, the folder holds what the manifest lists
    // and a run need not read every name in it. Where the times cannot be set,
    // the names are always read.
    void stamp() const
    {
#ifdef Q_OS_UNIX
        struct stat manifest;
        if (::fstatat(m_fd, ManifestFile, &manifest, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(manifest.st_mode))
            return;
        const timespec times[2] = {{0, UTIME_OMIT}, stampOf(manifest)};
        ::futimens(m_fd, times);
#endif
    }
    bool stampMatches() const
    {
#ifdef Q_OS_UNIX
        struct stat own, manifest;
        if (::fstat(m_fd, &own) != 0 || ::fstatat(m_fd, ManifestFile, &manifest, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(manifest.st_mode))
            return false;
        const timespec stamp = stampOf(manifest);
        return own.st_mtim.tv_sec == stamp.tv_sec && own.st_mtim.tv_nsec == stamp.tv_nsec;
#else
        return false;
#endif
    }

    bool remove(const QByteArray &name, QString *error)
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

private:
#ifdef Q_OS_UNIX
    static timespec stampOf(const struct stat &manifest)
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
    static bool writeAll(int fd, QByteArrayView bytes)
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
    static bool closeFile(int fd, QString *error)
    {
        if (::close(fd) == 0)
            return true;
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int m_fd = -1;
    bool m_unnamed = true;
#endif
    QString m_path;

public:
    bool m_direct = false;
};

// Pages of a folder no one sees yet, written by threads of their own while
// the next ones are made: creating the files is most of a full run's work,
// and it is the kernel's, which two threads do in not much more than half
// the time of one (0.46 s against 0.63 s for 30,000 pages here) while the
// pages are made beside them. Pages are handed over in batches; at most a
// few batches wait, so memory stays small.
class PageWriter
{
public:
    struct Failure {
        size_t slot;
        int node;
        QByteArray name;
        QString error;
        quint64 order; // the page's place among those handed over
    };

    explicit PageWriter(SiteFolder &folder) : m_folder(folder)
    {
        for (int i = 0; i < Writers; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    ~PageWriter()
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
    PageWriter(const PageWriter &) = delete;
    PageWriter &operator=(const PageWriter &) = delete;

    void add(size_t slot, int node, const QByteArray &name, QByteArray &&bytes)
    {
        m_batch.push_back({slot, node, name, std::move(bytes), m_handed++});
        if (m_batch.size() >= BatchSize)
            hand();
    }

    // Waits until every page handed over is written; the ones that could
    // not be, in the order they were handed over.
    std::vector<Failure> settle()
    {
        hand();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
        std::vector<Failure> failed = std::exchange(m_failures, {});
        lock.unlock();
        std::sort(failed.begin(), failed.end(),
                  [](const Failure &a, const Failure &b) { return a.order < b.order; });
        return failed;
    }

private:
    struct Page {
        size_t slot;
        int node;
        QByteArray name;
        QByteArray bytes;
        quint64 order;
    };
    static constexpr int Writers = 2; // more were not measured
    static constexpr size_t BatchSize = 64;
    static constexpr size_t BatchesWaiting = 4;

    void hand()
    {
        if (m_batch.empty())
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < BatchesWaiting; });
        m_queue.push_back(std::move(m_batch));
        m_batch = std::vector<Page>();
        m_batch.reserve(BatchSize);
        lock.unlock();
        m_changed.notify_all();
    }

    void loop()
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
            m_changed.notify_all();
            std::vector<Failure> failed;
            for (Page &page : batch) {
                QString error;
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
            m_changed.notify_all();
        }
    }

    SiteFolder &m_folder;
    std::vector<Page> m_batch; // the maker's own, not yet handed over
    quint64 m_handed = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<Page>> m_queue;
    std::vector<Failure> m_failures;
    int m_busy = 0; // batches being written
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// ------------------------------------------------------------------ the manifest

// The manifest of the last run as read: its state and, per page, the hash of
// its name and of what it was made of (0 when unknown).
struct OldManifest {
    enum class State { Missing, Foreign, Older, Unfinished, Complete } state = State::Missing;
    quint64 options = 0;
    quint64 indexInputs = 0; // what the index showed: titles of the nodes with pages
    QByteArray bytes;
    std::shared_ptr<void> storage; // the memory of `bytes`, when it is not its own
    qsizetype linesAt = -1;        // where the page lines begin in `bytes`
    // The file as read: its size, and where its state word and the hash of
    // the index's inputs stand. A manifest with this program's head and a
    // state word of 8 letters is marked and brought up to date in place.
    qint64 fileSize = 0;
    qsizetype stateAt = -1;
    qsizetype indexAt = -1;
    bool inPlace = false;
    // The page lines as read, each ending in a line break.
    QByteArrayView lines() const
    {
        return linesAt < 0 ? QByteArrayView() : QByteArrayView(bytes).sliced(linesAt);
    }
    struct Entry {
        quint64 name;
        quint64 content;
        int offset; // of the name in bytes
        int length;
    };
    std::vector<Entry> entries; // sorted by name hash

    QByteArray nameOf(const Entry &e) const { return bytes.mid(e.offset, e.length); }
    const Entry *find(quint64 name) const
    {
        const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                         [](const Entry &e, quint64 h) { return e.name < h; });
        return it != entries.end() && it->name == name ? &*it : nullptr;
    }
};

// A name a manifest may list: a plain file name in the folder, none of the
// generator's own.
bool isPageName(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWith(ManifestFile))
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

OldManifest readManifest(const SiteFolder &folder)
{
    OldManifest m;
    bool found = false;
    m.bytes = folder.read(ManifestFile, &found, &m.storage);
    if (!found)
        return m;
    m.state = OldManifest::State::Foreign;
    // A manifest that cannot be read whole lists nothing: nothing is removed
    // on its word.
    auto foreign = [&m] {
        m.entries.clear();
        return m;
    };
    m.fileSize = m.bytes.size();
    const QByteArray &b = m.bytes;
    qsizetype pos = 0;
    bool whole = true; // the last line read ended in a line break
    auto nextLine = [&](QByteArrayView *line) {
        if (pos >= b.size())
            return false;
        qsizetype end = b.indexOf('\n', pos);
        whole = end >= 0;
        if (end < 0)
            end = b.size();
        *line = QByteArrayView(b.constData() + pos, end - pos);
        pos = end + 1;
        return true;
    };
    QByteArrayView head, options, index, state;
    if (!nextLine(&head) || (head != ManifestHead && head != OlderManifestHead) || !nextLine(&options) ||
        !options.startsWith("options ") || !nextLine(&index) || !index.startsWith("index ") ||
        !nextLine(&state) || (state != Complete && state != UnderWay && state != Unfinished))
        return foreign();
    const bool finished = state == Complete;
    m.stateAt = state.data() - b.constData();
    m.indexAt = index.data() + 6 - b.constData();
    m.inPlace = head == ManifestHead && state.size() == qsizetype(sizeof(UnderWay) - 1) && whole;
    bool ok = false;
    bool indexOk = false;
    ok = parseHex(options.sliced(8), &m.options);
    indexOk = parseHex(index.sliced(6), &m.indexInputs);
    if (!ok || !indexOk)
        return foreign();
    m.entries.reserve(size_t(b.size() / 40) + 1);
    const qsizetype linesAt = pos;
    QByteArrayView line;
    while (nextLine(&line)) {
        // A run that was stopped while it added a line may have left a
        // piece of it: not a name it made.
        if (!whole && !finished) {
            m.bytes.truncate(line.data() - b.constData());
            break;
        }
        if (line.size() < 18 || line.at(16) != ' ')
            return foreign();
        quint64 content = 0;
        const QByteArrayView name = line.sliced(17);
        if (!parseHex(line.first(16), &content) || !isPageName(name))
            return foreign();
        m.entries.push_back({nameHash(name), content, int(name.data() - b.constData()), int(name.size())});
    }
    // A finished run writes its lines in this order already.
    auto byName = [](const OldManifest::Entry &a, const OldManifest::Entry &c) { return a.name < c.name; };
    if (!std::is_sorted(m.entries.begin(), m.entries.end(), byName))
        std::sort(m.entries.begin(), m.entries.end(), byName);
    m.state = head == OlderManifestHead ? OldManifest::State::Older
              : finished                ? OldManifest::State::Complete
                                        : OldManifest::State::Unfinished;
    // Lines are added after the last one only where it ends as it should.
    m.inPlace = m.inPlace && m.bytes.size() == m.fileSize && m.bytes.endsWith('\n');
    if (!m.bytes.endsWith('\n'))
        m.bytes.append('\n');
    m.linesAt = std::min(linesAt, m.bytes.size());
    return m;
}

// A line of the manifest: the content hash and the name (given in two
// pieces, a page's base name and its suffix, so it need not be joined first).
void appendManifestLine(QByteArray &out, quint64 content, QByteArrayView name, QByteArrayView suffix = {})
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype at = out.size();
    out.resize(at + 18 + name.size() + suffix.size());
    char *line = out.data() + at;
    for (int i = 15; i >= 0; --i, content >>= 4)
        line[i] = digits[content & 15];
    line[16] = ' ';
    std::memcpy(line + 17, name.data(), size_t(name.size()));
    if (!suffix.isEmpty())
        std::memcpy(line + 17 + name.size(), suffix.data(), size_t(suffix.size()));
    line[17 + name.size() + suffix.size()] = '\n';
}

// The page name with every space as "_", compared without building it.
bool pageNameLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i] == u' ' ? u'_' : a[i].unicode();
        const char16_t y = b[i] == u' ' ? u'_' : b[i].unicode();
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace

// ------------------------------------------------------------------ report

QString SiteReport::counts() const
{
    QString out = QStringLiteral("%1 pages written, %2 kept, %3 removed; index.html %4.")
                      .arg(written)
                      .arg(kept)
                      .arg(removed)
                      .arg(indexWritten ? QStringLiteral("written") : QStringLiteral("unchanged"));
    if (fullRun && !fullReason.isEmpty())
        out += QStringLiteral(" Every page was written: ") + fullReason + QLatin1Char('.');
    return out;
}

namespace
{
void listLines(QString &out, const QString &heading, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // A long list is cut: the message must still fit on the screen.
    constexpr int Shown = 15;
    out += QStringLiteral("\r\n\r\n") + heading;
    for (int i = 0; i < lines.size() && i < Shown; ++i)
        out += QStringLiteral("\r\n    ") + lines.at(i);
    if (lines.size() > Shown)
        out += QStringLiteral("\r\n    and %1 more").arg(lines.size() - Shown);
}
} // namespace

QString SiteReport::text(const QString &folder) const
{
    QString out = QStringLiteral("The web site was saved in ") + QDir::toNativeSeparators(folder) +
                  (pagesMissing() ? QStringLiteral(", but some pages are missing.") : QStringLiteral("."));
    listLines(
        out,
        QStringLiteral("Not saved, because the title cannot be a file name (it holds one of \\ / : * ? \" "
                       "< > | or a control character):"),
        unnamable);
    listLines(out, QStringLiteral("Not saved, because the file could not be written:"), notWritten);
    listLines(out,
              QStringLiteral("Saved on one page for several entries of the same title (the page shows the "
                             "last of them):"),
              shared);
    listLines(out, QStringLiteral("Pages of entries that are gone could not be removed:"), notRemoved);
    out += QStringLiteral("\r\n\r\n") + counts();
    return out;
}

// ------------------------------------------------------------------ generator

WebsiteGenerator::WebsiteGenerator(Options options, QVector<SiteNode> nodes)
    : m_options(std::move(options)), m_nodes(std::move(nodes))
{
}

WebsiteGenerator::~WebsiteGenerator() = default;

quint64 WebsiteGenerator::TextHash(QByteArrayView utf8)
{
    return hashBytes(utf8.data(), utf8.size(), 0x74657874);
}

QString WebsiteGenerator::EmptyText(SitePhase phase)
{
    switch (phase) {
    case SitePhase::Cheats:
        return QStringLiteral("Sorry there are no cheats for this game.");
    case SitePhase::Strategy:
        return QStringLiteral("There are no strategies for this game.");
    case SitePhase::Tips:
        break;
    }
    return QStringLiteral("There are no Tips or Hints for this game.");
}

QString WebsiteGenerator::Suffix(SitePhase phase)
{
    switch (phase) {
    case SitePhase::Cheats:
        return QString();
    case SitePhase::Strategy:
        return QStringLiteral("-strategy");
    case SitePhase::Tips:
        break;
    }
    return QStringLiteral("-tips");
}

QString WebsiteGenerator::IndexLine(const SiteNode &node)
{
    return QStringLiteral("<a href=\"") + Html::fileAddress(PageName(node.text)) + QStringLiteral(".htm\">") +
           Html::text(node.text) + QStringLiteral("</a><br>");
}

QString WebsiteGenerator::ManifestName()
{
    return QString::fromLatin1(ManifestFile);
}

QString WebsiteGenerator::indexPath() const
{
    return QDir(m_options.folder).filePath(QString::fromLatin1(IndexFile));
}

void WebsiteGenerator::SortLines(QStringList &lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

WebsiteGenerator::Result WebsiteGenerator::Run(const Texts &texts, const Observer &observer)
{
    m_report = SiteReport();
    m_skipped = 0;
    SiteReport &report = m_report;
    const int count = int(m_nodes.size());

    QDir().mkpath(m_options.folder);
    SiteFolder folder;
    {
        QString error;
        if (!folder.open(m_options.folder, &error)) {
            report.notWritten << QString::fromLatin1(IndexFile) + QStringLiteral(": ") + error;
            return Result::IndexNotWritten;
        }
    }

    // What the pages are made of besides their own title and text.
    quint64 optionsHash = hashBytes(ManifestHead, qsizetype(sizeof(ManifestHead)), 1);
    for (const QString *part : {&m_options.pageTemplate, &m_options.system, &m_options.blocks.credit,
                                &m_options.blocks.closing, &m_options.emptyStateText})
        optionsHash = hashText(*part, optionsHash + quint64(part->size()));

    // The last manifest is read on a thread of its own meanwhile: working
    // out the pages' names does not need it.
    std::future<OldManifest> reading =
        std::async(std::launch::async | std::launch::deferred, [&folder] { return readManifest(folder); });

    // Which node writes which pages: nodes with equal page names share one
    // set, and the last of them in node order gives it its texts.
    std::vector<char> writable(size_t(count), 0);
    std::vector<int> writer(size_t(count), -1);
    // Each page name as a file name, made once (kept for the nodes that
    // write pages).
    std::vector<QByteArray> baseNames(static_cast<size_t>(count));
    {
        std::vector<int> order;
        order.reserve(size_t(count));
        std::vector<quint64> keys; // a hash of each page name
        keys.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            // The page name (the title with every space as "_") as a file
            // name: the title's bytes with each space byte changed, which is
            // the same and needs no second copy of the title.
            const QString &title = m_nodes.at(i).text;
            writable[size_t(i)] = IsWritablePageName(title) ? 1 : 0;
            if (writable[size_t(i)]) {
                QByteArray &base = baseNames[size_t(i)];
                base = QFile::encodeName(title);
                std::replace(base.begin(), base.end(), ' ', '_');
                order.push_back(i);
                // Equal page names have equal bytes; equal bytes are only a
                // hint, checked on the names below.
                keys.push_back(hashBytes(base.constData(), base.size(), 7));
            } else {
                report.unnamable << m_nodes.at(i).text;
            }
        }
        // When no two names even hash alike, each node writes its own pages.
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) {
            for (int i : order)
                writer[size_t(i)] = i;
            order.clear();
        }
        keys = std::vector<quint64>();
        std::sort(order.begin(), order.end(), [this](int a, int b) {
            const QString &x = m_nodes.at(a).text;
            const QString &y = m_nodes.at(b).text;
            if (pageNameLess(x, y))
                return true;
            if (pageNameLess(y, x))
                return false;
            return a < b;
        });
        std::vector<int> second;
        for (size_t g = 0; g < order.size();) {
            size_t end = g + 1;
            const QString &name = m_nodes.at(order[g]).text;
            while (end < order.size() && !pageNameLess(name, m_nodes.at(order[end]).text))
                ++end;
            for (size_t k = g; k < end; ++k)
                writer[size_t(order[k])] = order[end - 1];
            if (end - g > 1)
                second.push_back(order[g + 1]);
            g = end;
        }
        std::sort(second.begin(), second.end());
        for (int i : second)
            report.shared << m_nodes.at(i).text;
    }

    // Item IDs to nodes. A key is "C" and the item's ID: the common form,
    // up to 18 digits, is read here, any other as the string's own
    // conversion reads it.
    auto idOf = [](const QString &key, bool *ok) -> qint64 {
        bool ignored = false;
        if (!ok)
            ok = &ignored;
        const qsizetype n = key.size();
        if (n >= 2 && n <= 19 && key.at(0) == u'C') {
            qint64 id = 0;
            qsizetype k = 1;
            for (; k < n && key.at(k) >= u'0' && key.at(k) <= u'9'; ++k)
                id = id * 10 + (key.at(k).unicode() - u'0');
            if (k == n) {
                *ok = true;
                return id;
            }
        }
        *ok = false;
        return key.startsWith(QLatin1Char('C')) ? QStringView(key).mid(1).toLongLong(ok) : 0;
    };
    std::vector<std::pair<qint64, int>> ids;
    ids.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const qint64 id = idOf(m_nodes.at(i).key, &ok);
        if (ok)
            ids.push_back({id, i});
    }
    // Where the IDs are dense, as a table's row numbers are, a node is found
    // by its ID in a table; else by a search. An ID of several nodes is the
    // first of them's.
    qint64 lowest = 0;
    std::vector<int> byId;
    if (!ids.empty()) {
        const auto [least, most] = std::minmax_element(ids.begin(), ids.end());
        lowest = least->first;
        if (quint64(most->first - lowest) < quint64(count) * 4 + 64) {
            byId.assign(size_t(most->first - lowest) + 1, -1);
            for (auto it = ids.rbegin(); it != ids.rend(); ++it)
                byId[size_t(it->first - lowest)] = it->second;
        }
    }
    if (byId.empty())
        std::sort(ids.begin(), ids.end());

    const SitePhase phases[3] = {SitePhase::Cheats, SitePhase::Strategy, SitePhase::Tips};
    for (int i = 0; i < count; ++i)
        if (writable[size_t(i)] && writer[size_t(i)] != i)
            baseNames[size_t(i)] = QByteArray();
    static const QByteArray suffixes[3] = {".htm", "-strategy.htm", "-tips.htm"};
    // The file name of a page, in a buffer used again and again.
    // (Copied in: appending a name to the empty buffer would share the
    // name's bytes, and the suffix would then copy them every time.)
    QByteArray nameBuffer;
    auto fileName = [&](int node, SitePhase phase) -> const QByteArray & {
        const QByteArray &base = baseNames[size_t(node)];
        const QByteArray &suffix = suffixes[int(phase)];
        nameBuffer.resize(base.size() + suffix.size());
        char *at = nameBuffer.data();
        std::memcpy(at, base.constData(), size_t(base.size()));
        std::memcpy(at + base.size(), suffix.constData(), size_t(suffix.size()));
        return nameBuffer;
    };
    auto makes = [&](int i) { return writable[size_t(i)] && writer[size_t(i)] == i; };

    // What the new manifest lists, page by page (phase after phase, nodes in
    // tree order): whether it lists the page and the hash it records.
    const size_t slotCount = size_t(count) * 3;
    std::vector<char> listed(slotCount, 0);
    std::vector<quint64> recorded(slotCount, 0);
    auto pageSlot = [count](int i, SitePhase phase) { return size_t(phase) * size_t(count) + size_t(i); };

    const quint64 indexName = nameHash(IndexFile);
    // Every page this run makes (the index in no slot), by name hash: the
    // order the manifest is written in, which the next run reads without
    // sorting.
    std::vector<std::pair<quint64, size_t>> made;
    made.reserve(slotCount + 1);
    for (int i = 0; i < count; ++i)
        if (makes(i))
            for (SitePhase phase : phases)
                made.push_back({nameHash(fileName(i, phase)), pageSlot(i, phase)});
    made.push_back({indexName, slotCount}); // the index, in no slot
    sortByHash(made);

    const OldManifest old = reading.get();
    std::vector<quint64> files;
    std::vector<quint64> others;
    // A folder that no one has changed since the last run finished holds the
    // pages its manifest lists (see SiteFolder::stamp); any other is read
    // name by name.
    const bool unchangedSince =
        !m_options.full && old.state == OldManifest::State::Complete && folder.stampMatches();
    // (Then its names are the manifest's own: no list of them is made, and no
    // temporary file can be there.)
    if (!unchangedSince)
        folder.list(files, others);
    // A temporary file left by a run that was stopped is ours to clear.
    if (std::find(files.begin(), files.end(), nameHash(TempFile)) != files.end()) {
        QString ignored;
        folder.remove(TempFile, &ignored);
    }

    // A site made into an empty folder is made in a new folder beside it,
    // which takes its place whole at the end: every page is written once,
    // straight, and a run that is stopped leaves the folder as it was.
    SiteFolder staged;
    SiteFolder *target = &folder;
    QString staging;
    // Whatever way the run ends, what it made shows in the folder.
    struct Swap {
        QString staging;
        QString folder;
        bool swap(QString *error)
        {
            if (staging.isEmpty())
                return true;
            const QString from = std::exchange(staging, QString());
#ifdef Q_OS_UNIX
            if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(folder).constData()) == 0)
                return true;
            *error = QString::fromLocal8Bit(std::strerror(errno));
#endif
            QDir(from).removeRecursively();
            return false;
        }
        ~Swap()
        {
            QString ignored;
            swap(&ignored);
        }
    } swap;
    swap.folder = QDir::cleanPath(QDir(m_options.folder).absolutePath());
#ifdef Q_OS_UNIX
    const QFileInfo info(QDir::cleanPath(QDir(m_options.folder).absolutePath()));
    struct stat own, parent;
    // Only where the new folder can take the old one's place by a rename: a
    // plain folder (no link, no mount point of its own).
    if (!unchangedSince && files.empty() && others.empty() && !info.isSymLink() &&
        ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &own) == 0 &&
        ::stat(QFile::encodeName(info.absolutePath()).constData(), &parent) == 0 &&
        own.st_dev == parent.st_dev) {
        staging =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".kovasite-new");
        QDir(staging).removeRecursively(); // ours, left by a run that was stopped
        QString ignored;
        if (QDir().mkdir(staging) && staged.open(staging, &ignored)) {
            staged.m_direct = true;
            target = &staged;
            swap.staging = staging;
        } else {
            QDir(staging).removeRecursively();
            staging.clear();
        }
    }
#endif
    std::sort(files.begin(), files.end());
    std::sort(others.begin(), others.end());

    bool incremental = false;
    if (m_options.full)
        report.fullReason = QStringLiteral("a full run was asked for");
    else if (old.state == OldManifest::State::Missing)
        report.fullReason = QStringLiteral("the folder has no manifest of an earlier run");
    else if (old.state == OldManifest::State::Foreign)
        report.fullReason = QStringLiteral("the manifest is not one this program wrote");
    else if (old.state == OldManifest::State::Unfinished)
        report.fullReason = QStringLiteral("the last run did not finish");
    else if (old.state == OldManifest::State::Older)
        report.fullReason = QStringLiteral("the manifest was written by an earlier version");
    else if (old.options != optionsHash)
        report.fullReason = QStringLiteral("the template, system name or page blocks changed");
    else
        incremental = true;
    // An unchanged folder holds what the manifest lists (the names above
    // are the manifest's own).
    if (incremental && !unchangedSince) {
        for (const OldManifest::Entry &e : old.entries) {
            if (!contains(files, e.name)) {
                incremental = false;
                report.fullReason = QStringLiteral("the manifest does not match the files in the folder");
                break;
            }
        }
    }
    report.fullRun = !incremental;

    // The last manifest's entry for each page, and whether this run still
    // makes each page the manifest lists: matched in one pass over both
    // lists sorted by name hash (without a last manifest, nothing to match).
    std::vector<const OldManifest::Entry *> prior(old.entries.empty() ? 0 : slotCount, nullptr);
    std::vector<char> stillMade(old.entries.size(), 0);
    {
        size_t e = 0;
        for (size_t m = 0; m < made.size(); ++m) {
            const quint64 name = made[m].first;
            while (e < old.entries.size() && old.entries[e].name < name)
                ++e;
            if (e < old.entries.size() && old.entries[e].name == name && made[m].second < slotCount)
                prior[made[m].second] = &old.entries[e];
            for (size_t f = e; f < old.entries.size() && old.entries[f].name == name; ++f)
                stillMade[f] = 1;
        }
    }
    bool indexListed = false;
    quint64 indexRecorded = 0;
    std::vector<QByteArray> unremoved;

    // Before the first change the manifest says that a run is under way,
    // listing the pages of the last run and of this one, so that a run that
    // is stopped part-way leads to a full run that still knows its pages.
    bool unfinishedMarked = false;
    bool markedInPlace = false; // and nothing added: the lines are the last run's
    bool changed = !incremental;
    // This run's new names: pages the last manifest does not list.
    auto addNewNames = [&](QByteArray &out, qint64 &node, qsizetype upTo) {
        for (; node < count && out.size() < upTo; ++node)
            if (makes(int(node)))
                for (SitePhase phase : phases)
                    if (prior.empty() || !prior[pageSlot(int(node), phase)])
                        appendManifestLine(out, 0, baseNames[size_t(node)], suffixes[int(phase)]);
    };
    auto markUnfinished = [&]() -> bool {
        if (unfinishedMarked)
            return true;
        unfinishedMarked = true;
        // A manifest of this program's is marked where it stands: its state
        // word written over and the new names added at its end, instead of
        // the whole file written again.
        if (old.inPlace) {
            qint64 node = 0;
            QByteArray added;
            addNewNames(added, node, 1 << 20);
            QString ignored;
            if (node == count && target->change(ManifestFile, old.fileSize,
                                                {{old.stateAt, QByteArray(UnderWay)}}, added, &ignored)) {
                markedInPlace = added.isEmpty();
                return true;
            }
            // (many new names, or the file changed meanwhile: written again)
        }
        qint64 node = 0;
        bool headDone = false;
        QString error;
        const bool ok = target->writeChunks(
            ManifestFile,
            [&](QByteArray &chunk) {
                if (!headDone) {
                    headDone = true;
                    chunk += QByteArray(ManifestHead) + "\noptions " + hex(optionsHash) +
                             "\nindex 0000000000000000\n" + Unfinished + '\n';
                }
                // After the head the last run's lines as they are (an
                // unfinished manifest is read for its names only), then this
                // run's new names.
                addNewNames(chunk, node, 65536);
                return !chunk.isEmpty();
            },
            &error, old.lines());
        if (ok)
            return true;
        report.notWritten << ManifestName() + QStringLiteral(": ") + error;
        return false;
    };
    // A folder being made beside the real one is seen by no one until it is
    // whole: nothing to mark there.
    if (target != &folder)
        unfinishedMarked = true;
    if (!incremental && !markUnfinished())
        return Result::IndexNotWritten;

    quint64 newIndexInputs = 0;
    PageRenderer renderer(m_options.pageTemplate, m_options.blocks);
    QByteArray page;
    std::vector<char> cheatThere(size_t(count), 0);
    std::vector<char> seen(size_t(count), 0);
    const QString system = Html::attribute(m_options.system);
    // A new folder's pages are written beside the making of the next ones.
    std::optional<PageWriter> pageWriter;
    if (target == &staged)
        pageWriter.emplace(staged);

    // Unlisted, a name may be anything: it is written as one that exists.
    auto mayExist = [&](quint64 name) {
        return unchangedSince || contains(files, name) || contains(others, name);
    };
    auto nodeOf = [&](qint64 id) {
        if (!byId.empty())
            return id < lowest || quint64(id - lowest) >= byId.size() ? -1 : byId[size_t(id - lowest)];
        const auto it = std::lower_bound(ids.begin(), ids.end(), std::make_pair(id, -1));
        return it == ids.end() || it->first != id ? -1 : it->second;
    };
    // What a page is made of besides the template: its node's title, whether
    // the item has a record, and the text.
    auto contentOfHash = [&](int i, SitePhase phase, bool hasRecord, quint64 text) {
        quint64 content = hashBytes(&text, qsizetype(sizeof text),
                                    hashText(m_nodes.at(i).text, quint64(phase) * 2 + hasRecord + 1));
        return content + (content == 0);
    };
    auto contentOf = [&](int i, SitePhase phase, bool hasRecord, QByteArrayView utf8) {
        return contentOfHash(i, phase, hasRecord, TextHash(utf8));
    };
    auto keep = [&](int i, SitePhase phase, quint64 content) {
        ++report.kept;
        listed[pageSlot(i, phase)] = 1;
        recorded[pageSlot(i, phase)] = content;
        if (phase == SitePhase::Cheats)
            cheatThere[size_t(i)] = 1;
    };
    // Makes and writes one page; false when the run must stop.
    auto write = [&](int i, SitePhase phase, bool hasRecord, QByteArrayView utf8, quint64 content) {
        changed = true;
        if (!markUnfinished())
            return false;
        const SiteNode &node = m_nodes.at(i);
        QString text;
        if (hasRecord)
            text = BoxText(QString::fromUtf8(utf8));
        else if (phase == SitePhase::Cheats)
            text = m_options.emptyStateText;
        if (text.isEmpty())
            text = EmptyText(phase);
        const QString pageName = PageName(node.text);
        TagValues values;
        values.gametitlehead = Html::attribute(node.text);
        values.gametitle = Html::fileAddress(pageName);
        values.gamecheat = ConvertLineBreaks(text);
        values.gamesystem = system;
        renderer.render(page, values);
        const QByteArray &file = fileName(i, phase);
        if (pageWriter) {
            // Counted as written; one that fails is taken back when the
            // phase settles.
            const qsizetype size = page.size();
            pageWriter->add(pageSlot(i, phase), i, file, std::exchange(page, QByteArray()));
            page.reserve(size + size / 4);
            ++report.written;
            listed[pageSlot(i, phase)] = 1;
            recorded[pageSlot(i, phase)] = content;
            if (phase == SitePhase::Cheats)
                cheatThere[size_t(i)] = 1;
            return true;
        }
        const quint64 name = nameHash(file);
        QString error;
        if (target->write(file, page, mayExist(name), &error)) {
            ++report.written;
            listed[pageSlot(i, phase)] = 1;
            recorded[pageSlot(i, phase)] = content;
            if (phase == SitePhase::Cheats)
                cheatThere[size_t(i)] = 1;
        } else {
            ++m_skipped;
            report.notWritten << QFile::decodeName(file) + QStringLiteral(": ") + error;
            // An earlier page of that name is still there, whole: it stays
            // listed, to be written next time.
            if (old.find(name) && (unchangedSince || contains(files, name))) {
                listed[pageSlot(i, phase)] = 1;
                recorded[pageSlot(i, phase)] = 0;
            }
        }
        return true;
    };
    // The manifest's entry for a page, when the folder's manifest is trusted.
    auto before = [&](int i, SitePhase phase) {
        return incremental && !prior.empty() ? prior[pageSlot(i, phase)] : nullptr;
    };

    // Over a trusted manifest, every page's inputs are hashed in one pass
    // over the table, straight from the rows; only the pages whose hash
    // changed are made, from their texts read again.
    const bool hashFirst = incremental && (texts.hashes || texts.rows);
    std::vector<quint64> hashes;
    std::vector<char> hasRecord;
    if (hashFirst) {
        hashes.assign(slotCount, 0);
        hasRecord.assign(size_t(count), 0);
        auto row = [&](qint64 id, const quint64(&text)[3]) {
            const int i = nodeOf(id);
            if (i < 0 || hasRecord[size_t(i)])
                return;
            hasRecord[size_t(i)] = 1;
            if (!makes(i))
                return;
            for (SitePhase phase : phases)
                hashes[pageSlot(i, phase)] = contentOfHash(i, phase, true, text[int(phase)]);
        };
        if (texts.hashes) {
            for (const RowHashes &r : *texts.hashes)
                row(r.id, r.text);
        } else {
            texts.rows([&](qint64 id, QByteArrayView cheats, QByteArrayView strategy, QByteArrayView tips) {
                const quint64 text[3] = {TextHash(cheats), TextHash(strategy), TextHash(tips)};
                row(id, text);
            });
        }
    }

    for (SitePhase phase : phases) {
        if (observer.phaseStarted)
            observer.phaseStarted(phase);
        std::fill(seen.begin(), seen.end(), 0);
        int done = 0;
        bool ok = true;
        auto pageOf = [&](int i, bool record, QByteArrayView utf8) {
            if (!writable[size_t(i)]) {
                ++m_skipped;
            } else if (writer[size_t(i)] == i) {
                const quint64 content = contentOf(i, phase, record, utf8);
                const OldManifest::Entry *entry = before(i, phase);
                if (entry && entry->content == content)
                    keep(i, phase, content);
                else if (!write(i, phase, record, utf8, content))
                    return false;
            }
            if (observer.pageDone)
                observer.pageDone(phase, i, ++done, count);
            return true;
        };
        if (hashFirst) {
            // The pages whose hash changed; items with a record wait for
            // their text.
            std::vector<qint64> wanted;
            std::vector<int> without;
            for (int i = 0; i < count; ++i) {
                if (!writable[size_t(i)]) {
                    ++m_skipped;
                } else if (writer[size_t(i)] == i) {
                    const bool record = hasRecord[size_t(i)];
                    const quint64 content =
                        record ? hashes[pageSlot(i, phase)] : contentOf(i, phase, false, QByteArrayView());
                    const OldManifest::Entry *entry = before(i, phase);
                    if (entry && entry->content == content)
                        keep(i, phase, content);
                    else if (record)
                        wanted.push_back(idOf(m_nodes.at(i).key, nullptr));
                    else
                        without.push_back(i);
                }
                if (observer.pageDone)
                    observer.pageDone(phase, i, ++done, count);
            }
            auto take = [&](qint64 id, QByteArrayView utf8) {
                const int i = nodeOf(id);
                if (!ok || i < 0 || seen[size_t(i)] || !makes(i))
                    return;
                seen[size_t(i)] = 1;
                ok = write(i, phase, true, utf8, contentOf(i, phase, true, utf8));
            };
            if (!wanted.empty()) {
                std::sort(wanted.begin(), wanted.end());
                // A few pages: their rows alone; many: one pass.
                if (texts.some && wanted.size() <= std::max<size_t>(64, size_t(count) / 16))
                    texts.some(phase, wanted, take);
                else
                    texts.phase(phase, [&](qint64 id, QByteArrayView utf8) {
                        if (std::binary_search(wanted.begin(), wanted.end(), id))
                            take(id, utf8);
                    });
            }
            // A row that went away meanwhile: the page of an item without one.
            for (qint64 id : wanted) {
                const int i = nodeOf(id);
                if (ok && i >= 0 && !seen[size_t(i)])
                    ok = write(i, phase, false, QByteArrayView(),
                               contentOf(i, phase, false, QByteArrayView()));
            }
            for (int i : without)
                if (ok)
                    ok = write(i, phase, false, QByteArrayView(),
                               contentOf(i, phase, false, QByteArrayView()));
        } else {
            texts.phase(phase, [&](qint64 id, QByteArrayView utf8) {
                if (!ok)
                    return;
                const int i = nodeOf(id);
                if (i < 0 || seen[size_t(i)])
                    return;
                seen[size_t(i)] = 1;
                ok = pageOf(i, true, utf8);
            });
            for (int i = 0; ok && i < count; ++i)
                if (!seen[size_t(i)])
                    ok = pageOf(i, false, QByteArrayView());
        }
        if (pageWriter) {
            for (const PageWriter::Failure &f : pageWriter->settle()) {
                --report.written;
                listed[f.slot] = 0;
                recorded[f.slot] = 0;
                if (phase == SitePhase::Cheats)
                    cheatThere[size_t(f.node)] = 0;
                ++m_skipped;
                report.notWritten << QFile::decodeName(f.name) + QStringLiteral(": ") + f.error;
            }
        }
        if (!ok)
            return Result::IndexNotWritten;

        if (phase != SitePhase::Cheats)
            continue;
        // What the index shows: the titles, in node order, of the nodes
        // whose page is there. When that is as the manifest recorded it and
        // the index is there as written, it is not made again.
        quint64 indexInputs = 3;
        for (int i = 0; i < count; ++i)
            if (writable[size_t(i)] && cheatThere[size_t(writer[size_t(i)])])
                indexInputs = hashText(m_nodes.at(i).text, indexInputs + 1);
        const OldManifest::Entry *indexBefore = incremental ? old.find(indexName) : nullptr;
        newIndexInputs = indexInputs;
        indexListed = true;
        if (indexBefore && indexBefore->content != 0 && old.indexInputs == indexInputs) {
            indexRecorded = indexBefore->content;
            continue;
        }
        // The index: one line per node whose page is there, sorted as the
        // lines read back from the file would be (characters the code page
        // lacks are references by then).
        // The lines are kept as the bytes they are in the file, one after
        // the other in one buffer: a million lines as strings of their own
        // would be several times the size.
        struct Span {
            qsizetype at;
            qsizetype size;
            bool ascii;
        };
        QByteArray all;
        std::vector<Span> spans;
        spans.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            if (!writable[size_t(i)] || !cheatThere[size_t(writer[size_t(i)])])
                continue;
            const qsizetype at = all.size();
            Html::encodeTo(all, CodePage::decode(Html::encode(IndexLine(m_nodes.at(i)))));
            const QByteArrayView bytes(all.constData() + at, all.size() - at);
            spans.push_back({at, bytes.size(), std::all_of(bytes.begin(), bytes.end(), [](char c) {
                                 return uchar(c) < 0x80;
                             })});
        }
        // SortLines' order on the lines as read back: plain ASCII lines are
        // compared byte by byte with letters folded, which is what the
        // case-blind comparison of their text does; any other pair is
        // compared as text.
        auto lineLess = [&all](const Span &a, const Span &b) {
            const char *x = all.constData() + a.at;
            const char *y = all.constData() + b.at;
            if (a.ascii && b.ascii) {
                const qsizetype n = std::min(a.size, b.size);
                for (qsizetype k = 0; k < n; ++k) {
                    const uchar p = uchar(x[k] >= 'A' && x[k] <= 'Z' ? x[k] + 32 : x[k]);
                    const uchar q = uchar(y[k] >= 'A' && y[k] <= 'Z' ? y[k] + 32 : y[k]);
                    if (p != q)
                        return p < q;
                }
                return a.size < b.size;
            }
            return CodePage::decode(QByteArray(x, a.size))
                       .compare(CodePage::decode(QByteArray(y, b.size)), Qt::CaseInsensitive) < 0;
        };
        std::stable_sort(spans.begin(), spans.end(), lineLess);
        QByteArray index;
        index.reserve(all.size() + qsizetype(spans.size()) * 2 + 2);
        index += "\r\n";
        for (const Span &span : spans) {
            index.append(all.constData() + span.at, span.size);
            index += "\r\n";
        }
        all = QByteArray();
        spans = std::vector<Span>();
        quint64 indexHash = hashBytes(index.constData(), index.size(), 2);
        indexHash += indexHash == 0;
        if (!indexBefore || indexBefore->content != indexHash) {
            changed = true;
            if (!markUnfinished())
                return Result::IndexNotWritten;
            QString error;
            if (!target->write(IndexFile, index, mayExist(indexName), &error)) {
                report.notWritten << QString::fromLatin1(IndexFile) + QStringLiteral(": ") + error;
                return Result::IndexNotWritten;
            }
            report.indexWritten = true;
        }
        indexRecorded = indexHash;
    }

    // Pages of the last run that no node makes any more; only what the
    // manifest lists, and only files.
    for (size_t k = 0; k < old.entries.size(); ++k) {
        const OldManifest::Entry &e = old.entries[k];
        if (stillMade[k] || (!unchangedSince && !contains(files, e.name)))
            continue;
        changed = true;
        if (!markUnfinished())
            return Result::Done;
        const QByteArray name = old.nameOf(e);
        QString error;
        if (target->remove(name, &error)) {
            ++report.removed;
        } else {
            report.notRemoved << QFile::decodeName(name) + QStringLiteral(": ") + error;
            unremoved.push_back(name);
        }
    }

    // A manifest marked in place is brought up to date in place when this
    // run lists exactly the pages the last one did and few hashes changed:
    // those hashes written over, and the state word last.
    auto updateInPlace = [&]() -> bool {
        if (!markedInPlace || !incremental || !unremoved.empty())
            return false;
        const auto sameName = [](const OldManifest::Entry &a, const OldManifest::Entry &b) {
            return a.name == b.name;
        };
        if (std::adjacent_find(old.entries.begin(), old.entries.end(), sameName) != old.entries.end())
            return false;
        std::vector<std::pair<qint64, QByteArray>> pieces;
        size_t lines = 0;
        for (const auto &[name, k] : made) {
            const OldManifest::Entry *entry = nullptr;
            quint64 content = 0;
            if (k == slotCount) {
                if (!indexListed)
                    continue;
                entry = old.find(indexName);
                content = indexRecorded;
            } else {
                if (!listed[k])
                    continue;
                entry = prior.empty() ? nullptr : prior[k];
                content = recorded[k];
            }
            if (!entry)
                return false;
            ++lines;
            if (entry->content != content) {
                if (pieces.size() == 64)
                    return false; // many: written again whole
                // The hash stands before the name: 16 digits and a space.
                pieces.push_back({qint64(entry->offset) - 17, hex(content)});
            }
        }
        if (lines != old.entries.size())
            return false;
        if (old.indexInputs != newIndexInputs)
            pieces.push_back({old.indexAt, hex(newIndexInputs)});
        std::sort(pieces.begin(), pieces.end());
        pieces.push_back({old.stateAt, QByteArray(Complete)});
        QString ignored;
        return target->change(ManifestFile, old.fileSize, pieces, {}, &ignored);
    };

    if (changed && updateInPlace()) {
        target->stamp();
    } else if (changed) {
        // Written a piece at a time, in a fixed order (by name hash): the
        // same pages give the same manifest however the rows came.
        size_t madeAt = 0;
        size_t unremovedAt = 0;
        bool headDone = false;
        QString error;
        const bool ok = target->writeChunks(
            ManifestFile,
            [&](QByteArray &chunk) {
                if (!headDone) {
                    headDone = true;
                    chunk += QByteArray(ManifestHead) + "\noptions " + hex(optionsHash) + "\nindex " +
                             hex(newIndexInputs) + '\n' + Complete + '\n';
                }
                for (; madeAt < made.size() && chunk.size() < 65536; ++madeAt) {
                    const size_t k = made[madeAt].second;
                    if (k == slotCount) {
                        if (indexListed)
                            appendManifestLine(chunk, indexRecorded, IndexFile);
                    } else if (listed[k]) {
                        appendManifestLine(chunk, recorded[k], baseNames[k % size_t(count)],
                                           suffixes[k / size_t(count)]);
                    }
                }
                for (; unremovedAt < unremoved.size() && chunk.size() < 65536; ++unremovedAt)
                    appendManifestLine(chunk, 0, unremoved[unremovedAt]);
                return !chunk.isEmpty();
            },
            &error);
        if (!ok)
            report.notWritten << ManifestName() + QStringLiteral(": ") + error;
        else
            target->stamp();
    } else if (!unchangedSince) {
        target->stamp(); // the folder was read and matches its manifest
    }
    QString error;
    if (!swap.swap(&error)) {
        report.notWritten << QString::fromLatin1(IndexFile) + QStringLiteral(": ") + error;
        return Result::IndexNotWritten;
    }
    return Result::Done;
}

} // namespace kova::details
