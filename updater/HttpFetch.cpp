#include "HttpFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kova::updater
{

FetchResult fetchBytes(QNetworkAccessManager &manager, const QUrl &url, qint64 maxBytes, int stallMs)
{
    FetchResult result;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = QStringLiteral("Invalid address: ") + url.toString();
        return result;
    }
    QNetworkRequest request(url);
    // Give up on a server that stops sending (the time-out restarts with
    // every byte).
    request.setTransferTimeout(stallMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        result.bytes += reply->readAll();
        if (result.bytes.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!tooLarge)
        result.bytes += reply->readAll();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        result.error = QStringLiteral("The document is too large.");
        result.bytes.clear();
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (result.status < 200 || result.status > 299) {
        result.error = QStringLiteral("HTTP status ") + QString::number(result.status);
    } else {
        result.ok = true;
    }
    reply->deleteLater();
    return result;
}

} // namespace kova::updater
