#pragma once
#include "common/ui/HiDpi.h"
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class QLabel;

namespace kova
{
class objTimer;
}

namespace kova::shell
{

// The splash window: a background picture and a short animation, 200 ms a
// frame. Its 7th tick brings up the program (what that means is given by
// whoever shows the splash) and closes it.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    // Runs on the 7th tick before the splash closes; each step runs on when
    // another fails.
    QVector<std::function<void()>> seventhTickSteps;

    void Timer1_Timer();
    int frameCounter() const { return m_counter; }
    QLabel *imgAnimation() const { return m_animation; }
    // The frame the animation shows right now.
    int shownFrame() const { return m_shown; }
    // The background as drawn for the screen it is on.
    const QPixmap &background() const { return m_background; }
    objTimer *timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Steps aside while a message or dialog is up, so it never hides behind the splash.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPixmap m_background;
    static constexpr int LeopardFrames = 7;
    hidpi::ArtLabel *m_animation;
    objTimer *m_timer;
    qint16 m_counter = 0;
    int m_shown = 0;
    bool m_busy = false;
    QList<QPointer<QWidget>> m_askers;
};

} // namespace kova::shell
