/*
 * Fetches a small document into memory by waiting on a local event loop, and tells a fetched web
 * page apart from the text that was asked for. fetchBytes gathers the body as it arrives and
 * aborts once the announced or gathered length passes maxBytes. It then reports one failure cause,
 * checking size first, then transport error, then a status outside 2xx. isWebPage judges first by
 * the normalised content type and then by the opening tag of the body.
 */
#include "updater/HttpFetch.h"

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
    // Set by either handler. Once it is true, later chunks and the final read are skipped, and the
    // bytes are cleared below.
    bool tooLarge = false;
    // A length announced past the limit fails before any of the body comes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (tooLarge)
            return;
        result.bytes += reply->readAll();
        // The check follows the append: with maxBytes 100 and chunks of 60, the second chunk
        // brings the total to 120 and aborts.
        if (result.bytes.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would never emit finished into this loop, so exec is
    // skipped in that case.
    if (!reply->isFinished())
        loop.exec();
    if (!tooLarge)
        result.bytes += reply->readAll();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // "Text/HTML; charset=UTF-8" becomes "text/html".
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader)
                             .toString()
                             .section(QLatin1Char(';'), 0, 0)
                             .trimmed()
                             .toLower()
                             .toLatin1();
    // Size is checked first because the abort also leaves an error on the reply, which would
    // otherwise hide the real cause.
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

bool isWebPage(const FetchResult &result)
{
    if (result.contentType == "text/html" || result.contentType == "application/xhtml+xml")
        return true;
    // Served under another type: a page is known by its first tag.
    QByteArray start = result.bytes.left(256).trimmed().toLower();
    if (start.startsWith("\xef\xbb\xbf"))
        start = start.mid(3).trimmed();
    for (const char *tag : {"<!doctype html", "<html", "<head", "<body"}) {
        const qsizetype n = qsizetype(qstrlen(tag));
        // The tag must end the text or be followed by '>' or white space: "<header>" starts with
        // "<head", but the next character is 'e', so it does not count.
        if (start.startsWith(tag) && (start.size() == n || QByteArray("> \t\r\n").contains(start.at(n))))
            return true;
    }
    return false;
}

} // namespace kova::updater
