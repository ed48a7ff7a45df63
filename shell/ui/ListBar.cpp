/*
 * Builds a column in which each group's header button is followed by a scroll pane of item
 * buttons, and only the current group's pane is visible. A click on an item emits ListItemClick
 * with its caption, and a click on a header switches the current group. Buttons are found again
 * through object names built from their captions. The event filter on every button moves the focus
 * along the list that reachable() builds, so the keyboard order follows whichever group is open.
 */
#include "shell/ui/ListBar.h"

#include "common/ui/Accessibility.h"
#include "shell/ui/ShellArt.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kova::shell
{

namespace
{
// Drops the blanks and adds the prefix, so the caption "Cheat Files" gives "lbiCheatFiles";
// addGroup and itemButton both rely on this name.
QString buttonName(const QString &caption)
{
    QString n = caption;
    n.remove(QLatin1Char(' '));
    return QStringLiteral("lbi") + n;
}
} // namespace

ListBar::ListBar(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(52, 58, 52));
    setPalette(pal);
    // The rules select buttons by the dynamic properties listBarGroup and listBarItem that
    // addGroup sets, so other buttons inside the bar keep their normal look.
    setStyleSheet(QStringLiteral(
        "QPushButton[listBarGroup=\"true\"] { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 "
        "#d8dcd8, stop:1 #a8b0a8);"
        " border: 1px solid #404840; padding: 3px; font-weight: bold; color: #102010; }"
        "QPushButton[listBarGroup=\"true\"]:hover { background: #e8f0e8; }"
        "QToolButton[listBarItem=\"true\"] { color: white; border: 1px solid transparent; border-radius: "
        "3px; padding: 2px; }"
        "QToolButton[listBarItem=\"true\"]:hover { border: 1px solid #9fd89f; background: #3c463c; }"
        "QToolButton[listBarItem=\"true\"]:pressed { background: #202820; }"
        // The keyboard's place is always visible.
        "QPushButton[listBarGroup=\"true\"]:focus { border: 2px dotted #102010; padding: 2px; background: "
        "#eef4d8; }"
        "QToolButton[listBarItem=\"true\"]:focus { border: 2px dotted #ffff80; padding: 1px; background: "
        "#3c463c; }"
        "QScrollArea { border: none; background: #343a34; }"
        "QWidget#lbPane { background: #343a34; }"));
}

void ListBar::addGroup(const QString &caption, const QStringList &items)
{
    Group g;
    g.caption = caption;
    g.items = items;
    g.header = new QPushButton(caption, this);
    // Uses the same rule as groupButton, so the caption "Data Tools" gives "grpDataTools".
    g.header->setObjectName(QStringLiteral("grp") + QString(caption).remove(QLatin1Char(' ')));
    g.header->setProperty("listBarGroup", true);
    // Reached with Tab and the arrows, never taken by a click.
    g.header->setFocusPolicy(Qt::TabFocus);
    g.header->setAccessibleName(caption);
    // Each header and item button passes its keys through eventFilter.
    g.header->installEventFilter(this);
    auto *scroll = new QScrollArea(this);
    // The scroll area takes no focus, so Tab goes straight from a header to its items.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("lbPane"));
    // To a screen reader the open group is a list of its items.
    setAccessibleRole(inner, QAccessible::List);
    inner->setAccessibleName(caption);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(2, 6, 2, 6);
    col->setSpacing(4);
    for (const QString &item : items) {
        auto *b = new QToolButton(inner);
        b->setObjectName(buttonName(item));
        b->setProperty("listBarItem", true);
        b->setText(item);
        b->setToolTip(item);
        b->setIcon(ShellArt::listItemIcon(item));
        b->setIconSize(QSize(ShellArt::ListItemIconSize, ShellArt::ListItemIconSize));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::TabFocus);
        b->setAccessibleName(item);
        setAccessibleRole(b, QAccessible::ListItem);
        b->installEventFilter(this);
        // The caption is captured by value, so each button emits its own text even after the loop
        // has moved on.
        connect(b, &QToolButton::clicked, this, [this, item] { Q_EMIT ListItemClick(item); });
        col->addWidget(b);
    }
    col->addStretch(1);
    scroll->setWidget(inner);
    // Wide enough for the longest caption of all groups.
    int widest = fontMetrics().horizontalAdvance(caption) + 16;
    for (const QString &item : items)
        widest = qMax(widest, fontMetrics().horizontalAdvance(item) + 22);
    m_minWidth = qMax(m_minWidth, widest);
    setMinimumWidth(m_minWidth);
    g.pane = scroll;
    // This is the slot the group will take once it is appended below; the header's click captures
    // it.
    const int index = int(m_groups.size());
    connect(g.header, &QPushButton::clicked, this, [this, index] { setCurrentGroup(index); });
    m_layout->addWidget(g.header);
    m_layout->addWidget(g.pane, 1);
    m_groups.append(g);
    // The first group added becomes the open one; every later group starts with its pane hidden.
    if (m_current < 0)
        setCurrentGroup(0);
    else
        g.pane->hide();
}

