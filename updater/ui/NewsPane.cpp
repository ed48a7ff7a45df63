#include "updater/ui/NewsPane.h"

#include <QUrl>
#include <QVBoxLayout>
#ifdef KOVA_HAVE_WEBENGINE
#include <QWebEngineView>
#else
#include <QTextBrowser>
#endif

namespace kova::updater
{

NewsPane::NewsPane(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
#ifdef KOVA_HAVE_WEBENGINE
    m_view = new QWebEngineView(this);
#else
    auto *browser = new QTextBrowser(this);
    browser->setOpenExternalLinks(true);
    m_view = browser;
#endif
    m_view->setObjectName(QStringLiteral("webNews"));
    layout->addWidget(m_view);
}

void NewsPane::navigate(const QString &address)
{
    m_address = address;
    const QUrl url = address.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromUserInput(address);
#ifdef KOVA_HAVE_WEBENGINE
    static_cast<QWebEngineView *>(m_view)->setUrl(url);
#else
    static_cast<QTextBrowser *>(m_view)->setHtml(
        QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(url.toString().toHtmlEscaped()));
#endif
}

} // namespace kova::updater
