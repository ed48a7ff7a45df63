#include "StandardKeys.h"

#include <QAction>
#include <QComboBox>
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
    const QString key = find->shortcut().toString(QKeySequence::NativeText);
    if (searchBox->toolTip().isEmpty() && !key.isEmpty())
        searchBox->setToolTip(QStringLiteral("Find (") + key + QLatin1Char(')'));
    return find;
}

QList<QKeySequence> quitKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    return keys;
}

} // namespace kova
