#pragma once
#include <QIcon>
#include <QPixmap>

namespace kova::shell {

// The main program's pictures, all drawn here.
namespace ShellArt {
QIcon programIcon();
QPixmap logo(int size);
// The splash window's background, also shown by the about box.
QPixmap splashBackground(const QSize &size = QSize(727, 312), bool loading = false);
// One of the seven splash animation frames (120 x 20 pixels).
QPixmap leopardFrame(int index);
// The list bar item's icon, chosen by the item's caption.
QIcon listItemIcon(const QString &caption);
// Mini browser buttons: "back", "forward", "stop", "reload", "minimise".
QPixmap browserButton(const QString &kind, int size = 28);
} // namespace ShellArt

} // namespace kova::shell
