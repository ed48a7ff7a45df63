/*
 * Gives screen readers an accurate view of the program's own controls through a factory Qt
 * consults for each widget: axButton picture buttons, widgets tagged with a role property, and
 * labels marked as status lines each get an interface of their own, and every other object gets
 * Qt's default. setAccessibleRole and markStatusLine install the factory once, tag the widget and
 * drop an interface made before the tag. setStatusText announces changed status text, and
 * accessibleCaption strips '&' mnemonic markers from captions for spoken names.
 */
#include "common/ui/Accessibility.h"

#include "common/ui/axButton.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

namespace kova
{

namespace
{
// Dynamic property names the factory reads: the role as an int, the status flag as a bool.
const char RoleProperty[] = "kovaAccessibleRole";
const char StatusProperty[] = "kovaStatusLine";

// "cmdNext" gives "Next", "imgPlayList" "Play List": the last resort for a
// picture-only control that has neither a name nor a tool tip.
QString nameFromObjectName(const QString &objectName)
{
    // A leading run of lower-case letters is dropped; a name that is all lower case is kept whole,
    // so "playlist" gives "playlist".
    qsizetype start = 0;
    while (start < objectName.size() && objectName.at(start).isLower())
        ++start;
    if (start == objectName.size())
        start = 0;
    QString out;
    for (qsizetype i = start; i < objectName.size(); ++i) {
        const QChar c = objectName.at(i);
        // A space only goes between a lower-case letter and an upper-case one, so "cmdOKButton"
        // gives "OKButton".
        if (i > start && c.isUpper() && objectName.at(i - 1).isLower())
            out += QLatin1Char(' ');
        out += c;
    }
    return out;
}

// A click on a control that is not a button (a picture that acts as one):
// the press and release its own handlers see from the mouse.
void clickCentre(QWidget *w)
{
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Both events are sent synchronously, so the click has been handled when this returns.
    QApplication::sendEvent(w, &release);
}

// Reports an axButton by its style: toggle as a check box, dividers as separators, grips as grips,
// the rest as push buttons, with name, access key, state and actions drawn from the button itself.
class ButtonAccessible : public QAccessibleWidget
{
public:
    explicit ButtonAccessible(axButton *b) : QAccessibleWidget(b, QAccessible::PushButton) {}

    axButton *button() const { return static_cast<axButton *>(object()); }
    bool isToggle() const { return button()->Style() == axButton::Toggle; }
    bool presses() const
    {
        const int s = button()->Style();
        // Styles from VerticalDivider to HorizontalGrip in the enum's order are not pressed, so
        // they get no press or toggle action.
        return s < axButton::VerticalDivider || s > axButton::HorizontalGrip;
    }

    QAccessible::Role role() const override
    {
        switch (button()->Style()) {
        case axButton::Toggle:
            return QAccessible::CheckBox;
        case axButton::VerticalDivider:
        case axButton::HorizontalDivider:
            return QAccessible::Separator;
        case axButton::VerticalGrip:
        case axButton::HorizontalGrip:
            return QAccessible::Grip;
        default:
            return QAccessible::PushButton;
        }
    }

