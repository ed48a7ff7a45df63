/*
 * Builds pixmaps at device resolution: canvases for a given ratio, icons prerendered for every
 * IconRatios entry, and a label that redraws when its ratio changes.
 */
#include "common/ui/HiDpi.h"

#include <QGuiApplication>
#include <QWindow>

namespace kova::hidpi
{

qreal ratioFor(const QWidget *widget)
{
    if (widget) {
        // Only a widget whose window has a native handle reports its screen's ratio.
        if (const QWidget *window = widget->window(); window && window->windowHandle())
            return widget->devicePixelRatioF();
    }
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap canvas(const QSize &size, qreal ratio, const QColor &fill)
{
    // Rounded device size: 100x20 logical at 1.25 gives a 125x25 pixmap.
    QPixmap pm(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    pm.setDevicePixelRatio(ratio);
    pm.fill(fill);
    return pm;
}

QIcon drawnIcon(const IconDrawing &draw, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes)
        for (qreal ratio : IconRatios)
            icon.addPixmap(draw(size, ratio));
    return icon;
}

void ArtLabel::setDrawing(Drawing draw)
{
    m_draw = std::move(draw);
    refresh();
}

void ArtLabel::refresh()
{
    if (!m_draw)
        return;
    // The ratio is kept so paintEvent can detect a change.
    m_ratio = ratioFor(this);
    setPixmap(m_draw(m_ratio));
}

void ArtLabel::paintEvent(QPaintEvent *event)
{
    // Moved to a screen of another scale since the picture was drawn.
    if (m_draw && !qFuzzyCompare(m_ratio, devicePixelRatioF()))
        refresh();
    QLabel::paintEvent(event);
}

} // namespace kova::hidpi
