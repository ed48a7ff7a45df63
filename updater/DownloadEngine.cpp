/*
 * Fetches one file over HTTP into a hidden part file beside the target. It renames that file into
 * place only after its length, non-emptiness and optional SHA-256 have passed. When a sidecar info
 * file names the same address and a validator, start asks only for the missing tail with Range and
 * If-Range. openBody then decides from the status whether to append or start over. onReadyRead and
 * onFinished feed the reply through drain, while the stall and pace timers watch for silence, a
 * deadline and a low rate. Every end goes through finish, which keeps or deletes the part file,
 * releases the reply and emits finished, on which wait blocks.
 */
#include "updater/DownloadEngine.h"
#include "common/AtomicFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cstdio>

namespace kova::updater
{

namespace
{
// Reads are taken 256 KiB at a time; the same size is used to hash a part file already on disk.
constexpr qint64 ReadChunk = 256 * 1024;
// The network layer may buffer this much before we read it.
constexpr qint64 ReadBuffer = 1024 * 1024;

// The sidecar file's content: the address on the first line and the validator on the second.
struct PartInfo {
    QString url;
    QByteArray validator;
};

PartInfo readPartInfo(const QString &path)
{
    QFile f(path);
    // A missing, unreadable or oversized (over 64 KiB) info file, or one with fewer than two
    // lines, gives empty fields, which start treats as nothing to resume.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 2)
        return {};
    return {QString::fromUtf8(lines.at(0)), lines.at(1).trimmed()};
}

// A validator that "If-Range" may carry: a strong entity tag, else the date.
QByteArray validatorOf(QNetworkReply *reply)
{
    const QByteArray etag = reply->rawHeader("ETag").trimmed();
    // Weak tags (W/...) are skipped because If-Range takes only a strong validator. With neither
    // header the result is empty and the download cannot be resumed.
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return reply->rawHeader("Last-Modified").trimmed();
}

// "bytes 100-999/1000": the first byte and the whole length (-1 for "*").
bool parseContentRange(const QByteArray &header, qint64 &first, qint64 &length)
{
    static const QRegularExpression re(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto m = re.match(QString::fromLatin1(header.trimmed()));
    if (!m.hasMatch())
        return false;
    first = m.captured(1).toLongLong();
    length = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong();
    return true;
}
} // namespace

DownloadEngine::DownloadEngine(QNetworkAccessManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    // The stall timer fires once and is restarted on every sign of life; the pace timer checks the
    // deadline and rate four times a second.
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &DownloadEngine::onStalled);
    m_paceTimer.setInterval(250);
    connect(&m_paceTimer, &QTimer::timeout, this, &DownloadEngine::checkPace);
}

// Turns the catalogue's size text into a byte cap with room to spare: twice the size plus 64 KiB,
// so "1.5 MB" (1572864 bytes) gives 3211264. A comma may be the decimal mark and units are binary
// and case-blind; a bare number is bytes. Text that does not match, or more than 1e15 bytes, gives
// 0, which leaves the download uncapped.
qint64 DownloadEngine::capFromSizeText(const QString &size)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)\\s*(bytes?|b|kb|k|mb|m|gb|g)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(size);
    if (!m.hasMatch())
        return 0;
    QString number = m.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    const QString unit = m.captured(2).toLower();
    double bytes = number.toDouble();
    if (unit.startsWith(QLatin1Char('k')))
        bytes *= 1024.0;
    else if (unit.startsWith(QLatin1Char('m')))
        bytes *= 1024.0 * 1024.0;
    else if (unit.startsWith(QLatin1Char('g')))
        bytes *= 1024.0 * 1024.0 * 1024.0;
    if (bytes > 1e15)
        return 0;
    return qint64(bytes) * 2 + 64 * 1024;
}

