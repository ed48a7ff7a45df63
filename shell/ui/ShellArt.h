#pragma once
#include <QIcon>
#include <QPixmap>

namespace kova::shell
{

// The main program's pictures, all drawn here.
namespace ShellArt
{
// Every picture is drawn for a device pixel ratio: `ratio` screen pixels to
// one logical pixel of `size`.
QIcon programIcon();
QPixmap logo(int size, qreal ratio = 1);
// The splash window's background, also shown by the about box.
QPixmap splashBackground(const QSize &size = QSize(727, 312), bool loading = false, qreal ratio = 1);
// One of the seven splash animation frames (120 x 20 pixels).
QPixmap leopardFrame(int index, qreal ratio = 1);
// The list bar item's icon, chosen by the item's caption.
constexpr int ListItemIconSize = 36;
QIcon listItemIcon(const QString &caption);
QPixmap listItemPicture(const QString &caption, int size = ListItemIconSize, qreal ratio = 1);
// Mini browser buttons: "back", "forward", "stop", "reload", "minimise".
QIcon browserIcon(const QString &kind, int size = 28);
QPixmap browserButton(const QString &kind, int size = 28, qreal ratio = 1);
} // namespace ShellArt

} // namespace kova::shell
