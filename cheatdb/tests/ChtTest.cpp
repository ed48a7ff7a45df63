// Emulator cheat files: the real files of the shared fixtures imported and
// exported again, compared field by field through a reading of this test's
// own; merging, matching, cancelling and undo on real databases.
#include "cheatdb/ChtFile.h"
#include "cheatdb/ChtImport.h"
#include "cheatdb/Database.h"
#include "cheatdb/TreeHistory.h"
#include "cheatdb/tests/CheatTestUtil.h"
#include "common/testsupport/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kova;
using namespace kova::cheatdb;
using kova::cheatdb::test::dumpAll;
using kova::cheatdb::test::makeCheatDb;
using kova::cheatdb::test::queryText;
using kova::cheatdb::test::runSql;

namespace
{

using Fields = QMap<QString, QString>;

// A plain reading, independent of the program's: "cheatN_key = value" lines,
// quotes taken off, a quoted value that does not end on its line continued
// on the next. Entries by N.
QMap<qint64, Fields> readRaw(const QByteArray &bytes)
{
    // Captures the entry number, the key and the value with surrounding blanks trimmed. For
    // example, 'cheat3_desc = "Lives"  ' gives 3, desc, and "Lives" still inside its quotes.
    static const QRegularExpression keyLine(QStringLiteral("^cheat(\\d+)_(\\w+)\\s*=\\s*(.*?)\\s*$"));
    QMap<qint64, Fields> entries;
    // Split on LF alone, then a trailing CR is dropped from each line, so CRLF and LF files read
    // alike.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = keyLine.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        QString v = m.captured(3);
        // A value that opens with a quote takes further lines, joined with LF, until it is at
        // least two characters long and ends in a quote, or the lines run out. The two outer
        // characters are then cut, so lines '"A' and 'B"' give A, LF, B.
        if (v.startsWith(QLatin1Char('"'))) {
            while (!(v.size() >= 2 && v.endsWith(QLatin1Char('"'))) && i + 1 < lines.size())
                v += QLatin1Char('\n') + lines.at(++i);
            v = v.mid(1, v.size() - 2);
        }
        // Keyed by number in a QMap, so entries come out in numeric order (9 before 10), and a key
        // repeated within one entry keeps its last value.
        entries[m.captured(1).toLongLong()][m.captured(2)] = v;
    }
    return entries;
}

