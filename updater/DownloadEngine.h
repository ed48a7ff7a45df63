#pragma once
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace kova::updater {

// Fetches one file over HTTP and streams the body to disk. The body goes to
// a temporary file beside the target, which replaces the target only when
// every byte announced by "Content-Length" (or, without it, the whole body)
// has arrived and, when a SHA-256 was given, matches it. Nothing is ever
// held whole in memory.
class DownloadEngine : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Running,
        Success,
        Cancelled,
        Unauthorized,      // 401
        NotFound,          // 404
        NoConnection,      // no HTTP status at all
        OtherResponse,     // any other status; see statusLine()
        Incomplete,        // the body ended early or the transfer broke off
        Empty,             // a 200 without a body
        WriteError,        // the file could not be created or written
        ChecksumMismatch,  // the body does not match the catalogue's SHA-256
    };
    Q_ENUM(Result)

    explicit DownloadEngine(QNetworkAccessManager &manager, QObject *parent = nullptr);
    ~DownloadEngine() override;

    // Progress is reported at most this often.
    static constexpr int ProgressIntervalMs = 250;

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
    qint64 received() const { return m_received; }
    // "Content-Length", or -1 when the server did not send one.
    qint64 total() const { return m_total; }
    // Seconds since the request was sent.
    double elapsed() const;

Q_SIGNALS:
    // The server answered 200 and the body begins.
    void bodyStarted(qint64 total);
    void progress(qint64 received, qint64 total);
    void finished(kova::updater::DownloadEngine::Result result);

private:
    void onReadyRead();
    void onFinished();
    bool ensureFile();
    bool drain();
    void finish(Result result);
    void discardFile();

    QNetworkAccessManager &m_manager;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QElapsedTimer m_clock;
    qint64 m_lastProgress = -1;
    QString m_localPath;
    QString m_sha256;
    QString m_statusLine;
    QString m_errorText;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_bodyOpen = false;
    Result m_result = Result::Success;
};

} // namespace kova::updater
