#pragma once
#include <QStringList>
#include <QWidget>

class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace kova::shell
{

// A vertical bar of groups, one open at a time; the open group shows its
// items as large icons with captions under them.
class ListBar : public QWidget
{
    Q_OBJECT
public:
    explicit ListBar(QWidget *parent = nullptr);

    void addGroup(const QString &caption, const QStringList &items);
    QStringList groups() const;
    QStringList items(const QString &group) const;
    int currentGroup() const { return m_current; }
    void setCurrentGroup(int index);
    // The item's button (objectName "lbi" + caption without blanks).
    QToolButton *itemButton(const QString &caption) const;
    QPushButton *groupButton(const QString &caption) const;

Q_SIGNALS:
    void ListItemClick(const QString &itemText);

protected:
    // The keys of the group and item buttons: the arrows move between them,
    // Enter and Space open a group or start an item.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The buttons a user can reach now, top to bottom: every group's header
    // and the open group's items.
    QList<QWidget *> reachable() const;
    struct Group {
        QString caption;
        QStringList items;
        QPushButton *header = nullptr;
        QWidget *pane = nullptr;
    };
    QList<Group> m_groups;
    QVBoxLayout *m_layout;
    int m_current = -1;
    int m_minWidth = 90;
};

} // namespace kova::shell
