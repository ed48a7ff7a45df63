#pragma once
#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeWidget>

namespace kova::cheatdb {

struct CodeTreeLayout;

// The code tree: nodes with a key, a tag, an icon and an icon for the
// expanded state, found by key, and remembered in the order they were added
// (the order the search walks).
class CodeTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole, TagRole, IconRole, ExpandedIconRole };

    explicit CodeTreeWidget(QWidget *parent = nullptr);

    void setImageList(const QHash<QString, QIcon> &images) { m_images = images; }
    const QHash<QString, QIcon> &imageList() const { return m_images; }

    // Adds a node as the last child of `parent`, or at the top level.
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text,
                             const QString &icon = QString());
    QTreeWidgetItem *Node(const QString &key) const { return m_byKey.value(key); }
    QTreeWidgetItem *Root() const { return Node(QStringLiteral("ROOT")); }
    static QString Key(const QTreeWidgetItem *item);
    static QString IconKey(const QTreeWidgetItem *item);
    static QString ExpandedIconKey(const QTreeWidgetItem *item);
    void SetIcon(QTreeWidgetItem *item, const QString &key);
    void SetExpandedIcon(QTreeWidgetItem *item, const QString &key);
    // Removes the node and everything below it.
    void RemoveNode(QTreeWidgetItem *item);
    void ClearNodes();
    const QList<QTreeWidgetItem *> &NodesInAddedOrder() const { return m_order; }
    int NodeCount() const { return int(m_order.size()); }

    // Adds every node of the layout below `root` in one go.
    void AddLayout(QTreeWidgetItem *root, const CodeTreeLayout &layout);

private:
    void refreshIcon(QTreeWidgetItem *item);
    void forget(QTreeWidgetItem *item);

    QHash<QString, QIcon> m_images;
    QHash<QString, QTreeWidgetItem *> m_byKey;
    QList<QTreeWidgetItem *> m_order;
};

} // namespace kova::cheatdb
