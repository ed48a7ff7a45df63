#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QComboBox;
class QWidget;

namespace kova
{

// The desktop's Find key (Ctrl+F) for a window with a search box: anywhere in
// the window it puts the caret into the box with its text selected, ready to
// be typed over. The action is named "actFind".
QAction *addFindKey(QWidget *window, QComboBox *searchBox);
// The Find action addFindKey gave the window, or nullptr (a window without a search box).
QAction *findKeyOf(QWidget *window);

// Escape closes a tool window as it closes a dialog. The key belongs to the
// control with the focus first (an open drop-down list closes, a label edit
// is cancelled); only a key nobody took closes the window.
void addEscapeToClose(QWidget *window);

// The desktop's key for quitting a program: the key scheme's own, and Ctrl+Q
// where the scheme names none (the Windows scheme, which the offscreen
// platform uses).
QList<QKeySequence> quitKeys();

} // namespace kova
