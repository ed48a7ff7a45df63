/*
 * Sets the busy pointer only under a GUI application object; m_active makes the destructor undo
 * only an override it pushed.
 */
#include "common/ui/CWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kova
{

CWaitCursor::CWaitCursor()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_active = true;
    }
}

CWaitCursor::~CWaitCursor()
{
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace kova
