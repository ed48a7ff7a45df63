#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace kova
{
class SettingsStore;
}

namespace kova::player
{

class Playlist;

// The four "MusicPlayer" options; each is on when its key is missing.
struct MusicPlayerOptions {
    bool AutoLoadPlaylist = true;
    bool StartPlayingMusicAtStart = true;
    bool AutoSavePlaylist = true;
    // Read with the others; only the main program acts on it.
    bool LoadMusicPlayerAtStart = true;

    static MusicPlayerOptions read(const SettingsStore &settings);
};

// The transport rules of the player, without any sound: it asks a media
// backend to open, play, pause, stop and seek through its signals, and the
// backend reports the open file, duration and position through the slots.
// The window shows the song label, the number label and the slider values
// it announces.
class PlayerController : public QObject
{
    Q_OBJECT
public:
    static constexpr int TimerInterval = 10; // ms, the position timer
    static constexpr int SkipDelay = 150;    // ms from a failed entry to the next one

    explicit PlayerController(Playlist *playlist, QObject *parent = nullptr);

    Playlist *playlist() const { return m_playlist; }

    // Transport commands.
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Back();
    // Double-click on a playlist row.
    void PlayRow(int row);
    // Shows the open file's name in the song label (empty when none).
    void RefreshSongLabel();

    // Start: load the default playlist when asked, let the window add its
    // tray icon, then start playing when asked. Exit: save the playlist when asked.
    void StartUp(const MusicPlayerOptions &options, const QString &playlistFile,
                 const std::function<void()> &addTrayIcon = {});
    void ShutDown(const MusicPlayerOptions &options, const QString &playlistFile);

    // What the backend has open and where it is (ms).
    QString openFile() const { return m_openFile; }
    qint64 duration() const { return m_duration; }
    qint64 position() const { return m_position; }

    QString songLabel() const { return m_songLabel; }
    // One line on what went wrong last (an entry that could not be played); empty when nothing did.
    QString statusLine() const { return m_statusLine; }
    QString numberLabel() const { return m_numberLabel; }
    int sliderMaximum() const { return m_sliderMaximum; }
    int sliderValue() const { return m_sliderValue; }
    bool isTimerActive() const { return m_timer.isActive(); }

    static int wholeSeconds(qint64 ms) { return int((ms + 500) / 1000); }

public Q_SLOTS:
    // Backend reports.
    void setDuration(qint64 ms);
    void setPosition(qint64 ms);
    void mediaEnded();
    // The backend could not open or play the file: no file is open, the status says why and the
    // next entry of the playlist plays instead.
    void mediaFailed(const QString &reason = QString());

    // The position timer; also called directly by tests.
    void tick();
    void startTimer();
    void stopTimer();

    // The position slider: held, released, moved by the user (seconds).
    void sliderPressed();
    void sliderReleased();
    void sliderMoved(int seconds);
    // Moves the open file to a position (ms), as a seek from the desktop's media controls does.
    void SeekTo(qint64 ms);

Q_SIGNALS:
    void openRequested(const QString &path);
    void playRequested();
    void pauseRequested();
    void stopRequested();
    void seekRequested(qint64 ms);

    void songLabelChanged(const QString &text);
    void statusLineChanged(const QString &text);
    void numberLabelChanged(const QString &text);
    void sliderMaximumChanged(int seconds);
    void sliderValueChanged(int seconds);

private:
    void open(const QString &path);
    void setSongLabel(const QString &text);
    void setNumberLabel(const QString &text);
    void setSliderMaximum(int seconds);
    void setSliderValue(int seconds);
    void endOfSong();
    void skipUnplayable(const QString &path, const QString &reason);

    Playlist *m_playlist;
    QTimer m_timer;
    QString m_openFile;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    bool m_endHandled = false;
    QString m_songLabel = QStringLiteral("KOVA Music Player");
    QString m_numberLabel;
    QString m_statusLine;
    bool m_skipQueued = false;
    int m_sliderMaximum = 0;
    int m_sliderValue = 0;
};

} // namespace kova::player
