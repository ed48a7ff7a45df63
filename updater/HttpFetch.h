#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace kova::updater
{

struct FetchResult {
    bool ok = false;
    int status = 0; // HTTP status, 0 when none arrived
    QByteArray bytes;
    QString error;
    QByteArray contentType; // as the server named it, lower case, without parameters
};

// Whether a fetched document is a web page (a server's error or log-in page
// answered with 200) rather than the text file asked for.
bool isWebPage(const FetchResult &result);

// Fetches a whole (small) document into memory, letting events run while it
// waits. A body above maxBytes (or announced so), a status other than 2xx, a
// transport error or no byte for stallMs is a failure.
FetchResult fetchBytes(QNetworkAccessManager &manager, const QUrl &url, qint64 maxBytes = 16 * 1024 * 1024,
                       int stallMs = 30000);

} // namespace kova::updater
