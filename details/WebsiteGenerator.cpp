#include "details/WebsiteGenerator.h"

#include "details/PageRenderer.h"
#include "details/SiteFolder.h"
#include "details/SiteHash.h"
#include "details/SiteManifest.h"

#include "common/HtmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace kova::details
{

using namespace HtmlExport;
using namespace site;

namespace
{

const SitePhase Phases[3] = {SitePhase::Cheats, SitePhase::Strategy, SitePhase::Tips};
const QByteArray Suffixes[3] = {".htm", "-strategy.htm", "-tips.htm"};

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

// A node's item ID. A key is "C" and the item's ID: the common form, up to
// 18 digits, is read here, any other as the string's own conversion reads it.
qint64 idOf(const QString &key, bool *ok)
{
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
}

// A site made into an empty folder is made in a new folder beside it, which
// takes the folder's place whole at the end. Whatever way the run ends, what
// it made shows in the folder.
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
};

} // namespace

// The members are destroyed in the reverse order: the page writer's threads
// end first, then the staged folder takes the folder's place.
struct WebsiteGenerator::State {
    explicit State(int nodes)
        : count(nodes), slotCount(size_t(nodes) * 3), writable(size_t(nodes), 0), writer(size_t(nodes), -1),
          baseNames(size_t(nodes)), listed(slotCount, 0), recorded(slotCount, 0)
    {
    }

    const int count;
    const size_t slotCount; // three pages a node, phase after phase
    SiteFolder folder;
    // What the pages are made of besides their own title and text.
    quint64 optionsHash = 0;
    std::future<OldManifest> reading;

    // Which node writes which pages: nodes with equal page names share one
    // set, and the last of them in node order gives it its texts.
    std::vector<char> writable;
    std::vector<int> writer;
    // Each page name as a file name, made once (kept for the nodes that
    // write pages).
    std::vector<QByteArray> baseNames;

    // Item IDs to nodes: by a table where the IDs are dense, else by a
    // search in `ids` sorted.
    std::vector<std::pair<qint64, int>> ids;
    qint64 lowest = 0;
    std::vector<int> byId;

    // What the new manifest lists, page by page (phase after phase, nodes in
    // tree order): whether it lists the page and the hash it records.
    std::vector<char> listed;
    std::vector<quint64> recorded;
    const quint64 indexName = nameHash(IndexFile);
    // Every page this run makes (the index in no slot), by name hash: the
    // order the manifest is written in, which the next run reads without
    // sorting.
    std::vector<std::pair<quint64, size_t>> made;

    OldManifest old;
    // The folder's names (hashed, sorted): regular files and the rest.
    std::vector<quint64> files;
    std::vector<quint64> others;
    // No one has changed the folder since the last run finished (then
    // `files` and `others` are not read).
    bool unchangedSince = false;

    // Where the pages go: the folder, or a new one beside it.
    SiteFolder staged;
    SiteFolder *target = &folder;
    Swap swap;

    bool incremental = false;
    // The last manifest's entry for each page, and whether this run still
    // makes each page the manifest lists.
    std::vector<const OldManifest::Entry *> prior;
    std::vector<char> stillMade;
    bool indexListed = false;
    quint64 indexRecorded = 0;
    quint64 newIndexInputs = 0;
    // Pages of the last run that could not be removed: listed again.
    std::vector<QByteArray> unremoved;

    bool unfinishedMarked = false;
    bool markedInPlace = false; // and nothing added: the lines are the last run's
    bool changed = false;

    // Over a trusted manifest with the rows at hand: every page's hash, and
    // whether its item has a record.
    bool hashFirst = false;
    std::vector<quint64> hashes;
    std::vector<char> hasRecord;

    std::optional<PageRenderer> renderer;
    QByteArray page;
    std::vector<char> cheatThere; // the node's cheat page is there
    std::vector<char> seen;       // the node's text came in this phase
    QString system;
    // A new folder's pages are written beside the making of the next ones.
    std::optional<PageWriter> pageWriter;

    size_t pageSlot(int i, SitePhase phase) const { return size_t(phase) * size_t(count) + size_t(i); }
    bool makes(int i) const { return writable[size_t(i)] && writer[size_t(i)] == i; }

