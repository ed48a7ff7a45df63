/*
 * Publishes the player on the session D-Bus under the MPRIS interfaces. A service object owns two
 * adaptors: a root one that raises or closes the window, and a player one that forwards transport
 * calls to the controller. The playback status follows the controller's request signals, and
 * changed properties are announced through PropertiesChanged. If the bus is missing or the name is
 * taken, nothing is registered and announce() sends nothing.
 */
#include "player/ui/MprisService.h"
#include "player/PlayerController.h"
#include "player/Playlist.h"
#include "player/ui/MusicPlay.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace kova::player
{

namespace
{
// The interface named in every PropertiesChanged signal that announce() sends.
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
} // namespace

MprisService::MprisService(MusicPlay *window) : QObject(window), m_window(window)
{
    new MprisRoot(this);
    // The adaptors are children of this object and are exported together with it; the player
    // adaptor is kept here so that seeks can emit Seeked on it.
    auto *player = new MprisPlayer(this);
    PlayerController *c = controller();

    // What the transport asked for is what the desktop is told.
    auto setStatus = [this](const QString &status) {
        // Repeated requests with the same status are not announced again.
        if (status == m_status)
            return;
        m_status = status;
        announce({QStringLiteral("PlaybackStatus")});
    };
    connect(c, &PlayerController::playRequested, this, [setStatus] { setStatus(QStringLiteral("Playing")); });
    connect(c, &PlayerController::pauseRequested, this, [this, setStatus] {
        // Pause changes the status only from Playing, so a pause request while stopped leaves it
        // at Stopped.
        if (m_status == QLatin1String("Playing"))
            setStatus(QStringLiteral("Paused"));
    });
    connect(c, &PlayerController::stopRequested, this, [setStatus] { setStatus(QStringLiteral("Stopped")); });
    connect(c, &PlayerController::openRequested, this, [this] { announce({QStringLiteral("Metadata")}); });
    connect(c, &PlayerController::songLabelChanged, this, [this] { announce({QStringLiteral("Metadata")}); });
    connect(c, &PlayerController::sliderMaximumChanged, this,
            [this] { announce({QStringLiteral("Metadata")}); });
    connect(c, &PlayerController::seekRequested, player,
            [player](qint64 ms) { Q_EMIT player->Seeked(qlonglong(ms) * 1000); });
    connect(window, &MusicPlay::volumeChanged, this, [this] { announce({QStringLiteral("Volume")}); });

    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name; if the name cannot be claimed the object is
    // removed again, so m_registered is true only when both steps succeed.
    if (bus.isConnected() && bus.registerObject(QString::fromLatin1(ObjectPath), this)) {
        m_registered = bus.registerService(QString::fromLatin1(ServiceName));
        if (!m_registered) // another player of ours has the name: stay off the bus
            bus.unregisterObject(QString::fromLatin1(ObjectPath));
    }
}

MprisService::~MprisService()
{
    // Only what registration set up is taken down.
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(ObjectPath));
        bus.unregisterService(QString::fromLatin1(ServiceName));
    }
}

PlayerController *MprisService::controller() const
{
    return m_window->controller();
}

QVariantMap MprisService::metadata() const
{
    const PlayerController *c = controller();
    QVariantMap map;
    const QString file = c->openFile();
    const int row = m_window->playlist()->currentRow();
    // With no file open the metadata holds only the NoTrack id.
    if (file.isEmpty()) {
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                        "/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   QStringLiteral("/org/kovador/KOVAMusicPlayer/track/%1").arg(qMax(row, 0)))));
    map.insert(QStringLiteral("xesam:title"), Playlist::GetFileName(file));
    map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(file).toString());
    if (c->duration() > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(c->duration()) * 1000);
    return map;
}

void MprisService::announce(const QStringList &names)
{
    if (!m_registered)
        return;
    auto *player = findChild<MprisPlayer *>();
    QVariantMap changed;
    for (const QString &name : names)
        changed.insert(name, player->property(name.toLatin1().constData()));
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The trailing empty list names no invalidated properties, since every changed value is sent
    // in the map.
    signal << PlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// ---- org.mpris.MediaPlayer2 ------------------------------------------------

MprisRoot::MprisRoot(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

QString MprisRoot::identity() const
{
    return QString::fromLatin1(MusicPlay::ProductName);
}

QStringList MprisRoot::supportedMimeTypes() const
{
    return {QStringLiteral("audio/x-wav"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/basic"),
            QStringLiteral("audio/midi")};
}

void MprisRoot::Raise()
{
    m_service->window()->ShowWindow();
}

void MprisRoot::Quit()
{
    m_service->window()->close();
}

// ---- org.mpris.MediaPlayer2.Player -----------------------------------------

MprisPlayer::MprisPlayer(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service)
{
    setAutoRelaySignals(true);
}

double MprisPlayer::volume() const
{
    // The window's 0..100 volume maps onto MPRIS's 0.0..1.0.
    return m_service->window()->volume() / 100.0;
}

void MprisPlayer::setVolume(double volume)
{
    // The value is clamped and rounded: 0.456 becomes 46, and 2.0 becomes 100.
    m_service->window()->setVolume(qRound(qBound(0.0, volume, 1.0) * 100));
}

qlonglong MprisPlayer::position() const
{
    return qlonglong(m_service->controller()->position()) * 1000;
}

void MprisPlayer::Next()
{
    m_service->controller()->Next();
}

void MprisPlayer::Previous()
{
    m_service->controller()->Back();
}

void MprisPlayer::Pause()
{
    m_service->controller()->Pause();
}

void MprisPlayer::PlayPause()
{
    // The choice rests on the status taken from the controller's requests, not on what the backend
    // reports.
    if (m_service->playbackStatus() == QLatin1String("Playing"))
        Pause();
    else
        Play();
}

void MprisPlayer::Stop()
{
    m_service->controller()->Stop();
}

void MprisPlayer::Play()
{
    PlayerController *c = m_service->controller();
    // Nothing open yet: the first entry, as at start.
    if (c->openFile().isEmpty())
        c->Next();
    else
        c->Play();
}

void MprisPlayer::Seek(qlonglong offset)
{
    PlayerController *c = m_service->controller();
    if (c->openFile().isEmpty())
        return;
    // The offset is in microseconds. At position 1000 ms of 2600, an offset of 3000000 gives 4000,
    // past the end, so the player moves to the next entry; an offset of -5000000 gives -4000,
    // which is clamped to 0.
    const qint64 target = c->position() + offset / 1000;
    if (c->duration() > 0 && target >= c->duration())
        c->Next();
    else
        c->SeekTo(qMax<qint64>(0, target));
}

void MprisPlayer::SetPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    PlayerController *c = m_service->controller();
    // Only for the track that is open now, and only inside it.
    if (trackId.path() !=
        m_service->metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path())
        return;
    // The position is in microseconds. A negative one is refused, and so is one past the end once
    // the length is known; a position exactly at the end is allowed.
    if (position < 0 || (c->duration() > 0 && position / 1000 > c->duration()))
        return;
    c->SeekTo(position / 1000);
}

void MprisPlayer::OpenUri(const QString &uri)
{
    const QUrl url(uri);
    // Only local files can be opened; any other URI is ignored.
    if (!url.isLocalFile())
        return;
    Playlist *list = m_service->window()->playlist();
    list->addEntry(url.toLocalFile());
    // The new entry is the last row, so it is played at count() - 1.
    m_service->controller()->PlayRow(list->count() - 1);
}

} // namespace kova::player
