#pragma once
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "updater/UpdaterConfig.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace kova::updater
{

// Fetches one file over HTTP and streams the body to disk. The body goes to
// a partial file beside the target (".<name>.part"), which becomes the target
// only when every byte announced has arrived and, when a SHA-256 was given,
// matches it. Nothing is ever held whole in memory.
//
// A transfer that breaks off keeps its partial file, with the address and
// the server's validator (a strong "ETag" or "Last-Modified") beside it in
// ".<name>.part.info". The next start for the same address asks only for the
// rest ("Range" with "If-Range"); a server that ignores ranges, or whose file
// has changed since, answers with the whole file and the download starts
// over. Cancel and a failed checksum discard the partial file.
class DownloadEngine : public QObject
{
    Q_OBJECT
public:
    enum class Result {
        Running,
        Success,
        Cancelled,
        Unauthorized,     // 401
        NotFound,         // 404
        NoConnection,     // an answer that is no HTTP status at all
        OtherResponse,    // any other status; see statusLine()
        Incomplete,       // the body ended early or the transfer broke off
        Empty,            // a 200 without a body
        WriteError,       // the file could not be created or written
        ChecksumMismatch, // the body does not match the catalogue's SHA-256
        TransportError,   // the request failed before any answer; see errorText()
        Stalled,          // no byte arrived for the stall time-out
        TooSlow,          // below the minimum rate, or past the deadline; see errorText()
        TooLarge,         // longer than the catalogue's size allows
    };
    Q_ENUM(Result)

    explicit DownloadEngine(QNetworkAccessManager &manager, QObject *parent = nullptr);
    ~DownloadEngine() override;

    // Progress is reported at most this often.
    static constexpr int ProgressIntervalMs = 250;
    static constexpr int DefaultStallTimeoutMs = 30000;

    // A transfer fails when no byte arrives for this long (0: never).
    void setStallTimeout(int ms) { m_stallMs = ms; }
    // ... when it is slower than the minimum rate over the window, or lasts
    // longer than the deadline.
    void setLimits(const TransferLimits &limits) { m_limits = limits; }
    // ... when its body is (or is announced) longer than this (0: no cap).
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    // The cap for an archive from the size its catalogue line shows ("2 KB",
    // "1.46 MB", "999 bytes"): twice that and 64 KB more, for a size rounded
    // down; 0 for a text that gives no size.
    static qint64 capFromSizeText(const QString &size);
    int stallTimeout() const { return m_stallMs; }

    void start(const QUrl &url, const QString &localPath, const QString &user = QString(),
               const QString &password = QString(), const QString &sha256 = QString());
    // Stops the transfer; no file is left.
    void cancel();
    // Lets events run until the transfer has finished.
    Result wait();

    bool isRunning() const { return m_result == Result::Running; }
    Result result() const { return m_result; }
    // "HTTP/1.1 403 Forbidden" for a response other than 200.
    QString statusLine() const { return m_statusLine; }
    QString errorText() const { return m_errorText; }
    // Bytes of the file present so far, those of an earlier try included.
    qint64 received() const { return m_received; }
    // Bytes that came over the network in this try.
    qint64 fetched() const { return m_received - m_resumedFrom; }
    // Where this try took up an earlier partial file (0: from the start).
    qint64 resumedFrom() const { return m_resumedFrom; }
    // The whole file's length, or -1 when the server did not say.
    qint64 total() const { return m_total; }
    // Seconds since the request was sent.
    double elapsed() const;

    // The partial file kept for a target, and its record.
    static QString partPath(const QString &localPath);
    static QString partInfoPath(const QString &localPath);

Q_SIGNALS:
    // The server answered and the body begins (at resumedFrom()).
    void bodyStarted(qint64 total);
    void progress(qint64 received, qint64 total);
    void finished(kova::updater::DownloadEngine::Result result);

private:
    void sendRequest(bool resume);
    void onReadyRead();
    void onFinished();
    void onStalled();
    void checkPace();
    // Running when the body may flow, else the failure.
    Result openBody();
    bool drain();
    void finish(Result result);
    void discardPartial();
    bool keepPartialForResume() const;

    QNetworkAccessManager &m_manager;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QElapsedTimer m_clock;
    QTimer m_stallTimer;
    QTimer m_paceTimer;
    QList<std::pair<qint64, qint64>> m_paceSamples; // (ms since start, bytes received)
    TransferLimits m_limits;
    qint64 m_maxBytes = 0;
    int m_stallMs = DefaultStallTimeoutMs;
    qint64 m_lastProgress = -1;
    QUrl m_url;
    QString m_user;
    QString m_password;
    QString m_localPath;
    QString m_sha256;
    QString m_statusLine;
    QString m_errorText;
    QByteArray m_validator; // sent as "If-Range"
    qint64 m_received = 0;
    qint64 m_resumedFrom = 0;
    qint64 m_total = -1;
    bool m_bodyOpen = false;
    bool m_tooLarge = false;
    bool m_askedForRange = false;
    Result m_result = Result::Success;
};

} // namespace kova::updater
