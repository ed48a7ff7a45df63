// Full-text search over the four texts of every item: the query rules, the
// index kept in step by every kind of writer, building and rebuilding it,
// ranking, excerpts and the search over several databases.
#include "cheatdb/TextSearch.h"
#include "cheatdb/CCodeItem.h"
#include "cheatdb/CheatStore.h"
#include "cheatdb/Database.h"
#include "cheatdb/KvdFile.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "common/KovaError.h"
#include "common/testsupport/TestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;
using kova::cheatdb::test::runSql;

namespace
{

// The values fill ID, ParentID, Description, Code, Notes and Example in that order, and items 2
// and 4 hang under 1. "Infinite" and "lives" are spread so that phrase, order and exclusion cases
// each pick a different subset. Item 3 holds the phrase in its code, item 4 in its description,
// and item 5 holds both words apart in its tips.
const QString Items =
    QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Doom', '', 'A classic shooter', '');"
                   "INSERT INTO codeitems VALUES (2, 1, 'All Weapons', 'Type IDKFA to get all weapons and "
                   "full ammo', '', '');"
                   "INSERT INTO codeitems VALUES (3, 0, 'Pokémon Red', 'Infinite lives: hold L and R', "
                   "'Catch Mew under the truck', '');"
                   "INSERT INTO codeitems VALUES (4, 1, 'Infinite Lives', 'Type IDDQD for god mode', '', "
                   "'Lives never run out');"
                   "INSERT INTO codeitems VALUES (5, 0, 'Zelda', '', '', "
                   "'The rupee trick is infinite but lives are not');");

// Sorting makes the comparison independent of rank, so a test checks which items were found and
// not their order.
QList<qint64> ids(const QList<TextHit> &hits)
{
    QList<qint64> out;
    for (const TextHit &h : hits)
        out << h.id;
    std::sort(out.begin(), out.end());
    return out;
}

class TextSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file name holds an accent and a blank, so opening and indexing are exercised on a
        // non-ASCII path.
        path = makeCheatDb(dir.path() + QStringLiteral("/dé jà.mdb"), Items);
        db = Database::Open(path);
    }

    // Every search first builds or repairs the index as needed. A test can therefore search
    // straight after writing through another connection. A parse error is reported but does not
    // stop the test.
    QList<TextHit> find(const QString &text, int limit = 50)
    {
        const TextQuery q = ParseTextQuery(text);
        EXPECT_TRUE(q.error.isEmpty()) << text.toStdString() << ": " << q.error.toStdString();
        EnsureTextIndex(*db);
        return SearchTexts(*db, q, limit);
    }
    QList<qint64> found(const QString &text) { return ids(find(text)); }

    // Joins the six columns of every row, ordered by ID, into one string, so a test can show that
    // indexing left the items unchanged.
    QString codeitems() const
    {
        return queryText(path,
                         QStringLiteral("SELECT group_concat(ID || '|' || ParentID || '|' || "
                                        "coalesce(Description,'') || '|' || coalesce(Code,'') || '|' || "
                                        "coalesce(Notes,'') || '|' || coalesce(Example,''), '#') "
                                        "FROM (SELECT * FROM codeitems ORDER BY ID)"));
    }

    // QTemporaryDir deletes the directory when the fixture is destroyed, and every database file
    // made in it goes with it.
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Database> db;
};

