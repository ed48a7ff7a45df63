/*
 * Paints the updater's pictures with QPainter on canvases from hidpi::canvas at a requested device
 * pixel ratio, so one drawing gives sharp pixmaps at any scale: a gradient banner with a
 * disc-and-arrow emblem and a title, the frames of a turning-globe download animation, and a
 * square program picture that programIcon turns into a multi-size icon. Coordinates are logical
 * pixels of the given size, and nothing is kept between calls, so an animation frame depends only
 * on its number.
 */
#include "updater/ui/Artwork.h"

#include "common/ui/HiDpi.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace kova::updater
{

QPixmap updaterPicture(const QSize &size, qreal ratio)
{
    QPixmap pm = hidpi::canvas(size, ratio, Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs along the diagonal, dark at the top left and lighter at the bottom right.
    QLinearGradient bg(0, 0, size.width(), size.height());
    bg.setColorAt(0, QColor(10, 24, 64));
    bg.setColorAt(1, QColor(40, 90, 160));
    p.fillRect(QRect(QPoint(0, 0), size), bg);
    // A few faint diagonal stripes.
    p.setPen(QPen(QColor(255, 255, 255, 22), 10));
    // Starting one height to the left lets the 45-degree stripes, 36 px apart, cover the lower
    // left corner too; with height 80, the first runs from (-80, 80) to (0, 0).
    for (int x = -size.height(); x < size.width(); x += 36)
        p.drawLine(x, size.height(), x + size.height(), 0);
    // The emblem: a disc with a downward arrow.
    const int d = size.height() - 16;
    const QRectF disc(12, 8, d, d);
    QRadialGradient rg(disc.center(), d / 2.0);
    rg.setColorAt(0, QColor(255, 210, 80));
    rg.setColorAt(1, QColor(220, 120, 20));
    p.setPen(QPen(QColor(255, 255, 255, 180), 2));
    p.setBrush(rg);
    p.drawEllipse(disc);
    QPainterPath arrow;
    const QPointF c = disc.center();
    // The arrow is measured in tenths of the disc: a shaft 2u wide from 3u above the centre, a
    // head 5u wide ending 3u below it; for d = 64, u = 6.4.
    const double u = d / 10.0;
    arrow.moveTo(c.x() - u, c.y() - 3 * u);
    arrow.lineTo(c.x() + u, c.y() - 3 * u);
    arrow.lineTo(c.x() + u, c.y());
    arrow.lineTo(c.x() + 2.5 * u, c.y());
    arrow.lineTo(c.x(), c.y() + 3 * u);
    arrow.lineTo(c.x() - 2.5 * u, c.y());
    arrow.lineTo(c.x() - u, c.y());
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 40, 90));
    p.drawPath(arrow);
    // The name.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The title box runs from 14 px right of the disc to 6 px before the right edge and fills the
    // top 62% of the height; the title is drawn at its bottom and the subtitle below it.
    const QRectF text(disc.right() + 14, 0, size.width() - disc.right() - 20, size.height() * 0.62);
    // As large as the banner allows.
    int px = qMax(12, size.height() * 2 / 5);
    for (;; px -= 1) {
        f.setPixelSize(px);
        // Stops at 10 px even if the title is still wider than the box.
        if (px <= 10 ||
            QFontMetricsF(f).horizontalAdvance(QStringLiteral("KOVA Auto Updater")) <= text.width())
            break;
    }
    p.setFont(f);
    // A translucent black copy offset by 2 px is drawn first, as a shadow under the white title.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(text.translated(2, 2), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("KOVA Auto Updater"));
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("KOVA Auto Updater"));
    QFont small = f;
    small.setBold(false);
    // The subtitle is a sixth of the height, never below 9 px.
    small.setPixelSize(qMax(9, size.height() / 6));
    p.setFont(small);
    p.setPen(QColor(255, 220, 140));
    p.drawText(QRectF(text.left(), text.bottom() + 2, text.width(), size.height() - text.bottom()),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("New cheats, databases and extras"));
    return pm;
}

