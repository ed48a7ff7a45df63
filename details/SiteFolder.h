#pragma once
// The html folder the site goes to, and the threads that write a new folder's
// pages.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kova::details::site
{

// Names of the generator's own in the html folder: the manifest and the
// temporary file a page is written to before it takes the page's place.
inline constexpr char ManifestFile[] = ".kovasite";
inline constexpr char TempFile[] = ".kovasite.tmp";
inline constexpr char IndexFile[] = "index.html";

// The html folder, addressed by names relative to it. A page goes to an
// unnamed or temporary file first and takes its name only when it is whole.
class SiteFolder
{
public:
    ~SiteFolder();

    bool open(const QString &path, QString *error);

    // The hashes of the names of the regular files and of everything else.
    void list(std::vector<quint64> &files, std::vector<quint64> &others) const;

    // `storage` keeps the memory of a large file's bytes.
    QByteArray read(const char *name, bool *found, std::shared_ptr<void> *storage) const;

    // Writes a file whole in place of any file of that name. `mayExist`
    // says whether a file or folder of that name may be there already.
    bool write(const QByteArray &name, const QByteArray &bytes, bool mayExist, QString *error);

    // Changes a file of the generator's own (the manifest) in place: each
    // piece written over the bytes at its offset, in the order given, then
    // `tail` added at the end in one write. Only while the file is still
    // `size` bytes long, as it was read (else false, errno EAGAIN).
    bool change(const char *name, qint64 size, const std::vector<std::pair<qint64, QByteArray>> &pieces,
                QByteArrayView tail, QString *error);

    // Writes a file of the generator's own (the manifest) whole, in pieces:
    // `next` fills the buffer with the next piece and says whether there was
    // one. Written to the temporary file and renamed over the old one.
    // `verbatim` is written as it is after the first piece.
    bool writeChunks(const char *name, const std::function<bool(QByteArray &)> &next, QString *error,
                     QByteArrayView verbatim = {});

    // The folder's own time set one nanosecond before its manifest's: every
    // later name added, removed or renamed in it sets the folder's time to
    // the clock's, which cannot be that (the clock has passed the manifest's
    // writing), and a manifest written again has a new time of its own. So
    // while the two still stand so, the folder holds what the manifest lists
    // and a run need not read every name in it. Where the times cannot be set,
    // the names are always read.
    void stamp() const;
    bool stampMatches() const;

    bool remove(const QByteArray &name, QString *error);

private:
#ifdef Q_OS_UNIX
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

    explicit PageWriter(SiteFolder &folder);
    ~PageWriter();
    PageWriter(const PageWriter &) = delete;
    PageWriter &operator=(const PageWriter &) = delete;

    void add(size_t slot, int node, const QByteArray &name, QByteArray &&bytes);

    // Waits until every page handed over is written; the ones that could
    // not be, in the order they were handed over.
    std::vector<Failure> settle();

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

    void hand();
    void loop();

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

} // namespace kova::details::site
