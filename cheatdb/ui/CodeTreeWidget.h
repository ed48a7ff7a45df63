#pragma once
#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeWidget>
#include <functional>

class QMimeData;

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
    // A node's text, read without a copy (the search reads every label).
    static const QString &Label(const QTreeWidgetItem *item);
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

    // Moves `item` with its subtree to the end of `parent`'s children. False
    // (and nothing changes) when `parent` is the item itself or lies below it.
    bool MoveNode(QTreeWidgetItem *item, QTreeWidgetItem *parent);
    static bool IsSelfOrBelow(const QTreeWidgetItem *candidate, const QTreeWidgetItem *item);

    // The node marked as the target of a drop, or none.
    QTreeWidgetItem *DropHighlight() const { return m_dropHighlight; }
    void SetDropHighlight(QTreeWidgetItem *item);
    // Scrolls by one line: -1 up, +1 down.
    void ScrollOneLine(int direction);
    // Starts the platform's drag of a node's key under `format` (blocks until
    // the drop); the allowed effect is "move" only.
    Qt::DropAction StartDrag(const QString &key, const QString &format);
    // Starts label editing on a node.
    void StartLabelEdit(QTreeWidgetItem *item);
    bool IsEditingLabel() const { return state() == EditingState; }
    // The longest label the edit box takes.
    static constexpr int MaxLabelLength = 50;

    // What the window does with the tree's mouse, key, label and drag events.
    // Positions are in the tree's viewport. A drag handler returns the effect.
    struct Handlers {
        std::function<void(Qt::MouseButton, const QPoint &)> mouseDown;
        std::function<void(Qt::MouseButtons, const QPoint &)> mouseMove;
        std::function<void(int key)> keyUp;
        std::function<Qt::DropAction(const QMimeData *, const QPoint &)> dragOver;
        std::function<Qt::DropAction(const QMimeData *, const QPoint &)> drop;
        std::function<void()> dragComplete;
        // False cancels the edit: the label keeps its old text.
        std::function<bool(QTreeWidgetItem *, const QString &)> afterLabelEdit;
    };
    Handlers handlers;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void forget(QTreeWidgetItem *item);
    void remember(QTreeWidgetItem *item, const QString &key);

    QHash<QString, QIcon> m_images;
    QHash<qint64, QTreeWidgetItem *> m_byId;     // code items
    QHash<QString, QTreeWidgetItem *> m_special; // "ROOT", the message node
    QList<QTreeWidgetItem *> m_order;
    QTreeWidgetItem *m_dropHighlight = nullptr;
};

} // namespace kova::cheatdb
