/*
 * Wraps one QWebEngineView that fills the widget with no margins; navigate keeps the address
 * exactly as given and loads it, where an empty address loads about:blank and any other goes
 * through QUrl::fromUserInput.
 */
#include "updater/ui/NewsPane.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace kova::updater
{

NewsPane::NewsPane(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("webNews"));
    layout->addWidget(m_view);
}

void NewsPane::navigate(const QString &address)
{
    m_address = address;
    const QUrl url = address.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromUserInput(address);
    static_cast<QWebEngineView *>(m_view)->setUrl(url);
}

} // namespace kova::updater
