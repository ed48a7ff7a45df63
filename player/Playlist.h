#pragma once
#include <QAbstractListModel>
#include <QStringList>

namespace kova::player
{

// The music player's playlist: full paths in the order they were added, with
// the name shown for each kept at the same row, and the selected row. It is
// not sorted and may hold the same path more than once.
class Playlist : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { PathRole = Qt::UserRole + 1 };

    explicit Playlist(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    int count() const { return int(m_paths.size()); }
    QString path(int row) const { return m_paths.value(row); }
    QString name(int row) const { return m_names.value(row); }
    const QStringList &paths() const { return m_paths; }
    const QStringList &names() const { return m_names; }

    // -1 when no row is selected.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);

    void addEntry(const QString &path);
    void addEntries(const QStringList &paths);
    void removeAt(int row);
    // "Remove Selected": nothing when no row is selected.
    void RemoveSelected();
    // "Remove All".
    void clear();

    // Empties the playlist and adds every line of the file as an entry (CR
    // LF, CR and LF each end a line); a missing or empty file gives an empty
    // playlist.
    void LoadList(const QString &path);
    // Writes the paths one per line, replacing the file atomically. False
    // when it could not be written (callers may ignore it).
    bool Save_List(const QString &path) const;

    // Adds the entries of a folder (one level) whose names match the
    // pattern; returns how many were added.
    int findfilesapi(const QString &folder, const QString &pattern);

    // The part of a path after its last separator; a path without one whole.
    static QString GetFileName(const QString &path);
    // "playlist.tsl" beside the player.
    static QString defaultPlaylistFile();

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    QStringList m_paths;
    QStringList m_names;
    int m_current = -1;
};

} // namespace kova::player
