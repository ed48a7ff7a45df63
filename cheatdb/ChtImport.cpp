/*
 * Imports emulator cheat files into the codeitems tree and exports parts of that tree back as such
 * files. The Importer works inside one transaction. It gathers the candidate files, sets up the
 * chtentries side table and indexes the games directly below the chosen parent by exact title and
 * by ChtMatchKey. For each file it finds or creates a game item and adds one item per entry,
 * unless an equal cheat is already below that game. Each entry's raw fields go into chtentries, so
 * export can write unedited entries back as the file had them. ImportOp turns a report's top items
 * into an undoable step that moves them to the trash and restores them; export writes a .cht for
 * each item IsChtGame accepts and a folder for other items with children.
 */
#include "cheatdb/ChtImport.h"
#include "cheatdb/Database.h"
#include "cheatdb/Trash.h"
#include "cheatdb/TreeHistory.h"
#include "common/KovaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace kova::cheatdb
{

namespace
{

// Larger than any real cheat file by far; a bigger file is no cheat file.
constexpr qint64 MaxFileSize = 16 << 20;
const QString Untitled = QStringLiteral("(no description)");

// The title an entry's description gives, never empty.
QString shownTitle(bool hasDesc, const QString &rawDesc)
{
    // ChtTitle can still give an empty text, for example for a description of spaces only, and
    // then the item is titled Untitled.
    const QString t = hasDesc ? ChtTitle(rawDesc) : QString();
    return t.isEmpty() ? Untitled : t;
}

// Fields as one text: a line per field, "desc" and "code" by name only,
// others as name, TAB, 'q' (quoted) or 'b' (bare), value; a backslash and a
// line break inside a value escaped.
QString encodeFields(const QList<ChtField> &fields)
{
    // The raw "desc" and "code" values have their own columns in chtentries, so only their names
    // are kept here, to hold their place in file order. A bare "enable = true" becomes "enable",
    // TAB, "btrue".
    QString out;
    for (const ChtField &f : fields) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += f.key;
        if (f.key == QLatin1String("desc") || f.key == QLatin1String("code"))
            continue;
        QString v = f.value;
        // Backslashes are escaped before line breaks; otherwise the backslash of an inserted "\n"
        // would be doubled too.
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        out += QLatin1Char('\t');
        out += QLatin1Char(f.quoted ? 'q' : 'b');
        out += v;
    }
    return out;
}

// The reverse of encodeFields. A line with no TAB is "desc" or "code" with an empty value; entryOf
// later sets their values from the columns.
QList<ChtField> decodeFields(const QString &text)
{
    QList<ChtField> fields;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        ChtField f;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            f.key = line;
            f.quoted = true;
        } else {
            f.key = line.left(tab);
            // The character right after the TAB is the quote flag, and the value starts one
            // character after it.
            f.quoted = line.mid(tab + 1, 1) == QLatin1String("q");
            const QString v = line.mid(tab + 2);
            for (qsizetype i = 0; i < v.size(); ++i) {
                // After a backslash, an "n" is a line break and any other character stands as
                // itself, so "\\" gives one backslash. A lone backslash at the end is kept as it
                // is.
                if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
                    ++i;
                    f.value += v[i] == QLatin1Char('n') ? QLatin1Char('\n') : v[i];
                } else {
                    f.value += v[i];
                }
            }
        }
        fields.append(f);
    }
    return fields;
}

// "Super Game (USA).cht" gives "Super Game (USA)". A name that is only ".cht" or spaces keeps the
// whole file name, so the title is never empty.
QString baseTitle(const QString &fileName)
{
    QString t = fileName;
    if (t.endsWith(QLatin1String(".cht"), Qt::CaseInsensitive))
        t.chop(4);
    t = t.trimmed();
    return t.isEmpty() ? fileName : t;
}

// A cheat already below a game, as an entry would be one.
QString presenceKey(const QString &title, const QString &code)
{
    // The Code box stores what is typed with CR LF line ends.
    QString c = code;
    c.remove(QLatin1Char('\r'));
    // The 0x1F separator keeps title and code apart, so title "ab" with code "c" never equals
    // title "a" with code "bc".
    return title + QChar(0x1F) + c;
}

// Counts rather than a set: two equal cheats already present absorb two equal entries, and a third
// equal entry is added.
struct Children {
    QHash<QString, int> present; // presenceKey -> how many
};

