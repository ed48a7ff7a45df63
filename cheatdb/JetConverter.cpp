/*
 * Copies every user table of a Jet file into a new SQLite file, and can swap that copy in for the
 * original. ConvertJetFile opens the Jet file through mdbtools and sets its date format, bind size
 * and Jet 3 code page. It then creates the SQLite file with journaling and syncing off and wraps
 * all tables in one transaction. For each table, convertTable declares columns from the Jet types,
 * binds every column to a buffer and inserts row by row, streaming long binary values into
 * zero-filled blobs once the row exists. ConvertJetInPlace writes to a ".converting" file beside
 * the original, renames the original to a backup name and moves the new file into its place.
 */
#include "cheatdb/JetConverter.h"
#include "cheatdb/Database.h"
#include "cheatdb/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <mdbtools.h>
#include <sqlite3.h>
#include <vector>

namespace kova::cheatdb
{

namespace
{

// Sets both the size of each bound column's buffer and the bind size given to mdbtools. The same
// buffer is where the long-binary reads below leave each chunk, since the loop writes from it
// after every mdb_ole_read call.
constexpr size_t BindSize = 16384; // > one page, as the long-value reader needs

// Every failure to read the Jet file itself carries DbErr::NotADatabase, and ConvertJetInPlace
// relies on that number to reword it as a damaged file.
KovaError jetError(const QString &path, const QString &what)
{
    return KovaError(DbErr::NotADatabase,
                     QStringLiteral("Unrecognized database format '") + path + QStringLiteral("': ") + what);
}

// Closes the Jet handle on every way out of ConvertJetFile, throws included.
struct MdbGuard {
    MdbHandle *mdb = nullptr;
    ~MdbGuard()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

// Frees the table definition when convertTable leaves, whether it returns or throws.
struct TableGuard {
    MdbTableDef *table = nullptr;
    ~TableGuard()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

// Closes the output connection when ConvertJetFile leaves. If the transaction is still open at
// that point, closing drops it uncommitted.
struct SqliteGuard {
    sqlite3 *db = nullptr;
    ~SqliteGuard() { sqlite3_close_v2(db); }
};

// What a failure of the new file says: "Converting the database failed (what)".
QString failureContext(const QString &what)
{
    return QStringLiteral("Converting the database failed (") + what + QLatin1Char(')');
}

// Builds the message from sqlite3_errmsg, so it must be called before anything else runs on the
// connection and replaces the engine's latest error.
[[noreturn]] void sqliteFail(sqlite3 *db, const QString &what)
{
    throw KovaError(DbErr::EngineFailure,
                    failureContext(what) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

// Runs one statement that returns no rows. Only the first 60 characters of the SQL go into the
// error text, so a long CREATE TABLE stays readable in the message.
void execOrFail(sqlite3 *db, const QString &sql)
{
    int rc = SQLITE_OK;
    Statement s = Statement::PrepareRc(db, sql.toUtf8(), &rc, failureContext(sql.left(60)));
    if (rc != SQLITE_OK)
        sqliteFail(db, sql.left(60));
    s.run();
}

// Both names are compared without regard to case. For example, "CodeItems"."id" qualifies as a
// key, while "notes"."ID" does not.
bool isKeyName(const QString &table, const QString &column)
{
    static const QStringList keyed{QStringLiteral("codeitems"), QStringLiteral("codefiles"),
                                   QStringLiteral("bookmarks")};
    return column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 &&
           keyed.contains(table, Qt::CaseInsensitive);
}

// Only the integer kinds can become the key, as INTEGER PRIMARY KEY AUTOINCREMENT, which makes the
// column the rowid and keeps the Jet numbers inserted into it. A type not listed gives an empty
// string, and the column is then declared without a type.
QString columnType(const MdbColumn *col, bool key)
{
    switch (col->col_type) {
    case MDB_BOOL:
        return QStringLiteral("BOOLEAN");
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return key ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INTEGER");
    case MDB_MONEY:
        return QStringLiteral("CURRENCY");
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return QStringLiteral("DOUBLE");
    case MDB_NUMERIC:
        return QStringLiteral("NUMERIC");
    case MDB_DATETIME:
        return QStringLiteral("DATETIME");
    case MDB_TEXT:
        // A size of 0 or less is declared as 255. For example, col_size 50 gives VARCHAR(50).
        return QStringLiteral("VARCHAR(%1)").arg(col->col_size > 0 ? col->col_size : 255);
    case MDB_MEMO:
        return QStringLiteral("TEXT");
    case MDB_OLE:
    case MDB_BINARY:
        return QStringLiteral("BLOB");
    case MDB_REPID:
        return QStringLiteral("VARCHAR(38)");
    default:
        return QString();
    }
}

double parseNumber(const char *text)
{
    QString t = QString::fromLatin1(text).trimmed();
    bool ok = false;
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        d = QLocale::c().toDouble(t, &ok);
    }
    return d;
}

// Jet 3 text: a code page from the header, or the override.
void chooseJet3Charset(MdbHandle *mdb)
{
    // Jet 4 files, and a set MDB_JET3_CHARSET, leave libmdb's converters as they are.
    if (mdb->f->jet_version != MDB_VER_JET3 || qEnvironmentVariableIsSet("MDB_JET3_CHARSET"))
        return; // libmdb already obeys the override
    const QByteArray charset = Jet3Charset(mdb->f->code_page).toLatin1();
    if (charset == "CP1252")
        return; // libmdb's own default
    // Both directions are opened before the old converters are closed, so a code page that iconv
    // does not know leaves libmdb's default in place. A half-opened pair is closed again.
    iconv_t in = iconv_open("UTF-8", charset.constData());
    iconv_t out = iconv_open(charset.constData(), "UTF-8");
    if (in == iconv_t(-1) || out == iconv_t(-1)) {
        if (in != iconv_t(-1))
            iconv_close(in);
        if (out != iconv_t(-1))
            iconv_close(out);
        return;
    }
    // The handle now holds the new converters in place of the ones mdb_iconv_close released.
    mdb_iconv_close(mdb);
    mdb->iconv_in = in;
    mdb->iconv_out = out;
}

// Runs inside the caller's transaction. Binary columns are moved last, and the INSERT's parameters
// follow that order, so param maps a Jet column index to its 1-based parameter number.
void convertTable(MdbHandle *mdb, MdbCatalogEntry *entry, sqlite3 *db, const QString &jetPath)
{
    TableGuard table;
    table.table = mdb_read_table(entry);
    if (!table.table)
        throw jetError(jetPath,
                       QStringLiteral("cannot read the table ") + QString::fromUtf8(entry->object_name));
    MdbTableDef *t = table.table;
    if (!mdb_read_columns(t))
        throw jetError(jetPath,
                       QStringLiteral("cannot read the columns of ") + QString::fromUtf8(entry->object_name));
    const QString name = QString::fromUtf8(entry->object_name);
    const int count = int(t->num_cols);

    // One key per table at most: the automatic number, or the "ID" of the
    // cheat tables.
    int keyColumn = -1;
    // An automatic long integer wins. Only if there is none is a long integer named "ID" in one of
    // the cheat tables used instead.
    for (int i = 0; i < count && keyColumn < 0; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        if (col->is_long_auto && col->col_type == MDB_LONGINT)
            keyColumn = i;
    }
    for (int i = 0; i < count && keyColumn < 0; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        if (col->col_type == MDB_LONGINT && isKeyName(name, QString::fromUtf8(col->name)))
            keyColumn = i;
    }

    // Long binary columns go last: a value at the end of its row can be
    // streamed into place without building it in memory.
    std::vector<int> order;
    // Pass 0 collects the non-binary columns and pass 1 the OLE and binary ones, each in Jet
    // order. For example, [Name, Picture, Size] gives order [0, 2, 1] and param [1, 3, 2].
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
            const bool binary = col->col_type == MDB_OLE || col->col_type == MDB_BINARY;
            if (binary == (pass == 1))
                order.push_back(i);
        }
    }
    std::vector<int> param(count);
    for (int k = 0; k < count; ++k)
        param[order[k]] = k + 1;
    QStringList defs, cols, marks;
    for (int i : order) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        const QString type = columnType(col, i == keyColumn);
        const QString quoted = Database::quoteIdentifier(QString::fromUtf8(col->name));
        defs << (type.isEmpty() ? quoted : quoted + QLatin1Char(' ') + type);
        cols << quoted;
        marks << QStringLiteral("?");
    }
    // A table with no columns is skipped and never created.
    if (count == 0)
        return;
    execOrFail(db, QStringLiteral("CREATE TABLE ") + Database::quoteIdentifier(name) + QStringLiteral(" (") +
                       defs.join(QStringLiteral(", ")) + QLatin1Char(')'));