    // The file name of a page, in a buffer used again and again.
    // (Copied in: appending a name to the empty buffer would share the
    // name's bytes, and the suffix would then copy them every time.)
    const QByteArray &fileName(int node, SitePhase phase)
    {
        const QByteArray &base = baseNames[size_t(node)];
        const QByteArray &suffix = Suffixes[int(phase)];
        nameBuffer.resize(base.size() + suffix.size());
        char *at = nameBuffer.data();
        std::memcpy(at, base.constData(), size_t(base.size()));
        std::memcpy(at + base.size(), suffix.constData(), size_t(suffix.size()));
        return nameBuffer;
    }

    int nodeOf(qint64 id) const
    {
        if (!byId.empty())
            return id < lowest || quint64(id - lowest) >= byId.size() ? -1 : byId[size_t(id - lowest)];
        const auto it = std::lower_bound(ids.begin(), ids.end(), std::make_pair(id, -1));
        return it == ids.end() || it->first != id ? -1 : it->second;
    }

    // Unlisted, a name may be anything: it is written as one that exists.
    bool mayExist(quint64 name) const
    {
        return unchangedSince || contains(files, name) || contains(others, name);
    }

    // The manifest's entry for a page, when the folder's manifest is trusted.
    const OldManifest::Entry *before(int i, SitePhase phase) const
    {
        return incremental && !prior.empty() ? prior[pageSlot(i, phase)] : nullptr;
    }

private:
    QByteArray nameBuffer;
};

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

WebsiteGenerator::Result WebsiteGenerator::Run(const Texts &texts, const Observer &observer)
{
    m_report = SiteReport();
    m_skipped = 0;
    State s(int(m_nodes.size()));
    if (!openFolder(s))
        return Result::IndexNotWritten;
    s.optionsHash = optionsHash();
    // The last manifest is read on a thread of its own meanwhile: working
    // out the pages' names does not need it.
    s.reading = std::async(std::launch::async | std::launch::deferred,
                           [&folder = s.folder] { return readManifest(folder); });

    planPageNames(s);
    indexNodeIds(s);
    listPages(s);
    readFolder(s);
    stageNewFolder(s);
    decideIncremental(s);
    matchManifest(s);
    if (!s.incremental && !markUnfinished(s))
        return Result::IndexNotWritten;
    prepareWriting(s);
    hashInputs(s, texts);
    for (SitePhase phase : Phases) {
        if (!writePhase(s, phase, texts, observer))
            return Result::IndexNotWritten;
        // The index right after the cheat pages it links to.
        if (phase == SitePhase::Cheats && !writeIndex(s))
            return Result::IndexNotWritten;
    }
    // Every page and the index are there by now, whatever stops the run.
    if (!removeStalePages(s))
        return Result::Done;
    writeManifest(s);
    return swapFolders(s) ? Result::Done : Result::IndexNotWritten;
}

// ------------------------------------------------------------------ phases

bool WebsiteGenerator::openFolder(State &s)
{
    QDir().mkpath(m_options.folder);
    QString error;
    if (s.folder.open(m_options.folder, &error))
        return true;
    m_report.notWritten << QString::fromLatin1(IndexFile) + QStringLiteral(": ") + error;
    return false;
}

quint64 WebsiteGenerator::optionsHash() const
{
    quint64 hash = hashBytes(ManifestHead, qsizetype(sizeof(ManifestHead)), 1);
    for (const QString *part : {&m_options.pageTemplate, &m_options.system, &m_options.blocks.credit,
                                &m_options.blocks.closing, &m_options.emptyStateText})
        hash = hashText(*part, hash + quint64(part->size()));
    return hash;
}

// Which node writes which pages, and each page name as a file name.
void WebsiteGenerator::planPageNames(State &s)
{
    const int count = s.count;
    std::vector<int> order;
    order.reserve(size_t(count));
    std::vector<quint64> keys; // a hash of each page name
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // The page name (the title with every space as "_") as a file
        // name: the title's bytes with each space byte changed, which is
        // the same and needs no second copy of the title.
        const QString &title = m_nodes.at(i).text;
        s.writable[size_t(i)] = IsWritablePageName(title) ? 1 : 0;
        if (s.writable[size_t(i)]) {
            QByteArray &base = s.baseNames[size_t(i)];
            base = QFile::encodeName(title);
            std::replace(base.begin(), base.end(), ' ', '_');
            order.push_back(i);
            // Equal page names have equal bytes; equal bytes are only a
            // hint, checked on the names below.
            keys.push_back(hashBytes(base.constData(), base.size(), 7));
        } else {
            m_report.unnamable << m_nodes.at(i).text;
        }
    }
    // When no two names even hash alike, each node writes its own pages.
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) {
        for (int i : order)
            s.writer[size_t(i)] = i;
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
            s.writer[size_t(order[k])] = order[end - 1];
        if (end - g > 1)
            second.push_back(order[g + 1]);
        g = end;
    }
    std::sort(second.begin(), second.end());
    for (int i : second)
        m_report.shared << m_nodes.at(i).text;
}

