/*
 * Paints the shell's pictures in code: the program icon and logo from an SVG resource, the splash
 * background, a strip of paw prints that grows frame by frame, the list bar item icons and round
 * browser buttons. Each picture starts from a hidpi::canvas at the given device pixel ratio and is
 * drawn with QPainter. Icons hand a drawing function and a list of sizes to hidpi::drawnIcon. The
 * resource is registered once, before the first SVG is loaded. List item pictures choose their
 * colour and glyph by exact caption match and share one rounded tile as their ground.
 */
#include "shell/ui/ShellArt.h"

#include "common/ui/HiDpi.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QtMath>

// The pictures live in a static library: their resource must be set up
// by hand before the first use.
static void initShellResources()
{
    // A function-local static is initialised once, so Q_INIT_RESOURCE runs only on the first call
    // and later calls do nothing.
    static const bool done = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    (void)done;
}

namespace kova::shell::ShellArt
{

namespace
{
// Green draws the splash screen's rule; DarkGreen, lightened, draws the paw strip's border.
const QColor Green(0, 220, 0);
const QColor DarkGreen(10, 60, 10);

// initShellResources must run before the renderer is built, because the renderer loads the SVG in
// its constructor. The SVG is scaled into the whole size by size square.
QPixmap svgPixmap(int size, qreal ratio)
{
    QPixmap pm = hidpi::canvas(QSize(size, size), ratio);
    initShellResources();
    QSvgRenderer renderer(QStringLiteral(":/kova/shell/kovador.svg"));
    QPainter p(&pm);
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

// A dark ellipse at 80 percent height with a lighter one inside it. For r = 4 the outer ellipse is
// 4 by 3.2 and the inner one 2.2 by 1.68.
void spot(QPainter &p, QPointF c, qreal r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 15));
    p.drawEllipse(c, r, r * 0.8);
    p.setBrush(QColor(205, 150, 60));
    p.drawEllipse(c, r * 0.55, r * 0.42);
}

// A rounded tile with a gradient, the ground of every list bar icon.
QPixmap tile(const QColor &colour, int size, qreal ratio)
{
    QPixmap pm = hidpi::canvas(QSize(size, size), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour.darker(160));
    p.setBrush(g);
    p.setPen(QPen(colour.darker(250), 1.5));
    // The 1.5 inset keeps the 1.5 wide pen, which straddles the outline, inside the canvas.
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 8, 8);
    return pm;
}
} // namespace

QIcon programIcon()
{
    // The same SVG is drawn at each of the six listed sizes.
    return hidpi::drawnIcon(svgPixmap, {16, 24, 32, 48, 64, 128});
}

QPixmap logo(int size, qreal ratio)
{
    return svgPixmap(size, ratio);
}

