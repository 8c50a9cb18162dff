#pragma once

#include "api/ConnectionSpread.h"
#include "api/RetryPolicy.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QNetworkAccessManager;
class RequestWindow;

// What one exchange brought back. `statusCode` is absent when no HTTP answer arrived; a transport
// failure (refused connection, time-out, dropped connection, bad TLS) is in `networkError`, which
// stays NoError for any complete HTTP answer whatever its status.
struct HttpResponse
{
    std::optional<int> statusCode;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString errorString;
    // Retries made before this answer, and whether an earlier attempt of it ended without an
    // answer (so a DELETE may already have taken effect).
    int retries = 0;
    bool earlierAttemptLostItsAnswer = false;

    bool hasTransportError() const { return networkError != QNetworkReply::NoError; }
    bool isSuccess() const { return !hasTransportError() && statusCode && *statusCode >= 200 && *statusCode < 300; }
    // Value of the first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// The process-wide HTTP client. Spreads requests over a pool of QNetworkAccessManagers, because one
// manager opens at most six HTTP/1.1 connections per host and the batch operations need far more
// in flight. Over TLS, HTTP/2 is offered; once a server answered by it, its requests share one
// connection per manager as streams (api/ConnectionSpread). Plain http:// stays HTTP/1.1.
//
// Completions are delivered later through the event loop of the thread that called `send`, and
// never once `context` is destroyed.
class HttpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpClient)

public:
    using Completion = std::function<void(const HttpResponse &)>;

    // How one exchange may be retried.
    struct SendOptions
    {
        // Asked before each retry; false ends the exchange with the answer in hand (a cancelled run,
        // a profile deleted meanwhile).
        std::function<bool()> mayRetry;
        // Part of a batch run: a 429 is flow control; the request waits as told and goes again
        // without using up one of its retries, at most maxRateLimitWaits times.
        bool rateLimitIsFlowControl = false;
        // The run's window: every attempt waits for room in it, and its answers widen or narrow it.
        std::shared_ptr<RequestWindow> window;
        // Hears the body go out (bytes sent, total); returning false aborts the transfer.
        std::function<bool(qint64 sent, qint64 total)> uploadProgress;
        // Download mode: the body of a 2xx answer is written to this device as it arrives and is not
        // kept in the response; neither the answer deadline nor the answer size cap applies to it,
        // only the idle time-out. An attempt that wrote part of a body is not tried again.
        QPointer<QIODevice> sink;
        // Hears a download arrive (bytes received, total or -1); returning false aborts it.
        std::function<bool(qint64 received, qint64 total)> downloadProgress;
    };
    static constexpr int maxRateLimitWaits = 20;

    static constexpr int defaultTransferTimeoutMs = 60000;
    static constexpr int deletionTransferTimeoutMs = 30000;
    static constexpr int defaultPoolSize = 40;
    // Bounds on what one answer may cost, whatever the server sends.
    static constexpr qint64 defaultMaxAnswerBytes = 64 * 1024 * 1024;
    static constexpr qint64 defaultMaxHeaderBytes = 64 * 1024;
    static constexpr int defaultAnswerDeadlineMs = 120'000;

    explicit HttpClient(int poolSize = defaultPoolSize, QObject *parent = nullptr);
    ~HttpClient() override;

    // Sends `body` (may be empty). A request without its own transfer time-out gets the default one.
    void send(const QByteArray &method, QNetworkRequest request, const QByteArray &body, const QObject *context,
              Completion completion);
    void send(const QByteArray &method, QNetworkRequest request, const QByteArray &body, const QObject *context,
              const SendOptions &options, Completion completion);
    // Streams the body from `body`, which the client owns from now on and reads on demand. The
    // request must carry a Content-Length header matching the device's size.
    void send(const QByteArray &method, QNetworkRequest request, std::unique_ptr<QIODevice> body,
              const QObject *context, Completion completion);
    void send(const QByteArray &method, QNetworkRequest request, std::unique_ptr<QIODevice> body,
              const QObject *context, const SendOptions &options, Completion completion);

    // Requests sent and not yet finished.
    int inFlight() const;

    // Retries after a failed attempt (connection errors, time-outs, 408, 409, 429, 5xx): 0 to 10.
    void setMaxRetries(int maxRetries);
    int maxRetries() const;

    // An answer body (decompressed) longer than this is abandoned as it arrives: "answer too large".
    void setMaxAnswerBytes(qint64 bytes);
    qint64 maxAnswerBytes() const;
    // Answer headers longer than this in total end the request: "answer headers too large".
    void setMaxHeaderBytes(qint64 bytes);
    qint64 maxHeaderBytes() const;
    // Each attempt of a request whose body is in memory must be answered in full within this time,
    // however slowly the bytes keep coming; streamed uploads have only the idle time-out.
    void setAnswerDeadlineMs(int ms);
    int answerDeadlineMs() const;

    // The TLS configuration of every request; by default the system's trust plus SSL_CERT_FILE and
    // SSL_CERT_DIR (api/TrustStore.h).
    void setSslConfiguration(const QSslConfiguration &configuration);
    QSslConfiguration sslConfiguration() const;

private:
    struct Exchange;
    struct Attempt;
    void attempt(const std::shared_ptr<Exchange> &exchange);
    void sendNow(const std::shared_ptr<Exchange> &exchange);
    void finishAttempt(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                       QNetworkReply *reply, size_t index, const QString &origin);
    void readArrived(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                     QNetworkReply *reply);
    void checkHead(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                   QNetworkReply *reply);
    static bool writesToSink(const std::shared_ptr<Exchange> &exchange, QNetworkReply *reply);
    void giveUp(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state, QNetworkReply *reply,
                const QString &logText, const QString &reason);
    void deliver(const std::shared_ptr<Exchange> &exchange, HttpResponse response);
    size_t pickManager(const QString &origin);
    void watchDeadline(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                       QNetworkReply *reply);
    void forgetDeadline(Attempt &state);
    void deadlinesPassed();
    void armDeadlineTimer();

    // Attempts bounded by the answer deadline, soonest first: one timer serves them all, so an attempt
    // costs no timer object of its own. Keyed by (deadline, sequence) so equal deadlines stay apart.
    struct DeadlineEntry
    {
        std::shared_ptr<Exchange> exchange;
        std::shared_ptr<Attempt> state;
        QNetworkReply *reply = nullptr;
    };
    using DeadlineKey = std::pair<qint64, quint64>;
    std::map<DeadlineKey, DeadlineEntry> m_deadlines;
    quint64 m_deadlineSequence = 0;
    QElapsedTimer m_clock;
    QTimer m_deadlineTimer;

    std::vector<QNetworkAccessManager *> m_managers;
    ConnectionSpread m_spread;
    int m_inFlight = 0;
    RetryPolicy m_retryPolicy;
    qint64 m_maxAnswerBytes = defaultMaxAnswerBytes;
    qint64 m_maxHeaderBytes = defaultMaxHeaderBytes;
    int m_answerDeadlineMs = defaultAnswerDeadlineMs;
    // Set by setSslConfiguration; otherwise the process's (read on the first HTTPS request, so a client
    // that never speaks TLS never loads the TLS backend).
    std::optional<QSslConfiguration> m_sslConfiguration;
};