// Item IDs to nodes.
void WebsiteGenerator::indexNodeIds(State &s) const
{
    const int count = s.count;
    s.ids.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const qint64 id = idOf(m_nodes.at(i).key, &ok);
        if (ok)
            s.ids.push_back({id, i});
    }
    // Where the IDs are dense, as a table's row numbers are, a node is found
    // by its ID in a table; else by a search. An ID of several nodes is the
    // first of them's.
    if (!s.ids.empty()) {
        const auto [least, most] = std::minmax_element(s.ids.begin(), s.ids.end());
        s.lowest = least->first;
        if (quint64(most->first - s.lowest) < quint64(count) * 4 + 64) {
            s.byId.assign(size_t(most->first - s.lowest) + 1, -1);
            for (auto it = s.ids.rbegin(); it != s.ids.rend(); ++it)
                s.byId[size_t(it->first - s.lowest)] = it->second;
        }
    }
    if (s.byId.empty())
        std::sort(s.ids.begin(), s.ids.end());
}

// Every page this run makes, by name hash.
void WebsiteGenerator::listPages(State &s) const
{
    const int count = s.count;
    for (int i = 0; i < count; ++i)
        if (s.writable[size_t(i)] && s.writer[size_t(i)] != i)
            s.baseNames[size_t(i)] = QByteArray();
    s.made.reserve(s.slotCount + 1);
    for (int i = 0; i < count; ++i)
        if (s.makes(i))
            for (SitePhase phase : Phases)
                s.made.push_back({nameHash(s.fileName(i, phase)), s.pageSlot(i, phase)});
    s.made.push_back({s.indexName, s.slotCount}); // the index, in no slot
    sortByHash(s.made);
}

// The last manifest, and the names in the folder.
void WebsiteGenerator::readFolder(State &s) const
{
    s.old = s.reading.get();
    // A folder that no one has changed since the last run finished holds the
    // pages its manifest lists (see SiteFolder::stamp); any other is read
    // name by name.
    s.unchangedSince =
        !m_options.full && s.old.state == OldManifest::State::Complete && s.folder.stampMatches();
    // (Then its names are the manifest's own: no list of them is made, and no
    // temporary file can be there.)
    if (!s.unchangedSince)
        s.folder.list(s.files, s.others);
    // A temporary file left by a run that was stopped is ours to clear.
    if (std::find(s.files.begin(), s.files.end(), nameHash(TempFile)) != s.files.end()) {
        QString ignored;
        s.folder.remove(TempFile, &ignored);
    }
}

// A site made into an empty folder is made in a new folder beside it, which
// takes its place whole at the end: every page is written once, straight,
// and a run that is stopped leaves the folder as it was.
void WebsiteGenerator::stageNewFolder(State &s) const
{
    s.swap.folder = QDir::cleanPath(QDir(m_options.folder).absolutePath());
#ifdef Q_OS_UNIX
    const QFileInfo info(QDir::cleanPath(QDir(m_options.folder).absolutePath()));
    struct stat own, parent;
    // Only where the new folder can take the old one's place by a rename: a
    // plain folder (no link, no mount point of its own).
    if (!s.unchangedSince && s.files.empty() && s.others.empty() && !info.isSymLink() &&
        ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &own) == 0 &&
        ::stat(QFile::encodeName(info.absolutePath()).constData(), &parent) == 0 &&
        own.st_dev == parent.st_dev) {
        QString staging =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".kovasite-new");
        QDir(staging).removeRecursively(); // ours, left by a run that was stopped
        QString ignored;
        if (QDir().mkdir(staging) && s.staged.open(staging, &ignored)) {
            s.staged.m_direct = true;
            s.target = &s.staged;
            s.swap.staging = staging;
            // Seen by no one until it is whole: nothing to mark there.
            s.unfinishedMarked = true;
        } else {
            QDir(staging).removeRecursively();
            staging.clear();
        }
    }
