/*
 * Shows cheat items as a tree whose nodes keep their id, key, icon names and label in members, not
 * in generic role storage, so a fill of thousands of nodes stays light. A code item's key is "C"
 * plus its id and is made on demand; other nodes, such as the root or a message node, store their
 * key as given. The widget keeps three registries that must follow the tree: ids to nodes, special
 * keys to nodes, and every node in the order it was added. AddNode and AddLayout fill the
 * registries, and RemoveNode and ClearNodes empty them. Renaming, mouse, key, drag and drop are
 * handed to the callbacks in handlers, which decide what is accepted.
 */
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/CodeTreeLayout.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>

namespace kova::cheatdb
{

namespace
{

// A tree node that keeps its key and icon names in members, so a fill of
// many thousands of nodes stores one text per node and nothing else.
class CodeNode : public QTreeWidgetItem
{
public:
    // A type of its own lets asNode tell these nodes from any other QTreeWidgetItem.
    static constexpr int Type = QTreeWidgetItem::UserType + 17;

    // A non-empty key is kept only for special nodes, such as the root or the message node; a code
    // item keeps just its id.
    CodeNode(qint64 id, const QString &key, const QString &text, const QString &icon)
        : QTreeWidgetItem(Type), id(id), key(key), icon(icon), label(text)
    {
        // Only code items can be renamed: the root keeps "Cheat Library".
        if (key.isEmpty())
            setFlags(flags() | Qt::ItemIsEditable);
    }

    // Column 0's key, icon names and text come from the members. The decoration is looked up
    // through the tree, so it follows the expanded state and the tree's image table. All other
    // columns and roles use the base class storage.
    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case CodeTreeWidget::KeyRole:
                return fullKey();
            case CodeTreeWidget::IconRole:
                return icon;
            case CodeTreeWidget::ExpandedIconRole:
                return expandedIcon;
            case Qt::DisplayRole:
            case Qt::EditRole:
                return label;
            case Qt::DecorationRole:
                // A node that is not in a CodeTreeWidget shows no icon.
                if (auto *tree = qobject_cast<CodeTreeWidget *>(treeWidget()))
                    return tree->DisplayIcon(this);
                return QVariant();
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    // Icon names and text go into the members, and emitDataChanged makes the view repaint.
    // Anything else goes to the base class storage.
    void setData(int column, int role, const QVariant &value) override
    {
        if (column == 0 && (role == CodeTreeWidget::IconRole || role == CodeTreeWidget::ExpandedIconRole)) {
            (role == CodeTreeWidget::IconRole ? icon : expandedIcon) = value.toString();
            emitDataChanged();
            return;
        }
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            label = value.toString();
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

    // For example, id 42 with an empty key gives "C42".
    QString fullKey() const { return key.isEmpty() ? QLatin1Char('C') + QString::number(id) : key; }

    qint64 id;
    QString key; // empty for a code item: "C" + id
    QString icon;
    QString expandedIcon;
    QString label;
};

// Returns null for a null item and for items of any other type.
const CodeNode *asNode(const QTreeWidgetItem *item)
{
    return item && item->type() == CodeNode::Type ? static_cast<const CodeNode *>(item) : nullptr;
}

// Accepts only the exact form "C" followed by a number that reads back the same: "C12" gives 12,
// while "C", "Cx" and "C012" are rejected. A rejected key is treated as a special key.
bool codeId(const QString &key, qint64 *id)
{
    if (!key.startsWith(QLatin1Char('C')) || key.size() < 2)
        return false;
    bool ok = false;
    *id = key.mid(1).toLongLong(&ok);
    return ok && QLatin1Char('C') + QString::number(*id) == key;
}

// The label edit box: at most 50 characters, and the window decides
// whether the new text is taken.
class LabelDelegate : public QStyledItemDelegate
{
public:
    explicit LabelDelegate(CodeTreeWidget *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setMaxLength(CodeTreeWidget::MaxLabelLength);
            line->setObjectName(QStringLiteral("tvCodeItemsLabelEdit"));
        }
        return editor;
    }

    // Unchanged text is dropped. If afterLabelEdit returns false, the old label stays. With no
    // handler set, the new text is taken.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *item = m_tree->itemFromIndex(index);
        if (!line || !item) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const QString text = line->text();
        if (text == item->text(0))
            return;
        if (m_tree->handlers.afterLabelEdit && !m_tree->handlers.afterLabelEdit(item, text))
            return;
        item->setText(0, text);
    }

private:
    CodeTreeWidget *m_tree;
};

} // namespace

