#pragma once
#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeWidget>

namespace kova::cheatdb
{

struct CodeTreeLayout;

// The code tree: nodes with a key, an icon and an icon for the expanded
// state, found by key, and remembered in the order they were added (the
// order the search walks). A code item's key is "C" + its "ID".
class CodeTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole, IconRole, ExpandedIconRole };

    explicit CodeTreeWidget(QWidget *parent = nullptr);

    void setImageList(const QHash<QString, QIcon> &images) { m_images = images; }
    const QHash<QString, QIcon> &imageList() const { return m_images; }

    // Adds a node as the last child of `parent`, or at the top level.
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text,
                             const QString &icon = QString());
    QTreeWidgetItem *Node(const QString &key) const;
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

    // The icon a node shows now: its expanded icon while it is expanded.
    QIcon DisplayIcon(const QTreeWidgetItem *item) const;

private:
    void forget(QTreeWidgetItem *item);
    void remember(QTreeWidgetItem *item, const QString &key);

    QHash<QString, QIcon> m_images;
    QHash<qint64, QTreeWidgetItem *> m_byId;     // code items
    QHash<QString, QTreeWidgetItem *> m_special; // "ROOT", the message node
    QList<QTreeWidgetItem *> m_order;
};

} // namespace kova::cheatdb