// Every cheat below a game, sub-folders included: an entry is "there" when
// the collector keeps it in a folder of the game too.
Children childrenOf(Database &db, qint64 id)
{
    Children c;
    // The recursive query gathers the IDs of every descendant of the game, not just its direct
    // children.
    auto rs = db.OpenRecordset(
        QStringLiteral("with recursive sub(ID) as (select ID from codeitems where ParentID = ? union select "
                       "i.ID from codeitems i join sub on i.ParentID = sub.ID) select Description, Code from "
                       "codeitems where ID in sub"),
        {id}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        ++c.present[presenceKey(rs->Field(0).toString(), rs->Field(1).toString())];
    return c;
}

// Holds one import's state; run is its only entry point, and m_report is read once run returns.
class Importer
{
public:
    Importer(Database &db, const ChtImportOptions &options) : m_db(db), m_options(options) {}

    // Paths that do not exist are reported before the transaction starts. Every later step runs
    // inside it, so returning without commit undoes the whole import.
    void run(const QStringList &paths)
    {
        QStringList files;
        for (const QString &p : paths) {
            if (!QFileInfo::exists(p)) {
                m_report.skipped.append({p, QStringLiteral("not found")});
                continue;
            }
            files += ChtCandidateFiles(p);
        }
        Transaction t(m_db);
        SetupChtTable(m_db);
        loadGames();
        for (int i = 0; i < files.size(); ++i) {
            // The progress callback gets (index, total, path) before each file and once more
            // (total, total, empty) at the end; a false answer cancels the import.
            if (m_options.progress && !m_options.progress(i, int(files.size()), files.at(i))) {
                cancel();
                return;
            }
            importFile(files.at(i));
        }
        if (m_options.progress && !m_options.progress(int(files.size()), int(files.size()), QString())) {
            cancel();
            return;
        }
        t.commit();
    }

    ChtImportReport m_report;

private:
    void cancel()
    {
        // The transaction's guard takes everything back.
        m_report = ChtImportReport();
        m_report.cancelled = true;
    }

    void loadGames()
    {
        auto rs =
            m_db.OpenRecordset(QStringLiteral("select ID, Description from codeitems where ParentID = ?"),
                               {m_options.parentId}, RecordsetType::Snapshot);
        for (; !rs->IsEOF(); rs->MoveNext())
            addGame(rs->Field(0).toLongLong(), rs->Field(1).toString());
    }

    void addGame(qint64 id, const QString &title)
    {
        if (!m_exact.contains(title))
            m_exact.insert(title, id);
        const QString key = ChtMatchKey(title);
        // A title that is only brackets or punctuation has an empty key and is left out of
        // matching.
        if (!key.isEmpty() && !m_matching.contains(key))
            m_matching.insert(key, id);
        m_titles.insert(id, title);
    }

    void skip(const QString &file, const QString &reason) { m_report.skipped.append({file, reason}); }

    void importFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return skip(path, QStringLiteral("cannot be read: ") + file.errorString());
        // The size is checked before reading, so an oversized file is never loaded into memory.
        if (file.size() > MaxFileSize)
            return skip(path, QStringLiteral("not a cheat file (larger than 16 MB)"));
        const QByteArray bytes = file.readAll();
        // A short read means the file changed or failed while it was being read.
        if (bytes.size() != file.size())
            return skip(path, QStringLiteral("cannot be read: ") + file.errorString());
        if (!LooksLikeCht(bytes))
            return skip(path, QStringLiteral("not a cheat file (no \"cheats\" or \"cheatN_\" key)"));
        const ChtDocument doc = ParseCht(bytes);
        ++m_report.filesRead;
        for (const ChtWarning &w : doc.warnings)
            m_report.warnings.append({path, w.entry, w.line, w.text});

        const QFileInfo info(path);
        const QString title = baseTitle(info.fileName());
        const QString system = info.dir().dirName();
        ChtImportReport::Placement placed{path, 0, title, false, 0, 0};
        // The exact title is tried first, and the looser match key only when the options ask for
        // it.
        qint64 game = m_exact.value(title, 0);
        if (game == 0 && m_options.match)
            game = m_matching.value(ChtMatchKey(title), 0);
        Children existing;
        if (game != 0) {
            // A game created by an earlier file of this same run is not counted as existing. Its
            // new cheats then join no top items, because the game itself already is one.
            placed.existing = !m_madeHere.contains(game);
            placed.game = m_titles.value(game);
            // Cheats added from earlier files are among these children too, so a second file for
            // the same game does not duplicate them.
            existing = childrenOf(m_db, game);
        } else {
            game = insertItem(m_options.parentId, title, QString());
            m_madeHere.insert(game);
            addGame(game, title);
            m_report.topItems.append({m_options.parentId, game});
            ++m_report.gamesAdded;
        }
        placed.gameId = game;

        for (const ChtEntry &e : doc.entries) {
            const bool hasDesc = e.has(QStringLiteral("desc"));
            const QString rawDesc = e.value(QStringLiteral("desc"));
            const QString rawCode = e.value(QStringLiteral("code"));
            const QString itemTitle = shownTitle(hasDesc, rawDesc);
            // The folder name decides splits that the code text alone leaves open.
            const ChtCodeView view = ChtSplitCode(rawCode, system);
            const QString shownCode = view.lines.join(QLatin1Char('\n'));
            if (view.malformed)
                m_report.warnings.append(
                    {path, e.index, e.line,
                     QStringLiteral("a code that fits no known shape, imported as written: ") +
                         rawCode.left(80)});
            // A matched cheat is used up, so each existing copy stands for one entry only.
            auto it = existing.present.find(presenceKey(itemTitle, shownCode));
            if (it != existing.present.end() && *it > 0) {
                --*it;
                ++placed.present;
                ++m_report.alreadyPresent;
                continue;
            }
            const qint64 id = insertItem(game, itemTitle, shownCode);
            // The raw description and code are stored as NULL when the entry lacked that field, so
            // export can tell a missing field from an empty one.
            m_db.QueryRow(
                QStringLiteral("insert or replace into chtentries (CodeID, Fields, Description, Code, "
                               "ShownCode) values (?, ?, ?, ?, ?)"),
                {id, encodeFields(e.fields), hasDesc ? QVariant(rawDesc) : QVariant(),
                 e.has(QStringLiteral("code")) ? QVariant(rawCode) : QVariant(), shownCode});
            // For an existing game each new cheat is its own top item, so undo can remove it
            // without removing the game.
            if (placed.existing)
                m_report.topItems.append({game, id});
            ++placed.added;
            ++m_report.cheatsAdded;
        }
        m_report.placements.append(placed);
    }

    qint64 insertItem(qint64 parent, const QString &description, const QString &code)
    {
        m_db.QueryRow(QStringLiteral("insert into codeitems (ParentID, Description, Code, Notes, Example) "
                                     "values (?, ?, ?, '', '')"),
                      {parent, description, code});
        // Games count here too; ImportOp compares this total against the subtrees of the top
        // items.
        ++m_report.itemsAdded;
        return m_db.LastInsertRowId();
    }

    Database &m_db;
    const ChtImportOptions &m_options;
    QHash<QString, qint64> m_exact;
    QHash<QString, qint64> m_matching;
    QHash<qint64, QString> m_titles;
    QSet<qint64> m_madeHere;
};

