#include "DownloadEngine.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace kova::updater {

namespace {
constexpr qint64 ReadChunk = 256 * 1024;
// The network layer may buffer this much before we read it.
constexpr qint64 ReadBuffer = 1024 * 1024;
} // namespace

DownloadEngine::DownloadEngine(QNetworkAccessManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
}

DownloadEngine::~DownloadEngine()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_file)
        m_file->cancelWriting();
}

double DownloadEngine::elapsed() const
{
    return m_clock.isValid() ? m_clock.nsecsElapsed() / 1e9 : 0.0;
}

void DownloadEngine::start(const QUrl &url, const QString &localPath, const QString &user,
                           const QString &password, const QString &sha256)
{
    m_localPath = localPath;
    m_sha256 = sha256.toLower();
    m_statusLine.clear();
    m_errorText.clear();
    m_received = 0;
    m_total = -1;
    m_bodyOpen = false;
    m_lastProgress = -1;
    m_hash.reset();
    m_file.reset();
    m_result = Result::Running;

    QNetworkRequest request(url);
    // The body must arrive as the server holds it: its length is checked
    // against "Content-Length".
    request.setRawHeader("Accept-Encoding", "identity");
    if (!user.isEmpty() || !password.isEmpty())
        request.setRawHeader("Authorization",
                             "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64());
    m_reply = m_manager.get(request);
    m_reply->setReadBufferSize(ReadBuffer);
    m_clock.start();
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadEngine::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadEngine::onFinished);
}

void DownloadEngine::cancel()
{
    if (m_result != Result::Running)
        return;
    finish(Result::Cancelled);
}

DownloadEngine::Result DownloadEngine::wait()
{
    if (m_result != Result::Running)
        return m_result;
    QEventLoop loop;
    connect(this, &DownloadEngine::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return m_result;
}

bool DownloadEngine::ensureFile()
{
    if (m_bodyOpen)
        return true;
    m_bodyOpen = true;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_total = length.isValid() ? length.toLongLong() : -1;
    QDir().mkpath(QFileInfo(m_localPath).absolutePath());
    m_file = std::make_unique<QSaveFile>(m_localPath);
    // Never write straight into the target: a broken transfer must not leave
    // half a file under the archive's name.
    m_file->setDirectWriteFallback(false);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_errorText = m_file->errorString();
        return false;
    }
    Q_EMIT bodyStarted(m_total);
    Q_EMIT progress(0, m_total);
    return true;
}

bool DownloadEngine::drain()
{
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(ReadChunk);
        if (chunk.isEmpty())
            break;
        if (m_file->write(chunk) != chunk.size()) {
            m_errorText = m_file->errorString();
            return false;
        }
        if (!m_sha256.isEmpty())
            m_hash.addData(chunk);
        m_received += chunk.size();
    }
    const qint64 now = m_clock.elapsed();
    if (m_lastProgress < 0 || now - m_lastProgress >= ProgressIntervalMs) {
        m_lastProgress = now;
        Q_EMIT progress(m_received, m_total);
    }
    return true;
}

void DownloadEngine::onReadyRead()
{
    if (m_result != Result::Running || !m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        // An error page: its text is not wanted.
        m_reply->readAll();
        return;
    }
    if (!ensureFile() || !drain())
        finish(Result::WriteError);
}

void DownloadEngine::onFinished()
{
    if (m_result != Result::Running || !m_reply)
        return;
    const QVariant statusAttr = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.toInt();
    if (!statusAttr.isValid() || status == 0) {
        m_errorText = m_reply->errorString();
        finish(Result::NoConnection);
        return;
    }
    if (status != 200) {
        const bool h2 = m_reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
        m_statusLine = (h2 ? QStringLiteral("HTTP/2 ") : QStringLiteral("HTTP/1.1 ")) + QString::number(status)
                       + QLatin1Char(' ')
                       + m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        finish(status == 401 ? Result::Unauthorized : status == 404 ? Result::NotFound : Result::OtherResponse);
        return;
    }
    if (!ensureFile() || !drain()) {
        finish(Result::WriteError);
        return;
    }
    Q_EMIT progress(m_received, m_total);
    if (m_reply->error() != QNetworkReply::NoError) {
        m_errorText = m_reply->errorString();
        finish(Result::Incomplete);
        return;
    }
    if (m_total >= 0 && m_received != m_total) {
        finish(Result::Incomplete);
        return;
    }
    if (m_received == 0) {
        finish(Result::Empty);
        return;
    }
    if (!m_sha256.isEmpty() && QString::fromLatin1(m_hash.result().toHex()) != m_sha256) {
        finish(Result::ChecksumMismatch);
        return;
    }
    if (!m_file->commit()) {
        m_errorText = m_file->errorString();
        m_file.reset();
        finish(Result::WriteError);
        return;
    }
    m_file.reset();
    finish(Result::Success);
}

void DownloadEngine::discardFile()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset(); // QSaveFile removes its temporary file
        // An older copy under the same name is not the file asked for.
        QFile::remove(m_localPath);
    }
}

void DownloadEngine::finish(Result result)
{
    m_result = result;
    if (result != Result::Success)
        discardFile();
    if (m_reply) {
        m_reply->disconnect(this);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    Q_EMIT finished(result);
}

} // namespace kova::updater