QPixmap splashBackground(const QSize &size, bool loading, qreal ratio)
{
    QPixmap pm = hidpi::canvas(size, ratio, Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(12, 40, 12));
    g.setColorAt(0.55, QColor(0, 0, 0));
    g.setColorAt(1, QColor(6, 22, 6));
    p.fillRect(QRectF(0, 0, w, h), g);
    // A band of leopard spots behind the title.
    for (int i = 0; i < 26; ++i) {
        // Spots run from 0.04w to about 0.965w + 4 across, with a jitter of (i % 3) * 4. The term
        // (i * 37) % 23 lies in 0..22, so y stays between 0.18h and 0.576h. For i = 1: 37 % 23 =
        // 14, so y = 0.432h and the radius is 4 + 7 % 5 = 6.
        const qreal x = w * 0.04 + i * w * 0.037 + (i % 3) * 4;
        const qreal y = h * 0.18 + ((i * 37) % 23) * h * 0.018;
        spot(p, QPointF(x, y), 4 + (i * 7) % 5);
    }
    // Scan lines.
    p.setPen(QColor(0, 255, 0, 18));
    // A faint green line on every third pixel row.
    for (int y = 0; y < h; y += 3)
        p.drawLine(QPointF(0, y), QPointF(w, y));
    // The logo and the title.
    p.drawPixmap(QPointF(w * 0.04, h * 0.30), svgPixmap(int(h * 0.42), ratio));
    QFont title(QStringLiteral("Verdana"));
    title.setPixelSize(int(h * 0.24));
    title.setBold(true);
    p.setFont(title);
    const QRectF titleRect(w * 0.04 + h * 0.48, h * 0.28, w * 0.9, h * 0.3);
    p.setPen(QColor(0, 60, 0));
    // The dark copy, offset by 3,3, is drawn first so the bright text covers it and the dark one
    // shows only as a shadow.
    p.drawText(titleRect.translated(3, 3), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kovador!"));
    p.setPen(QColor(80, 255, 80));
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kovador!"));
    QFont sub(QStringLiteral("Verdana"));
    sub.setPixelSize(int(h * 0.065));
    p.setFont(sub);
    p.setPen(QColor(190, 230, 190));
    p.drawText(QRectF(w * 0.04 + h * 0.5, h * 0.58, w * 0.9, h * 0.1), Qt::AlignLeft,
               QStringLiteral("2000 Beta 5  -  the cheat collector's toolbox"));
    p.setPen(QPen(Green, 2));
    p.drawLine(QPointF(w * 0.04, h * 0.80), QPointF(w * 0.96, h * 0.80));
    // Without loading, the picture ends at the rule; only the loading variant adds the
    // right-aligned text.
    if (!loading)
        return pm;
    p.setPen(QColor(120, 170, 120));
    // The subtitle font is reused at a smaller size.
    sub.setPixelSize(int(h * 0.045));
    p.setFont(sub);
    p.drawText(QRectF(w * 0.4, h * 0.84, w * 0.56, h * 0.1), Qt::AlignRight, QStringLiteral("Loading..."));
    return pm;
}

QPixmap leopardFrame(int index, qreal ratio)
{
    // Always 120 by 20 logical pixels, whatever the index.
    QPixmap pm = hidpi::canvas(QSize(120, 20), ratio, Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(DarkGreen.lighter(180), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, 119, 19), 4, 4);
    // A leopard's paw prints walking to the right, one more each frame.
    for (int i = 0; i <= qBound(0, index, 6); ++i) {
        const qreal x = 10 + i * 16.5;
        const qreal y = (i % 2) ? 7 : 12;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 170, 70));
        // The pad is drawn below the point, then three toes above it.
        p.drawEllipse(QPointF(x, y + 1), 3.6, 3.0);
        p.setBrush(QColor(160, 255, 120));
        p.drawEllipse(QPointF(x - 3.2, y - 3), 1.3, 1.3);
        p.drawEllipse(QPointF(x, y - 4), 1.3, 1.3);
        p.drawEllipse(QPointF(x + 3.2, y - 3), 1.3, 1.3);
    }
    return pm;
}

QIcon listItemIcon(const QString &caption)
{
    // The lambda holds its own copy of the caption and is drawn only at ListItemIconSize.
    return hidpi::drawnIcon(
        [caption](int size, qreal ratio) { return listItemPicture(caption, size, ratio); },
        {ListItemIconSize});
}