    const QString sql = QStringLiteral("INSERT INTO ") + Database::quoteIdentifier(name) +
                        QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                        marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Prepared once and reset for each row. The context set below names the table in any row
    // failure.
    int prepared = SQLITE_OK;
    Statement insert = Statement::PrepareRc(db, sql.toUtf8(), &prepared);
    if (prepared != SQLITE_OK)
        sqliteFail(db, QStringLiteral("prepare"));
    insert.setContext(failureContext(QStringLiteral("row of ") + name));

    // Memo columns are read after each row at their own size; everything
    // else is bound (long binary values only for their header).
    std::vector<std::vector<char>> buffers(count);
    std::vector<int> lengths(count, 0);
    // Memo columns get no buffer, because their text can outgrow BindSize; they are converted from
    // the current page in the row loop instead. The other buffers must live until the last row,
    // because each fetch fills them.
    for (int i = 0; i < count; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        if (col->col_type == MDB_MEMO)
            continue;
        buffers[i].assign(BindSize, 0);
        mdb_bind_column(t, i + 1, buffers[i].data(), &lengths[i]);
    }
    // Fetching starts at the first row. The default bind size is saved so it can be restored after
    // each memo read enlarges it.
    mdb_rewind_table(t);
    const size_t defaultBind = mdb->bind_size;
    while (mdb_fetch_row(t)) {
        struct OleValue {
            int column;
            char header[MDB_MEMO_OVERHEAD];
            qint64 size;
        };
        std::vector<OleValue> oles;
        // Reset and cleared for each row, so a column skipped below as NULL is bound to NULL and
        // not to the previous row's value.
        insert.reset();
        insert.clearBindings();
        for (int i = 0; i < count; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
            const int p = param[i];
            if (col->col_type == MDB_MEMO) {
                if (col->cur_value_len <= 0)
                    continue; // NULL
                // The low 30 bits of the stored length size the conversion. bind_size becomes
                // three times that length plus 64, but never less than the default: 10000 bytes
                // give 30064, and 1000 bytes keep 16384. It is set back right after the
                // conversion.
                const qint64 stored = mdb_get_int32(mdb->pg_buf, col->cur_value_start) & 0x3fffffff;
                mdb->bind_size = qMax<size_t>(defaultBind, size_t(stored) * 3 + 64);
                char *text =
                    mdb_col_to_string(mdb, mdb->pg_buf, col->cur_value_start, MDB_MEMO, col->cur_value_len);
                mdb->bind_size = defaultBind;
                if (text) {
                    insert.bindText(p, QByteArrayView(text));
                    g_free(text);
                }
                continue;
            }
            // Only the header is kept for now, and the parameter is bound to a zero-filled blob of
            // the full size. The bytes are written after the step, because opening a blob needs
            // the row's rowid.
            if (col->col_type == MDB_OLE) {
                if (lengths[i] < MDB_MEMO_OVERHEAD || col->cur_value_len <= 0)
                    continue;
                OleValue ole{i, {}, 0};
                memcpy(ole.header, buffers[i].data(), MDB_MEMO_OVERHEAD);
                ole.size = mdb_get_int32(ole.header, 0) & 0x3fffffff;
                insert.bindZeroBlob(p, ole.size);
                oles.push_back(ole);
                continue;
            }
            const char *text = buffers[i].data();
            // An empty value binds NULL for every type except BOOLEAN, whose text is still
            // converted. An empty text there gives 0.
            if (col->col_type != MDB_BOOL && lengths[i] == 0)
                continue; // NULL
            switch (col->col_type) {
            case MDB_BOOL:
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
            case MDB_COMPLEX:
                // Integers arrive as text, and text that does not parse binds 0.
                insert.bind(p, QByteArray(text).trimmed().toLongLong());
                break;
            case MDB_MONEY:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_NUMERIC:
                insert.bindDouble(p, parseNumber(text));
                break;
            default:
                insert.bindText(p, QByteArrayView(text, lengths[i]));
                break;
            }
        }
        // Any result other than SQLITE_DONE stops the whole conversion with the engine's message.
        if (insert.stepRc() != SQLITE_DONE)
            sqliteFail(db, QStringLiteral("row of ") + name);
        // The rowid of the row just inserted, which each blob open below needs.
        const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db);
        // Long binary values move page by page into their place.
        for (OleValue &ole : oles) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, ole.column));
            sqlite3_blob *blob = nullptr;
            const QByteArray colName(col->name);
            // The column's plain name is used here, not the quoted one that was used in the SQL.
            if (sqlite3_blob_open(db, "main", name.toUtf8().constData(), colName.constData(), rowid, 1,
                                  &blob) != SQLITE_OK) {
                sqlite3_blob_close(blob);
                sqliteFail(db, QStringLiteral("long binary value"));
            }
            qint64 done = 0;
            // Each chunk is written at the running offset as long as it still fits within the
            // announced size. If the chunks do not add up to exactly that size, the value is
            // reported as damaged once the blob is closed.
            size_t n = mdb_ole_read(mdb, col, ole.header, BindSize);
            while (n > 0 && done + qint64(n) <= ole.size) {
                if (sqlite3_blob_write(blob, buffers[ole.column].data(), int(n), int(done)) != SQLITE_OK) {
                    sqlite3_blob_close(blob);
                    sqliteFail(db, QStringLiteral("long binary value"));
                }
                done += qint64(n);
                n = mdb_ole_read_next(mdb, col, ole.header);
            }
            sqlite3_blob_close(blob);
            if (done != ole.size)
                throw jetError(jetPath, QStringLiteral("a long binary value of ") + name +
                                            QStringLiteral(" is damaged"));
        }
    }
}

} // namespace

