#pragma once
#include <QStringList>
#include <QWidget>

class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace kova::shell {

// A vertical bar of groups, one open at a time; the open group shows its
// items as large icons with captions under them.
class ListBar : public QWidget {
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

private:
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
