#pragma once
#include <QAccessible>
#include <QString>

class QLabel;
class QWidget;

namespace kova
{

// What screen readers see of the controls the suite draws itself: the
// owner-drawn button, and any widget that says which role it plays (the list
// bar's lists and items) or that it is a status line. Installed once per
// program; every axButton installs it when the first one is made.
void installAccessibility();

// Gives a widget a role of its own (the list bar's panes are lists, their
// buttons list items). A button with such a role keeps its press action.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Marks a label as a status line: screen readers hear each new text of it.
void markStatusLine(QLabel *label);
// Sets a status line's text and tells screen readers what changed.
void setStatusText(QLabel *label, const QString &text);

// The name a screen reader speaks for a caption: the access key's "&" gone,
// "&&" one "&".
QString accessibleCaption(const QString &caption);

} // namespace kova