QString quotedName(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Raised when an undo or redo no longer fits the tree as it now is.
[[noreturn]] void stale(const QString &why)
{
    throw KovaError(TrashErr::Stale, why, QStringLiteral("TreeHistory"));
}

// Each element of m_tops is a (parent, item) pair for one top item of an import. Every item the
// import added lies in exactly one of their subtrees.
class ImportOp : public TreeOperation
{
public:
    ImportOp(QList<QPair<qint64, qint64>> tops, qint64 total, QString name)
        : m_tops(std::move(tops)), m_total(total), m_name(std::move(name))
    {
        // Both focus values are the first top item's parent, or 0 when the import added nothing.
        m_focusUndo = m_focusRedo = m_tops.isEmpty() ? 0 : m_tops.first().first;
    }
    QString text() const override { return QStringLiteral("Import ") + quotedName(m_name); }
    void undo(Database &db) override
    {
        Transaction t(db);
        qint64 total = 0;
        QList<qint64> ids;
        for (const auto &[parent, id] : std::as_const(m_tops)) {
            const QVariantList row =
                db.QueryRow(QStringLiteral("select ParentID from codeitems where ID = ?"), {id});
            // Each top item must still sit below the parent it was imported into.
            if (row.isEmpty() || row.at(0).toLongLong() != parent)
                stale(QStringLiteral("an imported item was moved or deleted outside this window."));
            total += SubtreeIds(db, id).size();
            ids << id;
        }
        // The summed subtree sizes must still equal the number of items the import added; if
        // anything was added below or removed, this throws before anything is trashed.
        if (total != m_total)
            stale(QStringLiteral("items were added below or removed from what it imported."));
        // The trash entries are kept for redo.
        m_trashIds = TrashSubtrees(db, ids);
        t.commit();
    }
    void redo(Database &db) override
    {
        Transaction t(db);
        for (const auto &[parent, id] : std::as_const(m_tops))
            if (parent != 0 && !ItemExists(db, parent))
                stale(QStringLiteral("the item it belonged below (ID %1) is gone.").arg(parent));
        for (qint64 trashId : std::as_const(m_trashIds)) {
            if (!TrashEntryExists(db, trashId))
                stale(QStringLiteral("it is no longer in the trash."));
            // An item cannot come back if another item has taken its ID since it was trashed.
            for (qint64 id : TrashItemIds(db, trashId))
                if (ItemExists(db, id))
                    stale(QStringLiteral("the ID %1 is used by another item now.").arg(id));
        }
        RestoreTrashEntries(db, m_trashIds);
        t.commit();
    }

private:
    QList<QPair<qint64, qint64>> m_tops;
    qint64 m_total;
    QString m_name;
    QList<qint64> m_trashIds;
};

struct ItemRow {
    qint64 id = 0;
    QString description;
    QString code;
};

QList<ItemRow> childRows(Database &db, qint64 parent)
{
    QList<ItemRow> rows;
    // Ordered by ID, that is in insertion order, so an export lists cheats in the order their file
    // had them.
    auto rs = db.OpenRecordset(
        QStringLiteral("select ID, Description, Code from codeitems where ParentID = ? order by ID"),
        {parent}, RecordsetType::Snapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        rows.append({rs->Field(0).toLongLong(), rs->Field(1).toString(), rs->Field(2).toString()});
    return rows;
}

bool hasChildren(Database &db, qint64 id)
{
    return !db.QueryRow(QStringLiteral("select 1 from codeitems where ParentID = ? limit 1"), {id}).isEmpty();
}

// The entry an item gives: its imported fields with its texts as they are
// now (written as the file had them while they are unedited).
ChtEntry entryOf(Database &db, const ItemRow &item, bool heading, bool sideTable)
{
    ChtEntry e;
    const QVariantList side =
        sideTable
            ? db.QueryRow(QStringLiteral(
                              "select Fields, Description, Code, ShownCode from chtentries where CodeID = ?"),
                          {item.id})
            : QVariantList();
    // With no side row (an item that was never imported, or no chtentries table) a plain entry is
    // built. For a cheat, code "AAAA\r\nBBBB\r\n" becomes "AAAA+BBBB", and enable is "false".
    if (side.isEmpty()) {
        e.fields.append({QStringLiteral("desc"), item.description, true});
        if (!heading) {
            QStringList lines;
            for (const QString &l : item.code.split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty())
                    lines << l.trimmed();
            e.fields.append({QStringLiteral("code"), lines.join(QLatin1Char('+')), true});
            e.fields.append({QStringLiteral("enable"), QStringLiteral("false"), false});
        }
        return e;
    }
    // A side row exists from here on: the entry starts from its imported fields, kept in file
    // order.
    e.fields = decodeFields(side.at(0).toString());
    const bool hadDesc = !side.at(1).isNull();
    const QString rawDesc = side.at(1).toString();
    const QString rawCode = side.at(2).toString();
    const QString shownCode = side.at(3).toString();
    // The description is written when the item's title differs from what the raw description
    // shows, or when the file had one. An unchanged title writes the raw text back, entities and
    // all. An entry that had no description and still shows Untitled stays without one.
    if (item.description != shownTitle(hadDesc, rawDesc) || hadDesc)
        e.set(QStringLiteral("desc"),
              item.description == shownTitle(hadDesc, rawDesc) ? rawDesc : item.description, true);
    QString code = rawCode;
    // The Code box stores what is typed with CR LF line ends.
    QString current = item.code;
    current.remove(QLatin1Char('\r'));
    // Code is rebuilt only when the Code box differs from what import showed. It is then joined
    // with the joiner that splitting the raw code gives, without the system folder.
    if (current != shownCode) {
        QStringList lines;
        for (const QString &l : item.code.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        code = lines.join(ChtSplitCode(rawCode).joiner);
    }
    // The code field is set when the file had one or when the user changed the code.
    if (!side.at(2).isNull() || current != shownCode)
        e.set(QStringLiteral("code"), code, true);
    return e;
}

// Adds items in pre-order: an item with children adds a heading entry and then its own entries.
// Game > Folder A > cheat1 gives [Folder A, cheat1].
void collectEntries(Database &db, qint64 parent, QList<ChtEntry> &out, int depth, bool sideTable)
{
    // The depth limit also ends a loop in the tree.
    if (depth > 200)
        return; // a loop in the tree
    for (const ItemRow &row : childRows(db, parent)) {
        const bool folder = hasChildren(db, row.id);
        out.append(entryOf(db, row, folder, sideTable));
        if (folder)
            collectEntries(db, row.id, out, depth + 1, sideTable);
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw KovaError(75,
                        QStringLiteral("Path/File access error: ") + path + QStringLiteral(" (") +
                            f.errorString() + QLatin1Char(')'),
                        QStringLiteral("KOVA"));
}

void exportFolder(Database &db, qint64 id, const QString &folder, ChtExportReport &report, int depth)
{
    if (depth > 200)
        return;
    // Error 75 is the code reported here for path and file access failures.
    if (!QDir().mkpath(folder))
        throw KovaError(75, QStringLiteral("Path/File access error: ") + folder, QStringLiteral("KOVA"));
    QSet<QString> used;
    // Names compare without case and share one set for files and folders. "Game" and "game" give
    // "game" and "game (2)", and a folder "X" next to a file "X.cht" gets "X (2)".
    const auto unique = [&](const QString &name, const QString &suffix) {
        QString n = name;
        for (int k = 2; used.contains(n.toLower()); ++k)
            n = name + QStringLiteral(" (%1)").arg(k);
        used.insert(n.toLower());
        return n + suffix;
    };
    for (const ItemRow &row : childRows(db, id)) {
        QString name = ChtFileName(row.description);
        // Drops the ".cht" that ChtFileName always adds, so the same base name serves files and
        // folders.
        name.chop(4);
        if (IsChtGame(db, row.id)) {
            const QList<ChtEntry> entries = ChtEntriesOf(db, row.id);
            const QString path = folder + QLatin1Char('/') + unique(name, QStringLiteral(".cht"));
            writeFile(path, WriteCht(entries));
            report.files << path;
            report.entries += int(entries.size());
        } else if (hasChildren(db, row.id)) {
            exportFolder(db, row.id, folder + QLatin1Char('/') + unique(name, QString()), report, depth + 1);
        } else {
            // An item that is neither a game nor a folder, for example a cheat with no code right
            // below the folder, goes into the report instead of a file.
            report.leftOut << row.description;
        }
    }
}

} // namespace

void SetupChtTable(Database &db)
{
    // CodeID is the ID of the codeitems row the entry was imported into.
    db.Execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS chtentries (CodeID INTEGER PRIMARY KEY, Fields TEXT NOT "
                       "NULL, Description TEXT, Code TEXT, ShownCode TEXT)"));
}

QStringList ChtCandidateFiles(const QString &path)
{
    const QFileInfo info(path);
    // A path that is not a directory is returned as it is; importFile checks later whether it is a
    // cheat file.
    if (!info.isDir())
        return {path};
    QStringList files;
    QStringList folders{info.absoluteFilePath()};
    QSet<QString> seen; // a link back up must not loop
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        QDir dir(folder);
        // Hidden files (".DS_Store", ".gitignore") are never cheat files.
        for (const QFileInfo &f : dir.entryInfoList(QDir::Files, QDir::Name | QDir::LocaleAware))
            files << f.filePath();
        QStringList sub;
        for (const QFileInfo &d :
             dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::LocaleAware))
            sub << d.filePath();
        // Putting subfolders in front makes the walk depth first. With folders "a" and "b",
        // everything below "a" comes before "b".
        folders = sub + folders; // depth first, in name order
    }
    return files;
}

