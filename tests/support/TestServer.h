#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// Runs the real quenfold-testserver executable for one test and talks to its control routes.
//
//     TestServer server({{"accounts", QJsonArray{QJsonObject{{"key", "sk-test"}}}}});
//     QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
//     ... point the code under test at server.baseUrl() ...
//     const auto sent = server.requests();
//     QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer sk-test"));
//
// The server is started with "--port 0" on loopback; it ends when this object is destroyed (and, should
// the test crash, when its standard input closes). The seed, faults and record formats are described in
// tools/testserver/README.md.
//
// Every call below is synchronous and uses a blocking socket of its own: it never runs an event loop,
// so no event of the code under test is delivered inside it. Each waits at most a few seconds.
class TestServer final
{
public:
    // One request as the server recorded it.
    struct Request
    {
        qint64 seq = 0;
        // Number of the TCP connection that carried it (1, 2, ... in the order of their first request). A request that
        // the client sent again after its kept-alive connection closed arrives on a new number.
        qint64 connection = 0;
        QString method;
        // Path as received, percent-encoding kept.
        QString path;
        // Query as received (without "?"), percent-encoding kept.
        QString query;
        // Headers in arrival order, names as sent.
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 bodySize = 0;
        QByteArray bodySha256; // lower-case hex
        // The body in full when it was small enough to be recorded (bodyRecorded).
        QByteArray body;
        bool bodyRecorded = false;
        // Status answered, 0 while unanswered or when the connection was dropped.
        int status = 0;
        // "", "status", "drop", "truncate", "malformed", "client_gone", "rate_limit", "server_error" or "refused".
        QString fault;
        // The request reached the accounts (its change happened), even when its answer was dropped.
        bool applied = false;
        // The wait a request refused by the rate limit was told, -1 for any other.
        qint64 retryAfterMs = -1;
        // Server's wall clock at arrival, in ms since the epoch.
        qint64 receivedMs = 0;

        // The first header of this name (case-insensitive), or an empty array.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    // A reply of a direct call to the server.
    struct Reply
    {
        int status = 0; // 0: no HTTP answer (connection refused, dropped, timed out)
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
        QJsonObject json() const; // the body as a JSON object, or empty
    };

    // Starts the server, seeded with seed when it is not empty. Extra command-line arguments are passed on.
    explicit TestServer(const QJsonObject &seed = {}, const QStringList &extraArguments = {});
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Started, printed its base URL and took the seed.
    bool isRunning() const;
    // Why the server is not running, or why the last control call failed.
    QString errorString() const { return m_error; }

    // "http://127.0.0.1:PORT", no trailing slash.
    QUrl baseUrl() const { return m_baseUrl; }
    QString baseUrlText() const { return m_baseUrl.toString(); }
    quint16 port() const { return quint16(m_baseUrl.port()); }

    // Adds to the state at run time (same format as the seed file). Returns false on error.
    bool seed(const QJsonObject &seed);
    // Makes key an (empty) account.
    bool addAccount(const QString &key);
    // Replaces the latency and fault plan.
    bool setFaults(const QJsonObject &faults);
    QJsonObject faults();
    // Replaces only the per-key rate limit ({"requests_per_second": x, "burst": n}; {} turns it off).
    bool setRateLimit(const QJsonObject &limit);
    // Processing of attached files: {"status_reads": n, "after_ms": n, "failure_share": x, ...}.
    bool setProcessing(const QJsonObject &processing);

    // Every service request since the start or the last resetRecord(), in arrival order.
    QList<Request> requests();
    QJsonArray requestsJson();
    // Clears the record and the counters of stats() (the in-flight high-water mark restarts from now).
    bool resetRecord();
    // {"connections", "in_flight", "max_in_flight", "requests", "answered", "dropped", "faults", "files_deleted", ...}.
    QJsonObject stats();
    // {"exists", "files": [file objects, oldest first], "vector_stores": [store objects with "files"]}.
    QJsonObject accountState(const QString &key);

    // A direct request to the server, for tests of the server itself and for preparing state the way
    // a client would. key empty: no Authorization header.
    Reply call(const QByteArray &method, const QString &pathAndQuery, const QString &key = {},
               const QByteArray &body = {}, const QByteArray &contentType = {});

    // The same with the request's headers given as they are to be sent (Host, Connection and
    // Content-Length are added).
    Reply callWithHeaders(const QByteArray &method, const QString &pathAndQuery,
                          const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body = {});

private:
    Reply control(const QByteArray &method, const QString &route, const QJsonObject &body = {});

    std::unique_ptr<QProcess> m_process;
    QUrl m_baseUrl;
    QString m_error;
    bool m_ready = false;
};
