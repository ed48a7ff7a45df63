#include "common/ui/StandardKeys.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

namespace kova
{

QAction *addFindKey(QWidget *window, QComboBox *searchBox)
{
    auto *find = new QAction(QStringLiteral("Find"), window);
    find->setObjectName(QStringLiteral("actFind"));
    find->setShortcuts(QKeySequence::Find);
    // Only this window's keys: another window with a search box has its own.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(find);
    QObject::connect(find, &QAction::triggered, searchBox, [searchBox] {
        searchBox->setFocus(Qt::ShortcutFocusReason);
        if (QLineEdit *edit = searchBox->lineEdit())
            edit->selectAll();
    });
    // A screen reader names the box, and the text field in it, by its use.
    if (searchBox->accessibleName().isEmpty())
        searchBox->setAccessibleName(QStringLiteral("Find"));
    if (QLineEdit *edit = searchBox->lineEdit(); edit && edit->accessibleName().isEmpty())
        edit->setAccessibleName(searchBox->accessibleName());
    const QString key = find->shortcut().toString(QKeySequence::NativeText);
    if (searchBox->toolTip().isEmpty() && !key.isEmpty())
        searchBox->setToolTip(QStringLiteral("Find (") + key + QLatin1Char(')'));
    return find;
}

QAction *findKeyOf(QWidget *window)
{
    return window ? window->findChild<QAction *>(QStringLiteral("actFind")) : nullptr;
}

namespace
{
// Sees the window's own key events, which reach it only when no control
// inside took them.
class EscapeCloses : public QObject
{
public:
    explicit EscapeCloses(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
                m_window->close();
                return true;
            }
        }
        return false;
    }

private:
    QWidget *m_window;
};
} // namespace

void addEscapeToClose(QWidget *window)
{
    window->installEventFilter(new EscapeCloses(window));
}

QList<QKeySequence> quitKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    return keys;
}

} // namespace kova