// In "infinite -pokemon", item 3 drops out because its description "Pokémon Red" still counts as
// "pokemon", so accents are ignored in exclusions too. "\"infinite lives\"" finds 3 and 4 but not
// 5, whose tips hold the two words apart and in the wrong order.
TEST_F(TextSearchTest, QueryRules)
{
    const struct {
        const char *text;
        QList<qint64> expected;
    } cases[] = {
        {"idkfa", {2}},                     // a word in the cheat text
        {"IdKfA", {2}},                     // case does not matter
        {"pokemon", {3}},                   // accents do not matter
        {"POKÉMON", {3}},                   //
        {"weapons idkfa", {2}},             // every word, any order
        {"mew infinite", {3}},              // words from two different texts
        {"mew doom", {}},                   // every word must occur
        {"weapon", {}},                     // whole words only
        {"weap*", {2}},                     // a prefix
        {"poke*", {3}},                     //
        {"\"infinite lives\"", {3, 4}},     // a phrase
        {"\"lives infinite\"", {}},         // a phrase keeps its order
        {"infinite -pokemon", {4, 5}},      // a word left out
        {"infinite -\"god mode\"", {3, 5}}, // a phrase left out
        {"xyzzy", {}},                      // no match
        {"1-up", {}},                       // punctuation splits words: the phrase "1 up"
        {"classic", {1}},                   // the strategy text
        {"rupee", {5}},                     // the tips text
        {"doom OR zelda", {}},              // operators of the engine are plain words here
        {"NEAR(doom)", {}},                 //
        {"{Description}:doom", {}},         //
        {"doom ^", {1}},                    // punctuation alone is no word
        {"'); DROP TABLE codeitems;", {}},  //
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(QString::fromUtf8(c.text)), c.expected);
    }
    // None of the texts, the injection-like one included, may change the table: all five rows
    // remain.
    EXPECT_EQ(queryText(path, QStringLiteral("SELECT count(*) FROM codeitems")), QStringLiteral("5"));
}

