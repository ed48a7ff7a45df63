/*
 * A self-drawn button widget. It paints one of eight styles and turns Qt mouse and key events into
 * signals that carry small numeric button and shift codes. Toggle-style buttons share one on value
 * within a named group in the same window. A left press records which part is held, the main face
 * or the drop-down strip. Moves update how that part is shown, and the release emits
 * DropDownClick, Click, or both, flips a toggle and opens the menu. Hover begins on a mouse move
 * and is kept alive by a polling timer. paintEvent reads all of this state and draws frame,
 * picture, caption and focus mark in that order.
 */
#include "common/ui/axButton.h"

#include "common/objTimer.h"
#include "common/ui/Accessibility.h"
#include "common/ui/HiDpi.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace kova
{

namespace
{

// Maps one Qt button to a bit code for MouseDown and MouseUp: left 1, right 2, middle 4, any other
// button 0.
int vbButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Combines every held button into the same bits for MouseMove, where several can be down at once;
// left plus middle gives 5.
int vbButtons(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// Shift 1, Control 2, Alt 4, summed; Ctrl+Alt gives 6. Any other modifier adds nothing.
int vbShift(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

// Alpha is ignored when comparing against the mask, and a pixel that is already fully transparent
// also counts as a match, so it stays cleared.
bool sameColour(QRgb pixel, const QColor &mask)
{
    return qAlpha(pixel) == 0 ||
           (qRed(pixel) == mask.red() && qGreen(pixel) == mask.green() && qBlue(pixel) == mask.blue());
}

} // namespace

axButton::axButton(QWidget *parent) : QWidget(parent)
{
    // Colours come from the application palette as it is at construction; a later palette change
    // does not reach an existing button.
    const QPalette pal = QApplication::palette();
    m_backColor = pal.color(QPalette::Button);
    m_foreColor = pal.color(QPalette::ButtonText);
    m_maskColor = QColor(192, 192, 192);
    m_darkShadow = pal.color(QPalette::Shadow);
    m_lightShadow = pal.color(QPalette::Dark);
    m_highlight = pal.color(QPalette::Light);
    // The checkerboard that fills a toggle button that is down while hovered.
    QPixmap checker(2, 2);
    // The diagonal pixels are highlight and the other two are back colour, so the tiled brush
    // alternates between the two colours.
    checker.fill(m_backColor);
    {
        // The painter lives in its own scope so it has finished with the pixmap before the pixmap
        // becomes a brush.
        QPainter p(&checker);
        p.setPen(m_highlight);
        p.drawPoint(0, 0);
        p.drawPoint(1, 1);
    }
    m_checker = QBrush(checker);
    // Mouse tracking delivers mouseMoveEvent with no button held, which is where hover begins.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt's own hover handling is off; hover is tracked by enterHover, checkHover and leaveHover
    // instead.
    setAttribute(Qt::WA_Hover, false);
    installAccessibility();
}

axButton::~axButton()
{
    // The hover timer is null unless the pointer is over the button, and leaveHover nulls it after
    // deleting, so this delete never runs twice on one timer.
    delete m_hoverTimer;
}

std::function<void(QWidget *)> &axButton::aboutBoxHandler()
{
    // One handler is shared by every button; it stays empty until the program assigns it, and
    // ShowAbout does nothing while it is empty.
    static std::function<void(QWidget *)> handler;
    return handler;
}

void axButton::click()
{
    // Disabled buttons and the divider and grip styles (2 to 5) raise nothing. Unlike press, a
    // toggle keeps its value.
    if (isEnabled() && raisesClick())
        Q_EMIT Click();
}

void axButton::press()
{
    if (!isEnabled() || !raisesClick())
        return;
    if (m_style == Toggle)
        setValue(!m_value);
    Q_EMIT Click();
}

void axButton::dropDown()
{
    if (!isEnabled() || !m_dropDown)
        return;
    // The signal goes out before m_menu is checked, so a slot on DropDownClick can set the menu
    // that is then shown. The menu opens at the button's bottom-left corner.
    Q_EMIT DropDownClick();
    if (m_menu)
        m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void axButton::notifyState(bool pressed, bool checked)
{
    // No event is built while no accessibility client is listening.
    if (!QAccessible::isActive())
        return;
    QAccessible::State changes;
    changes.pressed = pressed;
    changes.checked = checked;
    QAccessibleStateChangeEvent event(this, changes);
    QAccessible::updateAccessibility(&event);
}

void axButton::ShowAbout()
{
    if (aboutBoxHandler())
        aboutBoxHandler()(window());
}

QSize axButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // With TextShowMnemonic, a single & is not counted in the size. Example: a 40x16 caption with
    // a 16x16 picture on top gives 52 wide (the larger of 52 and 28) and 26+18 = 44 high.
    QSize text = fm.size(Qt::TextShowMnemonic, m_caption);
    QSize pic = m_picture.isNull() ? QSize() : m_picture.deviceIndependentSize().toSize();
    int w = text.width() + 12, h = text.height() + 10;
    if (!pic.isEmpty()) {
        // AlignLeft and AlignRight (0 and 1) put the picture beside the text; with a picture to
        // the left or right, the same example is 72 wide and 26 high. A drop-down strip adds
        // StripWidth to the width.
        if (m_pictureAlign <= AlignRight) {
            w += pic.width() + 4;
            h = qMax(h, pic.height() + 10);
        } else {
            w = qMax(w, pic.width() + 12);
            h += pic.height() + 2;
        }
    }
    return QSize(w + (m_dropDown ? StripWidth : 0), h);
}

QChar axButton::accessKeyOf(const QString &caption)
{
    // Only the first '&' is examined. "&Save" gives 's', "Save&" gives none, and "&&Go" gives none
    // because a doubled '&' is a literal ampersand.
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= caption.size())
        return QChar();
    const QChar next = caption.at(amp + 1);
    if (next == QLatin1Char('&'))
        return QChar();
    return next.toLower();
}

void axButton::setCaption(const QString &caption)
{
    m_caption = caption;
    m_accessKey = accessKeyOf(caption);
    // The shortcut is rebuilt on every caption change, so the Alt key always follows the current
    // caption.
    updateShortcut();
    changed();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void axButton::updateShortcut()
{
    // The old shortcut is deleted so the previous Alt key stops firing; with no access key, no
    // shortcut is left.
    delete m_shortcut;
    m_shortcut = nullptr;
    if (m_accessKey.isNull())
        return;
    m_shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + m_accessKey.toUpper()), this);
    // In window context, Alt+key fires from anywhere in the button's window. The lambda checks
    // enabled and style when it fires, and like click() it does not flip a toggle.
    m_shortcut->setContext(Qt::WindowShortcut);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (isEnabled() && raisesClick())
            Q_EMIT Click();
    });
}