#endif
    std::sort(s.files.begin(), s.files.end());
    std::sort(s.others.begin(), s.others.end());
}

// Whether the last manifest is trusted: then only pages whose content
// changed are written.
void WebsiteGenerator::decideIncremental(State &s)
{
    SiteReport &report = m_report;
    const OldManifest &old = s.old;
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
    else if (old.options != s.optionsHash)
        report.fullReason = QStringLiteral("the template, system name or page blocks changed");
    else
        incremental = true;
    // An unchanged folder holds what the manifest lists (the names above
    // are the manifest's own).
    if (incremental && !s.unchangedSince) {
        for (const OldManifest::Entry &e : old.entries) {
            if (!contains(s.files, e.name)) {
                incremental = false;
                report.fullReason = QStringLiteral("the manifest does not match the files in the folder");
                break;
            }
        }
    }
    report.fullRun = !incremental;
    s.incremental = incremental;
    s.changed = !incremental;
}

// The last manifest's entry for each page, and whether this run still
// makes each page the manifest lists: matched in one pass over both
// lists sorted by name hash (without a last manifest, nothing to match).
void WebsiteGenerator::matchManifest(State &s) const
{
    const OldManifest &old = s.old;
    s.prior.assign(old.entries.empty() ? 0 : s.slotCount, nullptr);
    s.stillMade.assign(old.entries.size(), 0);
    size_t e = 0;
    for (size_t m = 0; m < s.made.size(); ++m) {
        const quint64 name = s.made[m].first;
        while (e < old.entries.size() && old.entries[e].name < name)
            ++e;
        if (e < old.entries.size() && old.entries[e].name == name && s.made[m].second < s.slotCount)
            s.prior[s.made[m].second] = &old.entries[e];
        for (size_t f = e; f < old.entries.size() && old.entries[f].name == name; ++f)
            s.stillMade[f] = 1;
    }
}

void WebsiteGenerator::prepareWriting(State &s) const
{
    s.renderer.emplace(m_options.pageTemplate, m_options.blocks);
    s.cheatThere.assign(size_t(s.count), 0);
    s.seen.assign(size_t(s.count), 0);
    s.system = Html::attribute(m_options.system);
    if (s.target == &s.staged)
        s.pageWriter.emplace(s.staged);
}