// One hidden header and one column, with no view sorting: the order children are added in is the
// order shown.
CodeTreeWidget::CodeTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvCodeItems"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setItemDelegate(new LabelDelegate(this));
    // F2 renames; a click selects, a double click opens.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Drags are started and dropped by the window's rules, not the view's
    // own (which would move items without asking the database).
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Drops land on the viewport, so it has to accept them as well as the widget.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// Walks up from candidate through its parents; true when candidate is item itself or lies anywhere
// below it.
bool CodeTreeWidget::IsSelfOrBelow(const QTreeWidgetItem *candidate, const QTreeWidgetItem *item)
{
    for (const QTreeWidgetItem *p = candidate; p; p = p->parent())
        if (p == item)
            return true;
    return false;
}

// Refuses null input and a move into the item itself or its own subtree, which would make a cycle.
// A top-level item has no parent, so it is taken from the tree instead.
bool CodeTreeWidget::MoveNode(QTreeWidgetItem *item, QTreeWidgetItem *parent)
{
    if (!item || !parent || IsSelfOrBelow(parent, item))
        return false;
    QTreeWidgetItem *old = item->parent();
    const bool wasCurrent = currentItem() == item;
    if (old)
        old->removeChild(item);
    else
        takeTopLevelItem(indexOfTopLevelItem(item));
    parent->addChild(item);
    // Taking the item out moves the current item elsewhere, so it is set back.
    if (wasCurrent)
        setCurrentItem(item);
    return true;
}

// At most one node is highlighted at a time. The old one's background is cleared with an empty
// value, and null removes the highlight altogether.
void CodeTreeWidget::SetDropHighlight(QTreeWidgetItem *item)
{
    if (item == m_dropHighlight)
        return;
    if (m_dropHighlight)
        m_dropHighlight->setData(0, Qt::BackgroundRole, QVariant());
    m_dropHighlight = item;
    if (item)
        item->setBackground(0, palette().highlight());
}

void CodeTreeWidget::ScrollOneLine(int direction)
{
    verticalScrollBar()->triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
}

// The payload is the key's raw UTF-16 code units, two bytes each in host byte order, so "C7" is 4
// bytes. exec blocks until the drag ends, and dragComplete runs whatever the result.
Qt::DropAction CodeTreeWidget::StartDrag(const QString &key, const QString &format)
{
    auto *data = new QMimeData;
    // The key as its 16-bit characters.
    data->setData(format, QByteArray(reinterpret_cast<const char *>(key.utf16()), key.size() * 2));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction result = drag->exec(Qt::MoveAction, Qt::MoveAction);
    if (handlers.dragComplete)
        handlers.dragComplete();
    return result;
}

// Nodes that are not editable, such as the root, are ignored.
void CodeTreeWidget::StartLabelEdit(QTreeWidgetItem *item)
{
    if (item && (item->flags() & Qt::ItemIsEditable)) {
        scrollToItem(item);
        editItem(item, 0);
    }
}

// mouseDown is told of every button, including the right button, after the view has handled any
// other press.
void CodeTreeWidget::mousePressEvent(QMouseEvent *event)
{
    // A right click pops up the menu and leaves the selection alone.
    if (event->button() != Qt::RightButton)
        QTreeWidget::mousePressEvent(event);
    if (handlers.mouseDown)
        handlers.mouseDown(event->button(), event->position().toPoint());
}

// mouseMove sees every move. The view's own handling is skipped only when a handler exists and the
// left button is down.
void CodeTreeWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (handlers.mouseMove)
        handlers.mouseMove(event->buttons(), event->position().toPoint());
    // With the left button down a move is the start of a drag, not a
    // selection that follows the pointer.
    if (!handlers.mouseMove || !(event->buttons() & Qt::LeftButton))
        QTreeWidget::mouseMoveEvent(event);
}

void CodeTreeWidget::keyReleaseEvent(QKeyEvent *event)
{
    QTreeWidget::keyReleaseEvent(event);
    if (handlers.keyUp)
        handlers.keyUp(event->key());
}

// Entering is judged like moving, so the drop action shows right away.
void CodeTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

// Without a dragOver handler every drag is refused.
void CodeTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropAction effect = handlers.dragOver
                                      ? handlers.dragOver(event->mimeData(), event->position().toPoint())
                                      : Qt::IgnoreAction;
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void CodeTreeWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