// A missing, non-positive or 1252 code page means CP1252. Any other value becomes "CP" followed by
// the number, so 936 gives "CP936".
QString Jet3Charset(int headerCodePage)
{
    if (headerCodePage <= 0 || headerCodePage == 1252)
        return QStringLiteral("CP1252");
    return QStringLiteral("CP%1").arg(headerCodePage);
}

void ConvertJetFile(const QString &jetPath, const QString &sqlitePath)
{
    MdbGuard mdb;
    // encodeName gives the path in the file system's encoding for the C library.
    mdb.mdb = mdb_open(QFile::encodeName(jetPath).constData(), MDB_NOFLAGS);
    if (!mdb.mdb)
        throw jetError(jetPath, QStringLiteral("the Jet file cannot be read"));
    // Date columns arrive as text in year-month-day hour:minute:second form, which sorts the same
    // as the dates.
    mdb_set_date_fmt(mdb.mdb, "%Y-%m-%d %H:%M:%S");
    // Set before any column is bound, because each bound buffer is BindSize bytes long.
    mdb_set_bind_size(mdb.mdb, BindSize);
    chooseJet3Charset(mdb.mdb);
    if (!mdb_read_catalog(mdb.mdb, MDB_TABLE))
        throw jetError(jetPath, QStringLiteral("the table list cannot be read"));

    // Any earlier file at the target is removed, so the tables are created in an empty database.
    QFile::remove(sqlitePath);
    SqliteGuard out;
    if (sqlite3_open_v2(QFile::encodeName(sqlitePath).constData(), &out.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        sqliteFail(out.db, QStringLiteral("create"));
    // Neither a journal nor syncing is kept, because the output is a new file that the in-place
    // conversion removes on any failure.
    execOrFail(out.db, QStringLiteral("PRAGMA journal_mode = OFF"));
    execOrFail(out.db, QStringLiteral("PRAGMA synchronous = OFF"));
    execOrFail(out.db, QStringLiteral("BEGIN"));
    // Only user tables are copied; every other catalog entry is skipped.
    for (unsigned i = 0; i < mdb.mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb.mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        convertTable(mdb.mdb, entry, out.db, jetPath);
    }
    // The tree reads its items ordered by parent.
    if (sqlite3_exec(out.db, "SELECT 1 FROM codeitems LIMIT 0", nullptr, nullptr, nullptr) == SQLITE_OK)
        execOrFail(
            out.db,
            QStringLiteral("CREATE INDEX IF NOT EXISTS codeitems_tree ON codeitems (ParentID, Description)"));
    // Written even when the file has no tables, so it is a database file.
    execOrFail(out.db, QStringLiteral("PRAGMA user_version = 1"));
    // One commit covers all tables. A throw before this point leaves the guard to close the
    // connection with the transaction still open.
    execOrFail(out.db, QStringLiteral("COMMIT"));
}

// Builds "dir/base.jet-backup.ext" and, while that name exists, tries base.jet-backup2.ext, then
// 3, and so on. completeBaseName keeps every dot but the last, so "a.b.mdb" gives
// "a.b.jet-backup.mdb".
QString JetBackupPath(const QString &path)
{
    const QFileInfo info(path);
    const QString base =
        info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".jet-backup");
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = base + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QString::number(n) + suffix;
    return candidate;
}

// The steps run in order: convert into a side file, move the original aside, then move the new
// file in. If the last rename fails, the original is renamed back and the side file removed.
QString ConvertJetInPlace(const QString &path)
{
    const QString converting = path + QStringLiteral(".converting");
    const QString folder = QFileInfo(path).absolutePath();
    const auto folderNotWritable = [&](const QString &detail) {
        return KovaError(DbErr::ReadFailure, QStringLiteral("the folder ") + folder +
                                                 QStringLiteral(" is not writable (") + detail +
                                                 QStringLiteral(")"));
    };
    {
        // Tried first, so that a folder that cannot take the converted file
        // is named as the reason, not as a failure of the conversion.
        QFile probe(converting);
        if (!probe.open(QIODevice::WriteOnly))
            throw folderNotWritable(probe.errorString());
        probe.close();
        QFile::remove(converting);
    }
    try {
        ConvertJetFile(path, converting);
    } catch (const KovaError &e) {
        QFile::remove(converting);
        if (e.number() == DbErr::NotADatabase)
            throw KovaError(e.number(), QStringLiteral("the file is damaged: ") + e.description(),
                            e.source());
        throw;
    } catch (...) {
        QFile::remove(converting);
        throw;
    }
    const QString backup = JetBackupPath(path);
    if (!QFile::rename(path, backup)) {
        QFile::remove(converting);
        throw folderNotWritable(QStringLiteral("the original cannot be renamed"));
    }
    if (!QFile::rename(converting, path)) {
        QFile::rename(backup, path);
        QFile::remove(converting);
        throw KovaError(DbErr::ReadFailure, QStringLiteral("The converted database could not replace '") +
                                                path + QStringLiteral("'."));
    }
    return backup;
}

} // namespace kova::cheatdb