void axButton::setStyle(int style)
{
    // Out-of-range styles are clamped: 9 becomes Toggle and -1 becomes Flat. Changing the style
    // does not re-run the group rules.
    m_style = qBound(0, style, 7);
    changed();
}

QRect axButton::contentRect() const
{
    // The content rectangle sits 3 pixels in at left, top and right, and 5 pixels up from the
    // bottom. Example: an 80x24 button without a strip gives (3,3,74,16).
    return QRect(3, 3, mainPartWidth() - 6, height() - 8);
}

// ---- toggle groups ---------------------------------------------------------

QList<axButton *> axButton::groupMembers() const
{
    QList<axButton *> out;
    // A button without a group name stands alone.
    if (m_buttonGroup.isEmpty())
        return out;
    // Members are searched among all axButtons under the same top-level window, so a group name is
    // scoped to that window. Only Toggle-style buttons count, and the caller itself is excluded.
    for (axButton *b : window()->findChildren<axButton *>())
        if (b != this && b->m_style == Toggle && b->m_buttonGroup == m_buttonGroup)
            out << b;
    return out;
}

void axButton::groupValueBecameTrue()
{
    // setValueQuiet changes a member without Click, without group recursion, and without touching
    // the members' own groups.
    for (axButton *b : groupMembers())
        if (b->m_value)
            b->setValueQuiet(false);
}