    // Name in order of preference: the accessible name, the caption without '&' markers, the tool
    // tip, then words from the object name.
    QString name() const
    {
        const axButton *b = button();
        if (!b->accessibleName().isEmpty())
            return b->accessibleName();
        if (!b->Caption().isEmpty())
            return accessibleCaption(b->Caption());
        // A picture-only button is named by what it does, which its tool
        // tip says.
        if (!b->toolTip().isEmpty())
            return b->toolTip();
        return nameFromObjectName(b->objectName());
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return name();
        case QAccessible::Description: {
            if (!button()->accessibleDescription().isEmpty())
                return button()->accessibleDescription();
            // Said once, not twice, when the tool tip is the name already.
            const QString tip = button()->toolTip();
            return tip == name() ? QString() : tip;
        }
        case QAccessible::Accelerator:
            if (!button()->AccessKey().isNull())
                return QStringLiteral("Alt+") + button()->AccessKey().toUpper();
            return QString();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const axButton *b = button();
        if (isToggle()) {
            s.checkable = true;
            s.checked = b->Value();
        }
        s.pressed = b->mainShownPressed();
        // Has-popup needs both the drop-down style and a menu to show.
        if (b->DropDown() && b->menu())
            s.hasPopup = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button, divider or grip offers none of its own actions, and no base actions
        // either.
        if (!button()->isEnabled() || !presses())
            return names;
        names << (isToggle() ? toggleAction() : pressAction());
        if (button()->DropDown())
            names << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Press and toggle both end in press().
        if (action == pressAction() || action == toggleAction())
            button()->press();
        else if (action == showMenuAction())
            button()->dropDown();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if ((action == pressAction() || action == toggleAction()) && !button()->AccessKey().isNull())
            return {QStringLiteral("Alt+") + button()->AccessKey().toUpper()};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// A widget in the role it plays for the user rather than the one its class
// suggests; a button, or a picture that acts as one, keeps its press.
class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
    // Real buttons and controls playing a push button, list item or page tab can be pressed.
    bool pressable() const
    {
        const QAccessible::Role r = role();
        return button() || r == QAccessible::PushButton || r == QAccessible::ListItem ||
               r == QAccessible::PageTab;
    }

    QString text(QAccessible::Text t) const override
    {
        const QWidget *w = widget();
        switch (t) {
        case QAccessible::Name:
            if (!w->accessibleName().isEmpty())
                return w->accessibleName();
            if (button() && !button()->text().isEmpty())
                return accessibleCaption(button()->text());
            if (!w->toolTip().isEmpty())
                return w->toolTip();
            // Name falls back from accessible name to button text without '&' to tool tip, then
            // Qt's own name.
            return QAccessibleWidget::text(t);
        case QAccessible::Description:
            if (!w->accessibleDescription().isEmpty())
                return w->accessibleDescription();
            // The tool tip is left out of the description when it already served as the name.
            return w->toolTip() == text(QAccessible::Name) ? QString() : w->toolTip();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (QAbstractButton *b = button()) {
            s.pressed = b->isDown();
            s.checkable = b->isCheckable();
            s.checked = b->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (pressable() && widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction() || !pressable() || !widget()->isEnabled()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (QAbstractButton *b = button())
            b->click();
        else
            clickCentre(widget());
    }
};

// A status line: its text is its name and can be read as text, so a screen
// reader hears each new message.
class StatusLineAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit StatusLineAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QLabel *label() const { return static_cast<QLabel *>(object()); }
    QString content() const { return label()->text(); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Hands out the text interface so readers can read the label's content by range.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The name is the accessible name when one is set, else the label's text; the value is always
    // the text.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return label()->accessibleName().isEmpty() ? content() : label()->accessibleName();
        if (t == QAccessible::Value)
            return content();
        return QAccessibleWidget::text(t);
    }

    // The text interface: read only, no caret, no selection.
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets are clamped to the text and a negative end means its end: with "Ready", (2, -1)
        // gives "ady", (3, 99) gives "dy" and (7, 9) gives "".
        const QString all = content();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(content().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // No formatting: an empty attribute range at the offset.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return QString();
    }
};

// Qt asks the factory about objects whose type information stays hidden inside
// its own libraries (WebEngine's focus delegate, for one). The object is live,
// but the undefined-behaviour sanitizer cannot prove its dynamic type is a
// QObject and would end the program; this one non-virtual look is exempt.
__attribute__((no_sanitize("vptr"))) bool isWidgetObject(const QObject *object)
{
    return object->isWidgetType();
}

QAccessibleInterface *factory(const QString &, QObject *object)
{
    // Returning nullptr leaves the object to Qt's own interfaces; the widget test comes before any
    // cast.
    if (!object || !isWidgetObject(object))
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    // An axButton wins over a role property, and a role over the status flag; the flag counts only
    // on a QLabel.
    if (auto *b = qobject_cast<axButton *>(w))
        return new ButtonAccessible(b);
    const QVariant role = w->property(RoleProperty);
    if (role.isValid())
        return new RoleAccessible(w, QAccessible::Role(role.toInt()));
    if (w->property(StatusProperty).toBool())
        if (auto *label = qobject_cast<QLabel *>(w))
            return new StatusLineAccessible(label);
    return nullptr;
}
} // namespace

void installAccessibility()
{
    // The flag makes repeated calls from setAccessibleRole and markStatusLine install the factory
    // once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

namespace
{
// An interface made before the widget was given its role (setting an
// accessible name makes one) is dropped, so the next one plays the role.
void dropStaleInterface(QWidget *widget, QAccessible::Role role)
{
    // This may create the interface; made after the property is set, it already has the role and
    // is kept.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installAccessibility();
    // The property is set before the stale interface is dropped, so the factory builds the
    // replacement in the new role.
    widget->setProperty(RoleProperty, int(role));
    dropStaleInterface(widget, role);
}

void markStatusLine(QLabel *label)
{
    installAccessibility();
    label->setProperty(StatusProperty, true);
    dropStaleInterface(label, QAccessible::StatusBar);
}

void setStatusText(QLabel *label, const QString &text)
{
    const QString old = label->text();
    // Unchanged text sends nothing, so repeating a message is not announced again.
    if (old == text)
        return;
    label->setText(text);
    if (QAccessible::isActive()) {
        // The event reports the whole old text replaced by the new from position 0.
        QAccessibleTextUpdateEvent changed(label, 0, old, text);
        QAccessible::updateAccessibility(&changed);
    }
}

QString accessibleCaption(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&Open" gives "Open" and "Save && Exit" gives "Save & Exit"; a lone '&' at the end is
        // dropped.
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&'))
                out += QLatin1Char('&');
            // Skips the marker; for "&&" the second '&' was already written and is skipped too.
            ++i;
            if (i >= caption.size())
                break;
            if (caption.at(i) == QLatin1Char('&'))
                continue;
        }
        out += caption.at(i);
    }
    return out;
}

} // namespace kova
