#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QNetworkAccessManager;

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

    bool hasTransportError() const { return networkError != QNetworkReply::NoError; }
    bool isSuccess() const { return !hasTransportError() && statusCode && *statusCode >= 200 && *statusCode < 300; }
    // Value of the first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// The process-wide HTTP client. Spreads requests over a pool of QNetworkAccessManagers, because one
// manager opens at most six HTTP/1.1 connections per host and the batch operations need far more
// in flight. HTTP/2 is used where the server offers it over TLS.
//
// Completions are delivered later through the event loop of the thread that called `send`, and
// never once `context` is destroyed.
class HttpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpClient)

public:
    using Completion = std::function<void(const HttpResponse &)>;

    static constexpr int defaultTransferTimeoutMs = 60000;
    static constexpr int deletionTransferTimeoutMs = 30000;
    static constexpr int defaultPoolSize = 40;

    explicit HttpClient(int poolSize = defaultPoolSize, QObject *parent = nullptr);
    ~HttpClient() override;

    // Sends `body` (may be empty). A request without its own transfer time-out gets the default one.
    void send(const QByteArray &method, QNetworkRequest request, const QByteArray &body, const QObject *context,
              Completion completion);
    // Streams the body from `body`, which the client owns from now on and reads on demand. The
    // request must carry a Content-Length header matching the device's size.
    void send(const QByteArray &method, QNetworkRequest request, std::unique_ptr<QIODevice> body,
              const QObject *context, Completion completion);

    // Requests sent and not yet finished.
    int inFlight() const;

private:
    void start(const QByteArray &method, QNetworkRequest request, const QByteArray &body,
               std::unique_ptr<QIODevice> device, const QObject *context, Completion completion);
    size_t pickManager();

    // Qt opens at most this many HTTP/1.1 connections per host and manager.
    static constexpr int connectionsPerManager = 6;

    int m_poolSize = defaultPoolSize;
    std::vector<QNetworkAccessManager *> m_managers;
    std::vector<int> m_load;
    int m_inFlight = 0;
};
