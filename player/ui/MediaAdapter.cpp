#include "MediaAdapter.h"
#include "PlayerController.h"

#ifdef KOVA_HAVE_MULTIMEDIA
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#endif

namespace kova::player
{

MediaAdapter::MediaAdapter(PlayerController *controller, QObject *parent) : QObject(parent)
{
#ifdef KOVA_HAVE_MULTIMEDIA
    m_player = new QMediaPlayer(this);
    m_player->setObjectName(QStringLiteral("MediaPlayer"));
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);

    connect(controller, &PlayerController::openRequested, m_player, [this](const QString &path) {
        m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    });
    connect(controller, &PlayerController::playRequested, m_player, &QMediaPlayer::play);
    connect(controller, &PlayerController::pauseRequested, m_player, &QMediaPlayer::pause);
    connect(controller, &PlayerController::stopRequested, m_player, &QMediaPlayer::stop);
    connect(controller, &PlayerController::seekRequested, m_player, &QMediaPlayer::setPosition);

    connect(m_player, &QMediaPlayer::durationChanged, controller, &PlayerController::setDuration);
    connect(m_player, &QMediaPlayer::positionChanged, controller, &PlayerController::setPosition);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, controller,
            [controller](QMediaPlayer::MediaStatus s) {
                if (s == QMediaPlayer::EndOfMedia)
                    controller->mediaEnded();
                else if (s == QMediaPlayer::InvalidMedia)
                    controller->mediaFailed();
            });
    connect(m_player, &QMediaPlayer::errorOccurred, controller,
            [controller](QMediaPlayer::Error error, const QString &) {
                // Failures of the media control are not shown; the file just is not open.
                if (error == QMediaPlayer::ResourceError || error == QMediaPlayer::FormatError)
                    controller->mediaFailed();
            });
#else
    Q_UNUSED(controller);
#endif
}

MediaAdapter::~MediaAdapter() = default;

bool MediaAdapter::available()
{
#ifdef KOVA_HAVE_MULTIMEDIA
    return true;
#else
    return false;
#endif
}

} // namespace kova::player