// The deadline is measured from start; a rate is judged only when both a minimum rate and a window
// are set.
void DownloadEngine::checkPace()
{
    if (m_result != Result::Running)
        return;
    const qint64 now = m_clock.elapsed();
    if (m_limits.deadlineMs > 0 && now > m_limits.deadlineMs) {
        m_errorText =
            QStringLiteral("the transfer took longer than %1 seconds.").arg(m_limits.deadlineMs / 1000.0);
        finish(Result::TooSlow);
        return;
    }
    if (m_limits.minRate <= 0 || m_limits.rateWindowMs <= 0)
        return;
    // Samples are (time, received) pairs. With a 10000 ms window at 10250 ms, the sample at 0 is
    // dropped because the one at 250 is already a whole window back. The rate is then taken over
    // 250..10250, where 5000 bytes gives 500 bytes a second. No rate is judged before a whole
    // window has passed.
    m_paceSamples.append({now, m_received});
    // The oldest sample that is still a whole window back.
    while (m_paceSamples.size() > 1 && m_paceSamples.at(1).first <= now - m_limits.rateWindowMs)
        m_paceSamples.removeFirst();
    const auto &[then, had] = m_paceSamples.first();
    if (now - then < m_limits.rateWindowMs)
        return;
    const double rate = double(m_received - had) * 1000.0 / double(now - then);
    if (rate < double(m_limits.minRate)) {
        m_errorText = QStringLiteral("the transfer was slower than %1 bytes a second for %2 seconds.")
                          .arg(m_limits.minRate)
                          .arg(m_limits.rateWindowMs / 1000.0);
        finish(Result::TooSlow);
    }
}

DownloadEngine::~DownloadEngine()
{
    // The reply is disconnected first so aborting it cannot call back into an engine being
    // destroyed; deleteLater leaves its deletion to the event loop.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

// The part file is hidden beside the target: "/d/a.zip" gives "/d/.a.zip.part" and its info file
// "/d/.a.zip.part.info". Being in the same folder lets the final rename replace the target in one
// step.
QString DownloadEngine::partPath(const QString &localPath)
{
    const QFileInfo info(localPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

QString DownloadEngine::partInfoPath(const QString &localPath)
{
    return partPath(localPath) + QStringLiteral(".info");
}

double DownloadEngine::elapsed() const
{
    // Seconds since start, or 0 before the first start.
    return m_clock.isValid() ? m_clock.nsecsElapsed() / 1e9 : 0.0;
}

void DownloadEngine::start(const QUrl &url, const QString &localPath, const QString &user,
                           const QString &password, const QString &sha256)
{
    // Every per-transfer field is reset, so the same engine can be started again; the stall time,
    // limits and byte cap set beforehand are kept. The checksum is lower-cased to match the
    // lower-case hex computed at the end.
    m_url = url;
    m_user = user;
    m_password = password;
    m_localPath = localPath;
    m_sha256 = sha256.toLower();
    m_statusLine.clear();
    m_errorText.clear();
    m_validator.clear();
    m_received = 0;
    m_resumedFrom = 0;
    m_total = -1;
    m_bodyOpen = false;
    m_tooLarge = false;
    m_lastProgress = -1;
    m_hash.reset();
    m_file.reset();
    m_result = Result::Running;

    // An earlier try of the same address left part of the file: ask for the rest.
    const PartInfo info = readPartInfo(partInfoPath(localPath));
    const qint64 have = QFileInfo(partPath(localPath)).size();
    // Resuming needs the very same address text, a stored validator and a non-empty part. Anything
    // else deletes the old part and info, so the download begins at byte 0.
    const bool resume = info.url == url.toString() && !info.validator.isEmpty() && have > 0;
    if (resume) {
        m_resumedFrom = have;
        m_validator = info.validator;
    } else {
        QFile::remove(partPath(localPath));
        QFile::remove(partInfoPath(localPath));
    }
    m_clock.start();
    m_paceSamples = {{0, m_received}};
    // The pace timer runs only when a deadline or a complete rate rule is set.
    if (m_limits.deadlineMs > 0 || (m_limits.minRate > 0 && m_limits.rateWindowMs > 0))
        m_paceTimer.start();
    sendRequest(resume);
}

void DownloadEngine::sendRequest(bool resume)
{
    QNetworkRequest request(m_url);
    // The body must arrive as the server holds it: its length is checked
    // against "Content-Length" and a resumed body is appended byte for byte.
    request.setRawHeader("Accept-Encoding", "identity");
    // Basic credentials are sent when either the user or the password is non-empty.
    if (!m_user.isEmpty() || !m_password.isEmpty())
        request.setRawHeader("Authorization",
                             "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64());
    // This flag is what lets a 206 answer be accepted later; without a range request, a 206 counts
    // as an error status.
    m_askedForRange = resume;
    if (resume) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_resumedFrom) + '-');
        // The rest only if the file is still the one begun; else the whole new one.
        request.setRawHeader("If-Range", m_validator);
    }
    m_reply = m_manager.get(request);
    m_reply->setReadBufferSize(ReadBuffer);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadEngine::onReadyRead);
    // New headers count as activity and restart the stall timer, as data does in onReadyRead.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_stallMs > 0)
            m_stallTimer.start(m_stallMs);
    });
    connect(m_reply, &QNetworkReply::finished, this, &DownloadEngine::onFinished);
    // Started here as well, the stall timer also covers the wait for the first response.
    if (m_stallMs > 0)
        m_stallTimer.start(m_stallMs);
}