QList<QWidget *> ListBar::reachable() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_groups.size(); ++i) {
        out << m_groups[i].header;
        // Items of closed groups are hidden and are left out. Any caption whose button cannot be
        // found is skipped.
        if (i == m_current)
            for (const QString &item : m_groups[i].items)
                if (QToolButton *b = itemButton(item))
                    out << b;
    }
    return out;
}

bool ListBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    // Only keys without modifiers are handled, though the keypad flag is allowed. Shift, Ctrl and
    // Alt combinations go to the default handling.
    if (!button || key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    const QList<QWidget *> order = reachable();
    // This is -1 when the button is not in the current order; Down then moves to the first entry
    // and Up leaves the focus where it is.
    const int at = int(order.indexOf(button));
    int to = -1;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        // At the first button Up stays put, and at the last button Down stays put; there is no
        // wrap-around.
        to = at > 0 ? at - 1 : at;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        to = at + 1 < order.size() ? at + 1 : at;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = int(order.size()) - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Space is the button's own; Enter does the same.
        button->click();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // Home on an empty order gives 0 and End gives -1, so the range check keeps both from indexing
    // past the list.
    if (to >= 0 && to < order.size()) {
        QWidget *next = order.at(to);
        next->setFocus(Qt::TabFocusReason);
        // Walks up to the nearest scroll area and scrolls the item into view. Headers sit directly
        // in the bar, so the loop stops at this widget without scrolling anything.
        for (QWidget *p = next->parentWidget(); p && p != this; p = p->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(p)) {
                scroll->ensureWidgetVisible(next);
                break;
            }
    }
    // Arrow, Home and End keys are consumed even when the focus cannot move, so they never reach
    // the button's default handling.
    return true;
}

QStringList ListBar::groups() const
{
    QStringList out;
    for (const Group &g : m_groups)
        out << g.caption;
    return out;
}

QStringList ListBar::items(const QString &group) const
{
    for (const Group &g : m_groups)
        if (g.caption == group)
            return g.items;
    return {};
}

void ListBar::setCurrentGroup(int index)
{
    // An index out of range is ignored, so the current group and the visible panes stay as they
    // were.
    if (index < 0 || index >= m_groups.size())
        return;
    m_current = index;
    for (int i = 0; i < m_groups.size(); ++i)
        m_groups[i].pane->setVisible(i == index);
}

QToolButton *ListBar::itemButton(const QString &caption) const
{
    // The button is looked up by object name among all descendants, so items of closed groups are
    // found too.
    return findChild<QToolButton *>(buttonName(caption));
}

QPushButton *ListBar::groupButton(const QString &caption) const
{
    // The name is built the same way addGroup names the header.
    return findChild<QPushButton *>(QStringLiteral("grp") + QString(caption).remove(QLatin1Char(' ')));
}

} // namespace kova::shell
