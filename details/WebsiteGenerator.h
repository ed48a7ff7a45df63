#pragma once
#include "HtmlExport.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kova::details
{

// One node of the code tree, in the tree's order: "ROOT" or "C" + ID, and
// the node's text.
struct SiteNode {
    QString key;
    QString text;
};

enum class SitePhase { Cheats, Strategy, Tips };

// What a site run could not do as asked: nodes without pages of their own
// and pages that could not be written. The window and kovadb show it alike.
struct SiteReport {
    // Node titles whose page names cannot be files (no pages, no index line).
    QStringList unnamable;
    // Pages that could not be written: the file name, ": " and the reason.
    QStringList notWritten;
    // Titles that more than one node carries: those nodes share one set of
    // pages, and the later node's texts are on them.
    QStringList shared;

    bool pagesMissing() const { return !unnamable.isEmpty() || !notWritten.isEmpty(); }
    bool clean() const { return !pagesMissing() && shared.isEmpty(); }
    // The message that lists everything above (empty for a clean run).
    QString text(const QString &folder) const;
};

// A static web site of a whole cheat database: for every node a cheat, a
// strategy and a tips page, and index.html with one link per node, sorted.
// The texts come per phase as a table by item ID (the stored text, as the
// database holds it); a node whose ID is not in the table has no record.
class WebsiteGenerator
{
public:
    struct Options {
        QString folder;       // the html folder
        QString pageTemplate; // the user's page template
        QString system;       // "<:gamesystem:>"
        HtmlExport::PageBlocks blocks;
        QString emptyStateText; // what the editor shows for a node without a record
    };
    using TextTable = QHash<qint64, QString>;
    // Reads one phase's texts: "code", "Notes" or "Example" of every item.
    using TextReader = std::function<TextTable(SitePhase)>;

    struct Observer {
        std::function<void(SitePhase)> phaseStarted;
        // After each node's page (index 0-based, in node order).
        std::function<void(SitePhase, int index, int count)> pageDone;
        // index.html could not be read back to be sorted (the error text);
        // it stays unsorted and the generation goes on.
        std::function<void(const QString &)> indexNotSorted;
    };

    enum class Result { Done, IndexNotWritten };

    WebsiteGenerator(Options options, QVector<SiteNode> nodes);

    // Runs the three phases and the index (written, then sorted). With
    // IndexNotWritten the strategy and tips pages have not been written.
    Result Run(const TextReader &reader, const Observer &observer = {});

    // The steps, for callers that drive them one by one.
    void WritePages(SitePhase phase, const TextTable &texts, const Observer &observer = {});
    bool WriteIndex();
    // Sorts index.html line by line; the error text when it cannot be read
    // back (the index then stays unsorted), else empty.
    QString LoadSaveHTML();

    // The text a node's page shows before conversion (the empty-text
    // fallbacks applied).
    QString PageText(SitePhase phase, const SiteNode &node, const TextTable &texts) const;
    static QString EmptyText(SitePhase phase);
    static QString Suffix(SitePhase phase);
    static QString IndexLine(const SiteNode &node);

    int pagesWritten() const { return m_written; }
    int pagesSkipped() const { return m_skipped; }
    const SiteReport &report() const { return m_report; }
    QString indexPath() const;

    // The sorted order of the index: case ignored, equal lines kept in the
    // order they came.
    static void SortLines(QStringList &lines);

private:
    bool writePage(const SiteNode &node, SitePhase phase, const QString &text);
    bool writeFile(const QString &fileName, const QString &text);

    Options m_options;
    QStringList m_templateLines;
    QVector<SiteNode> m_nodes;
    QString m_index;
    int m_written = 0;
    int m_skipped = 0;
    SiteReport m_report;
    QSet<QString> m_cheatPages; // page names whose cheat page exists
};

} // namespace kova::details
