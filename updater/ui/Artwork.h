#pragma once
#include <QIcon>
#include <QPixmap>

namespace kova::updater
{

// The updater's own pictures, drawn in code for a device pixel ratio: the
// banner of the splash and the main window, the 24 frames of the download
// animation, and the window icon.
QPixmap updaterPicture(const QSize &size, qreal ratio = 1);
constexpr int AnimationFrames = 24;
QPixmap animationFrame(int frame, const QSize &size = QSize(48, 48), qreal ratio = 1);
QPixmap programPicture(int size, qreal ratio = 1);
QIcon programIcon();

} // namespace kova::updater