// Without a drop handler, or when it returns IgnoreAction, the drop is refused.
void CodeTreeWidget::dropEvent(QDropEvent *event)
{
    const Qt::DropAction effect =
        handlers.drop ? handlers.drop(event->mimeData(), event->position().toPoint()) : Qt::IgnoreAction;
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

// Returns a reference to the node's own label, valid while the node lives; other items get a
// shared empty string.
const QString &CodeTreeWidget::Label(const QTreeWidgetItem *item)
{
    static const QString none;
    if (const CodeNode *node = asNode(item))
        return node->label;
    return none;
}

QString CodeTreeWidget::Key(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString CodeTreeWidget::IconKey(const QTreeWidgetItem *item)
{
    return item ? item->data(0, IconRole).toString() : QString();
}

QString CodeTreeWidget::ExpandedIconKey(const QTreeWidgetItem *item)
{
    return item ? item->data(0, ExpandedIconRole).toString() : QString();
}

// The expanded icon is used only when one is set and the node is open. A key missing from m_images
// gives an empty icon.
QIcon CodeTreeWidget::DisplayIcon(const QTreeWidgetItem *item) const
{
    const CodeNode *node = asNode(item);
    if (!node)
        return {};
    const QString &key =
        !node->expandedIcon.isEmpty() && node->isExpanded() ? node->expandedIcon : node->icon;
    return key.isEmpty() ? QIcon() : m_images.value(key);
}

void CodeTreeWidget::SetIcon(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, IconRole, key);
}

void CodeTreeWidget::SetExpandedIcon(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, ExpandedIconRole, key);
}

// Code keys go to the id map and others to the special map; every node is also appended to the
// added-order list. A repeated key replaces the older map entry, while the list keeps both.
void CodeTreeWidget::remember(QTreeWidgetItem *item, const QString &key)
{
    qint64 id = 0;
    if (codeId(key, &id))
        m_byId.insert(id, item);
    else
        m_special.insert(key, item);
    m_order.append(item);
}

QTreeWidgetItem *CodeTreeWidget::Node(const QString &key) const
{
    qint64 id = 0;
    if (codeId(key, &id))
        return m_byId.value(id);
    return m_special.value(key);
}

// The key is parsed once: a code item stores only its id. A null parent adds the node at the top
// level.
QTreeWidgetItem *CodeTreeWidget::AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text,
                                         const QString &icon)
{
    qint64 id = 0;
    const bool isCode = codeId(key, &id);
    auto *item = new CodeNode(id, isCode ? QString() : key, text, icon);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    remember(item, key);
    return item;
}

// Layout nodes name their children by index into layout.nodes, and every node is a code item, so
// ids go straight into m_byId. Nodes are made first, then linked, and the finished subtrees are
// added to root last. Child indices must lie within the node list.
void CodeTreeWidget::AddLayout(QTreeWidgetItem *root, const CodeTreeLayout &layout)
{
    const int count = int(layout.nodes.size());
    QVector<QTreeWidgetItem *> items(count);
    m_byId.reserve(m_byId.size() + count);
    m_order.reserve(m_order.size() + count);
    for (int i = 0; i < count; ++i) {
        const CodeTreeNode &node = layout.nodes.at(i);
        auto *item = new CodeNode(node.id, QString(), node.text, node.icon);
        items[i] = item;
        m_byId.insert(node.id, item);
        m_order.append(item);
    }
    // Children are attached while their parents are still outside the tree,
    // so the view hears of the whole subtree once.
    for (int i = 0; i < count; ++i) {
        const QVector<int> &children = layout.nodes.at(i).children;
        if (children.isEmpty())
            continue;
        QList<QTreeWidgetItem *> list;
        list.reserve(children.size());
        for (int c : children)
            list.append(items.at(c));
        items.at(i)->addChildren(list);
    }
    QList<QTreeWidgetItem *> top;
    top.reserve(layout.rootChildren.size());
    for (int c : layout.rootChildren)
        top.append(items.at(c));
    root->addChildren(top);
}

// Removes the item and all of its descendants from the key maps; the added-order list is left to
// the caller.
void CodeTreeWidget::forget(QTreeWidgetItem *item)
{
    qint64 id = 0;
    const QString key = Key(item);
    if (codeId(key, &id))
        m_byId.remove(id);
    else
        m_special.remove(key);
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
}

// Keys are dropped before the delete, while they can still be read. The subtree is gathered into a
// set so the added-order list and the drop highlight lose every removed node. Deleting the item
// also deletes its children. A null item is ignored.
void CodeTreeWidget::RemoveNode(QTreeWidgetItem *item)
{
    if (!item)
        return;
    forget(item);
    QSet<QTreeWidgetItem *> gone;
    QList<QTreeWidgetItem *> stack{item};
    while (!stack.isEmpty()) {
        QTreeWidgetItem *i = stack.takeLast();
        gone.insert(i);
        for (int c = 0; c < i->childCount(); ++c)
            stack.append(i->child(c));
    }
    m_order.removeIf([&](QTreeWidgetItem *i) { return gone.contains(i); });
    // Otherwise SetDropHighlight would later write to a deleted node.
    if (gone.contains(m_dropHighlight))
        m_dropHighlight = nullptr;
    delete item;
}

// The registries and the highlight are emptied together with clear(), which deletes every item, so
// no lookup can return a deleted node.
void CodeTreeWidget::ClearNodes()
{
    m_byId.clear();
    m_special.clear();
    m_order.clear();
    m_dropHighlight = nullptr;
    clear();
}

} // namespace kova::cheatdb
