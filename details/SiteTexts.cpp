/*
 * Connects the cheat database to the site generator's readers. Each site phase picks one item
 * text: Cheats reads Code, Strategy reads Notes and Tips reads Example. Each streaming call passes
 * straight on to the cheatdb function of the same shape. SiteTexts bundles three of these calls as
 * lambdas that hold the database by reference, so the database must outlive the Texts it returns.
 */
#include "details/SiteTexts.h"

#include "cheatdb/ItemTexts.h"

namespace kova::details
{

namespace
{

cheatdb::ItemText itemText(SitePhase phase)
{
    // Any phase other than Cheats or Strategy, that is Tips, reads the Example text.
    return phase == SitePhase::Cheats     ? cheatdb::ItemText::Code
           : phase == SitePhase::Strategy ? cheatdb::ItemText::Notes
                                          : cheatdb::ItemText::Example;
}

} // namespace

void MapForSiteReading(cheatdb::Database &db)
{
    cheatdb::MapForReading(db);
}

void StreamSiteTexts(cheatdb::Database &db, SitePhase phase, const WebsiteGenerator::TextSink &sink)
{
    cheatdb::StreamItemTexts(db, itemText(phase), sink);
}

void StreamSiteRows(cheatdb::Database &db, const WebsiteGenerator::RowSink &sink)
{
    cheatdb::StreamItemRows(db, sink);
}

void StreamSiteTextsOf(cheatdb::Database &db, SitePhase phase, const std::vector<qint64> &ids,
                       const WebsiteGenerator::TextSink &sink)
{
    cheatdb::StreamItemTextsOf(db, itemText(phase), ids, sink);
}

cheatdb::CodeNodeList ReadSiteTree(cheatdb::Database &db, std::vector<WebsiteGenerator::RowHashes> &hashes)
{
    // Cleared first, so the vector holds only the rows of this read.
    hashes.clear();
    // Makes one callback per target vector, so the two halves read at once never push into the
    // same vector.
    const auto hashInto = [](std::vector<WebsiteGenerator::RowHashes> &into) {
        return [&into](qint64 id, QByteArrayView code, QByteArrayView notes, QByteArrayView example) {
            into.push_back({id,
                            {WebsiteGenerator::TextHash(code), WebsiteGenerator::TextHash(notes),
                             WebsiteGenerator::TextHash(example)}});
        };
    };
    // A large table is read in two halves at once (the hashing is most of
    // the reading's work); the upper half's hashes are collected apart.
    std::vector<WebsiteGenerator::RowHashes> upper;
    cheatdb::CodeNodeList nodes = cheatdb::ReadCodeNodesWithTexts(db, hashInto(hashes), hashInto(upper));
    // The upper half's hashes are appended after the lower half's, giving a single list.
    hashes.insert(hashes.end(), upper.begin(), upper.end());
    return nodes;
}

WebsiteGenerator::Texts SiteTexts(cheatdb::Database &db)
{
    WebsiteGenerator::Texts texts;
    // Captures the database by reference, as the lambdas below do.
    texts.phase = [&db](SitePhase phase, const WebsiteGenerator::TextSink &sink) {
        StreamSiteTexts(db, phase, sink);
    };
    texts.rows = [&db](const WebsiteGenerator::RowSink &sink) { StreamSiteRows(db, sink); };
    texts.some = [&db](SitePhase phase, const std::vector<qint64> &ids,
                       const WebsiteGenerator::TextSink &sink) { StreamSiteTextsOf(db, phase, ids, sink); };
    return texts;
}

} // namespace kova::details
