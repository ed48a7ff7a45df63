/*
 * Helpers shared by the resource windows: folder lookup from the options with program-folder
 * defaults, closing a widget's enclosing window, filling lists, bold captions and centring
 * dialogs. Also a focus watcher and a clickable label.
 */
#include "resources/ui/ResourcesUi.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"
#include "resources/ReviewFile.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace kova::resources
{

QString reviewsFolder(const AppContext &ctx)
{
    if (!ctx.options.Reviews.isEmpty())
        return ctx.options.Reviews;
    // The relative part keeps its leading backslash, and AppPaths::join decides how it is
    // combined.
    return AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\Reviews"));
}

QString companysFolder(const AppContext &ctx)
{
    if (!ctx.options.Companys.isEmpty())
        return ctx.options.Companys;
    // Companies default to the program folder itself, not to a subfolder.
    return AppPaths::programFolder();
}

void closeOwnWindow(QWidget *widget)
{
    // Walks up the parents to the first MDI sub-window and closes it. It stops at the first
    // top-level window, so a dialog does not close the sub-window behind it and instead falls back
    // to closing the widget.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
            sub->close();
            return;
        }
        if (w->isWindow())
            break;
    }
    widget->close();
}

void CopyList(QWidget *owner, Prompter &prompter, const QStringList &source, QListWidget *destination)
{
    {
        // The wait cursor and the repaint pause are scoped to this block, so both end before any
        // error message appears.
        CWaitCursor wait;
        owner->setUpdatesEnabled(false);
        // Blocking the list's signals keeps clear() and addItems() from firing the window's
        // selection handlers while the list is rebuilt.
        const QSignalBlocker block(destination);
        destination->clear();
        destination->addItems(sortedWithoutCase(source));
        owner->setUpdatesEnabled(true);
    }
    // With an empty source the list is still cleared before the error is shown.
    if (source.isEmpty())
        prompter.message(QStringLiteral("No Items To Select."), QStringLiteral("Error"), Buttons::Ok,
                         Icon::Critical);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void centreOver(QWidget *dialog, QWidget *owner)
{
    // Uses the owner's centre in global coordinates and the dialog's current size, so it should be
    // called once the dialog has its final size.
    const QPoint centre = owner->mapToGlobal(owner->rect().center());
    dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
}

ChildFocusWatcher::ChildFocusWatcher(QWidget *watched, std::function<void()> gained,
                                     std::function<void()> lost)
    : QObject(watched), m_watched(watched), m_gained(std::move(gained)), m_lost(std::move(lost))
{
    // Listens to application-wide focus changes; the watcher is parented to the watched widget, so
    // it is destroyed along with it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const bool wasIn = inside(old);
        const bool isIn = inside(now);
        // Moves of focus within the widget, or entirely outside it, trigger neither callback. Both
        // callbacks are called unchecked, so neither may be empty.
        if (isIn && !wasIn)
            m_gained();
        else if (wasIn && !isIn)
            m_lost();
    });
}

bool ChildFocusWatcher::inside(QWidget *w) const
{
    return w && (w == m_watched || m_watched->isAncestorOf(w));
}

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: #66CCFF;"));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // clicked() is emitted only if the left button is released inside the label, so pressing and
    // dragging off cancels the click. The base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace kova::resources