ChtImportReport ImportCht(Database &db, const QStringList &paths, const ChtImportOptions &options)
{
    Importer importer(db, options);
    importer.run(paths);
    return importer.m_report;
}

// Bracketed parts are dropped with nesting counted, the text is case folded and cut into
// letter-or-number words, and a leading or trailing "the" goes when other words remain. "Legend of
// Zelda, The (USA) [!]" gives "legend of zelda".
QString ChtMatchKey(const QString &title)
{
    QString t;
    int depth = 0;
    for (QChar c : title) {
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
            --depth;
        else if (depth == 0)
            t += c;
    }
    QStringList words;
    QString word;
    for (QChar c : t.toCaseFolded()) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    if (words.size() > 1 && words.first() == QLatin1String("the"))
        words.removeFirst();
    if (words.size() > 1 && words.last() == QLatin1String("the"))
        words.removeLast();
    return words.join(QLatin1Char(' '));
}

QList<ChtEntry> ChtEntriesOf(Database &db, qint64 gameId)
{
    QList<ChtEntry> entries;
    // A database that never imported a file has plain items only.
    collectEntries(db, gameId, entries, 0, db.TableExists(QStringLiteral("chtentries")));
    return entries;
}

// An item is a game when any direct child came from an import or has non-blank code; grandchildren
// are not looked at.
bool IsChtGame(Database &db, qint64 id)
{
    if (db.TableExists(QStringLiteral("chtentries")) &&
        !db.QueryRow(QStringLiteral("select 1 from codeitems i join chtentries c on c.CodeID = i.ID where "
                                    "i.ParentID = ? limit 1"),
                     {id})
             .isEmpty())
        return true;
    return !db.QueryRow(
                  QStringLiteral("select 1 from codeitems where ParentID = ? and trim(coalesce(Code, '')) "
                                 "<> '' limit 1"),
                  {id})
                .isEmpty();
}

