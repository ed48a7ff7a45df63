/*
 * Installs a RAR archive's entries into a folder chosen from stored settings, so that an install
 * cut short at any point can later be undone or completed. ExtractArchive makes a hidden work
 * folder beside the destination, and stage unpacks each entry into its new/ folder. moveIntoPlace
 * then checks for type conflicts, writes a journal, and renames each entry into place, parking the
 * ones it replaces in old/. After that it syncs, writes the "moved" mark, records the install, and
 * only then deletes what it replaced. RecoverInterruptedInstalls reads the journals that leftover
 * work folders hold and either completes or rolls back each one. Every adapter result goes through
 * CheckRarResult, which shows a message and decides whether to go on; the Installer keeps the
 * stopping code and failed names for problem().
 */
#include "updater/Installer.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "updater/ByteFormat.h"
#include "updater/RarAdapter.h"
#include "updater/UpdateChecks.h"
#include "updater/UpdaterConfig.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kova::updater
{

using namespace rar;

// Maps a catalogue category to its install folder, ending in '/', or returns "" for an unknown
// category or when no base folder is known. Cheat categories prefer their own Folders option;
// "File Library" and "Updates" both use Path itself.
QString InstallDestination(const QString &category, const SettingsStore &settings)
{
    const QString path = settings.value(QStringLiteral("Settings"), QStringLiteral("Path")).trimmed();
    // Until the main program has stored its folder options they are absent;
    // it then uses these same folders below its own.
    auto folder = [&](const QString &key, const QString &fallback) {
        const QString v = settings.value(QStringLiteral("Folders"), key).trimmed();
        // A stored folder option is used even when Path is empty.
        if (!v.isEmpty())
            return AppPaths::join(v, QString());
        return path.isEmpty() ? QString() : AppPaths::join(path, fallback);
    };
    QString dest;
    if (category == QLatin1String("Cheat Files"))
        dest = folder(QStringLiteral("CheatFiles"), QStringLiteral("Cheats"));
    else if (category == QLatin1String("Cheat Databases"))
        dest = folder(QStringLiteral("CheatDatabases"), QStringLiteral("CheatLibs"));
    else if (category == QLatin1String("File Library") || category == QLatin1String("Updates"))
        dest = path.isEmpty() ? QString() : AppPaths::join(path, QString());
    else if (category == QLatin1String("Skins"))
        dest = path.isEmpty() ? QString() : AppPaths::join(path, QStringLiteral("\\Skins"));
    // An unknown category or an empty Path gives "" rather than a bare "/".
    if (dest.isEmpty())
        return QString();
    if (!dest.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    return dest;
}

// Returns whether the install may go on after an adapter code. It returns false for codes that
// spoil the archive, its opening or a read. It returns true for a write error on one entry, for a
// small comment buffer, and for every code not listed.
bool CheckRarResult(int code, const QString &archiveName, const QString &fileName, Prompter &prompter)
{
    const QString caption = UpdaterConfig::applicationTitle();
    auto critical = [&](const QString &text) {
        prompter.message(text, caption, Buttons::Ok, Icon::Critical);
    };
    switch (code) {
    case ERAR_NO_MEMORY:
        critical(QStringLiteral("Error: not enough memory to init data structures "));
        return false;
    case ERAR_BAD_DATA:
        critical(QStringLiteral("Error: archive header broken"));
        return false;
    case ERAR_BAD_ARCHIVE:
        critical(QStringLiteral("Error: this is not a valid rar archive: ") + archiveName);
        return false;
    case ERAR_UNKNOWN_FORMAT:
        critical(QStringLiteral("Error: unknown comment format: ") + archiveName);
        return false;
    case ERAR_EOPEN:
        critical(QStringLiteral("Error: opening archive: ") + archiveName);
        return false;
    case ERAR_ECLOSE:
        critical(QStringLiteral("Error: closing file ") + fileName);
        return false;
    case ERAR_EREAD:
        critical(QStringLiteral("Error: reading file ") + fileName);
        return false;
    case ERAR_EWRITE:
        critical(QStringLiteral("Error: writing file ") + fileName);
        // Only this entry is lost; the caller lists it among the failed names, and the install
        // then ends as Failed rather than stopping at once.
        return true;
    case ERAR_UNPACK_LIMIT:
        // The limit is computed again from the archive's size on disk, so the message shows the
        // same bound that UnpackLimit applies.
        critical(QStringLiteral("Error: ") + archiveName + QStringLiteral(" unpacks to more than ") +
                 FormatByteCount(double(UnpackLimit(QFileInfo(archiveName).size()))) +
                 QStringLiteral(" (over ") + QString::number(UnpackLimits::Ratio) +
                 QStringLiteral(" times its own size). It may be a compression bomb and is not installed."));
        return false;
    case ERAR_SMALL_BUF:
        prompter.message(QStringLiteral("Error: buffer too small, comments are not read completly."), caption,
                         Buttons::Ok, Icon::Information);
        return true;
    // Success and end-of-archive land here too, which is why check() can be called on every
    // adapter result.
    default: // 10, 16 and anything else
        return true;
    }
}

Installer::Installer(Prompter &prompter, InstallView *view) : m_prompter(prompter), m_view(view) {}

// Keeps the verdict in m_goOn and, on a stop, the code in m_stopCode, which archiveUnusable()
// reads later.
bool Installer::check(int code)
{
    m_goOn = CheckRarResult(code, m_archiveName, m_fileName, m_prompter);
    if (!m_goOn)
        m_stopCode = code;
    return m_goOn;
}

namespace
{
// Both separators count: "a\\b/c.rar" gives "c.rar". A path with neither is returned whole, since
// lastIndexOf gives -1 and mid starts at 0.
QString lastPart(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

namespace
{
// lstat looks at a link itself, not at its target, so a link is never taken for the folder it
// points to.
bool lexists(const QString &path, struct stat &st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

void Installer::setLabels(const QString &archive, const QString &file)
{
    // Without a view the install runs without labels.
    if (!m_view)
        return;
    m_view->setArchiveLabel(archive);
    m_view->setFileLabel(file);
}

// Each name is listed once. m_fileName is set before check() so that the message names this entry.
void Installer::entryFailed(const QString &name, int code)
{
    if (!m_failedNames.contains(name))
        m_failedNames << name;
    m_fileName = name;
    check(code);
}

namespace
{

// The install's work folder, beside the destination on the same file system
// (so that moving an entry into place is a rename):
//   new/      the archive's entries, unpacked
//   old/      the entries they replace, by number, while the install runs
//   journal   what the install is about to do, written before the first move
//   moved     present once every entry is in place and on disk
// A kill at any moment leaves enough to put the destination back exactly as
// it was, or to finish the install when only the record was missing.
struct Op {
    enum Kind { MakeFolder, Move } kind = Move;
    QString name;  // below the destination ("" for the destination itself)
    QString saved; // Move: the name in old/ of the entry it replaces, or ""
    // The unpacked size, summed over repeated names, which is added to m_extracted for progress.
    qint64 size = 0;
    bool entry = false;   // one of the archive's entries (counts for progress)
    bool present = false; // MakeFolder of a folder that is there: no step at all
};

// What the journal holds: destination, archive, the record to write, and the steps in the order
// they are taken. rollBack walks these steps backwards.
struct Plan {
    QString root;
    QString archive;
    InstallRecord record;
    QList<Op> ops;
};

// The journal's first line; readJournal rejects a file that starts otherwise, and recovery then
// treats the install as having changed nothing.
constexpr const char *JournalMagic = "kova-install-journal 1";

// For root "/x/Cheats" this gives ".Cheats.kova-install-". mkdtemp appends six random characters
// to it, and recovery looks for the same prefix followed by '*'.
QString workPattern(const QString &root)
{
    const QFileInfo info(root);
    return QStringLiteral(".") + info.fileName() + QStringLiteral(".kova-install-");
}

// Percent-encoding turns spaces and line breaks into escapes, so splitting a line on ' ' and the
// file on '\n' cannot cut a field.
QByteArray enc(const QString &text)
{
    // An empty field must stay a field.
    return QByteArray("=") + QUrl::toPercentEncoding(text);
}

// Drops the leading '=' that enc adds.
QString dec(const QByteArray &field)
{
    return QUrl::fromPercentEncoding(field.mid(1));
}

// Flushes one file or folder to disk; a folder is flushed so that a name just created or renamed
// in it survives a crash. Returns false if open or fsync fails.
bool syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Every file moved into the destination, and the folders that hold them,
// reach the disk: one flush of the whole file system rather than one per file.
bool syncFileSystem(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

// Creates or truncates the file with mode 0600. It returns true only when the bytes, and the
// folder entry that names the file, have reached the disk.
bool writeSynced(const QString &path, const QByteArray &bytes)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    return WriteAllSyncedAndClose(fd, bytes) && syncPath(QFileInfo(path).absolutePath(), true);
}

// Writes one line per step. A Move of "Skins/a b.ini" that replaces an entry parked as "0" becomes
// "move =Skins%2Fa%20b.ini =0", and making the destination itself becomes "mkdir =".
bool writeJournal(const QString &work, const Plan &plan)
{
    QByteArray text = QByteArray(JournalMagic) + '\n';
    text += "destination " + enc(plan.root) + '\n';
    text += "archive " + enc(plan.archive) + '\n';
    if (plan.record.isSet())
        text += "record " + enc(plan.record.currentIni) + ' ' + enc(plan.record.category) + ' ' +
                enc(plan.record.entry.description) + ' ' + enc(plan.record.entry.date) + '\n';
    for (const Op &op : plan.ops)
        text += (op.kind == Op::MakeFolder ? QByteArray("mkdir ") + enc(op.name)
                                           : QByteArray("move ") + enc(op.name) + ' ' + enc(op.saved)) +
                '\n';
    // Without this last line the journal was cut short, and no entry was
    // moved yet.
    text += "end\n";
    return writeSynced(work + QStringLiteral("/journal"), text);
}

// Fills plan from the journal. It returns false for a missing file, a wrong first line, any line
// it does not know, a missing "end", or an empty destination.
bool readJournal(const QString &work, Plan &plan)
{
    QFile f(work + QStringLiteral("/journal"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 4 || lines.at(0) != JournalMagic)
        return false;
    bool ended = false;
    // Nothing after "end" is read, including the empty piece that follows the final newline.
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> f = line.split(' ');
        if (line == "end") {
            ended = true;
            break;
        }
        if (f.size() == 2 && f.at(0) == "destination")
            plan.root = dec(f.at(1));
        else if (f.size() == 2 && f.at(0) == "archive")
            plan.archive = dec(f.at(1));
        else if (f.size() == 5 && f.at(0) == "record")
            plan.record = {dec(f.at(1)), dec(f.at(2)),
                           CatalogueEntry{dec(f.at(3)), QString(), QString(), dec(f.at(4)), QString()}};
        else if (f.size() == 2 && f.at(0) == "mkdir")
            plan.ops.append({Op::MakeFolder, dec(f.at(1)), QString()});
        else if (f.size() == 3 && f.at(0) == "move")
            plan.ops.append({Op::Move, dec(f.at(1)), dec(f.at(2))});
        else
            return false;
    }
    return ended && !plan.root.isEmpty();
}

QString targetOf(const Plan &plan, const Op &op)
{
    // An empty name stands for the destination folder itself.
    return op.name.isEmpty() ? plan.root : plan.root + QLatin1Char('/') + op.name;
}

bool lexistsPath(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// One rename(2) call; it stays on one file system because the work folder is made beside the
// destination.
bool renamePath(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Undoes the plan from its last step to its first, as far as it got: an
// entry moved in goes back to new/, the entry it replaced comes back from
// old/, a folder it made goes. Every step that fails is reported; nothing is
// ever deleted that could not be put back.
QStringList rollBack(const QString &work, const Plan &plan)
{
    QStringList problems;
    auto failed = [&](const QString &what, const QString &path) {
        problems << QStringLiteral("Error: cannot ") + what + QStringLiteral(" ") + path +
                        QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) +
                        QStringLiteral(")");
    };
    // Walks backwards so that entries leave a folder before that folder is removed.
    for (qsizetype i = plan.ops.size() - 1; i >= 0; --i) {
        const Op &op = plan.ops.at(i);
        const QString target = targetOf(plan, op);
        if (op.kind == Op::MakeFolder) {
            struct stat st;
            // rmdir refuses a folder that still holds anything, so such a folder is reported and
            // left in place rather than emptied.
            if (::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                ::rmdir(QFile::encodeName(target).constData()) != 0)
                failed(QStringLiteral("remove the folder"), target);
            continue;
        }
        const QString staged = work + QStringLiteral("/new/") + op.name;
        const QString saved = op.saved.isEmpty() ? QString() : work + QStringLiteral("/old/") + op.saved;
        // A missing staged copy next to an existing target means this move took place, so the
        // entry goes back to new/ to free the name. When the staged copy is still there, the move
        // never happened.
        if (!lexistsPath(staged) && lexistsPath(target) && !renamePath(target, staged)) {
            failed(QStringLiteral("take back the new"), target);
            continue;
        }
        // The replaced entry is put back only onto a free name. EEXIST is set by hand so that the
        // message gives a reason, since no call failed here.
        if (!saved.isEmpty() && lexistsPath(saved)) {
            if (lexistsPath(target)) {
                errno = EEXIST;
                failed(QStringLiteral("put back the replaced"), target);
            } else if (!renamePath(saved, target)) {
                failed(QStringLiteral("put back the replaced"), target);
            }
        }
    }
    // The sync result is not reported; problems come only from renames and rmdir.
    syncFileSystem(plan.root);
    return problems;
}

// The work folder goes only when it holds no entry of the destination's any
// more: after a roll-back that put every replaced entry back, or once the
// replaced entries were deleted at the end of a complete install.
bool removeWork(const QString &work)
{
    // A non-empty old/ holds entries that belong to the destination, so the work folder stays and
    // false is returned.
    const QDir old(work + QStringLiteral("/old"));
    if (old.exists() && !old.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return false;
    return QDir(work).removeRecursively();
}

// Each saved entry is a non-folder, because moveIntoPlace never plans a Move over a folder, so
// unlink is enough. A failed unlink leaves the file in old/, and removeWork then keeps the work
// folder.
void deleteReplaced(const QString &work, const Plan &plan)
{
    for (const Op &op : plan.ops)
        if (op.kind == Op::Move && !op.saved.isEmpty())
            ::unlink(QFile::encodeName(work + QStringLiteral("/old/") + op.saved).constData());
}

// Cleans the path and, for an existing folder reached through a link, uses its real path. A
// destination that does not exist yet keeps its cleaned form.
QString resolvedRoot(const QString &destination)
{
    QString root = QDir::cleanPath(destination);
    // A destination that is a link to a folder: the work goes beside the
    // folder itself, on its file system.
    const QFileInfo info(root);
    if (info.exists() && info.isDir()) {
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty())
            root = real;
    }
    return root;
}

} // namespace

// "File Library" and "Updates" resolve to the same folder and are listed once. Paths are cleaned,
// which drops the trailing '/', so that duplicates compare equal.
QStringList AllInstallDestinations(const SettingsStore &settings)
{
    QStringList out;
    for (const char *category : {"Cheat Files", "Cheat Databases", "File Library", "Skins", "Updates"}) {
        const QString d = InstallDestination(QLatin1String(category), settings);
        if (!d.isEmpty() && !out.contains(QDir::cleanPath(d)))
            out << QDir::cleanPath(d);
    }
    return out;
}

// For each destination, finds work folders beside its resolved root and acts on each one's journal
// and "moved" mark. A folder without a whole journal is removed, a finished move is completed, and
// anything else is rolled back. Returns one message line per work folder found.
QStringList RecoverInterruptedInstalls(const QStringList &destinations)
{
    QStringList lines;
    QSet<QString> seen;
    for (const QString &destination : destinations) {
        const QString root = resolvedRoot(destination);
        const QString parent = QFileInfo(root).absolutePath();
        const QFileInfoList works = QDir(parent).entryInfoList(
            {workPattern(root) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &w : works) {
            const QString work = w.absoluteFilePath();
            // A link that matches the pattern is not followed, and seen stops two destinations
            // that resolve to one root from handling the same work folder twice.
            if (w.isSymLink() || seen.contains(work))
                continue;
            seen.insert(work);
            Plan plan;
            if (!readJournal(work, plan)) {
                // Stopped before the journal was whole: no entry was moved.
                if (removeWork(work))
                    lines << QStringLiteral("An install into ") + root +
                                 QStringLiteral(" was interrupted before it changed anything; what it left "
                                                "was removed.");
                else
                    lines << QStringLiteral("Error: an interrupted install left ") + work +
                                 QStringLiteral(", which could not be removed.");
                continue;
            }
            const QString what = plan.record.isSet() ? QStringLiteral("\"") + plan.record.entry.description +
                                                           QStringLiteral("\"")
                                                     : QFileInfo(plan.archive).fileName();
            const bool moved = QFileInfo::exists(work + QStringLiteral("/moved"));
            // The mark alone is not enough when a record is due: RecordInstalled must succeed now,
            // or the install is rolled back like one without the mark.
            if (moved && (!plan.record.isSet() ||
                          RecordInstalled(plan.record.currentIni, plan.record.category, plan.record.entry))) {
                deleteReplaced(work, plan);
                removeWork(work);
                lines << QStringLiteral("An interrupted install of ") + what + QStringLiteral(" into ") +
                             plan.root + QStringLiteral(" had put every file in place; it was completed.");
                continue;
            }
            // The mark goes before the roll-back, so that a crash during the roll-back is not
            // taken for a finished install at the next start.
            QFile::remove(work + QStringLiteral("/moved"));
            const QStringList problems = rollBack(work, plan);
            // When problems remain or old/ is not empty, the work folder and journal stay so that
            // the next start can try again.
            if (problems.isEmpty() && removeWork(work)) {
                lines << QStringLiteral("An interrupted install of ") + what + QStringLiteral(" into ") +
                             plan.root + QStringLiteral(" was rolled back; the folder is as it was before.");
            } else {
                lines << QStringLiteral("Error: an interrupted install of ") + what +
                             QStringLiteral(" into ") + plan.root +
                             QStringLiteral(
                                 " could not be rolled back wholly; what it replaced is kept in ") +
                             work + QStringLiteral("/old: ") + problems.join(QStringLiteral("; "));
            }
        }
    }
    return lines;
}

// Resets all per-install state first, so one Installer can run several installs one after another.
// The destination is only touched by moveIntoPlace, after staging has succeeded.
Installer::Outcome Installer::ExtractArchive(const QString &destination, const QString &archivePath,
                                             const QString &password)
{
    m_total = 0;
    m_extracted = 0;
    m_count = 0;
    m_failedNames.clear();
    m_staged.clear();
    m_abort = false;
    m_stopCode = 0;
    m_archiveName = archivePath;
    m_fileName.clear();
    m_recordProblem.clear();
    m_undoProblems.clear();
    if (!QFileInfo(archivePath).isFile()) {
        m_prompter.message(QStringLiteral("Archive ") + archivePath + QStringLiteral(" not found!"),
                           UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return Outcome::Missing;
    }
    const QString root = resolvedRoot(destination);
    const QString parent = QFileInfo(root).absolutePath();
    // The parent may not exist yet; if it cannot be made, mkdtemp fails and the staging error
    // below is shown.
    QDir().mkpath(parent);
    QByteArray pattern =
        QFile::encodeName(parent + QLatin1Char('/') + workPattern(root) + QStringLiteral("XXXXXX"));
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with a unique name,
    // beside the destination so that later renames stay on one file system.
    const char *made = ::mkdtemp(pattern.data());
    const QString work = made ? QFile::decodeName(made) : QString();
    const QString staging = work + QStringLiteral("/new");
    if (work.isEmpty() || !QDir().mkdir(staging) || !QDir().mkdir(work + QStringLiteral("/old"))) {
        if (!work.isEmpty())
            removeWork(work);
        m_prompter.message(QStringLiteral("Error: cannot create a staging folder beside ") + root,
                           UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return Outcome::Stopped;
    }
    const Outcome staged = stage(staging, archivePath, password);
    // A staging failure leaves the destination untouched; only the work folder goes.
    if (staged != Outcome::Completed) {
        removeWork(work);
        return staged;
    }
    return moveIntoPlace(work, root, archivePath);
}

// Unpacks each entry into staging and nothing into the destination. It collects m_staged in
// first-seen order, while m_total sums the sizes of all entries, including skipped and failed
// ones.
Installer::Outcome Installer::stage(const QString &staging, const QString &archivePath,
                                    const QString &password)
{
    const QString shortName = lastPart(archivePath).toLower();
    RAROpenArchiveData open{archivePath, RAR_OM_EXTRACT};
    Handle h = RAROpenArchive(open);
    if (!h) {
        check(open.OpenResult);
        return Outcome::Stopped;
    }
    if (!password.isEmpty())
        RARSetPassword(h, password);
    QHash<QString, qsizetype> index;
    for (;;) {
        RARHeaderData header;
        const int r = RARReadHeader(h, header);
        // The end of the archive also comes as a non-success code. CheckRarResult lets it pass, so
        // the loop ends here with the archive still open for closing.
        if (r != ERAR_SUCCESS) {
            if (!check(r)) {
                RARCloseArchive(h);
                return Outcome::Stopped;
            }
            break;
        }
        // Kept current so that any message names the archive and entry at hand.
        m_archiveName = header.ArcName;
        m_fileName = header.FileName;
        setLabels(QStringLiteral("testing - ") + shortName,
                  QStringLiteral("testing - ") + header.FileName.toLower());
        // The updater's own files (its key, its records) are never written
        // by an update, wherever the destination is.
        if (isReservedName(header.FileName)) {
            // Counted as a failed entry with the write-error message, so stage returns Failed and
            // nothing is moved.
            entryFailed(header.FileName, ERAR_EWRITE);
            RARProcessFile(h, RAR_SKIP, QString(), QString());
            m_total += header.UnpSize;
            continue;
        }
        const int t = RARProcessFile(h, RAR_EXTRACT, staging + QLatin1Char('/'),
                                     staging + QLatin1Char('/') + header.FileName);
        if (t != ERAR_SUCCESS) {
            if (!check(t)) {
                RARCloseArchive(h);
                return Outcome::Stopped;
            }
            if (!m_failedNames.contains(header.FileName))
                m_failedNames << header.FileName;
        } else if (struct stat st; !lexists(staging + QLatin1Char('/') + header.FileName, st)) {
            // A device, pipe or socket: the adapter leaves it out, so there is
            // nothing to move into place.
        } else {
            // A name that comes twice is installed once, as its last copy.
            const auto it = index.constFind(header.FileName);
            // index maps a name to its place in m_staged. "a.ini" of 10 bytes followed by another
            // "a.ini" of 30 gives one Staged of 40, matching the 40 added to m_total.
            if (it == index.constEnd()) {
                index.insert(header.FileName, m_staged.size());
                m_staged.append({header.FileName, header.UnpSize});
            } else {
                m_staged[*it].size += header.UnpSize;
            }
        }
        m_total += header.UnpSize;
        // Events run after each entry so that a cancel in the view can set m_abort.
        if (m_view)
            m_view->pumpEvents();
        if (m_abort) {
            RARCloseArchive(h);
            return Outcome::Aborted;
        }
    }
    // An error while closing can still stop the install.
    if (!check(RARCloseArchive(h)))
        return Outcome::Stopped;
    if (m_view) {
        m_view->setProgress(0);
        m_view->setPercent(QStringLiteral("0%"));
    }
    return m_failedNames.isEmpty() ? Outcome::Completed : Outcome::Failed;
}

// Runs in three phases: conflict checks that change nothing, a plan written to the journal, then
// the moves. After the moves come the flush, the mark, the record and the clean-up.
Installer::Outcome Installer::moveIntoPlace(const QString &work, const QString &root,
                                            const QString &archivePath)
{
    const QString shortName = lastPart(archivePath).toLower();
    const QString staging = work + QStringLiteral("/new");

    // Everything that could stop the moves is looked at first: a link or a
    // file where a folder must be, a folder where a file must go.
    QSet<QString> goodFolders; // folders of the destination already looked at
    for (const Staged &e : std::as_const(m_staged)) {
        struct stat st;
        bool ok = true;
        QString path = root;
        const QStringList parts = e.name.split(QLatin1Char('/'));
        // Walks each leading folder of the name: "Skins/Blue/a.png" looks at root/Skins and
        // root/Skins/Blue. A folder that does not exist yet also counts as good, since it will be
        // made.
        for (qsizetype i = 0; ok && i + 1 < parts.size(); ++i) {
            path += QLatin1Char('/') + parts.at(i);
            if (goodFolders.contains(path))
                continue;
            if (lexists(path, st) && !S_ISDIR(st.st_mode))
                ok = false; // also a link, which is never written through
            else
                goodFolders.insert(path);
        }
        struct stat staged;
        const QString target = root + QLatin1Char('/') + e.name;
        // When both exist their types must agree, so a staged folder cannot land on a file, nor a
        // file on a folder.
        if (ok && lexists(staging + QLatin1Char('/') + e.name, staged) && lexists(target, st)) {
            if (S_ISDIR(staged.st_mode))
                ok = S_ISDIR(st.st_mode);
            else
                ok = !S_ISDIR(st.st_mode);
        }
        if (!ok)
            entryFailed(e.name, ERAR_EWRITE);
    }
    // A conflict fails the install before the journal exists, with the destination untouched.
    if (!m_failedNames.isEmpty()) {
        removeWork(work);
        return Outcome::Failed;
    }

    // The plan: the folders to make and the entries to move, each with the
    // entry it replaces.
    Plan plan{root, archivePath, m_record, {}};
    QSet<QString> planned;
    // Considers each relative folder once and plans a step only for one that is missing.
    auto planFolder = [&](const QString &relative) {
        if (planned.contains(relative))
            return;
        planned.insert(relative);
        if (!lexistsPath(relative.isEmpty() ? root : root + QLatin1Char('/') + relative))
            plan.ops.append({Op::MakeFolder, relative, QString()});
    };
    int saved = 0;
    // The destination itself comes first, so that it is made when absent.
    planFolder(QString());
    for (const Staged &e : std::as_const(m_staged)) {
        const QStringList parts = e.name.split(QLatin1Char('/'));
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            planFolder(parts.mid(0, i + 1).join(QLatin1Char('/')));
        struct stat st;
        if (lexists(staging + QLatin1Char('/') + e.name, st) && S_ISDIR(st.st_mode)) {
            const qsizetype before = plan.ops.size();
            planFolder(e.name);
            // A folder entry that is already there, or already planned as a parent, gets a present
            // step, so it still counts for progress without a step of its own.
            if (plan.ops.size() == before)
                plan.ops.append({Op::MakeFolder, e.name, QString(), 0, false, true});
            plan.ops.last().entry = true;
            plan.ops.last().size = e.size;
            continue;
        }
        Op op{Op::Move, e.name, QString(), e.size, true};
        if (lexistsPath(root + QLatin1Char('/') + e.name))
            op.saved = QString::number(saved++);
        plan.ops.append(op);
    }
    // Folders already there take no step of their own.
    Plan written = plan;
    // Without present steps in the journal, a roll-back never tries to remove a folder that
    // existed before the install.
    written.ops.removeIf([](const Op &op) { return op.present; });
    if (!writeJournal(work, written)) {
        removeWork(work);
        m_prompter.message(QStringLiteral("Error: cannot write the install journal in ") + work,
                           UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return Outcome::Stopped;
    }

    // Removes the mark first for the same reason as recovery does, then undoes the journal's
    // steps, not those of plan.
    auto undo = [&] {
        QFile::remove(work + QStringLiteral("/moved"));
        m_undoProblems = rollBack(work, written);
        for (const QString &p : std::as_const(m_undoProblems))
            m_prompter.message(p, UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        // With every replaced entry back, the work folder goes; else it is
        // kept, journal and all, and the next start tries again.
        if (m_undoProblems.isEmpty())
            removeWork(work);
    };

    for (const Op &op : std::as_const(plan.ops)) {
        bool ok = true;
        if (op.entry) {
            m_fileName = op.name;
            setLabels(shortName, op.name.toLower());
        }
        if (op.present) {
            // nothing to do: the folder is there
        } else if (op.kind == Op::MakeFolder) {
            const QString target = targetOf(plan, op);
            ok = ::mkdir(QFile::encodeName(target).constData(), 0755) == 0;
        } else {
            const QString target = targetOf(plan, op);
            const QString from = staging + QLatin1Char('/') + op.name;
            const QString savedPath =
                op.saved.isEmpty() ? QString() : work + QStringLiteral("/old/") + op.saved;
            // The replaced entry is parked before the new one takes its name. If the second rename
            // then fails, the staged copy is still in new/, so rollBack only returns the parked
            // entry.
            if (!savedPath.isEmpty())
                ok = renamePath(target, savedPath);
            if (ok && !renamePath(from, target))
                ok = false;
        }
        if (!ok) {
            entryFailed(op.name, ERAR_EWRITE);
            undo();
            return Outcome::Failed;
        }
        if (!op.entry)
            continue;
        ++m_count;
        m_extracted += op.size;
        // An archive of empty entries is complete at every entry.
        const double fraction = m_total > 0 ? double(m_extracted) / double(m_total) : 1.0;
        if (m_view) {
            m_view->setProgress(fraction);
            m_view->setPercent(QString::number(qint64(roundHalfEven(fraction * 100.0))) + QLatin1Char('%'));
            m_view->pumpEvents();
        }
        // An abort is seen only between entries; the entry just moved is undone with the rest.
        if (m_abort) {
            undo();
            m_count = 0;
            return Outcome::Aborted;
        }
    }
    // On disk before it counts: the moved entries, their folders, then the
    // mark that every entry is in place.
    if (!syncFileSystem(root) || !writeSynced(work + QStringLiteral("/moved"), "moved\n")) {
        entryFailed(m_fileName, ERAR_EWRITE);
        undo();
        return Outcome::Failed;
    }
    // The record comes after the mark. If the process dies between the two, recovery calls
    // RecordInstalled again before completing.
    if (m_record.isSet() && !RecordInstalled(m_record.currentIni, m_record.category, m_record.entry)) {
        m_recordProblem = QStringLiteral("it could not be recorded in ") + m_record.currentIni;
        undo();
        m_count = 0;
        return Outcome::NotRecorded;
    }
    // The replaced entries go now, by name, then the work folder.
    deleteReplaced(work, written);
    removeWork(work);
    return Outcome::Completed;
}

// True only for codes that concern the archive itself, not for errors in opening, reading or
// writing files.
bool Installer::archiveUnusable() const
{
    switch (m_stopCode) {
    case ERAR_BAD_DATA:
    case ERAR_BAD_ARCHIVE:
    case ERAR_UNKNOWN_FORMAT:
    case ERAR_UNPACK_LIMIT:
        return true;
    default:
        return false;
    }
}

// Gives the reason text shown for an outcome; Failed falls through to the undo problems or the
// failed names.
QString Installer::problem(Outcome outcome) const
{
    switch (outcome) {
    case Outcome::Completed:
        return QString();
    case Outcome::Missing:
        return QStringLiteral("the archive was not found.");
    case Outcome::Aborted:
        return QStringLiteral("the installation was aborted.");
    case Outcome::Stopped:
        return QStringLiteral("the archive could not be read (") + lastPart(m_archiveName) +
               QStringLiteral(").");
    case Outcome::NotRecorded: {
        QString text = m_recordProblem + QStringLiteral(", so its files were put back.");
        if (!m_undoProblems.isEmpty())
            text = m_recordProblem + QStringLiteral("; putting its files back failed: ") +
                   m_undoProblems.join(QStringLiteral("; ")) + QLatin1Char('.');
        return text;
    }
    case Outcome::Failed:
        break;
    }
    if (!m_undoProblems.isEmpty())
        return QStringLiteral("putting back what it replaced failed: ") +
               m_undoProblems.join(QStringLiteral("; ")) + QLatin1Char('.');
    // At most five names are shown: seven failures give "7 entries could not be written (a, b, c,
    // d, e, ...)."
    QStringList names = m_failedNames.mid(0, 5);
    if (m_failedNames.size() > names.size())
        names << QStringLiteral("...");
    return QString::number(m_failedNames.size()) +
           (m_failedNames.size() == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries")) +
           QStringLiteral(" could not be written (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(").");
}

// Writes the whole buffer across partial writes, then runs fsync and close even after a failed
// write, so the descriptor is always closed. Returns true only when writing, fsync and close all
// succeed.
bool WriteAllSyncedAndClose(int fd, const QByteArray &bytes)
{
    bool ok = true;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, which ends the loop instead of repeating it
        // forever.
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace kova::updater
