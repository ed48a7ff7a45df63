#pragma once
#include <QPixmap>

namespace kova::updater {

// The updater's own pictures, drawn in code: the banner of the splash and
// the main window, and the 24 frames of the download animation.
QPixmap updaterPicture(const QSize &size);
constexpr int AnimationFrames = 24;
QPixmap animationFrame(int frame, const QSize &size = QSize(48, 48));

} // namespace kova::updater
