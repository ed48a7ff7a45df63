#pragma once
#include <QColor>
#include <QString>

namespace kova
{
struct AppContext;
}

namespace kova::details
{

class RichTextBox;

// Shows web and mail addresses in a rich text box as links (blue and
// underlined), gives them the hand pointer and a tool tip under the mouse, and
// opens them on a click. Only colour and underline change, never the text.
namespace HyperLinkFinder
{

// The link blue, red 0, green 0, blue 255.
QColor LinkColor();

// The full pass after a text is loaded; does nothing when the Detect Urls
// option is off.
void DetectLinks(RichTextBox &box, const AppContext &context);
void MarkMailAddresses(RichTextBox &box);
void MarkPrefixedLinks(RichTextBox &box, const QString &prefix);
// On key release: marks the word just finished when the key is Space (32) or
// Enter (13), then leaves the caret where it was with nothing selected.
void MarkTypedLink(RichTextBox &box, int nKeyCode);
// On mouse move (x, y in twips relative to the box): sets the pointer and the
// tool tip and returns the word under the mouse, which the window keeps as the
// current link.
QString GetLinkAtPoint(RichTextBox &box, int x, int y);
// On a click: opens the current link through the shell.
void OpenCurrentLink(const AppContext &context);

} // namespace HyperLinkFinder
} // namespace kova::details