QPixmap animationFrame(int frame, const QSize &size, qreal ratio)
{
    QPixmap pm = hidpi::canvas(size, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    // The radius keeps 4 px clear of the edge; a 48x48 frame gives r = 20.
    const double r = qMin(size.width(), size.height()) / 2.0 - 4;
    // A globe...
    p.setPen(QPen(QColor(30, 70, 140), 1.5));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(c, r * 0.62, r * 0.62);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(c.x() - r * 0.62, c.y()), QPointF(c.x() + r * 0.62, c.y()));
    // ...whose meridian turns with the frames...
    const double phase = 2 * M_PI * (frame % AnimationFrames) / AnimationFrames;
    p.drawEllipse(c, std::fabs(std::cos(phase)) * r * 0.62, r * 0.62);
    // ...and a ring of 12 dots with a bright head running round it.
    for (int i = 0; i < 12; ++i) {
        // Subtracting pi/2 puts dot 0 at the top, and with y pointing down the dots go clockwise.
        const double a = 2 * M_PI * i / 12 - M_PI / 2;
        // The head is dot (frame / 2) % 12 and moves once every two frames, so 24 frames go once
        // round; dots behind it fade by 30 each, down to 30. Frame 4: dot 2 is 255, dot 1 is 225,
        // dot 3 is age 11 and clamps to 30.
        const int age = ((frame / 2) - i + 12) % 12;
        const int alpha = qMax(30, 255 - age * 30);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 120, 20, alpha));
        p.drawEllipse(QPointF(c.x() + std::cos(a) * r * 0.88, c.y() + std::sin(a) * r * 0.88), r * 0.1,
                      r * 0.1);
    }
    // Every other frame the down arrow bobs.
    const double bob = (frame % 2) * r * 0.06;
    QPainterPath arrow;
    arrow.moveTo(c.x() - r * 0.12, c.y() - r * 0.35 + bob);
    arrow.lineTo(c.x() + r * 0.12, c.y() - r * 0.35 + bob);
    arrow.lineTo(c.x() + r * 0.12, c.y() + bob);
    arrow.lineTo(c.x() + r * 0.28, c.y() + bob);
    arrow.lineTo(c.x(), c.y() + r * 0.35 + bob);
    arrow.lineTo(c.x() - r * 0.28, c.y() + bob);
    arrow.lineTo(c.x() - r * 0.12, c.y() + bob);
    arrow.closeSubpath();
    p.setBrush(QColor(20, 120, 40));
    p.drawPath(arrow);
    return pm;
}

QPixmap programPicture(int size, qreal ratio)
{
    // The banner's disc and arrow on a rounded tile, drawn on a 128 pixel grid.
    QPixmap pm = hidpi::canvas(QSize(size, size), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in 128-unit coordinates and scaled to the requested size.
    p.scale(size / 128.0, size / 128.0);
    QLinearGradient bg(0, 0, 128, 128);
    bg.setColorAt(0, QColor(10, 24, 64));
    bg.setColorAt(1, QColor(40, 90, 160));
    p.setPen(QPen(QColor(90, 138, 208), 4));
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 22, 22);
    p.setPen(QPen(QColor(255, 255, 255, 23), 10));
    p.drawLine(10, 118, 118, 10);
    p.drawLine(10, 82, 82, 10);
    p.drawLine(46, 118, 118, 46);
    QRadialGradient disc(QPointF(64, 64), 46);
    disc.setColorAt(0, QColor(255, 210, 80));
    disc.setColorAt(1, QColor(220, 120, 20));
    p.setPen(QPen(QColor(255, 255, 255, 180), 3));
    p.setBrush(disc);
    p.drawEllipse(QPointF(64, 64), 46, 46);
    QPainterPath arrow;
    // The banner's arrow with centre 64 and u = 9.2 (a 46 radius disc): 64 - 9.2 = 54.8, 64 - 3u =
    // 36.4, and 64 +/- 2.5u = 87 and 41.
    arrow.moveTo(54.8, 36.4);
    arrow.lineTo(73.2, 36.4);
    arrow.lineTo(73.2, 64);
    arrow.lineTo(87, 64);
    arrow.lineTo(64, 91.6);
    arrow.lineTo(41, 64);
    arrow.lineTo(54.8, 64);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 40, 90));
    p.drawPath(arrow);
    return pm;
}

QIcon programIcon()
{
    // programPicture is passed as the drawing function for each listed pixel size.
    return hidpi::drawnIcon(programPicture, {16, 22, 32, 48, 64, 128});
}

} // namespace kova::updater