// Over a trusted manifest, every page's inputs are hashed in one pass over
// the table, straight from the rows; only the pages whose hash changed are
// made, from their texts read again.
void WebsiteGenerator::hashInputs(State &s, const Texts &texts) const
{
    s.hashFirst = s.incremental && (texts.hashes || texts.rows);
    if (!s.hashFirst)
        return;
    s.hashes.assign(s.slotCount, 0);
    s.hasRecord.assign(size_t(s.count), 0);
    auto row = [&](qint64 id, const quint64(&text)[3]) {
        const int i = s.nodeOf(id);
        if (i < 0 || s.hasRecord[size_t(i)])
            return;
        s.hasRecord[size_t(i)] = 1;
        if (!s.makes(i))
            return;
        for (SitePhase phase : Phases)
            s.hashes[s.pageSlot(i, phase)] = contentOfHash(i, phase, true, text[int(phase)]);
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

// One phase's pages; false when the run must stop.
bool WebsiteGenerator::writePhase(State &s, SitePhase phase, const Texts &texts, const Observer &observer)
{
    const int count = s.count;
    if (observer.phaseStarted)
        observer.phaseStarted(phase);
    std::fill(s.seen.begin(), s.seen.end(), 0);
    int done = 0;
    bool ok = true;
    auto pageOf = [&](int i, bool record, QByteArrayView utf8) {
        if (!s.writable[size_t(i)]) {
            ++m_skipped;
        } else if (s.writer[size_t(i)] == i) {
            const quint64 content = contentOf(i, phase, record, utf8);
            const OldManifest::Entry *entry = s.before(i, phase);
            if (entry && entry->content == content)
                keepPage(s, i, phase, content);
            else if (!writePage(s, i, phase, record, utf8, content))
                return false;
        }
        if (observer.pageDone)
            observer.pageDone(phase, i, ++done, count);
        return true;
    };
    if (s.hashFirst) {
        // The pages whose hash changed; items with a record wait for
        // their text.
        std::vector<qint64> wanted;
        std::vector<int> without;
        for (int i = 0; i < count; ++i) {
            if (!s.writable[size_t(i)]) {
                ++m_skipped;
            } else if (s.writer[size_t(i)] == i) {
                const bool record = s.hasRecord[size_t(i)];
                const quint64 content =
                    record ? s.hashes[s.pageSlot(i, phase)] : contentOf(i, phase, false, QByteArrayView());
                const OldManifest::Entry *entry = s.before(i, phase);
                if (entry && entry->content == content)
                    keepPage(s, i, phase, content);
                else if (record)
                    wanted.push_back(idOf(m_nodes.at(i).key, nullptr));
                else
                    without.push_back(i);
            }
            if (observer.pageDone)
                observer.pageDone(phase, i, ++done, count);
        }
        auto take = [&](qint64 id, QByteArrayView utf8) {
            const int i = s.nodeOf(id);
            if (!ok || i < 0 || s.seen[size_t(i)] || !s.makes(i))
                return;
            s.seen[size_t(i)] = 1;
            ok = writePage(s, i, phase, true, utf8, contentOf(i, phase, true, utf8));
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
            const int i = s.nodeOf(id);
            if (ok && i >= 0 && !s.seen[size_t(i)])
                ok = writePage(s, i, phase, false, QByteArrayView(),
                               contentOf(i, phase, false, QByteArrayView()));
        }
        for (int i : without)
            if (ok)
                ok = writePage(s, i, phase, false, QByteArrayView(),
                               contentOf(i, phase, false, QByteArrayView()));
    } else {
        texts.phase(phase, [&](qint64 id, QByteArrayView utf8) {
            if (!ok)
                return;
            const int i = s.nodeOf(id);
            if (i < 0 || s.seen[size_t(i)])
                return;
            s.seen[size_t(i)] = 1;
            ok = pageOf(i, true, utf8);
        });
        for (int i = 0; ok && i < count; ++i)
            if (!s.seen[size_t(i)])
                ok = pageOf(i, false, QByteArrayView());
    }
    if (s.pageWriter) {
        for (const PageWriter::Failure &f : s.pageWriter->settle()) {
            --m_report.written;
            s.listed[f.slot] = 0;
            s.recorded[f.slot] = 0;
            if (phase == SitePhase::Cheats)
                s.cheatThere[size_t(f.node)] = 0;
            ++m_skipped;
            m_report.notWritten << QFile::decodeName(f.name) + QStringLiteral(": ") + f.error;
        }
    }
    return ok;
}

// The index: one line per node whose cheat page is there. When what it
// shows (the titles, in node order, of those nodes) is as the manifest
// recorded it and the index is there as written, it is not made again.
// False when the run must stop.
bool WebsiteGenerator::writeIndex(State &s)
{
    const int count = s.count;
    quint64 indexInputs = 3;
    for (int i = 0; i < count; ++i)
        if (s.writable[size_t(i)] && s.cheatThere[size_t(s.writer[size_t(i)])])
            indexInputs = hashText(m_nodes.at(i).text, indexInputs + 1);
    const OldManifest::Entry *indexBefore = s.incremental ? s.old.find(s.indexName) : nullptr;
    s.newIndexInputs = indexInputs;
    s.indexListed = true;
    if (indexBefore && indexBefore->content != 0 && s.old.indexInputs == indexInputs) {
        s.indexRecorded = indexBefore->content;
        return true;
    }
    IndexMaker maker{size_t(count)};
    for (int i = 0; i < count; ++i)
        if (s.writable[size_t(i)] && s.cheatThere[size_t(s.writer[size_t(i)])])
            maker.add(m_nodes.at(i));
    const QByteArray index = maker.take();
    quint64 indexHash = hashBytes(index.constData(), index.size(), 2);
    indexHash += indexHash == 0;
    if (!indexBefore || indexBefore->content != indexHash) {
        s.changed = true;
        if (!markUnfinished(s))
            return false;
        QString error;
        if (!s.target->write(IndexFile, index, s.mayExist(s.indexName), &error)) {
            m_report.notWritten << QString::fromLatin1(IndexFile) + QStringLiteral(": ") + error;
            return false;
        }
        m_report.indexWritten = true;
    }
    s.indexRecorded = indexHash;
    return true;
}

// Pages of the last run that no node makes any more; only what the
// manifest lists, and only files. False when the run must stop.
bool WebsiteGenerator::removeStalePages(State &s)
{
    const OldManifest &old = s.old;
    for (size_t k = 0; k < old.entries.size(); ++k) {
        const OldManifest::Entry &e = old.entries[k];
        if (s.stillMade[k] || (!s.unchangedSince && !contains(s.files, e.name)))
            continue;
        s.changed = true;
        if (!markUnfinished(s))
            return false;
        const QByteArray name = old.nameOf(e);
        QString error;
        if (s.target->remove(name, &error)) {
            ++m_report.removed;
        } else {
            m_report.notRemoved << QFile::decodeName(name) + QStringLiteral(": ") + error;
            s.unremoved.push_back(name);
        }
    }
    return true;
}

// The manifest of this run, when anything changed; the folder stamped as
// matching it.
void WebsiteGenerator::writeManifest(State &s)
{
    if (s.changed && updateManifestInPlace(s)) {
        s.target->stamp();
    } else if (s.changed) {
        // Written a piece at a time, in a fixed order (by name hash): the
        // same pages give the same manifest however the rows came.
        const size_t count = size_t(s.count);
        size_t madeAt = 0;
        size_t unremovedAt = 0;
        bool headDone = false;
        QString error;
        const bool ok = s.target->writeChunks(
            ManifestFile,
            [&](QByteArray &chunk) {
                if (!headDone) {
                    headDone = true;
                    chunk += manifestHead(s.optionsHash, s.newIndexInputs, Complete);
                }
                for (; madeAt < s.made.size() && chunk.size() < 65536; ++madeAt) {
                    const size_t k = s.made[madeAt].second;
                    if (k == s.slotCount) {
                        if (s.indexListed)
                            appendManifestLine(chunk, s.indexRecorded, IndexFile);
                    } else if (s.listed[k]) {
                        appendManifestLine(chunk, s.recorded[k], s.baseNames[k % count], Suffixes[k / count]);
                    }
                }
                for (; unremovedAt < s.unremoved.size() && chunk.size() < 65536; ++unremovedAt)
                    appendManifestLine(chunk, 0, s.unremoved[unremovedAt]);
                return !chunk.isEmpty();
            },
            &error);
        if (!ok)
            m_report.notWritten << ManifestName() + QStringLiteral(": ") + error;
        else
            s.target->stamp();
    } else if (!s.unchangedSince) {
        s.target->stamp(); // the folder was read and matches its manifest
    }
}

// A new folder made beside the folder takes its place.
bool WebsiteGenerator::swapFolders(State &s)
{
    QString error;
    if (s.swap.swap(&error))
        return true;
    m_report.notWritten << QString::fromLatin1(IndexFile) + QStringLiteral(": ") + error;
    return false;
}

// ------------------------------------------------------------------ shared by the phases

// What a page is made of besides the template: its node's title, whether
// the item has a record, and the text.
quint64 WebsiteGenerator::contentOfHash(int i, SitePhase phase, bool hasRecord, quint64 text) const
{
    quint64 content = hashBytes(&text, qsizetype(sizeof text),
                                hashText(m_nodes.at(i).text, quint64(phase) * 2 + hasRecord + 1));
    return content + (content == 0);
}

quint64 WebsiteGenerator::contentOf(int i, SitePhase phase, bool hasRecord, QByteArrayView utf8) const
{
    return contentOfHash(i, phase, hasRecord, TextHash(utf8));
}

// Before the first change the manifest says that a run is under way,
// listing the pages of the last run and of this one, so that a run that
// is stopped part-way leads to a full run that still knows its pages.
bool WebsiteGenerator::markUnfinished(State &s)
{
    if (s.unfinishedMarked)
        return true;
    s.unfinishedMarked = true;
    const OldManifest &old = s.old;
    // This run's new names: pages the last manifest does not list.
    auto addNewNames = [&s](QByteArray &out, qint64 &node, qsizetype upTo) {
        for (; node < s.count && out.size() < upTo; ++node)
            if (s.makes(int(node)))
                for (SitePhase phase : Phases)
                    if (s.prior.empty() || !s.prior[s.pageSlot(int(node), phase)])
                        appendManifestLine(out, 0, s.baseNames[size_t(node)], Suffixes[int(phase)]);
    };
    // A manifest of this program's is marked where it stands: its state
    // word written over and the new names added at its end, instead of
    // the whole file written again.
    if (old.inPlace) {
        qint64 node = 0;
        QByteArray added;
        addNewNames(added, node, 1 << 20);
        QString ignored;
        if (node == s.count && s.target->change(ManifestFile, old.fileSize,
                                                {{old.stateAt, QByteArray(UnderWay)}}, added, &ignored)) {
            s.markedInPlace = added.isEmpty();
            return true;
        }
        // (many new names, or the file changed meanwhile: written again)
    }
    qint64 node = 0;
    bool headDone = false;
    QString error;
    const bool ok = s.target->writeChunks(
        ManifestFile,
        [&](QByteArray &chunk) {
            if (!headDone) {
                headDone = true;
                chunk += manifestHead(s.optionsHash, 0, Unfinished);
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
    m_report.notWritten << ManifestName() + QStringLiteral(": ") + error;
    return false;
}

// A manifest marked in place is brought up to date in place when this run
// lists exactly the pages the last one did and few hashes changed: those
// hashes written over, and the state word last.
bool WebsiteGenerator::updateManifestInPlace(State &s) const
{
    const OldManifest &old = s.old;
    if (!s.markedInPlace || !s.incremental || !s.unremoved.empty())
        return false;
    const auto sameName = [](const OldManifest::Entry &a, const OldManifest::Entry &b) {
        return a.name == b.name;
    };
    if (std::adjacent_find(old.entries.begin(), old.entries.end(), sameName) != old.entries.end())
        return false;
    std::vector<std::pair<qint64, QByteArray>> pieces;
    size_t lines = 0;
    for (const auto &[name, k] : s.made) {
        const OldManifest::Entry *entry = nullptr;
        quint64 content = 0;
        if (k == s.slotCount) {
            if (!s.indexListed)
                continue;
            entry = old.find(s.indexName);
            content = s.indexRecorded;
        } else {
            if (!s.listed[k])
                continue;
            entry = s.prior.empty() ? nullptr : s.prior[k];
            content = s.recorded[k];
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
    if (old.indexInputs != s.newIndexInputs)
        pieces.push_back({old.indexAt, hex(s.newIndexInputs)});
    std::sort(pieces.begin(), pieces.end());
    pieces.push_back({old.stateAt, QByteArray(Complete)});
    QString ignored;
    return s.target->change(ManifestFile, old.fileSize, pieces, {}, &ignored);
}

void WebsiteGenerator::keepPage(State &s, int i, SitePhase phase, quint64 content)
{
    ++m_report.kept;
    s.listed[s.pageSlot(i, phase)] = 1;
    s.recorded[s.pageSlot(i, phase)] = content;
    if (phase == SitePhase::Cheats)
        s.cheatThere[size_t(i)] = 1;
}

// Makes and writes one page; false when the run must stop.
bool WebsiteGenerator::writePage(State &s, int i, SitePhase phase, bool hasRecord, QByteArrayView utf8,
                                 quint64 content)
{
    s.changed = true;
    if (!markUnfinished(s))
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
    values.gamesystem = s.system;
    s.renderer->render(s.page, values);
    const QByteArray &file = s.fileName(i, phase);
    const size_t slot = s.pageSlot(i, phase);
    if (s.pageWriter) {
        // Counted as written; one that fails is taken back when the
        // phase settles.
        const qsizetype size = s.page.size();
        s.pageWriter->add(slot, i, file, std::exchange(s.page, QByteArray()));
        s.page.reserve(size + size / 4);
        ++m_report.written;
        s.listed[slot] = 1;
        s.recorded[slot] = content;
        if (phase == SitePhase::Cheats)
            s.cheatThere[size_t(i)] = 1;
        return true;
    }
    const quint64 name = nameHash(file);
    QString error;
    if (s.target->write(file, s.page, s.mayExist(name), &error)) {
        ++m_report.written;
        s.listed[slot] = 1;
        s.recorded[slot] = content;
        if (phase == SitePhase::Cheats)
            s.cheatThere[size_t(i)] = 1;
    } else {
        ++m_skipped;
        m_report.notWritten << QFile::decodeName(file) + QStringLiteral(": ") + error;
        // An earlier page of that name is still there, whole: it stays
        // listed, to be written next time.
        if (s.old.find(name) && (s.unchangedSince || contains(s.files, name))) {
            s.listed[slot] = 1;
            s.recorded[slot] = 0;
        }
    }
    return true;
}

} // namespace kova::details