QPixmap listItemPicture(const QString &c, int size, qreal ratio)
{
    struct Look {
        const char *caption;
        QColor colour;
    };
    static const Look looks[] = {
        {"Cheat Files", QColor(60, 120, 200)},     {"Cheat Databases", QColor(40, 150, 60)},
        {"Download Cheats", QColor(30, 130, 160)}, {"Chat", QColor(200, 140, 30)},
        {"Game Reviews", QColor(190, 150, 20)},    {"Game Companys", QColor(120, 90, 170)},
        {"UHS Files", QColor(40, 160, 160)},       {"Game Cracks", QColor(190, 60, 50)},
        {"Game Trainers", QColor(150, 80, 40)},    {"Game Patches", QColor(90, 140, 60)},
        {"KOVA Updater", QColor(50, 100, 170)},    {"Music Player", QColor(170, 60, 140)},
        {"Mini Browser", QColor(40, 110, 190)},
    };
    // Unknown captions keep this grey tile and get no glyph, since none of the branches below
    // match either.
    QColor colour(100, 100, 100);
    for (const Look &l : looks)
        if (c == QLatin1String(l.caption))
            colour = l.colour;
    QPixmap pm = tile(colour, size, ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 40 pixel grid, whatever the size.
    p.scale(size / 40.0, size / 40.0);
    const QPen line(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (c == QLatin1String("Cheat Files")) {
        path.moveTo(13, 9);
        path.lineTo(24, 9);
        path.lineTo(29, 14);
        path.lineTo(29, 31);
        path.lineTo(13, 31);
        path.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawPath(path);
        p.drawLine(16, 18, 26, 18);
        p.drawLine(16, 23, 26, 23);
        p.drawLine(16, 27, 23, 27);
    } else if (c == QLatin1String("Cheat Databases")) {
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QRectF(11, 8, 18, 6));
        p.drawLine(11, 11, 11, 29);
        p.drawLine(29, 11, 29, 29);
        // Qt angles are in sixteenths of a degree and run counter-clockwise from three o'clock.
        // Starting at 180 and spanning 180 traces the lower half, giving the cylinder's bottom rim
        // and a middle band.
        p.drawArc(QRectF(11, 26, 18, 6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(11, 17, 18, 6), 180 * 16, 180 * 16);
    } else if (c == QLatin1String("Download Cheats") || c == QLatin1String("KOVA Updater")) {
        p.drawLine(20, 8, 20, 25);
        p.drawLine(13, 18, 20, 25);
        p.drawLine(27, 18, 20, 25);
        p.drawLine(11, 31, 29, 31);
        if (c == QLatin1String("KOVA Updater"))
            p.drawArc(QRectF(7, 6, 26, 26), 30 * 16, 120 * 16);
    } else if (c == QLatin1String("Chat")) {
        p.setBrush(QColor(255, 255, 255, 60));
        path.addRoundedRect(QRectF(8, 9, 24, 16), 5, 5);
        p.drawPath(path);
        p.drawLine(14, 25, 12, 31);
        p.drawLine(12, 31, 19, 25);
    } else if (c == QLatin1String("Game Reviews")) {
        p.setBrush(QColor(255, 255, 255, 90));
        for (int i = 0; i < 5; ++i) {
            // Each step turns 144 degrees from the top point, so the path visits every second
            // vertex and draws a five-pointed star of radius 12 around (20, 21).
            const qreal a = -M_PI / 2 + i * 4 * M_PI / 5;
            const QPointF pt(20 + 12 * qCos(a), 21 + 12 * qSin(a));
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        // Winding fill also fills the centre pentagon, which the default odd-even rule would leave
        // empty.
        path.setFillRule(Qt::WindingFill);
        p.drawPath(path);
    } else if (c == QLatin1String("Game Companys")) {
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawRect(QRectF(11, 10, 12, 21));
        p.drawRect(QRectF(23, 17, 7, 14));
        p.drawLine(15, 15, 19, 15);
        p.drawLine(15, 20, 19, 20);
        p.drawLine(15, 25, 19, 25);
    } else if (c == QLatin1String("UHS Files")) {
        QFont f;
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        // The question mark is centred in the whole 40 by 40 grid.
        p.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, QStringLiteral("?"));
    } else if (c == QLatin1String("Game Cracks")) {
        path.moveTo(23, 7);
        path.lineTo(13, 22);
        path.lineTo(20, 22);
        path.lineTo(16, 33);
        path.lineTo(28, 16);
        path.lineTo(21, 16);
        path.closeSubpath();
        p.setBrush(QColor(255, 240, 120));
        p.drawPath(path);
    } else if (c == QLatin1String("Game Trainers")) {
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawRoundedRect(QRectF(8, 14, 24, 14), 6, 6);
        p.drawLine(13, 21, 17, 21);
        p.drawLine(15, 19, 15, 23);
        p.drawPoint(QPointF(25, 19));
        p.drawPoint(QPointF(27, 23));
    } else if (c == QLatin1String("Game Patches")) {
        p.setBrush(QColor(255, 255, 255, 70));
        // save and restore confine the translate and the -40 degree turn about the centre to this
        // plaster; the four dots sit at plus or minus 2 around it.
        p.save();
        p.translate(20, 20);
        p.rotate(-40);
        p.drawRoundedRect(QRectF(-14, -6, 28, 12), 6, 6);
        p.drawPoint(QPointF(-2, -2));
        p.drawPoint(QPointF(2, 2));
        p.drawPoint(QPointF(2, -2));
        p.drawPoint(QPointF(-2, 2));
        p.restore();
    } else if (c == QLatin1String("Music Player")) {
        p.setBrush(Qt::white);
        p.drawLine(17, 28, 17, 10);
        p.drawLine(17, 10, 28, 8);
        p.drawLine(28, 8, 28, 25);
        p.drawEllipse(QPointF(14, 28), 3.5, 2.6);
        p.drawEllipse(QPointF(25, 26), 3.5, 2.6);
    } else if (c == QLatin1String("Mini Browser")) {
        p.drawEllipse(QPointF(20, 20), 12, 12);
        p.drawEllipse(QRectF(14, 8, 12, 24));
        p.drawLine(8, 20, 32, 20);
        p.drawLine(10, 14, 30, 14);
        p.drawLine(10, 26, 30, 26);
    }
    return pm;
}

QIcon browserIcon(const QString &kind, int size)
{
    // Only the one requested size is drawn.
    return hidpi::drawnIcon([kind](int s, qreal ratio) { return browserButton(kind, s, ratio); }, {size});
}

QPixmap browserButton(const QString &kind, int size, qreal ratio)
{
    QPixmap pm = hidpi::canvas(QSize(size, size), ratio, Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The gradient's centre is offset up and to the left of the middle, at (0.4s, 0.35s), as a
    // highlight on the green disc.
    QRadialGradient g(QPointF(s * 0.4, s * 0.35), s * 0.6);
    g.setColorAt(0, QColor(60, 200, 60));
    g.setColorAt(1, QColor(0, 70, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 255, 0), 1.2));
    p.drawEllipse(QRectF(1.5, 1.5, s - 3, s - 3));
    // The stroke scales with the button: size 22 gives a pen of 2.
    p.setPen(QPen(Qt::white, s / 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    QPainterPath path;
    if (kind == QLatin1String("back")) {
        path.moveTo(s * 0.3, s * 0.5);
        path.lineTo(s * 0.58, s * 0.3);
        path.lineTo(s * 0.58, s * 0.7);
        path.closeSubpath();
        p.drawPath(path);
    } else if (kind == QLatin1String("forward")) {
        path.moveTo(s * 0.7, s * 0.5);
        path.lineTo(s * 0.42, s * 0.3);
        path.lineTo(s * 0.42, s * 0.7);
        path.closeSubpath();
        p.drawPath(path);
    } else if (kind == QLatin1String("stop")) {
        p.drawRect(QRectF(s * 0.34, s * 0.34, s * 0.32, s * 0.32));
    } else if (kind == QLatin1String("reload")) {
        p.setBrush(Qt::NoBrush);
        // The arc starts at 60 degrees and sweeps 270, leaving a gap. The triangle after it caps
        // the start of the arc as an arrowhead.
        p.drawArc(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4), 60 * 16, 270 * 16);
        p.setBrush(Qt::white);
        path.moveTo(s * 0.62, s * 0.22);
        path.lineTo(s * 0.72, s * 0.36);
        path.lineTo(s * 0.56, s * 0.38);
        path.closeSubpath();
        p.drawPath(path);
    } else if (kind == QLatin1String("minimise")) {
        // Any other kind leaves the plain disc.
        p.drawLine(QPointF(s * 0.3, s * 0.66), QPointF(s * 0.7, s * 0.66));
    }
    return pm;
}

} // namespace kova::shell::ShellArt
