#include "player/Playlist.h"
#include "common/AppPaths.h"
#include "common/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

namespace kova::player
{

Playlist::Playlist(QObject *parent) : QAbstractListModel(parent) {}

int Playlist::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant Playlist::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_names.at(index.row());
    case Qt::ToolTipRole:
    case PathRole:
        return m_paths.at(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags Playlist::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

Qt::DropActions Playlist::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

QStringList Playlist::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

bool Playlist::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data && data->hasUrls();
}

bool Playlist::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                            const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Dropped files are appended in the order given, whatever their type;
    // only files on this machine can be played.
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    addEntries(paths);
    return !paths.isEmpty();
}

void Playlist::setCurrentRow(int row)
{
    if (row < -1 || row >= count())
        row = -1;
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentRowChanged(row);
}

void Playlist::addEntry(const QString &path)
{
    addEntries({path});
}

void Playlist::addEntries(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(paths.size()) - 1);
    for (const QString &p : paths) {
        m_paths << p;
        m_names << GetFileName(p);
    }
    endInsertRows();
}

void Playlist::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    const int current = m_current;
    beginRemoveRows(QModelIndex(), row, row);
    m_paths.removeAt(row);
    m_names.removeAt(row);
    endRemoveRows();
    // Like a list box, removing the selected row leaves none selected; a
    // selection below the removed row moves up with its entry.
    if (current == row)
        m_current = -1;
    else if (current > row)
        m_current = current - 1;
    if (m_current != current)
        Q_EMIT currentRowChanged(m_current);
}

void Playlist::RemoveSelected()
{
    removeAt(m_current);
}

void Playlist::clear()
{
    const bool hadSelection = m_current != -1;
    beginResetModel();
    m_paths.clear();
    m_names.clear();
    m_current = -1;
    endResetModel();
    if (hadSelection)
        Q_EMIT currentRowChanged(-1);
}

void Playlist::LoadList(const QString &path)
{
    clear();
    TextFile file;
    file.Load(path);
    if (file.ErrorNum != 0)
        return;
    // A bare LF ends an entry too. The text file keeps one inside a line when
    // a CR follows later in the file, but a path in the list holds no line
    // break: kept, it would be saved as a break or cut off, and the saved
    // list would not load back to the same entries.
    QStringList entries;
    for (const QString &line : file.lineList())
        entries << line.split(QLatin1Char('\n'));
    addEntries(entries);
}

bool Playlist::Save_List(const QString &path) const
{
    if (m_paths.isEmpty()) {
        // TextFile refuses to save nothing, but an emptied playlist must
        // empty its file, or the removed entries come back on the next load.
        QSaveFile f(path);
        return f.open(QIODevice::WriteOnly) && f.commit();
    }
    TextFile file;
    file.CreateNew(long(m_paths.size()));
    for (long i = 0; i < long(m_paths.size()); ++i)
        file.setLine(i + 1, m_paths.at(i));
    file.Save(path);
    return file.ErrorNum == 0;
}

int Playlist::findfilesapi(const QString &folder, const QString &pattern)
{
    QString base = folder.trimmed();
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QDir::separator()))
        base += QDir::separator();
    // One level, names matched without regard to case as the file system of
    // the original platform does; sorted so the order does not depend on the
    // file system.
    QDir dir(base);
    const QFileInfoList entries = dir.entryInfoList(
        {pattern}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    int added = 0;
    for (const QFileInfo &info : entries) {
        // A large folder must not freeze the window: let events run now and then.
        if (sinceEvents.elapsed() > 50 && QCoreApplication::instance()) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        const QString entryName = info.fileName();
        if (info.isDir()) {
            if (entryName.startsWith(QLatin1Char('.')))
                continue;
            // A folder whose name matches is listed with a trailing separator,
            // except when it is the first entry found.
            addEntry(base + entryName + (added == 0 ? QString() : QString(QDir::separator())));
        } else {
            addEntry(base + entryName);
        }
        ++added;
    }
    return added;
}

QString Playlist::GetFileName(const QString &path)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = qMax(cut, path.lastIndexOf(QLatin1Char('\\')));
#endif
    return cut < 0 ? path : path.mid(cut + 1);
}

QString Playlist::defaultPlaylistFile()
{
    return AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\playlist.tsl"));
}

} // namespace kova::player
