/*
 * Connects PlayerController to Qt Multimedia. The controller's open, play, pause, stop and seek
 * requests drive a QMediaPlayer, and the player's length, position, end of file and failures are
 * passed back to the controller. The adapter owns the player and its audio output as child
 * objects, and it maps the 0..100 volume slider onto the output's linear scale.
 */
#include "player/ui/MediaAdapter.h"
#include "player/PlayerController.h"

#include <QAudio>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace kova::player
{

MediaAdapter::MediaAdapter(PlayerController *controller, QObject *parent) : QObject(parent)
{
    m_player = new QMediaPlayer(this);
    m_player->setObjectName(QStringLiteral("MediaPlayer"));
    // Both objects are children of the adapter and are deleted with it; in Qt 6 the player plays
    // no sound until an audio output is attached.
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);

    connect(controller, &PlayerController::openRequested, m_player, [this](const QString &path) {
        // An empty path sets an empty QUrl, which clears the source.
        m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    });
    connect(controller, &PlayerController::playRequested, m_player, &QMediaPlayer::play);
    connect(controller, &PlayerController::pauseRequested, m_player, &QMediaPlayer::pause);
    connect(controller, &PlayerController::stopRequested, m_player, &QMediaPlayer::stop);
    connect(controller, &PlayerController::seekRequested, m_player, &QMediaPlayer::setPosition);

    connect(m_player, &QMediaPlayer::durationChanged, controller, &PlayerController::setDuration);
    connect(m_player, &QMediaPlayer::positionChanged, controller, &PlayerController::setPosition);
    // Only two statuses are passed on: the end of a file goes to mediaEnded, and a file that
    // cannot be played goes to mediaFailed with the player's error text.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, controller,
            [this, controller](QMediaPlayer::MediaStatus s) {
                if (s == QMediaPlayer::EndOfMedia)
                    controller->mediaEnded();
                else if (s == QMediaPlayer::InvalidMedia)
                    controller->mediaFailed(m_player->errorString());
            });
    // Only resource and format errors reach the controller; every other error kind is dropped
    // here.
    connect(m_player, &QMediaPlayer::errorOccurred, controller,
            [controller](QMediaPlayer::Error error, const QString &text) {
                // No message box: the file is not open, the status line says why, the next one plays.
                if (error == QMediaPlayer::ResourceError || error == QMediaPlayer::FormatError)
                    controller->mediaFailed(text);
            });
}

MediaAdapter::~MediaAdapter() = default;

void MediaAdapter::setVolume(int percent)
{
    // The slider moves in steps the ear hears as even; the output wants a linear factor.
    m_output->setVolume(QAudio::convertVolume(qBound(0, percent, 100) / 100.0, QAudio::LogarithmicVolumeScale,
                                              QAudio::LinearVolumeScale));
}

float MediaAdapter::outputVolume() const
{
    return m_output->volume();
}

bool MediaAdapter::available()
{
    return true;
}

} // namespace kova::player