void DownloadEngine::cancel()
{
    // A transfer that has already ended is left as it ended.
    if (m_result != Result::Running)
        return;
    finish(Result::Cancelled);
}

DownloadEngine::Result DownloadEngine::wait()
{
    // A transfer that already ended returns its result at once; otherwise a nested event loop runs
    // until finished is emitted.
    if (m_result != Result::Running)
        return m_result;
    QEventLoop loop;
    connect(this, &DownloadEngine::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return m_result;
}

DownloadEngine::Result DownloadEngine::openBody()
{
    // The body is opened once per transfer, by whichever of onReadyRead or onFinished comes first.
    if (m_bodyOpen)
        return Result::Running;
    m_bodyOpen = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The target's folder is created first so the part file can be written beside it.
    QDir().mkpath(QFileInfo(m_localPath).absolutePath());
    // Unbuffered: the network's chunks go straight to the file.
    m_file = std::make_unique<QFile>(partPath(m_localPath));
    if (status == 206) {
        qint64 first = -1;
        // A malformed Content-Range, or a range that does not start where the part ends, would
        // corrupt the file. Clearing the validator makes finish delete the part, so the next try
        // starts at byte 0.
        if (!parseContentRange(m_reply->rawHeader("Content-Range"), first, m_total) ||
            first != m_resumedFrom) {
            m_errorText = QStringLiteral("The server sent another part of the file than the one asked for.");
            m_validator.clear(); // the partial file is of no further use
            return Result::Incomplete;
        }
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            m_errorText = m_file->errorString();
            return Result::WriteError;
        }
        if (!m_sha256.isEmpty()) {
            // The checksum covers the whole file, the part already here too.
            QFile have(partPath(m_localPath));
            if (!have.open(QIODevice::ReadOnly)) {
                m_errorText = have.errorString();
                return Result::WriteError;
            }
            while (!have.atEnd())
                m_hash.addData(have.read(ReadChunk));
        }
        // Counting starts at the bytes already on disk, so progress, the length check and the cap
        // all refer to the whole file.
        m_received = m_resumedFrom;
    } else {
        // The whole file: a server without ranges, or a file that changed.
        m_resumedFrom = 0;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
        // A 200 answer to an If-Range request means the file changed, so the part is truncated and
        // the new validator replaces the old one.
        m_validator = validatorOf(m_reply);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            m_errorText = m_file->errorString();
            return Result::WriteError;
        }
        // The info file is written before any body byte, so an interrupted transfer leaves what
        // start needs to resume. Without a validator it is removed, and the part can only be
        // discarded.
        if (m_validator.isEmpty())
            QFile::remove(partInfoPath(m_localPath));
        else
            writeFileAtomically(partInfoPath(m_localPath),
                                m_url.toString().toUtf8() + '\n' + m_validator + '\n');
    }
    // The cap is checked against the announced length before any body byte is written; for 206
    // that length is the whole file's.
    if (m_maxBytes > 0 && m_total > m_maxBytes) {
        m_errorText =
            QStringLiteral("the server announced %1 bytes, more than the catalogue allows.").arg(m_total);
        m_validator.clear();
        return Result::TooLarge;
    }
    Q_EMIT bodyStarted(m_total);
    Q_EMIT progress(m_received, m_total);
    return Result::Running;
}

