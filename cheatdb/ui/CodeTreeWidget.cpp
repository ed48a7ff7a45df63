#include "CodeTreeWidget.h"
#include "CodeTreeLayout.h"

#include <QHeaderView>

namespace kova::cheatdb {

CodeTreeWidget::CodeTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvCodeItems"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    connect(this, &QTreeWidget::itemExpanded, this, &CodeTreeWidget::refreshIcon);
    connect(this, &QTreeWidget::itemCollapsed, this, &CodeTreeWidget::refreshIcon);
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

void CodeTreeWidget::refreshIcon(QTreeWidgetItem *item)
{
    const QString expanded = ExpandedIconKey(item);
    const QString key = item->isExpanded() && !expanded.isEmpty() ? expanded : IconKey(item);
    item->setIcon(0, key.isEmpty() ? QIcon() : m_images.value(key));
}

void CodeTreeWidget::SetIcon(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, IconRole, key);
    refreshIcon(item);
}

void CodeTreeWidget::SetExpandedIcon(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, ExpandedIconRole, key);
    refreshIcon(item);
}

QTreeWidgetItem *CodeTreeWidget::AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text,
                                         const QString &icon)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setData(0, IconRole, icon);
    if (!icon.isEmpty())
        item->setIcon(0, m_images.value(icon));
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    m_byKey.insert(key, item);
    m_order.append(item);
    return item;
}

void CodeTreeWidget::AddLayout(QTreeWidgetItem *root, const CodeTreeLayout &layout)
{
    const int count = int(layout.nodes.size());
    QVector<QTreeWidgetItem *> items(count);
    const QIcon folder = m_images.value(QStringLiteral("FOLDER"));
    const QIcon child = m_images.value(QStringLiteral("CHILD"));
    m_byKey.reserve(m_byKey.size() + count);
    m_order.reserve(m_order.size() + count);
    for (int i = 0; i < count; ++i) {
        const CodeTreeNode &node = layout.nodes.at(i);
        auto *item = new QTreeWidgetItem;
        item->setText(0, node.text);
        item->setData(0, KeyRole, node.key);
        item->setData(0, TagRole, node.tag);
        item->setData(0, IconRole, node.icon);
        item->setIcon(0, node.icon == QLatin1String("CHILD") ? child : folder);
        items[i] = item;
        m_byKey.insert(node.key, item);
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

void CodeTreeWidget::forget(QTreeWidgetItem *item)
{
    m_byKey.remove(Key(item));
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
}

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
    delete item;
}

void CodeTreeWidget::ClearNodes()
{
    m_byKey.clear();
    m_order.clear();
    clear();
}

} // namespace kova::cheatdb