void axButton::groupValueBecameFalse()
{
    const QList<axButton *> members = groupMembers();
    // Nothing happens while any member, or this button, is still on; the default is chosen only
    // when the whole group would be off.
    for (axButton *b : members)
        if (b->m_value)
            return;
    if (m_value)
        return;
    // The first default holder is preferred, and this button wins over the others. If that holder
    // is the button that was just turned off and a second default exists, the second is switched
    // on instead. With no second default, this button is switched back on, so the default cannot
    // be turned off by itself.
    axButton *first = m_groupDefault ? this : nullptr;
    axButton *second = m_groupDefault2 ? this : nullptr;
    for (axButton *b : members) {
        if (!first && b->m_groupDefault)
            first = b;
        if (!second && b->m_groupDefault2)
            second = b;
    }
    if (!first)
        return;
    if (first != this || !second)
        first->setValueQuiet(true);
    else
        second->setValueQuiet(true);
}

void axButton::setValue(bool value)
{
    // A non-toggle button only stores the value: no group rules and no accessibility event.
    if (m_style != Toggle) {
        m_value = value;
        changed();
        return;
    }
    const bool was = m_value;
    m_value = value;
    // The group rules run even when the value is unchanged; setButtonGroup and the default setters
    // rely on this to re-apply the rules.
    if (m_value)
        groupValueBecameTrue();
    else
        groupValueBecameFalse();
    changed();
    // The event fires only when this button's own value changed; members switched quietly send
    // their own events from setValueQuiet.
    if (m_value != was)
        notifyState(false, true);
}

void axButton::setButtonGroup(const QString &group)
{
    m_buttonGroup = group;
    // Re-applying the value under the new name clears the other members when this button is on, or
    // may switch on the new group's default when it is off.
    if (m_style == Toggle)
        setValue(m_value);
    changed();
}

void axButton::setButtonGroupDefault(bool on)
{
    m_groupDefault = on;
    if (m_style == Toggle) {
        // Only one button per group keeps the default flag, but the flag is cleared only on
        // members that are Toggle style at this moment.
        if (on)
            for (axButton *b : groupMembers())
                b->m_groupDefault = false;
        setValue(m_value);
    }
    changed();
}

void axButton::setButtonGroupDefault2(bool on)
{
    m_groupDefault2 = on;
    if (m_style == Toggle) {
        if (on)
            for (axButton *b : groupMembers())
                b->m_groupDefault2 = false;
        setValue(m_value);
    }
    changed();
}

// ---- hover tracking --------------------------------------------------------

bool axButton::pointerOverMe() const
{
    // A hidden button never counts as being under the pointer.
    if (!isVisible())
        return false;
    // widgetAt returns the topmost widget, so a child widget or an overlapping window over the
    // button counts as not over it.
    return QApplication::widgetAt(QCursor::pos()) == this;
}

void axButton::enterHover()
{
    m_hovered = true;
    Q_EMIT MouseEnter();
    update();
    // The timer is created once per hover. Every HoverInterval (50 ms) it checks whether the
    // pointer is still over the button, so hover ends even when no move or leave event arrives.
    if (!m_hoverTimer) {
        m_hoverTimer = new objTimer(this);
        m_hoverTimer->setInterval(HoverInterval);
        connect(m_hoverTimer, &objTimer::Timer, this, [this] { checkHover(); });
        m_hoverTimer->setEnabled(true);
    }
}

void axButton::checkHover()
{
    if (m_hovered && !pointerOverMe())
        leaveHover();
}

void axButton::leaveHover()
{
    m_hovered = false;
    // Deleting the timer stops the polling; the next enterHover builds a new one.
    delete m_hoverTimer;
    m_hoverTimer = nullptr;
    update();
    Q_EMIT MouseExit();
}

void axButton::leaveEvent(QEvent *event)
{
    // The platform says the pointer left: no need to wait for the next tick.
    if (m_hovered && !m_buttonDown)
        leaveHover();
    QWidget::leaveEvent(event);
}

// ---- mouse ---------------------------------------------------------------

void axButton::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    // A mouse press hides the keyboard focus mark.
    m_keyboardFocus = false;
    if (event->button() == Qt::LeftButton) {
        m_doublePress = false;
        // The strip starts at x > width - 11. For a width of 80 that is x 70 to 79, exactly
        // StripWidth pixels.
        if (m_dropDown && x > width() - (StripWidth + 1)) {
            m_pressed = Part::Strip;
            m_stripDown = true;
        } else {
            m_pressed = Part::Main;
            m_mainDown = true;
        }
        m_buttonDown = true;
    }
    update();
    Q_EMIT MouseDown(vbButton(event->button()), vbShift(event->modifiers()), x, y);
}

void axButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool inside = rect().contains(pos);
    // While the left button is held, moves keep arriving after the pointer has left, so leaving
    // the rectangle ends hover here.
    if (!m_hovered) {
        if (inside && isVisible())
            enterHover();
    } else if (!inside) {
        leaveHover();
    }
    // Dragging off the held part shows it raised, and dragging back shows it pressed again; the
    // release decides what happens.
    if (m_buttonDown && (event->buttons() & Qt::LeftButton)) {
        if (m_pressed == Part::Main)
            m_mainDown = inside;
        else if (m_pressed == Part::Strip)
            m_stripDown = inside;
        update();
    }
    Q_EMIT MouseMove(vbButtons(event->buttons()), vbShift(event->modifiers()), pos.x(), pos.y());
}

void axButton::mouseReleaseEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    // MouseUp goes out for every button, before any Click.
    Q_EMIT MouseUp(vbButton(event->button()), vbShift(event->modifiers()), x, y);
    if (event->button() != Qt::LeftButton || m_pressed == Part::None)
        return;
    // The release of a double click's second press only resets the state.
    if (m_doublePress) {
        m_doublePress = false;
        m_mainDown = false;
        m_stripDown = false;
        m_buttonDown = false;
        m_pressed = Part::None;
        update();
        return;
    }
    const bool inside = x >= 0 && y >= 0 && x < width() && y < height();
    const Part pressed = m_pressed;
    // The strip counts only when released at x > width - StripWidth. For a width of 80 that is x
    // 71 to 79, one pixel fewer than the press test.
    const bool dropped = pressed == Part::Strip && inside && x > width() - StripWidth;
    if (dropped)
        Q_EMIT DropDownClick();
    m_mainDown = false;
    m_stripDown = false;
    m_buttonDown = false;
    // A toggle flips on every left release after a press, inside or outside the button, and
    // whether the press was on the main part or the strip.
    if (m_style == Toggle)
        setValue(!m_value);
    update();
    // Click needs a main-part press released inside the main part, and a style that raises clicks;
    // DropDownClick has already gone out by this point.
    if (pressed == Part::Main && inside && (!m_dropDown || x < mainPartWidth()) && raisesClick())
        Q_EMIT Click();
    // m_pressed is cleared only after Click, so Click slots still see pressedPart().
    m_pressed = Part::None;
    update();
    if (dropped && m_menu)
        m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void axButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // DblClick is emitted for any mouse button.
    Q_EMIT DblClick();
    // The second press of a double click shows the button pressed like the first, but its release
    // is part of the double click: it raises no second Click and does not flip a toggle back.
    if (m_pressed == Part::None)
        mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_doublePress = true;
}

// ---- keyboard ------------------------------------------------------------

namespace
{
// Space and Enter press the button the same way.
bool pressKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

void axButton::keyPressEvent(QKeyEvent *event)
{
    // The key code is cut to its low 16 bits.
    Q_EMIT KeyDown(event->key() & 0xffff, vbShift(event->modifiers()));
    // KeyPress carries only the first UTF-16 unit of the typed text.
    if (!event->text().isEmpty())
        Q_EMIT KeyPress(event->text().at(0).unicode());
    m_keyboardFocus = true;
    // Auto-repeat and a key that is already down are ignored, so holding Space gives one press.
    if (pressKey(event) && !event->isAutoRepeat() && !m_spaceDown) {
        m_spaceDown = true;
        m_mainDown = true;
        update();
    } else if (m_dropDown && ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) ||
                              event->key() == Qt::Key_F4)) {
        // The drop-down strip from the keyboard, as a click on it.
        Q_EMIT DropDownClick();
        if (m_menu)
            m_menu->popup(mapToGlobal(QPoint(0, height())));
    } else if (!pressKey(event)) {
        // Not the button's key: Escape reaches the dialog, Tab the window.
        event->ignore();
    }
}

void axButton::keyReleaseEvent(QKeyEvent *event)
{
    // Click needs a press that began here by key. A key released here after being pressed
    // elsewhere does nothing, and unlike a mouse release, the keyboard does not flip a toggle.
    if (pressKey(event) && !event->isAutoRepeat() && m_spaceDown) {
        m_spaceDown = false;
        m_mainDown = false;
        update();
        if (raisesClick())
            Q_EMIT Click();
    } else if (!pressKey(event)) {
        event->ignore();
    }
    // KeyUp goes out last, after any Click.
    Q_EMIT KeyUp(event->key() & 0xffff, vbShift(event->modifiers()));
}

