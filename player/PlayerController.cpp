#include "player/PlayerController.h"
#include "common/SettingsStore.h"
#include "player/Playlist.h"

#include <QFileInfo>

namespace kova::player
{

namespace
{
bool optionOn(const SettingsStore &settings, const char *key)
{
    return settings.intValue(QStringLiteral("MusicPlayer"), QLatin1String(key), 1) != 0;
}
} // namespace

MusicPlayerOptions MusicPlayerOptions::read(const SettingsStore &settings)
{
    MusicPlayerOptions o;
    o.AutoLoadPlaylist = optionOn(settings, "AutoLoadPlaylist");
    o.StartPlayingMusicAtStart = optionOn(settings, "StartPlayingMusicAtStart");
    o.AutoSavePlaylist = optionOn(settings, "AutoSavePlaylist");
    o.LoadMusicPlayerAtStart = optionOn(settings, "LoadMusicPlayerAtStart");
    return o;
}

PlayerController::PlayerController(Playlist *playlist, QObject *parent)
    : QObject(parent), m_playlist(playlist)
{
    m_timer.setInterval(TimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &PlayerController::tick);
}

void PlayerController::open(const QString &path)
{
    // A file that is not there cannot be open: the backend lets go of the
    // previous one and nothing plays until another entry is chosen.
    const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
    m_openFile = exists ? path : QString();
    m_duration = 0;
    m_position = 0;
    m_endHandled = false;
    Q_EMIT openRequested(m_openFile);
    if (!exists && !path.isEmpty())
        skipUnplayable(path, QStringLiteral("file not found"));
}

void PlayerController::skipUnplayable(const QString &path, const QString &reason)
{
    const QString line = QStringLiteral("Skipped ") + Playlist::GetFileName(path) +
                         (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    if (line != m_statusLine) {
        m_statusLine = line;
        Q_EMIT statusLineChanged(line);
    }
    // On to the next entry a moment later: the media framework reports one failure in several
    // messages, and those still on their way must reach the failed file, not the next one. Going
    // through the event loop also walks a list of missing files without deepening the stack. The
    // last entry stops there, as the end of the list does.
    const int rows = m_playlist->count();
    if (m_skipQueued || rows == 0 || m_playlist->currentRow() >= rows - 1)
        return;
    m_skipQueued = true;
    QTimer::singleShot(SkipDelay, this, [this] {
        m_skipQueued = false;
        Next();
    });
}

void PlayerController::Play()
{
    if (m_openFile.isEmpty())
        return;
    Q_EMIT playRequested();
    setSongLabel(Playlist::GetFileName(m_openFile));
    setSliderMaximum(wholeSeconds(m_duration));
}

void PlayerController::Pause()
{
    Q_EMIT pauseRequested();
}

void PlayerController::Stop()
{
    Q_EMIT stopRequested();
}

void PlayerController::Next()
{
    const int rows = m_playlist->count();
    const int row = m_playlist->currentRow();
    // On the last row the list does not wrap: the open file plays again.
    if (rows > 0 && row < rows - 1) {
        const int next = row < 0 ? 0 : row + 1;
        m_playlist->setCurrentRow(next);
        Stop();
        setSongLabel(m_playlist->name(next));
        open(m_playlist->path(next));
    }
    Play();
}

void PlayerController::Back()
{
    const int row = m_playlist->currentRow();
    if (row >= 0) {
        const int previous = row - 1; // none when the first row was selected
        m_playlist->setCurrentRow(previous);
        setNumberLabel(QString::number(previous - 1));
        Stop();
        setSongLabel(m_playlist->name(previous));
        open(m_playlist->path(previous));
    }
    Play();
}

void PlayerController::PlayRow(int row)
{
    if (row < 0 || row >= m_playlist->count())
        return;
    m_playlist->setCurrentRow(row);
    open(m_playlist->path(row));
    Play();
    setSongLabel(m_playlist->name(row));
    setSliderMaximum(wholeSeconds(m_duration));
}

void PlayerController::RefreshSongLabel()
{
    setSongLabel(Playlist::GetFileName(m_openFile));
}

void PlayerController::StartUp(const MusicPlayerOptions &options, const QString &playlistFile,
                               const std::function<void()> &addTrayIcon)
{
    if (options.AutoLoadPlaylist)
        m_playlist->LoadList(playlistFile);
    if (addTrayIcon)
        addTrayIcon();
    startTimer();
    if (options.StartPlayingMusicAtStart)
        Next();
}

void PlayerController::ShutDown(const MusicPlayerOptions &options, const QString &playlistFile)
{
    stopTimer();
    if (options.AutoSavePlaylist)
        m_playlist->Save_List(playlistFile); // a failure must not keep the player from closing
}

void PlayerController::setDuration(qint64 ms)
{
    m_duration = qMax<qint64>(0, ms);
    // The backend learns the length only after the file has loaded.
    if (!m_openFile.isEmpty())
        setSliderMaximum(wholeSeconds(m_duration));
}

void PlayerController::setPosition(qint64 ms)
{
    m_position = qMax<qint64>(0, ms);
    if (m_position < m_duration)
        m_endHandled = false;
}

void PlayerController::mediaEnded()
{
    if (m_duration > 0)
        m_position = m_duration;
    endOfSong();
}

void PlayerController::mediaFailed(const QString &reason)
{
    const QString failed = m_openFile;
    m_openFile.clear();
    m_duration = 0;
    m_position = 0;
    if (!failed.isEmpty())
        skipUnplayable(failed, reason);
}

void PlayerController::tick()
{
    setSliderValue(wholeSeconds(m_position));
    if (!m_openFile.isEmpty() && m_duration > 0 && m_position >= m_duration)
        endOfSong();
}

void PlayerController::endOfSong()
{
    // Once per end: the backend may report the final position more than once.
    if (m_endHandled || m_openFile.isEmpty())
        return;
    m_endHandled = true;
    const int rows = m_playlist->count();
    if (rows > 0 && m_playlist->currentRow() < rows - 1) {
        Next();
    } else {
        // The last song has ended: stop there rather than repeating it for ever.
        Stop();
        m_position = 0;
        setSliderValue(0);
    }
}

void PlayerController::startTimer()
{
    m_timer.start();
}

void PlayerController::stopTimer()
{
    m_timer.stop();
}

void PlayerController::sliderPressed()
{
    stopTimer();
}

void PlayerController::sliderReleased()
{
    startTimer();
}

void PlayerController::sliderMoved(int seconds)
{
    m_sliderValue = seconds;
    if (m_openFile.isEmpty())
        return;
    m_position = qint64(seconds) * 1000;
    if (m_position < m_duration)
        m_endHandled = false;
    Q_EMIT seekRequested(m_position);
}

void PlayerController::SeekTo(qint64 ms)
{
    if (m_openFile.isEmpty())
        return;
    m_position = qMax<qint64>(0, ms);
    if (m_position < m_duration)
        m_endHandled = false;
    Q_EMIT seekRequested(m_position);
    setSliderValue(wholeSeconds(m_position));
}

void PlayerController::setSongLabel(const QString &text)
{
    if (text == m_songLabel)
        return;
    m_songLabel = text;
    Q_EMIT songLabelChanged(text);
}

void PlayerController::setNumberLabel(const QString &text)
{
    if (text == m_numberLabel)
        return;
    m_numberLabel = text;
    Q_EMIT numberLabelChanged(text);
}

void PlayerController::setSliderMaximum(int seconds)
{
    if (seconds == m_sliderMaximum)
        return;
    m_sliderMaximum = seconds;
    Q_EMIT sliderMaximumChanged(seconds);
}

void PlayerController::setSliderValue(int seconds)
{
    if (seconds == m_sliderValue)
        return;
    m_sliderValue = seconds;
    Q_EMIT sliderValueChanged(seconds);
}

} // namespace kova::player
