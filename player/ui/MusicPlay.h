#pragma once
#include "player/PlayerController.h"

#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QSlider;

class QToolButton;
namespace kova
{
class axButton;
class FolderBrowser;
} // namespace kova

namespace kova
{
class Prompter;
class SettingsStore;
} // namespace kova

namespace kova::player
{

class MediaAdapter;
class Playlist;

// The whole window of the music player: a small borderless window with the
// song name, a position slider, the transport buttons and a playlist area
// that folds away, plus the tray icon and its menu.
class MusicPlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WidthTwips = 4500;
    static constexpr int FoldedTwips = 2085;
    static constexpr int UnfoldedTwips = 4290;
    static constexpr const char *ProductName = "KOVA Music Player";
    static constexpr const char *TrayTip = "KOVA Music Player - Right Click for more options";
    static constexpr const char *SoundFilter =
        "Sounds and music (*.wav;*.mp3;*.snd;*.mid) |*.wav;*.mp3;*.snd;*.mid";
    static constexpr const char *PlaylistOpenFilter = "Playlists (*.tsl)|*.tsl";
    static constexpr const char *PlaylistSaveFilter = "Playlists (*.tsl)| *.tsl";

    // withSound false leaves the player without a media backend (tests of
    // the window alone).
    MusicPlay(Prompter &prompter, SettingsStore &settings, bool withSound = true, QWidget *parent = nullptr);
    ~MusicPlay() override;

    PlayerController *controller() const { return m_controller; }
    Playlist *playlist() const { return m_playlist; }
    MediaAdapter *media() const { return m_media; }
    QMenu *trayMenu() const { return m_trayMenu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    const MusicPlayerOptions &options() const { return m_options; }
    // The volume slider, 0..100.
    int volume() const;
    void setVolume(int percent);
    // The player on the session bus (media keys, the desktop's media controls); null before Start.
    class MprisService *mpris() const { return m_mpris; }

    // Shows the window centred on the screen and runs the start sequence:
    // the default playlist, the tray icon, playing.
    void Start();

    // Menu commands.
    void AddFile();
    void AddDir();
    void LoadListCommand();
    void SaveListCommand();
    void RemoveSelectedCommand();
    void RemoveAll();
    void Fold();
    void HideWindow();
    void ShowWindow();
    void TrayDoubleClick();

    static int twipsToPixels(int twips) { return (twips + 7) / 15; }
    int heightTwips() const { return height() * 15; }

Q_SIGNALS:
    // The player has closed and saved what it keeps; the program may end.
    void finished();
    void volumeChanged(int percent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void wireController();
    void SetupSysTrayIcon();
    void setFoldedHeight(int twips);
    bool beginDrag(const QPoint &globalPos);
    axButton *transportButton(const QString &name, int glyph, const QString &tip);
    static void styleButton(axButton *b);

    Prompter &m_prompter;
    SettingsStore &m_settings;
    Playlist *m_playlist = nullptr;
    PlayerController *m_controller = nullptr;
    MediaAdapter *m_media = nullptr;
    MusicPlayerOptions m_options;
    bool m_started = false;
    bool m_closed = false;
    bool m_trayBusy = false;
    bool m_dragging = false;
    QPoint m_dragOffset;

    QLabel *m_title = nullptr;
    QLabel *m_hide = nullptr;
    QLabel *m_close = nullptr;
    QLabel *m_song = nullptr;
    QLabel *m_number = nullptr;
    QSlider *m_slider = nullptr;
    QSlider *m_volume = nullptr;
    QLabel *m_status = nullptr;
    axButton *m_fold = nullptr;
    QWidget *m_playlistArea = nullptr;
    QListView *m_list = nullptr;
    FolderBrowser *m_folder = nullptr;
    QMenu *m_trayMenu = nullptr;
    QMenu *m_loadMenu = nullptr;
    QMenu *m_removeMenu = nullptr;
    QPointer<QSystemTrayIcon> m_tray;
    class MprisService *m_mpris = nullptr;
};

} // namespace kova::player