// Each bad text must produce a message in plain words, with no trace of the engine's vocabulary.
// SearchTexts must then throw with that same message instead of handing the engine an empty query.
TEST_F(TextSearchTest, BadSyntaxIsAClearMessage)
{
    const char *bad[] = {"\"infinite lives", "po*ke", "*",       "-", "- doom", "-doom", "\"\"",
                         "-\"doom",          "-*",    "doom -!!"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        const TextQuery q = ParseTextQuery(QString::fromUtf8(text));
        EXPECT_FALSE(q.isValid());
        ASSERT_FALSE(q.error.isEmpty());
        EXPECT_FALSE(q.error.contains(QLatin1String("fts5"), Qt::CaseInsensitive));
        EXPECT_FALSE(q.error.contains(QLatin1String("syntax error")));
        EXPECT_TRUE(q.engineQuery().isEmpty());
        // Searching with it gives the same message, never an engine error.
        try {
            SearchTexts(*db, q, 10);
            ADD_FAILURE() << "no error";
        } catch (const KovaError &e) {
            EXPECT_EQ(e.description(), q.error);
        }
    }
    EXPECT_TRUE(ParseTextQuery(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(ParseTextQuery(QString(MaxQueryLength + 1, QLatin1Char('a')))
                    .error.contains(QLatin1String("too long")));
}

// A fresh file has no index. The first EnsureTextIndex builds it and reports progress, and a
// second call only reports Ready. Building must leave the rows of codeitems and its CREATE
// statement exactly as a fresh database has them.
TEST_F(TextSearchTest, DatabaseWithoutIndexGetsItBuiltAndItemsStayAsTheyWere)
{
    const QString before = codeitems();
    EXPECT_FALSE(HasTextIndex(*db));
    QList<QPair<qint64, qint64>> told;
    EXPECT_EQ(EnsureTextIndex(*db,
                              [&](qint64 done, qint64 total) {
                                  told.append({done, total});
                              }),
              IndexState::Built);
    EXPECT_TRUE(HasTextIndex(*db));
    ASSERT_FALSE(told.isEmpty());
    // Progress counts rows: the final report is five done out of five.
    EXPECT_EQ(told.last(), qMakePair(qint64(5), qint64(5)));
    EXPECT_EQ(EnsureTextIndex(*db), IndexState::Ready);
    EXPECT_TRUE(CheckTextIndex(*db));
    EXPECT_EQ(codeitems(), before);
    EXPECT_EQ(found(QStringLiteral("iddqd")), QList<qint64>{4});
    // The schema of the items is untouched.
    EXPECT_EQ(queryText(path, QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'codeitems'")),
              queryText(makeCheatDb(dir.path() + QStringLiteral("/fresh.mdb")),
                        QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'codeitems'")));
}

// Each writer changes items in turn: the record object, a transaction of deletes, the update-file
// importer and a separate SQL connection. The local lambdas call SearchTexts without
// EnsureTextIndex, so every result depends on the index having been kept current by the triggers.
TEST_F(TextSearchTest, IndexFollowsEveryWriter)
{
    SetupCodeFilesTable(*db); // as the window does on opening
    EnsureTextIndex(*db);
    // Only the triggers keep the index in step here: nothing rebuilds it.
    const auto found = [this](const QString &text) {
        return ids(SearchTexts(*db, ParseTextQuery(text), 50));
    };
    const auto find = [this](const QString &text) { return SearchTexts(*db, ParseTextQuery(text), 50); };
    // Added and committed through the record object.
    auto item = std::make_shared<CCodeItem>();
    item->Initialise(db, QString());
    item->setDescription(QStringLiteral("Quake"));
    item->setParentKey(QStringLiteral("0"));
    item->setCode(QStringLiteral("noclip walks through walls"));
    item->Commit();
    // The key exists only after the commit, so it is read back here.
    const qint64 quake = item->Key().toLongLong();
    EXPECT_EQ(found(QStringLiteral("noclip")), QList<qint64>{quake});

    // Renamed.
    CCodeItem rename;
    rename.Initialise(db, QString::number(quake));
    rename.setDescription(QStringLiteral("Quake Arena"));
    rename.Commit();
    EXPECT_EQ(found(QStringLiteral("arena")), QList<qint64>{quake});

    // A text edited: the old word is gone, the new one found.
    CCodeItem edit;
    edit.Initialise(db, QString::number(quake));
    edit.setCode(QStringLiteral("god gives invulnerability"));
    edit.Commit();
    EXPECT_TRUE(found(QStringLiteral("noclip")).isEmpty());
    EXPECT_EQ(found(QStringLiteral("invulnerability")), QList<qint64>{quake});

    // Moved below another item: still found, and the path follows.
    CCodeItem move;
    move.Initialise(db, QString::number(quake));
    move.setParentKey(QStringLiteral("1"));
    move.Commit();
    const QList<TextHit> moved = find(QStringLiteral("invulnerability"));
    ASSERT_EQ(moved.size(), 1);
    // The path joins ancestor descriptions with " / ", so moving the item under item 1 puts "Doom"
    // in front of it.
    EXPECT_EQ(moved.first().path, QStringLiteral("Doom / Quake Arena"));

    // A subtree deleted in one transaction, as the window does.
    db->BeginTrans();
    for (const char *id : {"1", "2", "4"}) {
        CCodeItem gone;
        gone.Initialise(db, QString::fromLatin1(id));
        gone.Delete();
        gone.Commit();
    }
    CCodeItem gone;
    gone.Initialise(db, QString::number(quake));
    gone.Delete();
    gone.Commit();
    db->CommitTrans();
    EXPECT_TRUE(found(QStringLiteral("idkfa")).isEmpty());
    EXPECT_TRUE(found(QStringLiteral("invulnerability")).isEmpty());
    EXPECT_EQ(found(QStringLiteral("infinite")), (QList<qint64>{3, 5}));

    // A data-update file imported.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        KvdWriter writer(&buffer);
        // The count written first is two, matching the two records that follow, and the cheat
        // names 7 as its parent.
        writer.writeCount(2);
        KvdRecord game;
        game[KvdRecord::Description] = QStringLiteral("Metroid");
        game[KvdRecord::Id] = QStringLiteral("7");
        game[KvdRecord::ParentId] = QStringLiteral("0");
        game[KvdRecord::Code] = QStringLiteral("Password JUSTIN BAILEY");
        writer.writeRecord(game);
        KvdRecord cheat;
        cheat[KvdRecord::Description] = QStringLiteral("Screw Attack");
        cheat[KvdRecord::Id] = QStringLiteral("8");
        cheat[KvdRecord::ParentId] = QStringLiteral("7");
        cheat[KvdRecord::ParentNodeKey] = QStringLiteral("C7");
        cheat[KvdRecord::Example] = QStringLiteral("Spin jump through enemies");
        writer.writeRecord(cheat);
    }
    // Rewinds the buffer so the importer reads from the first byte written.
    buffer.seek(0);
    // The records are imported below key "0", and the return value is the number of records taken
    // in.
    EXPECT_EQ(ImportKvd(*db, &buffer, QStringLiteral("0")), 2);
    const QList<TextHit> spin = find(QStringLiteral("spin enemies"));
    ASSERT_EQ(spin.size(), 1);
    EXPECT_EQ(spin.first().path, QStringLiteral("Metroid / Screw Attack"));
    // The matching words lie in the Example text, so the hit names that field.
    EXPECT_EQ(spin.first().field, TextField::Example);
    EXPECT_EQ(found(QStringLiteral("justin bailey")).size(), 1);

    // Plain SQL from another program, on its own connection.
    runSql(path, QStringLiteral("INSERT INTO codeitems (ParentID, Description, Code, Notes, Example) "
                                "VALUES (0, 'Tetris', '', 'Drop the long bar', '');"
                                "UPDATE codeitems SET Notes = 'Spin the T piece' WHERE Description = 'Zelda';"
                                "UPDATE codeitems SET Description = 'Zelda II' WHERE ID = 5;"
                                "UPDATE codeitems SET Description = 'Tetris DX' WHERE Description = 'Tetris';"
                                "UPDATE codeitems SET Code = 'Konami code' WHERE Description = 'Tetris DX';"
                                "DELETE FROM codeitems WHERE ID = 3;"));
    EXPECT_EQ(found(QStringLiteral("long bar")).size(), 1);
    // "spin" now matches the Metroid cheat and Zelda, whose notes were just set.
    EXPECT_EQ(found(QStringLiteral("spin")).size(), 2);
    EXPECT_TRUE(found(QStringLiteral("pokemon")).isEmpty());
    EXPECT_EQ(found(QStringLiteral("konami dx")).size(), 1);
    // Words from the renamed description and from the new notes combine to find item 5.
    EXPECT_EQ(found(QStringLiteral("zelda ii spin")), QList<qint64>{5});
    EXPECT_TRUE(found(QStringLiteral("rupee")).size() == 1); // its tips were not changed

    // After every writer the index is still whole: EnsureTextIndex reports Ready, not Rebuilt.
    EXPECT_EQ(EnsureTextIndex(*db), IndexState::Ready);
    EXPECT_TRUE(CheckTextIndex(*db));
}

// The index falls out of step in three ways: a missed insert, a replaced row, and damaged index
// data. EnsureTextIndex or SearchTexts must notice each and recover.
TEST_F(TextSearchTest, IndexOutOfStepOrDamagedIsRebuilt)
{
    EnsureTextIndex(*db);
    // Another program drops a trigger and writes: the index missed a row.
    runSql(path, QStringLiteral("DROP TRIGGER codeitems_search_insert;"
                                "INSERT INTO codeitems VALUES (9, 0, 'Contra', 'Up up down down', '', '');"));
    // CheckTextIndex detects the missing row, so the next EnsureTextIndex reports Rebuilt instead
    // of Ready.
    EXPECT_FALSE(CheckTextIndex(*db));
    EXPECT_EQ(EnsureTextIndex(*db), IndexState::Rebuilt);
    EXPECT_EQ(found(QStringLiteral("contra")), QList<qint64>{9});
    EXPECT_TRUE(CheckTextIndex(*db));

    // A row replaced by another program (no delete trigger runs for it):
    // its indexed texts are gone, so the index is built again.
    runSql(path,
           QStringLiteral("INSERT OR REPLACE INTO codeitems VALUES (4, 1, 'Replaced', 'new text', '', '');"));
    EXPECT_EQ(EnsureTextIndex(*db), IndexState::Rebuilt);
    EXPECT_TRUE(found(QStringLiteral("iddqd")).isEmpty());
    EXPECT_EQ(found(QStringLiteral("replaced")), QList<qint64>{4});
    EXPECT_TRUE(CheckTextIndex(*db));

    // The index's own pages damaged.
    runSql(path, QStringLiteral("UPDATE codeitems_search_data SET block = x'ffffffff' WHERE id > 10;"));
    EXPECT_FALSE(CheckTextIndex(*db));
    QList<TextHit> hits;
    // SearchTexts must not throw here; it has to recover and still answer.
    try {
        hits = SearchTexts(*db, ParseTextQuery(QStringLiteral("infinite")), 50);
    } catch (const KovaError &e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    // The answer matches what the undamaged index gave for "infinite".
    EXPECT_EQ(ids(hits), (QList<qint64>{3, 5}));
    EXPECT_TRUE(CheckTextIndex(*db));
}

// The Description hit ranks first, the cheat text second and the tips last. Item 20 comes last
// even though its tips say "warp" twice.
TEST_F(TextSearchTest, DescriptionHitRanksAboveTipsHit)
{
    runSql(path,
           QStringLiteral(
               "INSERT INTO codeitems VALUES (20, 0, 'Tips only', '', '', 'warp warp zone in world one');"
               "INSERT INTO codeitems VALUES (21, 0, 'Warp Zone', 'Stand on the pipe', '', '');"
               "INSERT INTO codeitems VALUES (22, 0, 'Cheats only', 'warp to world eight', '', '');"));
    const QList<TextHit> hits = find(QStringLiteral("warp"));
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits.at(0).id, 21);
    EXPECT_EQ(hits.at(0).field, TextField::Description);
    EXPECT_EQ(hits.at(1).id, 22);
    EXPECT_EQ(hits.at(2).id, 20);
    EXPECT_EQ(hits.at(2).field, TextField::Example);
}

TEST_F(TextSearchTest, ExcerptMarksTheWordsAndTellsWhereTheyAre)
{
    // The notes mix a CRLF line break, a tab, both spellings of the word and 200 x's. The excerpt
    // must therefore flatten the whitespace and be cut short with an ellipsis.
    const QString notes = QStringLiteral("Line one\r\nThe Pokémon guide: catch every\tpokemon, "
                                         "then %1 and finally more text")
                              .arg(QString(200, QLatin1Char('x')));
    // The row is placed under item 5, so its path begins with "Zelda".
    runSql(path, QStringLiteral("INSERT INTO codeitems VALUES (30, 5, 'Guide', '', '%1', '');").arg(notes));
    const QList<TextHit> hits = find(QStringLiteral("catch pokemon"));
    ASSERT_EQ(hits.size(), 2);
    // Which of the two hits is the guide depends on rank. The other is item 3, with "Pokémon" in
    // its description and "Catch" in its tips.
    const TextHit *guide = hits.at(0).id == 30 ? &hits.at(0) : &hits.at(1);
    EXPECT_EQ(guide->field, TextField::Notes);
    EXPECT_EQ(guide->path, QStringLiteral("Zelda / Guide"));
    // Match offsets index the full field text, one entry per field. The first notes match is
    // "Pokémon", seven characters long, and a field without a match holds -1.
    EXPECT_EQ(guide->matchStart[size_t(TextField::Notes)], notes.indexOf(QStringLiteral("Pokémon")));
    EXPECT_EQ(guide->matchLength[size_t(TextField::Notes)], 7);
    EXPECT_EQ(guide->matchStart[size_t(TextField::Code)], -1);
    EXPECT_FALSE(guide->excerpt.contains(QLatin1Char('\n')));
    EXPECT_FALSE(guide->excerpt.contains(QLatin1Char('\t')));
    EXPECT_TRUE(guide->excerpt.endsWith(QChar(0x2026)));
    // Each mark is a start and a length within the excerpt. Read back in order, they give the
    // matched words as they occur.
    QStringList marked;
    for (const auto &m : guide->marks)
        marked << guide->excerpt.mid(m.first, m.second);
    EXPECT_EQ(marked,
              (QStringList{QStringLiteral("Pokémon"), QStringLiteral("catch"), QStringLiteral("pokemon")}));
    // The CRLF has collapsed to one blank, and square brackets surround each match.
    EXPECT_EQ(ExcerptMarked(*guide).left(40), QStringLiteral("Line one The [Pokémon] guide: [catch] ev"));
    EXPECT_TRUE(ExcerptHtml(*guide).contains(QStringLiteral("<b>Pokémon</b>")));

    // Text that looks like markup stays text.
    runSql(path, QStringLiteral("INSERT INTO codeitems VALUES (31, 0, '<i>Bold</i> & more', '', '', '');"));
    const QList<TextHit> markup = find(QStringLiteral("bold"));
    ASSERT_EQ(markup.size(), 1);
    // The HTML form escapes the label's own markup characters and wraps only the matched word in
    // <b>.
    EXPECT_EQ(ExcerptHtml(markup.first()), QStringLiteral("&lt;i&gt;<b>Bold</b>&lt;/i&gt; &amp; more"));
}

// Four entries: two real databases, a missing file and a file that is not SQLite. Two are searched
// and only the non-SQLite file is listed as skipped, its message prefixed with its system name.
// Hits from both databases are merged with rank never decreasing.
TEST_F(TextSearchTest, EveryDatabaseOfACatalogue)
{
    const QString other = makeCheatDb(dir.path() + QStringLiteral("/other.mdb"),
                                      QStringLiteral("INSERT INTO codeitems VALUES (1, 0, 'Sonic', "
                                                     "'Infinite lives with the sound test', '', '');"));
    const QString jet = dir.path() + QStringLiteral("/old.mdb");
    // The file starts with the text "Standard Jet DB" followed by zeros, so it is not an SQLite
    // file.
    kova::test::writeAll(jet, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, '\0'));
    // Closes the fixture's connection, leaving SearchDatabases to open every file itself.
    db.reset();
    QStringList builds;
    const CatalogueSearch result =
        SearchDatabases({{QStringLiteral("Gameboy"), path},
                         {QStringLiteral("Genesis"), other},
                         {QStringLiteral("Missing"), dir.path() + QStringLiteral("/none.mdb")},
                         {QStringLiteral("Old"), jet}},
                        ParseTextQuery(QStringLiteral("infinite lives")), 10,
                        [&](const QString &system, qint64 done, qint64 total) {
                            // Only the final progress report of each system is kept, so each index
                            // build shows up once.
                            if (done == total)
                                builds << system;
                        });
    EXPECT_EQ(result.searched, 2);
    EXPECT_EQ(builds, (QStringList{QStringLiteral("Gameboy"), QStringLiteral("Genesis")}));
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_TRUE(result.skipped.first().startsWith(QLatin1String("Old: ")));
    QStringList systems;
    for (const TextHit &h : result.hits)
        systems << h.system + QLatin1Char(':') + QString::number(h.id);
    systems.sort();
    EXPECT_EQ(systems, (QStringList{QStringLiteral("Gameboy:3"), QStringLiteral("Gameboy:4"),
                                    QStringLiteral("Gameboy:5"), QStringLiteral("Genesis:1")}));
    // Lower rank comes first across the merged list, whichever database a hit came from.
    for (int i = 1; i < result.hits.size(); ++i)
        EXPECT_LE(result.hits.at(i - 1).rank, result.hits.at(i).rank);
}

// Damaging a page and repairing the file loses the index. Search must build it again, and later
// inserts from another connection must still work.
TEST_F(TextSearchTest, RepairedFileLeavesTheIndexOutAndSearchBuildsItAgain)
{
    EnsureTextIndex(*db);
    db.reset();
    // A damaged page (the last one, written by the index build): the file
    // is rebuilt from what can be read.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Overwrites the last 4096 bytes of the file with a fill byte, so the integrity check
        // fails.
        f.seek(f.size() - 4096);
        f.write(QByteArray(4096, '\xA5'));
    }
    ASSERT_NE(queryText(path, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    Database::RepairDatabase(path);
    db = Database::Open(path);
    EXPECT_FALSE(HasTextIndex(*db));
    EXPECT_EQ(found(QStringLiteral("idkfa")), QList<qint64>{2});
    // Writing still works after the repair (no trigger left without its index).
    runSql(path, QStringLiteral("INSERT INTO codeitems VALUES (40, 0, 'Kirby', 'Inhale', '', '');"));
    // The new row is found, showing that the insert succeeded and that the next search brought the
    // index up to date.
    EXPECT_EQ(found(QStringLiteral("inhale")), QList<qint64>{40});
}

} // namespace
