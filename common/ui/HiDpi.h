#pragma once
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <functional>
#include <initializer_list>

// Artwork drawn for the screen's pixels: a picture made here is painted at
// size x device pixel ratio and marked with that ratio, so a high-DPI screen
// shows it sharp instead of a 1x picture blown up.
namespace kova::hidpi
{

// The ratios icons are drawn at ahead of time: plain, the usual fractional
// desktop scales, 2x and 3x.
inline constexpr qreal IconRatios[] = {1.0, 1.25, 1.5, 2.0, 3.0};

// The ratio to draw for a widget: its screen's once it has a window, before
// that the highest of all screens (a picture drawn too fine is shrunk a
// little on a plain screen; one drawn too coarse would be blurred).
qreal ratioFor(const QWidget *widget);

// A pixmap of `size` logical pixels for `ratio`, filled with `fill`. A
// painter on it draws in logical coordinates.
QPixmap canvas(const QSize &size, qreal ratio, const QColor &fill = Qt::transparent);

// An icon holding the drawing at each logical size, for every ratio of
// IconRatios.
using IconDrawing = std::function<QPixmap(int size, qreal ratio)>;
QIcon drawnIcon(const IconDrawing &draw, std::initializer_list<int> sizes);

// A label showing a picture drawn by a function for the ratio of the screen
// the label is on; drawn again when that ratio changes (another screen, a new
// scale) or when refresh() is called.
class ArtLabel : public QLabel
{
public:
    using Drawing = std::function<QPixmap(qreal ratio)>;
    explicit ArtLabel(QWidget *parent = nullptr) : QLabel(parent) {}
    void setDrawing(Drawing draw);
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Drawing m_draw;
    qreal m_ratio = 0;
};

} // namespace kova::hidpi
