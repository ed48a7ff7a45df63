#include "Installer.h"
#include "AppPaths.h"
#include "ByteFormat.h"
#include "Prompter.h"
#include "RarAdapter.h"
#include "SettingsStore.h"
#include "UpdaterConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace kova::updater
{

using namespace rar;

QString InstallDestination(const QString &category, const SettingsStore &settings)
{
    const QString path = settings.value(QStringLiteral("Settings"), QStringLiteral("Path")).trimmed();
    // Until the main program has stored its folder options they are absent;
    // it then uses these same folders below its own.
    auto folder = [&](const QString &key, const QString &fallback) {
        const QString v = settings.value(QStringLiteral("Folders"), key).trimmed();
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
    if (dest.isEmpty())
        return QString();
    if (!dest.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    return dest;
}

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
        return true;
    case ERAR_UNPACK_LIMIT:
        critical(QStringLiteral("Error: ") + archiveName + QStringLiteral(" unpacks to more than ") +
                 FormatByteCount(double(UnpackLimit(QFileInfo(archiveName).size()))) +
                 QStringLiteral(" (over ") + QString::number(UnpackLimits::Ratio) +
                 QStringLiteral(" times its own size). It may be a compression bomb and is not installed."));
        return false;
    case ERAR_SMALL_BUF:
        prompter.message(QStringLiteral("Error: buffer too small, comments are not read completly."), caption,
                         Buttons::Ok, Icon::Information);
        return true;
    default: // 10, 16 and anything else
        return true;
    }
}

Installer::Installer(Prompter &prompter, InstallView *view) : m_prompter(prompter), m_view(view) {}

bool Installer::check(int code)
{
    m_goOn = CheckRarResult(code, m_archiveName, m_fileName, m_prompter);
    if (!m_goOn)
        m_stopCode = code;
    return m_goOn;
}

namespace
{
QString lastPart(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

namespace
{
bool lexists(const QString &path, struct stat &st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool moveEntry(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

void Installer::setLabels(const QString &archive, const QString &file)
{
    if (!m_view)
        return;
    m_view->setArchiveLabel(archive);
    m_view->setFileLabel(file);
}

void Installer::entryFailed(const QString &name, int code)
{
    if (!m_failedNames.contains(name))
        m_failedNames << name;
    m_fileName = name;
    check(code);
}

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
    if (!QFileInfo(archivePath).isFile()) {
        m_prompter.message(QStringLiteral("Archive ") + archivePath + QStringLiteral(" not found!"),
                           UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return Outcome::Missing;
    }
    const QString root = QDir::cleanPath(destination);
    const QFileInfo rootInfo(root);
    // Beside the destination, on the same file system, so that the second
    // pass only renames. The work folder and all in it go when it is done.
    const QString parent = rootInfo.absolutePath();
    QDir().mkpath(parent);
    QTemporaryDir work(parent + QStringLiteral("/.") + rootInfo.fileName() +
                       QStringLiteral(".kova-install-XXXXXX"));
    const QString staging = work.path() + QStringLiteral("/new");
    const QString backup = work.path() + QStringLiteral("/old");
    if (!work.isValid() || !QDir().mkdir(staging) || !QDir().mkdir(backup)) {
        m_prompter.message(QStringLiteral("Error: cannot create a staging folder beside ") + root,
                           UpdaterConfig::applicationTitle(), Buttons::Ok, Icon::Critical);
        return Outcome::Stopped;
    }
    const Outcome staged = stage(staging, archivePath, password);
    if (staged != Outcome::Completed)
        return staged;
    return moveIntoPlace(staging, backup, root, archivePath);
}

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
        if (r != ERAR_SUCCESS) {
            if (!check(r)) {
                RARCloseArchive(h);
                return Outcome::Stopped;
            }
            break;
        }
        m_archiveName = header.ArcName;
        m_fileName = header.FileName;
        setLabels(QStringLiteral("testing - ") + shortName,
                  QStringLiteral("testing - ") + header.FileName.toLower());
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
            if (it == index.constEnd()) {
                index.insert(header.FileName, m_staged.size());
                m_staged.append({header.FileName, header.UnpSize});
            } else {
                m_staged[*it].size += header.UnpSize;
            }
        }
        m_total += header.UnpSize;
        if (m_view)
            m_view->pumpEvents();
        if (m_abort) {
            RARCloseArchive(h);
            return Outcome::Aborted;
        }
    }
    if (!check(RARCloseArchive(h)))
        return Outcome::Stopped;
    if (m_view) {
        m_view->setProgress(0);
        m_view->setPercent(QStringLiteral("0%"));
    }
    return m_failedNames.isEmpty() ? Outcome::Completed : Outcome::Failed;
}

Installer::Outcome Installer::moveIntoPlace(const QString &staging, const QString &backup,
                                            const QString &root, const QString &archivePath)
{
    const QString shortName = lastPart(archivePath).toLower();

    // Everything that could stop the moves is looked at first: a link or a
    // file where a folder must be, a folder where a file must go.
    QSet<QString> goodFolders; // folders of the destination already looked at
    for (const Staged &e : std::as_const(m_staged)) {
        struct stat st;
        bool ok = true;
        QString path = root;
        const QStringList parts = e.name.split(QLatin1Char('/'));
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
        if (ok && lexists(staging + QLatin1Char('/') + e.name, staged) && lexists(target, st)) {
            if (S_ISDIR(staged.st_mode))
                ok = S_ISDIR(st.st_mode);
            else
                ok = !S_ISDIR(st.st_mode);
        }
        if (!ok)
            entryFailed(e.name, ERAR_EWRITE);
    }
    if (!m_failedNames.isEmpty())
        return Outcome::Failed;

    // What was done, to be undone if the pass cannot finish.
    struct Step {
        QString target;
        QString saved; // the entry it replaced, or empty
        bool madeFolder = false;
    };
    QList<Step> done;
    auto undo = [&] {
        for (qsizetype i = done.size() - 1; i >= 0; --i) {
            const Step &s = done.at(i);
            if (s.madeFolder) {
                QDir().rmdir(s.target);
                continue;
            }
            QFile::remove(s.target);
            if (!s.saved.isEmpty())
                moveEntry(s.saved, s.target);
        }
    };
    QSet<QString> madeOrFound;
    auto makeFolder = [&](const QString &path) {
        if (madeOrFound.contains(path))
            return true;
        struct stat st;
        if (lexists(path, st)) {
            if (!S_ISDIR(st.st_mode))
                return false;
        } else {
            if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
                return false;
            done.append({path, QString(), true});
        }
        madeOrFound.insert(path);
        return true;
    };

    int saved = 0;
    for (const Staged &e : std::as_const(m_staged)) {
        m_fileName = e.name;
        setLabels(shortName, e.name.toLower());
        const QString from = staging + QLatin1Char('/') + e.name;
        const QString target = root + QLatin1Char('/') + e.name;
        bool ok = makeFolder(root);
        QString path = root;
        const QStringList parts = e.name.split(QLatin1Char('/'));
        for (qsizetype i = 0; ok && i + 1 < parts.size(); ++i) {
            path += QLatin1Char('/') + parts.at(i);
            ok = makeFolder(path);
        }
        struct stat st;
        if (ok && lexists(from, st) && S_ISDIR(st.st_mode)) {
            ok = makeFolder(target);
        } else if (ok) {
            Step step{target, QString(), false};
            struct stat old;
            if (lexists(target, old)) {
                step.saved = backup + QLatin1Char('/') + QString::number(saved++);
                ok = moveEntry(target, step.saved);
            }
            if (ok && !moveEntry(from, target)) {
                if (!step.saved.isEmpty())
                    moveEntry(step.saved, target);
                ok = false;
            }
            if (ok)
                done.append(step);
        }
        if (!ok) {
            entryFailed(e.name, ERAR_EWRITE);
            undo();
            return Outcome::Failed;
        }
        ++m_count;
        m_extracted += e.size;
        // An archive of empty entries is complete at every entry.
        const double fraction = m_total > 0 ? double(m_extracted) / double(m_total) : 1.0;
        if (m_view) {
            m_view->setProgress(fraction);
            m_view->setPercent(QString::number(qint64(roundHalfEven(fraction * 100.0))) + QLatin1Char('%'));
            m_view->pumpEvents();
        }
        if (m_abort) {
            undo();
            m_count = 0;
            return Outcome::Aborted;
        }
    }
    // The replaced entries go now, by name, rather than by listing the
    // work folder.
    for (const Step &s : std::as_const(done))
        if (!s.saved.isEmpty())
            ::unlink(QFile::encodeName(s.saved).constData());
    return Outcome::Completed;
}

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
    case Outcome::Failed:
        break;
    }
    QStringList names = m_failedNames.mid(0, 5);
    if (m_failedNames.size() > names.size())
        names << QStringLiteral("...");
    return QString::number(m_failedNames.size()) +
           (m_failedNames.size() == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries")) +
           QStringLiteral(" could not be written (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(").");
}

} // namespace kova::updater