QString ChtFileName(const QString &title)
{
    QString name;
    for (QChar c : title) {
        const char16_t u = c.unicode();
        // Control characters and characters that file systems reserve become "_", so "Foo: Bar?"
        // gives "Foo_ Bar_.cht".
        if (u < 0x20 || u == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    name = name.trimmed();
    // Trailing dots are stripped, and a name left empty, "." or ".." becomes "_".
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    // Room for ".cht" and a " (2)" within the usual 255-byte limit.
    while (name.toUtf8().size() > 240)
        name.chop(1);
    return name + QStringLiteral(".cht");
}

ChtExportReport ExportCht(Database &db, qint64 id, const QString &target)
{
    ChtExportReport report;
    // ID 0 is the root, which has no row of its own.
    if (id != 0 && !ItemExists(db, id))
        throw KovaError(TrashErr::UnknownItem, QStringLiteral("There is no item %1.").arg(id),
                        QStringLiteral("KOVA"));
    // One read transaction: every row comes from the same state of the file.
    Transaction t(db);
    // A game is written to target as one file; anything else treats target as a folder and exports
    // below it.
    if (id != 0 && IsChtGame(db, id)) {
        const QList<ChtEntry> entries = ChtEntriesOf(db, id);
        writeFile(target, WriteCht(entries));
        report.files << target;
        report.entries = int(entries.size());
    } else {
        exportFolder(db, id, target, report, 0);
    }
    t.commit();
    return report;
}

std::unique_ptr<TreeOperation> ChtImportOperation(const ChtImportReport &report, const QString &name)
{
    // The report's itemsAdded is the total that undo expects the top items' subtrees to hold.
    return std::make_unique<ImportOp>(report.topItems, report.itemsAdded, name);
}

QString ChtImportReport::text() const
{
    // A cancelled import rolled everything back, so no counts are shown.
    if (cancelled)
        return QStringLiteral("The import was cancelled; nothing was imported.\n");
    QString s;
    s += QStringLiteral(
             "Cheat files read: %1\nGames added: %2\nCheats added: %3\nEntries already present: %4\n")
             .arg(filesRead)
             .arg(gamesAdded)
             .arg(cheatsAdded)
             .arg(alreadyPresent);
    s += QStringLiteral("Files skipped: %1\nWarnings: %2\n").arg(skipped.size()).arg(warnings.size());
    if (!placements.isEmpty()) {
        s += QStringLiteral("\nFiles and their games:\n");
        for (const Placement &p : placements)
            s += QStringLiteral("  %1 -> %2 (%3; %4 added, %5 already there)\n")
                     .arg(QFileInfo(p.file).fileName(), p.game,
                          p.existing ? QStringLiteral("existing game") : QStringLiteral("new game"))
                     .arg(p.added)
                     .arg(p.present);
    }
    if (!skipped.isEmpty()) {
        s += QStringLiteral("\nFiles skipped:\n");
        for (const Skipped &k : skipped)
            s += QStringLiteral("  %1: %2\n").arg(k.file, k.reason);
    }
    if (!warnings.isEmpty()) {
        s += QStringLiteral("\nWarnings:\n");
        for (const Warning &w : warnings) {
            QString where = QFileInfo(w.file).fileName();
            if (w.entry >= 0)
                where += QStringLiteral(", entry %1").arg(w.entry);
            if (w.line > 0)
                where += QStringLiteral(", line %1").arg(w.line);
            s += QStringLiteral("  %1: %2\n").arg(where, w.text);
        }
    }
    return s;
}

} // namespace kova::cheatdb
