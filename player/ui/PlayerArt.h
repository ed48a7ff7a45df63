#pragma once
#include <QIcon>
#include <QPixmap>

namespace kova::player::art
{

// The player's own pictures, drawn here so nothing has to be shipped.
enum class Glyph { Back, Pause, Stop, Play, Next, FoldUp, FoldDown, Hide, Close, Add, Remove };

QIcon glyphIcon(Glyph glyph, int size = 16);
// The window and tray icon: a note on a green disc.
QIcon programIcon();
QPixmap programPicture(int size, qreal ratio = 1);
// The title bar picture across the top of the window, drawn for a device
// pixel ratio. Without text it is the plain bar, the background of the
// pictures at its end.
QPixmap titlePicture(int width, int height, bool withText = true, qreal ratio = 1);

} // namespace kova::player::art
