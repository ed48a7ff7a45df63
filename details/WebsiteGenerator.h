#pragma once
#include "details/HtmlExport.h"
#include "details/SiteReport.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>

namespace kova::details
{

// One node of the code tree, in the tree's order: "ROOT" or "C" + ID, and
// the node's text.
struct SiteNode {
    QString key;
    QString text;
};

enum class SitePhase { Cheats, Strategy, Tips };

// A static web site of a whole cheat database: for every node a cheat, a
// strategy and a tips page, and index.html with one link per node, sorted.
//
// The folder keeps a manifest of what the last run wrote (".kovasite": every
// page's name and a hash of what it is made of, and a hash of the template,
// system name and blocks). A run over a folder whose manifest matches writes
// only the pages whose content changed, removes the pages the manifest lists
// that no node makes any more (never another file), and rewrites the index
// only when it changed. Anything unexpected means every page is written.
// Each page replaces the old one whole; the manifest is marked unfinished
// before the first change and written last, so a run that was stopped leads
// to a full run next time.
class WebsiteGenerator
{
public:
    struct Options {
        QString folder;       // the html folder
        QString pageTemplate; // the user's page template
        QString system;       // "<:gamesystem:>"
        HtmlExport::PageBlocks blocks;
        QString emptyStateText; // what the editor shows for a node without a record
        bool full = false;      // write every page whatever the manifest says
    };
    // One item's stored text as UTF-8 ("code", "Notes" or "Example").
    using TextSink = std::function<void(qint64 id, QByteArrayView utf8)>;
    // Hands every item's text of one phase to the sink, in any order; a node
    // whose ID never comes has no record.
    using TextSource = std::function<void(SitePhase, const TextSink &)>;
    // One item's three texts (cheats, strategy, tips) as UTF-8.
    using RowSink =
        std::function<void(qint64 id, QByteArrayView cheats, QByteArrayView strategy, QByteArrayView tips)>;
    // The hashes (TextHash) of one item's three texts.
    struct RowHashes {
        qint64 id;
        quint64 text[3]; // cheats, strategy, tips
    };
    static quint64 TextHash(QByteArrayView utf8);
    // Where the texts come from. `phase` is enough; with `rows` and `some` a
    // run over a folder with a manifest reads the table once to hash every
    // page's inputs, and then only the texts of the pages it writes.
    struct Texts {
        TextSource phase;
        // Every item's three texts, in any order.
        std::function<void(const RowSink &)> rows;
        // The texts of one phase of the items named (fewer may come).
        std::function<void(SitePhase, const std::vector<qint64> &ids, const TextSink &)> some;
        // Every item's text hashes, made beforehand (in the pass that read
        // the tree): used in place of `rows`.
        const std::vector<RowHashes> *hashes = nullptr;
    };

    struct Observer {
        std::function<void(SitePhase)> phaseStarted;
        // After each node of a phase (its index in node order), with the
        // number of nodes of the phase done so far.
        std::function<void(SitePhase, int node, int done, int count)> pageDone;
    };

    enum class Result { Done, IndexNotWritten };

    WebsiteGenerator(Options options, QVector<SiteNode> nodes);
    ~WebsiteGenerator();
    WebsiteGenerator(const WebsiteGenerator &) = delete;
    WebsiteGenerator &operator=(const WebsiteGenerator &) = delete;

    // Runs the three phases, the index after the cheat pages, the removals
    // and the manifest. With IndexNotWritten the strategy and tips pages have
    // not been written.
    Result Run(const Texts &texts, const Observer &observer = {});
    Result Run(const TextSource &source, const Observer &observer = {})
    {
        return Run(Texts{source, {}, {}}, observer);
    }

    static QString EmptyText(SitePhase phase);
    static QString Suffix(SitePhase phase);
    static QString IndexLine(const SiteNode &node);
    // The manifest's file name in the html folder.
    static QString ManifestName();

    int pagesWritten() const { return int(m_report.written); }
    int pagesSkipped() const { return m_skipped; }
    const SiteReport &report() const { return m_report; }
    QString indexPath() const;

private:
    // Everything one run works out and keeps, from phase to phase.
    struct State;

    // The phases of a run, in order.
    bool openFolder(State &s);
    void planPageNames(State &s);
    void indexNodeIds(State &s) const;
    void listPages(State &s) const;
    void readFolder(State &s) const;
    void stageNewFolder(State &s) const;
    void decideIncremental(State &s);
    void matchManifest(State &s) const;
    void prepareWriting(State &s) const;
    void hashInputs(State &s, const Texts &texts) const;
    bool writePhase(State &s, SitePhase phase, const Texts &texts, const Observer &observer);
    bool writeIndex(State &s);
    bool removeStalePages(State &s);
    void writeManifest(State &s);
    bool swapFolders(State &s);

    // What the phases share.
    quint64 optionsHash() const;
    quint64 contentOfHash(int i, SitePhase phase, bool hasRecord, quint64 text) const;
    quint64 contentOf(int i, SitePhase phase, bool hasRecord, QByteArrayView utf8) const;
    bool markUnfinished(State &s);
    bool updateManifestInPlace(State &s) const;
    void keepPage(State &s, int i, SitePhase phase, quint64 content);
    bool writePage(State &s, int i, SitePhase phase, bool hasRecord, QByteArrayView utf8, quint64 content);

    Options m_options;
    QVector<SiteNode> m_nodes;
    int m_skipped = 0;
    SiteReport m_report;
};

} // namespace kova::details