bool DownloadEngine::drain()
{
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(ReadChunk);
        if (chunk.isEmpty())
            break;
        // A short write fails the transfer with the file's error text.
        if (m_file->write(chunk) != chunk.size()) {
            m_errorText = m_file->errorString();
            return false;
        }
        if (!m_sha256.isEmpty())
            m_hash.addData(chunk);
        m_received += chunk.size();
        // The cap is checked after the chunk is written, so at most one chunk beyond it reaches
        // the part file. Clearing the validator keeps that part from being resumed.
        if (m_maxBytes > 0 && m_received > m_maxBytes) {
            m_errorText = QStringLiteral("the server sent more than the catalogue allows.");
            m_validator.clear();
            m_tooLarge = true;
            return false;
        }
    }
    const qint64 now = m_clock.elapsed();
    // Progress is emitted at most once per ProgressIntervalMs; the first drain always emits.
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
    if (m_stallMs > 0)
        m_stallTimer.start(m_stallMs);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page's body is read and thrown away, so it neither reaches the part file nor fills
    // the read buffer; onFinished reports the status.
    if (status != 200 && !(status == 206 && m_askedForRange)) {
        // An error page: its text is not wanted.
        m_reply->readAll();
        return;
    }
    const Result opened = openBody();
    if (opened != Result::Running)
        finish(opened);
    else if (!drain())
        finish(m_tooLarge ? Result::TooLarge : Result::WriteError);
}

void DownloadEngine::onStalled()
{
    if (m_result != Result::Running)
        return;
    // The seconds get up to three significant digits: 30000 ms reads "30", 2500 ms "2.5".
    m_errorText =
        QStringLiteral("the server sent nothing for %1 seconds.").arg(m_stallMs / 1000.0, 0, 'g', 3);
    finish(Result::Stalled);
}

