#pragma once
#include <QObject>

class QMediaPlayer;
class QAudioOutput;

namespace kova::player
{

class PlayerController;

// Joins the transport rules to Qt Multimedia: the controller's requests go
// to a QMediaPlayer, and the player's file, length, position and end come
// back to the controller.
class MediaAdapter : public QObject
{
    Q_OBJECT
public:
    explicit MediaAdapter(PlayerController *controller, QObject *parent = nullptr);
    ~MediaAdapter() override;

    static bool available();
    // Volume 0..100 as the slider shows it.
    void setVolume(int percent);
    float outputVolume() const;
    QMediaPlayer *mediaPlayer() const { return m_player; }

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};

} // namespace kova::player
