// The download engine and the document fetch over any answer a server may
// give: a loopback server replies with the input's bytes to every request.
// The first byte chooses the road: a document fetch, a fresh download, or
// one that resumes a partial file (so the ranges are checked too).
#include "fuzz/FuzzSupport.h"
#include "updater/DownloadEngine.h"
#include "updater/HttpFetch.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace kova;
using namespace kova::updater;

namespace
{
QByteArray g_answer;

QTcpServer &server()
{
    static QTcpServer *s = [] {
        auto *srv = new QTcpServer;
        if (!srv->listen(QHostAddress::LocalHost, 0))
            fuzz::fail("cannot listen on the loopback address");
        QObject::connect(srv, &QTcpServer::newConnection, srv, [srv] {
            while (QTcpSocket *socket = srv->nextPendingConnection()) {
                auto *request = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
                    *request += socket->readAll();
                    if (request->contains("\r\n\r\n")) {
                        socket->write(g_answer);
                        socket->disconnectFromHost();
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
                    delete request;
                    socket->deleteLater();
                });
            }
        });
        return srv;
    }();
    return *s;
}

QNetworkAccessManager &manager()
{
    static QNetworkAccessManager *m = [] {
        auto *n = new QNetworkAccessManager;
        // Only the loopback server is ever asked: no proxy, and a redirect
        // is not followed to wherever the input points.
        n->setProxy(QNetworkProxy::NoProxy);
        n->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return n;
    }();
    return *m;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ensureCoreApp();
    const int road = data[0] % 3;
    g_answer = fuzz::bytesOf(data + 1, size - 1);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/files/update.rar").arg(server().serverPort()));

    if (road == 0) {
        constexpr qint64 limit = 4096;
        const FetchResult r = fetchBytes(manager(), url, limit, 3000);
        if (r.ok && r.bytes.size() > limit)
            fuzz::fail("a document beyond the limit was accepted");
        return 0;
    }

    const QString target = fuzz::scratchFolder() + QStringLiteral("/download/update.rar");
    QFile::remove(target);
    QFile::remove(DownloadEngine::partPath(target));
    QFile::remove(DownloadEngine::partInfoPath(target));
    if (road == 2) {
        const QString folder = fuzz::scratchFolder() + QLatin1Char('/');
        fuzz::writeScratch(DownloadEngine::partPath(target).mid(folder.size()), QByteArray(10, 'x'));
        fuzz::writeScratch(DownloadEngine::partInfoPath(target).mid(folder.size()),
                           url.toString().toUtf8() + "\n\"etag-1\"\n");
    }
    DownloadEngine engine(manager());
    engine.setStallTimeout(3000);
    engine.start(url, target);
    const DownloadEngine::Result result = engine.wait();
    const bool present = QFileInfo::exists(target);
    if (result == DownloadEngine::Result::Success) {
        if (!present || QFileInfo(target).size() != engine.received())
            fuzz::fail("a download reported whole is not on disk whole");
        if (engine.total() >= 0 && engine.total() != engine.received())
            fuzz::fail("a download shorter or longer than announced passed");
    } else if (present) {
        fuzz::fail("a failed download left the file in place");
    }
    return 0;
}