void DownloadEngine::onFinished()
{
    if (m_result != Result::Running || !m_reply)
        return;
    const QVariant statusAttr = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.toInt();
    // No HTTP status means the request never got a usable answer.
    if (!statusAttr.isValid() || status == 0) {
        const QNetworkReply::NetworkError error = m_reply->error();
        m_errorText = m_reply->errorString();
        // A server that answers with no HTTP status at all (or hangs up at
        // once) is the "no connection" case; a connection refused, a host not
        // found or a time-out is reported with its reason.
        const bool notHttp = error == QNetworkReply::ProtocolFailure || error == QNetworkReply::NoError ||
                             error == QNetworkReply::UnknownNetworkError ||
                             error == QNetworkReply::RemoteHostClosedError;
        finish(notHttp ? Result::NoConnection : Result::TransportError);
        return;
    }
    // 416 answers a range beyond the server's file. The same engine drops the part and asks again
    // from byte 0, while its result stays Running.
    if (status == 416 && m_askedForRange) {
        // The part kept is no beginning of the file the server has now.
        QNetworkReply *old = m_reply;
        old->disconnect(this);
        old->deleteLater();
        m_reply = nullptr;
        QFile::remove(partPath(m_localPath));
        QFile::remove(partInfoPath(m_localPath));
        m_resumedFrom = 0;
        m_validator.clear();
        sendRequest(false);
        return;
    }
    // The status line is rebuilt from the reply's attributes, with the protocol prefix chosen by
    // whether HTTP/2 was used. 401 and 404 get their own results.
    if (status != 200 && !(status == 206 && m_askedForRange)) {
        const bool h2 = m_reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
        m_statusLine = (h2 ? QStringLiteral("HTTP/2 ") : QStringLiteral("HTTP/1.1 ")) +
                       QString::number(status) + QLatin1Char(' ') +
                       m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        finish(status == 401   ? Result::Unauthorized
               : status == 404 ? Result::NotFound
                               : Result::OtherResponse);
        return;
    }
    // A body that saw no readyRead before finished, such as an empty one, is opened here, and
    // anything still buffered is drained.
    const Result opened = openBody();
    if (opened != Result::Running || !drain()) {
        finish(opened != Result::Running ? opened : m_tooLarge ? Result::TooLarge : Result::WriteError);
        return;
    }
    Q_EMIT progress(m_received, m_total);
    // The checks run in order: a reply error, a length that differs from the announced total
    // (skipped when the total is -1), an empty body, then the checksum. The first that fails
    // decides the result.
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
        m_validator.clear(); // a wrong file is not resumed either
        finish(Result::ChecksumMismatch);
        return;
    }
    // The comma expression closes the file before its error is read, so an error from the final
    // close is caught too.
    if (!m_file->flush() || (m_file->close(), m_file->error() != QFileDevice::NoError)) {
        m_errorText = m_file->errorString();
        finish(Result::WriteError);
        return;
    }
    // The file is released and then renamed with POSIX rename, which replaces an existing target
    // in one step because the part lies in the same folder.
    m_file.reset();
    // The complete file takes the target's place in one step.
    if (::rename(QFile::encodeName(partPath(m_localPath)).constData(),
                 QFile::encodeName(m_localPath).constData()) != 0) {
        m_errorText = QStringLiteral("Cannot rename the downloaded file.");
        finish(Result::WriteError);
        return;
    }
    QFile::remove(partInfoPath(m_localPath));
    finish(Result::Success);
}

bool DownloadEngine::keepPartialForResume() const
{
    // Only interruptions keep the part: an incomplete, stalled, too slow or transport-failed
    // transfer whose validator is still set and whose part is non-empty. The paths that find the
    // data wrong clear the validator, so their part is discarded.
    const bool broken = m_result == Result::Incomplete || m_result == Result::Stalled ||
                        m_result == Result::TooSlow || m_result == Result::TransportError;
    return broken && !m_validator.isEmpty() && QFileInfo(partPath(m_localPath)).size() > 0;
}

void DownloadEngine::discardPartial()
{
    // The open file is closed before the part and info files are removed.
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    QFile::remove(partPath(m_localPath));
    QFile::remove(partInfoPath(m_localPath));
}

void DownloadEngine::finish(Result result)
{
    // The result is set first, so every handler that checks for Running ignores signals arriving
    // during or after this cleanup.
    m_result = result;
    m_stallTimer.stop();
    m_paceTimer.stop();
    if (m_file)
        m_file->close();
    // On failure, the part survives only when keepPartialForResume allows it, and once a body was
    // opened the target path is cleared as well.
    if (result != Result::Success) {
        if (!keepPartialForResume())
            discardPartial();
        // An older copy under the same name is not the file asked for.
        if (m_bodyOpen)
            QFile::remove(m_localPath);
    }
    m_file.reset();
    // The reply is disconnected before any abort so its own signals do not re-enter the engine,
    // and it is deleted later because finish may be running inside one of its signal handlers.
    if (m_reply) {
        m_reply->disconnect(this);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // finished is emitted last, after all cleanup, so wait and other listeners see the final
    // state.
    Q_EMIT finished(result);
}

} // namespace kova::updater