QStringList fixtureFiles()
{
    QStringList files;
    // Every .cht below the fixture folder, searched recursively and sorted so the tests visit
    // files and report failures in a fixed order; other files, such as the folder's README, are
    // left out.
    QDirIterator it(kova::test::fixture(QStringLiteral("cht")), {QStringLiteral("*.cht")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

struct Item {
    qint64 id;
    QString description;
    QString code;
};

// Direct children only, in ID order. For rows added by one import, this is the order they were
// added, and so the order of the file's entries.
QList<Item> children(Database &db, qint64 parent)
{
    QList<Item> items;
    auto rs =
        db.OpenRecordset(QStringLiteral("select ID, Description, Code from codeitems where ParentID = ? "
                                        "order by ID"),
                         {parent}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        items.append({rs->Field(0).toLongLong(), rs->Field(1).toString(), rs->Field(2).toString()});
    return items;
}

// Each test gets its own temporary folder. Every dbPath call rebuilds the named file from the
// template, so reusing a name starts over from an empty database.
class ChtTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString dbPath(const QString &name = QStringLiteral("cheats.mdb"), const QString &sql = QString())
    {
        return makeCheatDb(dir.filePath(name), sql);
    }
};

TEST_F(ChtTest, EveryFixtureComesBackWithEveryFieldOfEveryEntry)
{
    const QStringList files = fixtureFiles();
    ASSERT_EQ(files.size(), 12);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        // A fresh database for each fixture, one import, then an export of the single game made.
        // Both files are read with readRaw, so the comparison does not rest on the program's own
        // parser.
        auto db = Database::Open(dbPath());
        const ChtImportReport report = ImportCht(*db, {file}, {});
        ASSERT_EQ(report.placements.size(), 1);
        EXPECT_TRUE(report.complete());
        const QString out = dir.filePath(QStringLiteral("out.cht"));
        const ChtExportReport written = ExportCht(*db, report.placements.first().gameId, out);
        ASSERT_EQ(written.files, QStringList{out});

        const QByteArray bytes = kova::test::readAll(out);
        const QMap<qint64, Fields> original = readRaw(kova::test::readAll(file));
        const QMap<qint64, Fields> again = readRaw(bytes);
        ASSERT_FALSE(original.isEmpty());
        // Same number of entries on both sides, and the import must have counted each one as an
        // added cheat.
        ASSERT_EQ(again.size(), original.size());
        EXPECT_EQ(report.cheatsAdded, original.size());
        // Numbered from 0 in the file's order, every field the same.
        qint64 n = 0;
        // Whatever numbers the file uses, the export numbers from 0 in file order. The original
        // map walks its keys ascending while n counts 0, 1, 2, so original keys 1 and 2 are
        // compared with exported 0 and 1, every field included.
        for (auto it = original.cbegin(); it != original.cend(); ++it, ++n) {
            ASSERT_TRUE(again.contains(n));
            EXPECT_EQ(again.value(n), it.value()) << "entry " << it.key();
        }
        // UTF-8 with LF line ends and a count that matches.
        EXPECT_FALSE(bytes.contains('\r'));
        // The first line is the count header, equal to the number of entries actually written.
        EXPECT_TRUE(bytes.startsWith("cheats = " + QByteArray::number(original.size()) + "\n"));
        // Closes the connection before the next pass removes and rebuilds the same file.
        db->Close();
    }
}

TEST_F(ChtTest, ItemsShowTitlesAndCodesAsAUserReadsThem)
{
    struct Case {
        const char *file;
        int entry; // in file order
        const char *title;
        const char *code;
    };
    // An entry number counts items in the game's ID order, not the file's cheat numbers. Expected
    // codes hold one code per LF-separated line, and a heading-like entry has an empty code.
    const Case cases[] = {
        {"Nintendo - Nintendo 64/AEROGAUGE.cht", 0, "No Damage\\Player 1", "50000402 0000\n8113F338 0000"},
        {"Nintendo - Nintendo 64/Bakushou Jinsei 64 - Mezase! Resort Ou (Japan).cht", 1,
         "Options Menu = Unused Sound Test Menu", "81014A78 0C07\n81014A7A 83B4"},
        {"Nintendo - Super Nintendo Entertainment System/Aero Fighters (USA).cht", 5,
         "Infinite Bombs \"American F-18\" P1", "8237-47A1"},
        {"Nintendo - Super Nintendo Entertainment System/Aero Fighters (USA).cht", 3,
         "Infinite Lives P1 & P2", "8229-37A0"},
        {"Nintendo - Super Nintendo Entertainment System/46億年物語 (繁).cht", 0, "Evo. P. Modifier",
         "7E00D2:FF\n7E00D3:FF"},
        {"Sony - PlayStation/Asteroids (USA, Europe, France, Germany) (Game Buster).cht", 10,
         "Unzerstörbar P1 & P2", "80113EBC+0000"},
        {"Sony - PlayStation/Asteroids (USA, Europe, France, Germany) (Game Buster).cht", 13,
         "Schneller Sieg über Regenerator (Drücke Select)", "D01139B0+0100\n80113C6C+FFBB"},
        {"Sony - PlayStation/Asteroids (USA, Europe, France, Germany) (Game Buster).cht", 8,
         "Raumschiff-Modifizierer P1", "800E+3290+000?"},
        {"Nintendo - Nintendo DS/'Chou' Kowai Hanashi DS - Ao no Shou (Japan).cht", 0, "Miscellaneous Codes",
         ""},
        {"Nintendo - Nintendo DS/'Chou' Kowai Hanashi DS - Ao no Shou (Japan).cht", 1,
         "Have All Collectibles",
         "94000130+FFFB0000\n1211DAE6+0000FFFF\n0211DAE8+FFFFFFFF\n1211DAEC+0000FFFF\nD2000000+00000000"},
        {"Sega - Saturn/Bug.cht", 7, "Always \"Stunt Bug\"", "16953F2E+029C\n16054A3A+029C"},
        {"Sega - Saturn/Langrriser 5 - The End of Legend (Korea).cht", 0, "돈무한", ""},
        {"Sony - PlayStation Portable/Are You Alice [JP] [ULJM-05848].cht", 0, "Book Open",
         "_L 0x81586ECC 0x00180002\n_L 0x00000001 0x00000000"},
        {"Nintendo - Game Boy Advance/Asterix and Obelix - Bash Them All! (Europe) (En,Fr,De,Es,It,Nl).cht",
         9, "Asterix & Obelix Codes Auto Sprint (Olympics)", "83000100+0300"},
    };
    for (const Case &c : cases) {
        const QString file = kova::test::fixture(QStringLiteral("cht/") + QString::fromUtf8(c.file));
        SCOPED_TRACE(file.toStdString());
        auto db = Database::Open(dbPath());
        const ChtImportReport report = ImportCht(*db, {file}, {});
        ASSERT_EQ(report.placements.size(), 1);
        // The game is named after the file without its four-character ".cht" ending, and the test
        // expects it first among the fresh database's top-level items.
        QString game = QFileInfo(file).fileName();
        game.chop(4);
        EXPECT_EQ(report.placements.first().game, game);
        EXPECT_EQ(children(*db, 0).first().description, game);
        const QList<Item> items = children(*db, report.placements.first().gameId);
        ASSERT_GT(items.size(), c.entry);
        EXPECT_EQ(items.at(c.entry).description, QString::fromUtf8(c.title));
        EXPECT_EQ(items.at(c.entry).code, QString::fromUtf8(c.code));
        db->Close();
    }
}

TEST_F(ChtTest, UntidyFilesAreReportedWithTheirFileAndEntry)
{
    auto db = Database::Open(dbPath());
    // The whole fixture folder in one import: twelve .cht files become twelve games, and the
    // README is listed as skipped rather than read.
    const ChtImportReport report = ImportCht(*db, {kova::test::fixture(QStringLiteral("cht"))}, {});
    EXPECT_EQ(report.filesRead, 12);
    EXPECT_EQ(report.gamesAdded, 12);
    // True when some warning's file path contains the given name, its entry number is exactly the
    // one given, and its text contains the phrase. The expectations use -1 for a warning about the
    // file as a whole, such as a count header that disagrees.
    const auto has = [&](const char *file, qint64 entry, const char *text) {
        for (const auto &w : report.warnings)
            if (w.file.contains(QString::fromUtf8(file)) && w.entry == entry &&
                w.text.contains(QLatin1String(text)))
                return true;
        return false;
    };
    EXPECT_TRUE(has("Asterix", -1, "says it holds 8 entries but holds 10")) << report.text().toStdString();
    EXPECT_TRUE(has("Asterix", 7, "imported as written"));
    EXPECT_TRUE(has("Asteroids", 8, "imported as written"));
    EXPECT_TRUE(has("Asteroids", 12, "imported as written"));
    // Well-formed codes are no warnings.
    EXPECT_FALSE(has("Aero Fighters", 14, "imported as written"));
    EXPECT_TRUE(report.text().contains(QStringLiteral("Games added: 12")));
    ASSERT_EQ(report.skipped.size(), 1);
    EXPECT_TRUE(report.skipped.first().file.endsWith(QStringLiteral("README.md")));
}

TEST_F(ChtTest, ASecondImportAddsNothing)
{
    const QString path = dbPath();
    const QString folder = kova::test::fixture(QStringLiteral("cht"));
    auto db = Database::Open(path);
    const ChtImportReport first = ImportCht(*db, {folder}, {});
    ASSERT_GT(first.cheatsAdded, 100);
    // Closed before dumping, because the dump reads the file over its own connection. The dump
    // after both re-imports must be identical, so neither pass may write anything.
    db->Close();
    const QString before = dumpAll(path);
    db = Database::Open(path);
    // With and without matching alike, every cheat is found already present: alreadyPresent equals
    // what the first import added, and no item is created.
    for (const bool match : {false, true}) {
        ChtImportOptions options;
        options.match = match;
        const ChtImportReport second = ImportCht(*db, {folder}, options);
        EXPECT_EQ(second.gamesAdded, 0);
        EXPECT_EQ(second.cheatsAdded, 0);
        EXPECT_EQ(second.alreadyPresent, first.cheatsAdded);
        EXPECT_EQ(second.itemsAdded, 0);
    }
    db->Close();
    EXPECT_EQ(dumpAll(path), before);
}

TEST_F(ChtTest, MatchingPutsAFileUnderAnExistingGameAndAddsOnlyNewEntries)
{
    const QString file = kova::test::fixture(
        QStringLiteral("cht/Sega - Mega Drive - Genesis/Air Buster (USA) (Action Replay).cht"));
    // Game 1 holds one of the file's cheats directly and another inside its subfolder. Game 3
    // differs by one letter and must not be chosen.
    const QString rows = QStringLiteral(
        "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES (1, 0, 'Air Buster', '');"
        "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES (2, 1, 'Infinite Ships', "
        "'FFC016:03');"
        "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES (3, 0, 'Air Busters', '');"
        // Kept in a folder of the game: there too.
        "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES (4, 1, 'Action Replay', '');"
        "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES (5, 4, 'Most Powerful Shot', "
        "'FFC005:FF');");
    {
        auto db = Database::Open(dbPath(QStringLiteral("match.mdb"), rows));
        ChtImportOptions options;
        options.match = true;
        const ChtImportReport report = ImportCht(*db, {file}, options);
        // Matched to game 1, so no new game. Of the file's five entries, two are found (one of
        // them in the subfolder) and three are added, so game 1 goes from two children to five and
        // the root still has two games.
        ASSERT_EQ(report.placements.size(), 1);
        EXPECT_EQ(report.placements.first().gameId, 1);
        EXPECT_TRUE(report.placements.first().existing);
        EXPECT_EQ(report.gamesAdded, 0);
        EXPECT_EQ(report.cheatsAdded, 3);
        EXPECT_EQ(report.alreadyPresent, 2);
        EXPECT_EQ(children(*db, 0).size(), 2);
        EXPECT_EQ(children(*db, 1).size(), 5);
        EXPECT_TRUE(
            report.text().contains(QStringLiteral("Air Buster (USA) (Action Replay).cht -> Air Buster")))
            << report.text().toStdString();
    }
    {
        // Without matching, the file becomes a new game named after it, and game 1 keeps its two
        // children.
        auto db = Database::Open(dbPath(QStringLiteral("nomatch.mdb"), rows));
        const ChtImportReport report = ImportCht(*db, {file}, {});
        EXPECT_EQ(report.gamesAdded, 1);
        EXPECT_EQ(report.placements.first().game, QStringLiteral("Air Buster (USA) (Action Replay)"));
        EXPECT_EQ(children(*db, 1).size(), 2); // as it was
    }
}

TEST_F(ChtTest, MatchKeysSetTagsCaseAndPunctuationAside)
{
    struct Case {
        const char *a;
        const char *b;
        bool same;
    };
    // By these cases the key drops bracketed tags, case and punctuation, and treats a trailing ",
    // The" like a leading "The". "and" and "&" still count as different words, and a title that is
    // only "The" still matches itself.
    const Case cases[] = {
        {"Air Buster (USA) (Action Replay)", "Air Buster", true},
        {"Air Buster (USA) (Action Replay)", "Air Busters", false},
        {"The Legend of Zelda (USA)", "Legend of Zelda, The", true},
        {"Bug! (GameShark)", "BUG", true},
        {"Are You Alice [JP] [ULJM-05848]", "Are you Alice?", true},
        {"Asterix and Obelix - Bash Them All! (Europe)", "Asterix & Obelix Bash Them All", false},
        {"The", "The", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChtMatchKey(QString::fromUtf8(c.a)) == ChtMatchKey(QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;
}

TEST_F(ChtTest, ACancelledFolderImportLeavesTheDatabaseUnchanged)
{
    // An existing 'Bug' game, which a matching import can merge into, is part of the state that
    // must come back unchanged.
    const QString path =
        dbPath(QStringLiteral("cancel.mdb"),
               QStringLiteral("INSERT INTO codeitems (ParentID, Description) VALUES (0, 'Bug');"));
    const QString before = dumpAll(path);
    auto db = Database::Open(path);
    ChtImportOptions options;
    options.match = true;
    int calls = 0;
    // Returning false stops the import. If done counts up from 0, the call with done 6 is the
    // seventh and the first to return false, which is the call count checked below.
    options.progress = [&](int done, int total, const QString &) {
        ++calls;
        EXPECT_EQ(total, 13); // the twelve and the folder's README
        return done < 6;
    };
    const ChtImportReport report = ImportCht(*db, {kova::test::fixture(QStringLiteral("cht"))}, options);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(report.cheatsAdded, 0);
    EXPECT_TRUE(report.text().contains(QStringLiteral("cancelled")));
    db->Close();
    // The cancelled import leaves no trace: the dump equals the one taken before it started.
    EXPECT_EQ(dumpAll(path), before);
}

TEST_F(ChtTest, FilesAreRecognisedByTheirContentWhateverTheirName)
{
    // Names and contents are made to disagree: a cheat file with no extension, a .cht holding only
    // prose, XML, a hidden file, and a .txt whose count line comes after its entries.
    QDir(dir.path()).mkpath(QStringLiteral("in/CodeBreaker"));
    const QString in = dir.filePath(QStringLiteral("in"));
    kova::test::writeAll(in + QStringLiteral("/CodeBreaker/Some Game (USA)"),
                         "cheats = 1\n\ncheat0_desc = \"Lives\"\ncheat0_code = \"82000000+0009\"\n");
    kova::test::writeAll(in + QStringLiteral("/readme.cht"), "Just a note about cheats.\n");
    kova::test::writeAll(in + QStringLiteral("/list.xml"), "<?xml version=\"1.0\"?><cheats/>\n");
    kova::test::writeAll(in + QStringLiteral("/.DS_Store"),
                         QByteArray(64, '\0')); // hidden: not even looked at
    kova::test::writeAll(in + QStringLiteral("/sorted.txt"),
                         "cheat0_desc = \"A\"\ncheat0_code = \"1\"\ncheats = 1\n");
    auto db = Database::Open(dbPath());
    const ChtImportReport report = ImportCht(*db, {in}, {});
    // Two files are read (the extensionless one and sorted.txt) and two are skipped as not cheat
    // files. The hidden file appears in neither list, and any skipped file makes the report
    // incomplete.
    EXPECT_EQ(report.filesRead, 2);
    EXPECT_EQ(report.gamesAdded, 2);
    ASSERT_EQ(report.skipped.size(), 2);
    for (const auto &s : report.skipped)
        EXPECT_TRUE(s.reason.startsWith(QStringLiteral("not a cheat file"))) << s.reason.toStdString();
    EXPECT_FALSE(report.complete());
    QStringList games;
    for (const Item &i : children(*db, 0))
        games << i.description;
    games.sort();
    // Only a .cht ending is taken off the game name: the extensionless file keeps its full name,
    // and sorted.txt keeps its .txt.
    EXPECT_EQ(games, (QStringList{QStringLiteral("Some Game (USA)"), QStringLiteral("sorted.txt")}));
}

TEST_F(ChtTest, EditedTextsAreWrittenAndUneditedOnesAsTheyCame)
{
    auto db = Database::Open(dbPath());
    const ChtImportReport report =
        ImportCht(*db, {kova::test::fixture(QStringLiteral("cht/Nintendo - Nintendo 64/AEROGAUGE.cht"))}, {});
    const QList<Item> items = children(*db, report.placements.first().gameId);
    // Entry 0's code gains a blank line and a trailing LF, entry 1 gets only a new title, and a
    // third item is added by hand after the imported ones.
    db->Execute(QStringLiteral("update codeitems set Code = ? where ID = ?"),
                {QStringLiteral("50000402 0001\n\n8113F338 0000\n"), items.at(0).id});
    db->Execute(QStringLiteral("update codeitems set Description = ? where ID = ?"),
                {QStringLiteral("Renamed"), items.at(1).id});
    // A cheat added by hand is an ordinary entry.
    db->Execute(
        QStringLiteral("insert into codeitems (ParentID, Description, Code) values (?, 'By hand', ?)"),
        {report.placements.first().gameId, QStringLiteral("8013F040 0002\n8013F041 0003")});
    const QString out = dir.filePath(QStringLiteral("aero.cht"));
    ExportCht(*db, report.placements.first().gameId, out);
    const QMap<qint64, Fields> e = readRaw(kova::test::readAll(out));
    // Twelve entries from the file plus the one added by hand.
    ASSERT_EQ(e.size(), 13);
    // The edited code is written with blank and trailing lines dropped and its lines joined by
    // ';'. Entry 1's code and entry 3's, which were not edited, come out as the file had them.
    EXPECT_EQ(e.value(0).value(QStringLiteral("code")), QStringLiteral("50000402 0001;8113F338 0000"));
    EXPECT_EQ(e.value(1).value(QStringLiteral("desc")), QStringLiteral("Renamed"));
    EXPECT_EQ(e.value(1).value(QStringLiteral("code")), QStringLiteral("50000402 0000;811413D8 0000"));
    EXPECT_EQ(e.value(3).value(QStringLiteral("code")),
              QStringLiteral("8013F001 0000;8013F005 0000;8013F00A 0000"));
    // The hand-made entry has exactly three fields: its title, its lines joined by '+', and an
    // explicit enable of false.
    EXPECT_EQ(e.value(12), (Fields{{QStringLiteral("desc"), QStringLiteral("By hand")},
                                   {QStringLiteral("code"), QStringLiteral("8013F040 0002+8013F041 0003")},
                                   {QStringLiteral("enable"), QStringLiteral("false")}}));
}

TEST_F(ChtTest, AFolderOfGamesBecomesAFolderOfFilesNamedAfterThem)
{
    // Folder 1 holds game 2, whose name has characters not allowed in file names. Game 2 holds a
    // subfolder with one cheat, plus one cheat of its own.
    auto db =
        Database::Open(dbPath(QStringLiteral("f.mdb"),
                              QStringLiteral("INSERT INTO codeitems (ID, ParentID, Description) VALUES "
                                             "(1, 0, 'Imported');"
                                             "INSERT INTO codeitems (ID, ParentID, Description) VALUES "
                                             "(2, 1, 'Bad:Name? <1>');"
                                             "INSERT INTO codeitems (ID, ParentID, Description) VALUES "
                                             "(3, 2, 'GameShark Codes');"
                                             "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES "
                                             "(4, 3, 'Lives', '8033B21D 0064');"
                                             "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES "
                                             "(5, 2, 'Health', '8133B21E 0880');")));
    ChtImportOptions options;
    // The twelve fixtures are imported under folder 1 as well, so exporting folder 1 writes
    // thirteen games, one file each.
    options.parentId = 1;
    const ChtImportReport report = ImportCht(*db, {kova::test::fixture(QStringLiteral("cht"))}, options);
    ASSERT_EQ(report.gamesAdded, 12);
    const QString out = dir.filePath(QStringLiteral("export"));
    const ChtExportReport written = ExportCht(*db, 1, out);
    EXPECT_EQ(written.files.size(), 13);
    QStringList names = QDir(out).entryList(QDir::Files);
    EXPECT_EQ(names.size(), 13);
    // ':', '?', '<' and '>' become '_' in the file name, while non-ASCII letters stay as they are.
    EXPECT_TRUE(names.contains(QStringLiteral("Bad_Name_ _1_.cht")));
    EXPECT_TRUE(names.contains(QStringLiteral("46億年物語 (繁).cht")));
    EXPECT_TRUE(names.contains(QStringLiteral("AEROGAUGE.cht")));
    // A folder inside a game is a heading entry followed by its cheats.
    const QMap<qint64, Fields> hand =
        readRaw(kova::test::readAll(out + QStringLiteral("/Bad_Name_ _1_.cht")));
    // The subfolder becomes an entry with only a title, followed by its cheat, then the game's own
    // cheat: three entries.
    ASSERT_EQ(hand.size(), 3);
    EXPECT_EQ(hand.value(0), (Fields{{QStringLiteral("desc"), QStringLiteral("GameShark Codes")}}));
    EXPECT_EQ(hand.value(1).value(QStringLiteral("code")), QStringLiteral("8033B21D 0064"));
    EXPECT_EQ(hand.value(2).value(QStringLiteral("desc")), QStringLiteral("Health"));
    // Checked for every file: the header count equals the entries, the numbers run from 0 to size
    // - 1 (distinct map keys make first 0 and last size - 1 enough to rule out gaps), and line
    // ends are LF only.
    for (const QString &name : names) {
        const QByteArray bytes = kova::test::readAll(out + QLatin1Char('/') + name);
        const QMap<qint64, Fields> entries = readRaw(bytes);
        EXPECT_TRUE(bytes.startsWith("cheats = " + QByteArray::number(entries.size()) + "\n"))
            << name.toStdString();
        EXPECT_EQ(entries.firstKey(), 0);
        EXPECT_EQ(entries.lastKey(), entries.size() - 1);
        EXPECT_FALSE(bytes.contains('\r'));
    }
}

TEST_F(ChtTest, UndoTakesTheWholeImportBackAndRedoMakesItAgain)
{
    const QString path =
        dbPath(QStringLiteral("undo.mdb"),
               QStringLiteral("INSERT INTO codeitems (ID, ParentID, Description) VALUES (1, 0, "
                              "'Air Buster');"
                              "INSERT INTO codeitems (ID, ParentID, Description, Code) VALUES (2, "
                              "1, 'Infinite Ships', 'FFC016:03');"));
    // Every row as ID:ParentID:Description:Code in ID order, in one string. It is read straight
    // from the file so the states before and after can be compared.
    const QString items = QStringLiteral("select group_concat(ID || ':' || ParentID || ':' || Description || "
                                         "':' || coalesce(Code, ''), '|') from "
                                         "(select * from codeitems order by ID)");
    const QString before = queryText(path, items);
    auto db = Database::Open(path);
    ChtImportOptions options;
    options.match = true;
    const ChtImportReport report = ImportCht(*db, {kova::test::fixture(QStringLiteral("cht"))}, options);
    ASSERT_GT(report.itemsAdded, 100);
    // Closed so queryText's own connection reads the file as the import left it.
    db->Close();
    const QString after = queryText(path, items);
    db = Database::Open(path);
    TreeHistory history;
    // The undo step is built from the report after the import has finished. Undo must bring back
    // exactly the rows from before, and redo the same IDs and texts as after.
    history.push(ChtImportOperation(report, QStringLiteral("cht")));
    EXPECT_EQ(history.undoText(), QStringLiteral("Undo Import 'cht'"));
    history.undo(*db);
    EXPECT_EQ(queryText(path, items), before);
    history.redo(*db);
    EXPECT_EQ(queryText(path, items), after);
    // The entries' fields are there again for the export.
    const QString out = dir.filePath(QStringLiteral("bug.cht"));
    // After redo, the Bug game's export must equal the fixture field by field, so redo restores
    // every field the export writes, not only the row texts.
    const qint64 bug = db->QueryRow(QStringLiteral("select ID from codeitems where Description = 'Bug'"))
                           .value(0)
                           .toLongLong();
    ExportCht(*db, bug, out);
    EXPECT_EQ(readRaw(kova::test::readAll(out)),
              readRaw(kova::test::readAll(kova::test::fixture(QStringLiteral("cht/Sega - Saturn/Bug.cht")))));
}

TEST(ChtFormat, ReadingNeverLosesAnEntry)
{
    // Entries numbered from 1, a count of 0, a missing enable, a quote not
    // closed, a line that is no key.
    const ChtDocument doc = ParseCht("cheats = \"0\"\r\nnonsense\ncheat1_desc = \"One\ncheat1_code = \"1\"\n"
                                     "cheat2_desc = \"Two\"\ncheat2_code = \"2\"\ncheat2_enable = true \n");
    // The unclosed quote ends at its own line, so entry 1 still gets its code, and index keeps the
    // file's number 1.
    ASSERT_EQ(doc.entries.size(), 2);
    EXPECT_EQ(doc.entries.at(0).index, 1);
    EXPECT_EQ(doc.entries.at(0).value(QStringLiteral("desc")), QStringLiteral("One"));
    EXPECT_EQ(doc.entries.at(0).value(QStringLiteral("code")), QStringLiteral("1"));
    // The trailing blank is trimmed from the value.
    EXPECT_EQ(doc.entries.at(1).value(QStringLiteral("enable")), QStringLiteral("true"));
    EXPECT_EQ(doc.warnings.size(), 3); // the count, the line, the quote
    // Writing and reading again renumbers the entries from 0, gives no warnings, and keeps entry
    // 2's fields as they were.
    const ChtDocument again = ParseCht(WriteCht(doc.entries));
    ASSERT_EQ(again.entries.size(), 2);
    EXPECT_EQ(again.entries.at(0).index, 0);
    EXPECT_TRUE(again.warnings.isEmpty());
    EXPECT_EQ(again.entries.at(1).fields, doc.entries.at(1).fields);
}

} // namespace
