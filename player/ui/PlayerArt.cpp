#include "player/ui/PlayerArt.h"

#include "common/ui/HiDpi.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kova::player::art
{

namespace
{

const QColor Accent(90, 220, 120);
const QColor AccentDark(20, 110, 50);

void drawNote(QPainter &p, const QRectF &r, const QColor &color)
{
    // A pair of beamed quavers.
    const qreal w = r.width(), h = r.height();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal headW = w * 0.28, headH = h * 0.2;
    const QPointF head1(r.left() + w * 0.25, r.top() + h * 0.78);
    const QPointF head2(r.left() + w * 0.7, r.top() + h * 0.68);
    p.drawEllipse(head1, headW / 2, headH / 2);
    p.drawEllipse(head2, headW / 2, headH / 2);
    const qreal stem = qMax<qreal>(1.0, w * 0.07);
    p.drawRect(QRectF(head1.x() + headW / 2 - stem, r.top() + h * 0.2, stem, head1.y() - r.top() - h * 0.2));
    p.drawRect(QRectF(head2.x() + headW / 2 - stem, r.top() + h * 0.1, stem, head2.y() - r.top() - h * 0.1));
    QPainterPath beam;
    beam.moveTo(head1.x() + headW / 2 - stem, r.top() + h * 0.2);
    beam.lineTo(head2.x() + headW / 2, r.top() + h * 0.1);
    beam.lineTo(head2.x() + headW / 2, r.top() + h * 0.22);
    beam.lineTo(head1.x() + headW / 2 - stem, r.top() + h * 0.32);
    beam.closeSubpath();
    p.drawPath(beam);
}

QPixmap glyphPixmap(Glyph glyph, int size, const QColor &color, qreal ratio = 1)
{
    // Drawn for the screen's pixel ratio: sharp on a high-DPI screen, not a 1x picture blown up.
    QPixmap pm = hidpi::canvas(QSize(size, size), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal s = size;
    auto tri = [&](qreal x0, qreal x1) { // a triangle pointing from x0 towards x1
        QPolygonF poly;
        poly << QPointF(x0, s * 0.2) << QPointF(x1, s * 0.5) << QPointF(x0, s * 0.8);
        p.drawPolygon(poly);
    };
    switch (glyph) {
    case Glyph::Play:
        tri(s * 0.28, s * 0.8);
        break;
    case Glyph::Pause:
        p.drawRect(QRectF(s * 0.25, s * 0.2, s * 0.18, s * 0.6));
        p.drawRect(QRectF(s * 0.57, s * 0.2, s * 0.18, s * 0.6));
        break;
    case Glyph::Stop:
        p.drawRect(QRectF(s * 0.24, s * 0.24, s * 0.52, s * 0.52));
        break;
    case Glyph::Next:
        tri(s * 0.15, s * 0.5);
        tri(s * 0.45, s * 0.8);
        p.drawRect(QRectF(s * 0.78, s * 0.2, s * 0.09, s * 0.6));
        break;
    case Glyph::Back:
        tri(s * 0.85, s * 0.5);
        tri(s * 0.55, s * 0.2);
        p.drawRect(QRectF(s * 0.13, s * 0.2, s * 0.09, s * 0.6));
        break;
    case Glyph::FoldUp:
    case Glyph::FoldDown: {
        QPolygonF poly;
        if (glyph == Glyph::FoldUp)
            poly << QPointF(s * 0.2, s * 0.65) << QPointF(s * 0.5, s * 0.3) << QPointF(s * 0.8, s * 0.65);
        else
            poly << QPointF(s * 0.2, s * 0.35) << QPointF(s * 0.5, s * 0.7) << QPointF(s * 0.8, s * 0.35);
        p.drawPolygon(poly);
        break;
    }
    case Glyph::Hide:
        p.drawRect(QRectF(s * 0.22, s * 0.62, s * 0.56, s * 0.14));
        break;
    case Glyph::Close: {
        QPen pen(color, qMax<qreal>(1.5, s * 0.14), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.26, s * 0.26), QPointF(s * 0.74, s * 0.74));
        p.drawLine(QPointF(s * 0.74, s * 0.26), QPointF(s * 0.26, s * 0.74));
        break;
    }
    case Glyph::Add:
        p.drawRect(QRectF(s * 0.42, s * 0.18, s * 0.16, s * 0.64));
        p.drawRect(QRectF(s * 0.18, s * 0.42, s * 0.64, s * 0.16));
        break;
    case Glyph::Remove:
        p.drawRect(QRectF(s * 0.18, s * 0.42, s * 0.64, s * 0.16));
        break;
    }
    return pm;
}

} // namespace

QIcon glyphIcon(Glyph glyph, int size)
{
    QIcon icon;
    for (qreal ratio : hidpi::IconRatios) {
        icon.addPixmap(glyphPixmap(glyph, size, QColor(225, 235, 225), ratio), QIcon::Normal);
        icon.addPixmap(glyphPixmap(glyph, size, Accent, ratio), QIcon::Active);
        icon.addPixmap(glyphPixmap(glyph, size, QColor(90, 90, 90), ratio), QIcon::Disabled);
    }
    return icon;
}

QIcon programIcon()
{
    return hidpi::drawnIcon(programPicture, {16, 22, 32, 48, 64, 128});
}

QPixmap programPicture(int size, qreal ratio)
{
    QPixmap pm = hidpi::canvas(QSize(size, size), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.35, size * 0.3), size * 0.75);
    g.setColorAt(0, Accent);
    g.setColorAt(1, AccentDark);
    p.setPen(QPen(QColor(10, 40, 20), qMax(1.0, size / 32.0)));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    drawNote(p, QRectF(size * 0.2, size * 0.18, size * 0.6, size * 0.64), Qt::black);
    return pm;
}

QPixmap titlePicture(int width, int height, bool withText, qreal ratio)
{
    QPixmap pm = hidpi::canvas(QSize(width, height), ratio, Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height);
    bg.setColorAt(0, QColor(45, 60, 50));
    bg.setColorAt(0.5, QColor(20, 28, 22));
    bg.setColorAt(1, QColor(5, 8, 6));
    p.fillRect(QRect(0, 0, width, height), bg);
    p.setPen(QColor(60, 140, 80));
    p.drawLine(0, height - 1, width, height - 1);
    if (!withText)
        return pm;

    const int noteSize = height - 4;
    drawNote(p, QRectF(4, 2, noteSize, noteSize), Accent);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qMax(8, height * 11 / 20));
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(font);
    const QRect textRect(noteSize + 10, 0, width - noteSize - 10, height);
    p.setPen(Accent);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("KOVA"));
    const int kovaWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("KOVA "));
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(200, 210, 200));
    p.drawText(textRect.adjusted(kovaWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("MUSIC PLAYER"));
    return pm;
}

} // namespace kova::player::art