void axButton::focusInEvent(QFocusEvent *event)
{
    // The focus rectangle shows where the keyboard is; a click that takes
    // the focus draws none (unless ShowFocusRect asks for it).
    if (event->reason() == Qt::MouseFocusReason)
        m_keyboardFocus = false;
    else if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_keyboardFocus = true;
    update();
    QWidget::focusInEvent(event);
}

void axButton::focusOutEvent(QFocusEvent *event)
{
    // Losing focus while the key is down cancels the press, and no Click is raised.
    m_spaceDown = false;
    m_mainDown = false;
    update();
    QWidget::focusOutEvent(event);
}

void axButton::setPicture(const QIcon &icon, const QSize &size)
{
    m_pictureIcon = icon;
    m_pictureIconSize = size;
    // The ratio is recorded so paintEvent can draw the icon again when the screen's ratio changes.
    m_pictureRatio = hidpi::ratioFor(this);
    m_picture = icon.pixmap(size, m_pictureRatio);
    changed();
}

void axButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

// ---- renderings ----------------------------------------------------------

QColor axButton::averageColour(const QColor &a, const QColor &b)
{
    // Integer halves that truncate: 255 and 0 give 127. The result is opaque.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QImage axButton::transparentImage(const QPixmap &picture, const QColor &mask)
{
    // In ARGB32, each pixel is one QRgb word that can be rewritten in place.
    QImage img = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (sameColour(line[x], mask))
                line[x] = qRgba(0, 0, 0, 0);
    }
    return img;
}

QImage axButton::greyImage(const QPixmap &picture, const QColor &mask)
{
    QImage img = transparentImage(picture, mask);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Transparent pixels are skipped; visible ones get qGray's weighted grey with their
            // alpha kept.
            if (qAlpha(line[x]) == 0)
                continue;
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return img;
}

QImage axButton::embossedImage(const QPixmap &picture, const QColor &mask, const QColor &highlight,
                               const QColor &shadow)
{
    const QImage shape = transparentImage(picture, mask);
    // One screen pixel of a high-DPI picture is several of its own: the
    // highlight moves by as many, so it looks as it does on a plain screen.
    const int step = qMax(1, qRound(shape.devicePixelRatio()));
    // The image is step pixels larger so the shifted highlight fits.
    QImage out(shape.width() + step, shape.height() + step, QImage::Format_ARGB32);
    out.setDevicePixelRatio(shape.devicePixelRatio()); // a high-DPI picture stays one
    out.fill(Qt::transparent);
    // The shape is every pixel that is not the mask colour: first in the
    // highlight colour one pixel right and down, then in the shadow colour.
    for (int pass = 0; pass < 2; ++pass) {
        const int d = pass == 0 ? step : 0;
        const QRgb colour = (pass == 0 ? highlight : shadow).rgb();
        for (int y = 0; y < shape.height(); ++y) {
            const QRgb *src = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
            QRgb *dst = reinterpret_cast<QRgb *>(out.scanLine(y + d));
            for (int x = 0; x < shape.width(); ++x)
                if (qAlpha(src[x]) != 0)
                    dst[x + d] = colour;
        }
    }
    return out;
}

// ---- painting ------------------------------------------------------------

void axButton::drawFrame(QPainter &p, const QRect &r, bool sunken, bool inner)
{
    // A raised frame has highlight at top-left and shadow at bottom-right; a sunken frame swaps
    // them.
    const QColor topLeft = sunken ? m_lightShadow : m_highlight;
    const QColor bottomRight = sunken ? m_highlight : m_lightShadow;
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    if (inner) {
        // The inner line darkens the shadowed side a second time: top-left when sunken,
        // bottom-right when raised.
        const QRect in = r.adjusted(1, 1, -1, -1);
        p.setPen(m_lightShadow);
        if (sunken) {
            p.drawLine(in.left(), in.top(), in.right(), in.top());
            p.drawLine(in.left(), in.top(), in.left(), in.bottom());
        } else {
            p.drawLine(in.left(), in.bottom(), in.right(), in.bottom());
            p.drawLine(in.right(), in.top(), in.right(), in.bottom());
        }
    }
}

