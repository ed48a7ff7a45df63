#pragma once
// The manifest a site run leaves in the html folder (".kovasite"): a head of
// four lines (the format, "options " and the hash of the template, system
// name and blocks, "index " and the hash of what the index shows, the state
// word), then one line per page: the hash of what it was made of, a space and
// its file name.
#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <memory>
#include <vector>

namespace kova::details::site
{

class SiteFolder;

// Changes whenever the pages made from the same inputs change, so that a
// manifest of an older program means a full run.
inline constexpr char ManifestHead[] = "kovasite 3";
// Manifests of earlier versions: read for their page names only (a full run
// that still removes the pages they list).
inline constexpr char OlderManifestHead[] = "kovasite 2";
// The state words: a finished run's; a manifest marked in place while a
// run changes the folder (as long as the first, so it can be written over
// it); one marked by being written again.
inline constexpr char Complete[] = "complete";
inline constexpr char UnderWay[] = "underway";
inline constexpr char Unfinished[] = "unfinished";
static_assert(sizeof(UnderWay) == sizeof(Complete));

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
bool isPageName(QByteArrayView name);

// A manifest's bytes taken apart (`storage` keeps their memory when it is not
// their own). Bytes that are not a manifest give a Foreign one that lists
// nothing.
OldManifest parseManifest(QByteArray bytes, std::shared_ptr<void> storage = {});
// The folder's manifest; Missing when there is none.
OldManifest readManifest(const SiteFolder &folder);

// The head of a manifest, with its state word.
QByteArray manifestHead(quint64 options, quint64 indexInputs, const char *state);
// A line of the manifest: the content hash and the name (given in two
// pieces, a page's base name and its suffix, so it need not be joined first).
void appendManifestLine(QByteArray &out, quint64 content, QByteArrayView name, QByteArrayView suffix = {});

} // namespace kova::details::site