void axButton::drawFocusMark(QPainter &p, const QRect &r)
{
    // Dotted, in the caption's colour, which the button's face always shows.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_foreColor, 1, Qt::DotLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

void axButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect whole = rect();
    p.fillRect(whole, m_backColor);
    const bool focused = hasFocus();

    // A focused DoubleFrame gets a dark outer border, and everything else is laid out one pixel
    // inside it.
    if (m_style == DoubleFrame && focused) {
        p.setPen(m_darkShadow);
        p.drawRect(whole.adjusted(0, 0, -1, -1));
        whole = whole.adjusted(1, 1, -1, -1);
    }
    const int W = whole.width();
    const int H = whole.height();
    const int mainW = m_dropDown ? W - StripWidth : W;
    const QRect mainRect(whole.left(), whole.top(), mainW, H);
    // A key held down counts as pressed, the same as a mouse press.
    const bool anyPressed = m_pressed != Part::None || m_spaceDown;

    switch (m_style) {
    case Flat:
        if (m_hovered || anyPressed)
            drawFrame(p, mainRect, m_mainDown, false);
        break;
    case Raised3D:
        drawFrame(p, mainRect, m_mainDown, false);
        break;
    case DoubleFrame:
        drawFrame(p, mainRect, m_mainDown, true);
        break;
    case Toggle:
        // A toggle that is on is always drawn sunken, and filled with the checkerboard while
        // hovered.
        if (m_value) {
            if (m_hovered)
                p.fillRect(mainRect.adjusted(1, 1, -1, -1), m_checker);
            drawFrame(p, mainRect, true, false);
        } else if (m_hovered || anyPressed) {
            drawFrame(p, mainRect, m_mainDown, false);
        }
        break;
    case VerticalDivider: {
        const int x = whole.left() + W / 2;
        p.setPen(m_highlight);
        p.drawLine(x, whole.top(), x, whole.bottom());
        p.setPen(m_lightShadow);
        p.drawLine(x - 1, whole.top(), x - 1, whole.bottom());
        break;
    }
    case HorizontalDivider: {
        const int y = whole.top() + H / 2;
        p.setPen(m_highlight);
        p.drawLine(whole.left(), y, whole.right(), y);
        p.setPen(m_lightShadow);
        p.drawLine(whole.left(), y - 1, whole.right(), y - 1);
        break;
    }
    case VerticalGrip:
        for (int x : {whole.left() + W / 2 - 4, whole.left() + W / 2}) {
            p.setPen(m_highlight);
            p.drawLine(x, whole.top() + 1, x, whole.bottom() - 1);
            p.setPen(m_lightShadow);
            p.drawLine(x + 2, whole.top() + 1, x + 2, whole.bottom() - 1);
        }
        break;
    case HorizontalGrip:
        for (int y : {whole.top() + H / 2 - 4, whole.top() + H / 2}) {
            p.setPen(m_highlight);
            p.drawLine(whole.left() + 1, y, whole.right() - 1, y);
            p.setPen(m_lightShadow);
            p.drawLine(whole.left() + 1, y + 2, whole.right() - 1, y + 2);
        }
        break;
    }

    // Only these four styles draw a picture and caption; dividers and grips end after their lines.
    const bool draws = m_style == Flat || m_style == Raised3D || m_style == DoubleFrame || m_style == Toggle;
    // Toggle buttons get no strip even with m_dropDown set. The arrow is rows of 5, 3 and 1 pixels
    // below the middle.
    if (m_dropDown && (m_style == Flat || m_style == Raised3D || m_style == DoubleFrame)) {
        const QRect strip(whole.left() + mainW, whole.top(), StripWidth, H);
        if (m_style != Flat || m_hovered || anyPressed)
            drawFrame(p, strip, m_stripDown, m_style != Flat);
        p.setPen(isEnabled() ? m_foreColor
                             : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        const int y = whole.top() + H / 2;
        p.drawLine(strip.left() + 2, y, strip.left() + 6, y);
        p.drawLine(strip.left() + 3, y + 1, strip.left() + 5, y + 1);
        p.drawPoint(strip.left() + 4, y + 2);
    }
    if (!draws)
        return;

    // The picture for the current look.
    if (!m_pictureIcon.isNull() && !qFuzzyCompare(m_pictureRatio, devicePixelRatioF())) {
        m_pictureRatio = devicePixelRatioF();
        m_picture = m_pictureIcon.pixmap(m_pictureIconSize, m_pictureRatio);
    }
    QPixmap picture = m_picture;
    // The disabled picture overrides the others. The down picture needs Flat, hover and a held
    // press; the flat picture needs Flat without hover.
    if (m_style == Flat && m_hovered && m_buttonDown && !m_downPicture.isNull())
        picture = m_downPicture;
    else if (m_style == Flat && !m_hovered && !m_flatPicture.isNull())
        picture = m_flatPicture;
    if (!isEnabled() && !m_disabledPicture.isNull())
        picture = m_disabledPicture;

    // These are the same insets as contentRect, but taken from whole, which a DoubleFrame focus
    // border may have shrunk.
    QRect content(whole.left() + 3, whole.top() + 3, mainW - 6, H - 8);
    const QSize picSize = picture.isNull() ? QSize() : picture.deviceIndependentSize().toSize();
    QRect picRect, textRect = content;
    if (!picture.isNull()) {
        // With no caption, the picture is centred in the content area.
        if (m_caption.isEmpty()) {
            picRect = QRect(QPoint(0, 0), picSize);
            picRect.moveCenter(content.center());
        } else {
            switch (m_pictureAlign) {
            case AlignLeft:
                picRect = QRect(content.left(), content.top() + (content.height() - picSize.height()) / 2,
                                picSize.width(), picSize.height());
                textRect = content.adjusted(picSize.width(), 0, 0, 0);
                break;
            case AlignRight:
                picRect = QRect(content.right() - picSize.width() + 1,
                                content.top() + (content.height() - picSize.height()) / 2, picSize.width(),
                                picSize.height());
                textRect = content.adjusted(0, 0, -picSize.width(), 0);
                break;
            case AlignBottom:
                picRect = QRect(content.left() + (content.width() - picSize.width()) / 2,
                                content.bottom() - picSize.height() + 1, picSize.width(), picSize.height());
                textRect = content.adjusted(0, 0, 0, -picSize.height());
                break;
            // The default case is AlignTop.
            default:
                picRect = QRect(content.left() + (content.width() - picSize.width()) / 2, content.top(),
                                picSize.width(), picSize.height());
                textRect = content.adjusted(0, picSize.height(), 0, 0);
                break;
            }
        }
    }

    // captionRect is used only to place the focus mark; the text itself is drawn centred in
    // textRect.
    const QRect captionRect =
        p.fontMetrics().boundingRect(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, m_caption);
    // Focus rectangle: around the caption for ShowFocusRect (styles 0 and 6),
    // and on every button that the keyboard reached, around the caption or
    // else the picture, so a user moving with Tab sees where they are.
    const QRect captionMark = captionRect.adjusted(-2, -1, 2, 1);
    if ((m_style == Flat || m_style == DoubleFrame) && m_showFocusRect && !m_caption.isEmpty()) {
        if (focused) {
            drawFocusMark(p, captionMark);
        } else {
            p.setPen(m_backColor);
            p.drawRect(captionMark);
        }
    } else if (focused && m_keyboardFocus && isEnabled()) {
        // Around the whole face, inside the frame: a mark only as large as a
        // short caption ("Go!") is easily missed.
        drawFocusMark(p, mainRect.adjusted(3, 3, -3, -3));
    }

    // Pressed contents move down and right by one pixel, except on a toggle that is on, which
    // already shows sunken.
    const bool shift = m_mainDown && !(m_style == Toggle && m_value);
    const QPoint offset = shift ? QPoint(1, 1) : QPoint(0, 0);
    if (!picture.isNull()) {
        QImage img;
        // A disabled button without a disabled picture gets the embossed rendering.
        if (!isEnabled() && m_disabledPicture.isNull())
            img = embossedImage(picture, m_maskColor, m_highlight, m_lightShadow);
        else if (isEnabled() && m_style == Flat && m_showFlatGrey && !m_hovered)
            img = greyImage(picture, m_maskColor);
        else
            img = transparentImage(picture, m_maskColor);
        p.drawImage(picRect.topLeft() + offset, img);
    }
    if (!m_caption.isEmpty()) {
        p.setPen(isEnabled() ? m_foreColor
                             : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        // TextSingleLine keeps a caption with line breaks on one line.
        p.drawText(textRect.translated(offset), Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                   m_caption);
    }
}

} // namespace kova
