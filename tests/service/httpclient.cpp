/*
 * Qt Test cases that drive HttpClient against a local TestServer, whose faults, latency and rate
 * limits are set through JSON before each request. Each case calls send with a context QObject and
 * a callback, then spins the event loop with QTRY macros until the callback has run. The delivered
 * HttpResponse is then checked against the server's own record of requests and its stats. Two
 * cases go through ServiceFixture's view model instead, to check how many requests run at once and
 * what happens on teardown. The helpers in the anonymous namespaces seed accounts with files,
 * build fault rules and filter the request record by path.
 */
#include "api/HttpClient.h"

#include "ClosedPort.h"
#include "LogCapture.h"
#include "ServiceFixture.h"
#include "api/StandardRequest.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>

// The process-wide HTTP client: delivery, fault forms and how many requests it carries at once.
class HttpClientTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs these slots in declaration order, and each _data slot supplies rows to the slot
    // of the same stem.
    void completion_arrivesLaterThroughTheEventLoop();
    void destroyedContext_neverHearsBack();
    void answers_data();
    void answers();
    void deletions_carryManyRequestsAtOnce();
    void viewModelDestroyedWhileRequestsWait_isQuiet();
    void retries_data();
    void retries();
    void retry_waitsWhatTheAnswerAsks();
    void rateLimitInARun_waitsWithoutUsingRetries();
    void mayRetryFalse_deliversTheFailureInHand();
    void streamedBody_isSentWholeOnEachAttempt();
};

namespace {

// The only key seeded into the server; requests carrying another key, such as sk-unknown below,
// are answered with 401.
const QString key = QStringLiteral("sk-client-test");

// Builds a seed with one account under key that asks the server to generate count files;
// seedWithFiles(200), for example, yields the 200 ids checked in the deletions test.
QJsonObject seedWithFiles(int count)
{
    return QJsonObject{
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                {QStringLiteral("generate"), QJsonObject{{QStringLiteral("files"), count}}}}}}};
}

} // namespace

// Checks that send never calls back synchronously: the exchange is counted in flight and the
// callback runs exactly once, only after control returns to the event loop.
void HttpClientTest::completion_arrivesLaterThroughTheEventLoop()
{
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    HttpClient client;
    QObject context;
    int calls = 0;
    HttpResponse received;
    client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key), QByteArray(),
                &context, [&](const HttpResponse &response) {
                    ++calls;
                    received = response;
                });
    // Zero here, right after send returns, shows that delivery is queued rather than made inside
    // send.
    QCOMPARE(calls, 0);
    QCOMPARE(client.inFlight(), 1);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(received.statusCode, std::optional<int>(200));
    QVERIFY(!received.hasTransportError());
    QVERIFY(received.body.contains("\"object\""));
    QVERIFY(received.header("content-type").startsWith("application/json"));
    // Polled because the count only has to reach zero eventually; the comparison after it shows
    // that draining brings no second call.
    QTRY_COMPARE(client.inFlight(), 0);
    QCOMPARE(calls, 1);
}

void HttpClientTest::destroyedContext_neverHearsBack()
{
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // 200 ms of latency keeps the exchange open past context.reset(), so the context dies while
    // the answer is still on its way.
    QVERIFY(server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 200}}));
    HttpClient client;
    auto context = std::make_unique<QObject>();
    bool called = false;
    client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key), QByteArray(),
                context.get(), [&](const HttpResponse &) { called = true; });
    context.reset();
    // The exchange still runs to its end; only the delivery is dropped.
    QTRY_COMPARE(client.inFlight(), 0);
    // A count of one answered shows the server did reply, so the missing call comes from the dead
    // context and not from a lost request.
    QCOMPARE(server.stats().value(QStringLiteral("answered")).toInt(), 1);
    QVERIFY(!called);
}

void HttpClientTest::answers_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("requestKey");
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<bool>("refused");
    // Rows with 0 expect a transport error with no status code and a non-empty errorString.
    QTest::addColumn<int>("expectedStatus"); // 0: no HTTP answer
    QTest::addColumn<QByteArray>("bodyFragment");

    // Builds a single fault rule on /v1/files, so every row that uses it changes only how that
    // path is answered.
    const auto rule = [](const QString &fault) {
        return QJsonObject{
            {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/files")},
                                                             {QStringLiteral("fault"), fault},
                                                             {QStringLiteral("status"), 500}}}}};
    };
    QTest::newRow("ok") << QJsonObject() << key << 60 << false << 200 << QByteArray("\"data\"");
    QTest::newRow("500 with an HTML body")
        << rule(QStringLiteral("status")) << key << 60 << false << 500 << QByteArray("<html>");
    QTest::newRow("401 with the service's error body") << QJsonObject() << QStringLiteral("sk-unknown") << 60 << false
                                                       << 401 << QByteArray("Incorrect API key provided");
    // The truncated answer is still expected to arrive with status 200 and no transport error.
    QTest::newRow("truncated body") << rule(QStringLiteral("truncate")) << key << 60 << false << 200 << QByteArray();
    QTest::newRow("dropped connection") << rule(QStringLiteral("drop")) << key << 60 << false << 0 << QByteArray();
    // 3000 ms of latency against a 1 s request timeout makes the client give up first, which must
    // surface as a transport error.
    QTest::newRow("time-out") << QJsonObject{{QStringLiteral("latency_ms"), 3000}} << key << 1 << false << 0
                              << QByteArray();
    // Refusal comes from ClosedPort rather than from the server's fault rules.
    QTest::newRow("connection refused") << QJsonObject() << key << 60 << true << 0 << QByteArray();
}

void HttpClientTest::answers()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, requestKey);
    QFETCH(int, timeoutSeconds);
    QFETCH(bool, refused);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, bodyFragment);

    TestServer server(seedWithFiles(2));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.setFaults(faults));
    QString base = server.baseUrlText();
    // Built for every row but used only when refused is true; port() must be non-zero for the URL
    // to be meaningful.
    const ClosedPort closed;
    if (refused) {
        QVERIFY(closed.port() != 0);
        base = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    }
    HttpClient client;
    QObject context;
    std::optional<HttpResponse> received;
    client.send("GET", makeStandardRequest(QUrl(base + QStringLiteral("/v1/files")), requestKey, timeoutSeconds),
                QByteArray(), &context, [&](const HttpResponse &response) { received = response; });
    // A generous wait, so that rows that run into the time-out or into retry delays still finish
    // before the check.
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 20000);
    if (expectedStatus == 0) {
        QVERIFY(received->hasTransportError());
        QVERIFY(!received->statusCode);
        QVERIFY(!received->errorString.isEmpty());
    } else {
        QVERIFY2(!received->hasTransportError(), qPrintable(received->errorString));
        QCOMPARE(received->statusCode, std::optional<int>(expectedStatus));
        QVERIFY(received->body.contains(bodyFragment));
    }
}

// Deletes 200 files, one request each, with 1.5 s of latency; the server's max_in_flight reading
// of at least 150 shows that the requests were carried concurrently rather than one after another.
void HttpClientTest::deletions_carryManyRequestsAtOnce()
{
    ServiceFixture f(seedWithFiles(200));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    QStringList ids;
    for (const QJsonValue &file : f.server.accountState(key).value(QStringLiteral("files")).toArray())
        ids.append(file.toObject().value(QStringLiteral("id")).toString());
    QCOMPARE(ids.size(), 200);
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // Long enough that every request is sent before the first answer, even on a loaded machine or under
    // a sanitizer, where sending 200 takes a few hundred milliseconds.
    QVERIFY(f.server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 1500}}));
    QVERIFY(f.server.resetRecord());

    int succeeded = 0;
    int failed = 0;
    for (const QString &id : std::as_const(ids))
        f.vm->deleteProfileFile({id}, [&](bool ok) { ++(ok ? succeeded : failed); });
    QTRY_COMPARE_WITH_TIMEOUT(succeeded + failed, 200, 60000);
    QCOMPARE(failed, 0);
    const int maxInFlight = f.server.stats().value(QStringLiteral("max_in_flight")).toInt();
    qInfo("deletions in flight at once: %d", maxInFlight);
    // 150 rather than 200 leaves slack for answers that begin before the last request has been
    // sent.
    QVERIFY2(maxInFlight >= 150, qPrintable(QStringLiteral("max in flight: %1").arg(maxInFlight)));
    // An empty file list confirms that every deletion took effect on the server, not just that it
    // reported success.
    QVERIFY(f.server.accountState(key).value(QStringLiteral("files")).toArray().isEmpty());
}

// Starts three requests through the view model, destroys the view model while they wait on 300 ms
// of latency, and checks that no callback is invoked afterwards.
void HttpClientTest::viewModelDestroyedWhileRequestsWait_isQuiet()
{
    ServiceFixture f(seedWithFiles(3));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    QVERIFY(f.server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 300}}));
    const QString fileId = f.server.accountState(key)
                               .value(QStringLiteral("files"))
                               .toArray()
                               .first()
                               .toObject()
                               .value(QStringLiteral("id"))
                               .toString();
    int completions = 0;
    f.vm->fetchProfileFiles(profile.id, false);
    f.vm->fetchVectorStores(profile.id);
    f.vm->deleteProfileFile({fileId}, [&](bool) { ++completions; });
    // Waits until all three requests have reached the server, so the destruction happens while
    // they are still pending.
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("requests")).toInt(), 3);
    f.vm.reset();
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("in_flight")).toInt(), 0);
    // Lets any delivery queued by the final answers run before completions is checked.
    QCoreApplication::processEvents();
    QCOMPARE(completions, 0);
}

namespace {

// Returns the recorded requests whose path matches exactly, in the order the server lists them.
QList<TestServer::Request> requestsTo(TestServer &server, const QString &path)
{
    QList<TestServer::Request> matching;
    for (const TestServer::Request &request : server.requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

// times sets how often the rule fires, with -1 used for every time; retry_after is added only when
// it is positive, so callers pass 0 to leave it out.
QJsonObject statusRule(int status, int times, int retryAfter = 0)
{
    QJsonObject rule{{QStringLiteral("path"), QStringLiteral("/v1/files")},
                     {QStringLiteral("fault"), QStringLiteral("status")},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("times"), times}};
    if (retryAfter > 0)
        rule.insert(QStringLiteral("retry_after"), retryAfter);
    return QJsonObject{{QStringLiteral("rules"), QJsonArray{rule}}};
}

} // namespace

// attempts counts the requests that reach path, and finalStatus is what the callback finally
// receives; 404 and 401 must not be retried.
void HttpClientTest::retries_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("finalStatus");

    QTest::newRow("500 once, then the answer") << statusRule(500, 1) << QStringLiteral("/v1/files") << 2 << 200;
    QTest::newRow("500 every time: two retries") << statusRule(500, -1) << QStringLiteral("/v1/files") << 3 << 500;
    QTest::newRow("429 once, then the answer") << statusRule(429, 1, 1) << QStringLiteral("/v1/files") << 2 << 200;
    QTest::newRow("404 is final") << QJsonObject() << QStringLiteral("/v1/files/file-none") << 1 << 404;
    QTest::newRow("401 is final") << QJsonObject() << QStringLiteral("/v1/files/file-none") << 1 << 401;
}

void HttpClientTest::retries()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, path);
    QFETCH(int, attempts);
    QFETCH(int, finalStatus);
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.setFaults(faults));
    // The 401 row produces its status by sending the unknown key; every other row uses the seeded
    // key.
    const QString requestKey = finalStatus == 401 ? QStringLiteral("sk-unknown") : key;
    HttpClient client;
    QObject context;
    // Captures log output from here on, so the retry lines written during the exchange are
    // collected.
    LogCapture log;
    int calls = 0;
    HttpResponse received;
    client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + path), requestKey), QByteArray(), &context,
                [&](const HttpResponse &response) {
                    ++calls;
                    received = response;
                });
    QTRY_VERIFY_WITH_TIMEOUT(calls == 1, 15000);
    QCOMPARE(received.statusCode, std::optional<int>(finalStatus));
    // For example, "500 every time" makes 3 attempts, so retries is 2, and the log holds two
    // Retrying lines.
    QCOMPARE(received.retries, attempts - 1);
    QCOMPARE(requestsTo(server, path).size(), attempts);
    const QStringList retryLines = log.linesStartingWith(QStringLiteral("DEBUG: Retrying "));
    QCOMPARE(retryLines.size(), attempts - 1);
    // Matches lines such as "DEBUG: Retrying GET /v1/files in 1000 ms (1 of 2): 500"; the captured
    // digit must rise 1, 2 with each successive line.
    const QRegularExpression shape(QStringLiteral("^DEBUG: Retrying GET %1 in \\d+ ms \\((\\d) of 2\\): \\d{3}$")
                                       .arg(QRegularExpression::escape(path)));
    for (int i = 0; i < retryLines.size(); ++i) {
        const QRegularExpressionMatch match = shape.match(retryLines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(retryLines.at(i)));
        QCOMPARE(match.captured(1).toInt(), i + 1);
    }
    // The key never reaches a log line.
    for (const QString &line : log.lines())
        QVERIFY(!line.contains(requestKey));
    QCOMPARE(calls, 1);
}

// The live service's limit answers 429 with retry-after-ms; the next attempt never comes sooner.
void HttpClientTest::retry_waitsWhatTheAnswerAsks()
{
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // A burst of 1 at 2 per second means the three requests sent together cannot all pass, so the
    // test expects at least one 429 among them.
    QVERIFY(server.setRateLimit(QJsonObject{{QStringLiteral("requests_per_second"), 2}, {QStringLiteral("burst"), 1}}));
    HttpClient client;
    QObject context;
    int answered = 0;
    QList<int> statuses;
    for (int i = 0; i < 3; ++i) {
        client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key),
                    QByteArray(), &context, [&](const HttpResponse &response) {
                        ++answered;
                        statuses.append(response.statusCode.value_or(0));
                    });
    }
    QTRY_VERIFY_WITH_TIMEOUT(answered == 3, 20000);
    // The first three arrivals are the three requests; every later one is a retry, and none may come
    // before the earliest time a refusal allowed.
    const QList<TestServer::Request> record = requestsTo(server, QStringLiteral("/v1/files"));
    QVERIFY(record.size() > 3);
    int refusals = 0;
    // Starts at the maximum so that the first refusal sets it; a refusal received at 1000 ms
    // asking for 500 ms gives 1500.
    qint64 earliestAllowed = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < 3; ++i) {
        if (record.at(i).status != 429)
            continue;
        ++refusals;
        QVERIFY(record.at(i).retryAfterMs > 0);
        earliestAllowed = std::min(earliestAllowed, record.at(i).receivedMs + record.at(i).retryAfterMs);
    }
    for (qsizetype j = 3; j < record.size(); ++j)
        QVERIFY2(record.at(j).receivedMs >= earliestAllowed - 1,
                 qPrintable(QStringLiteral("retry %1 ms early").arg(earliestAllowed - record.at(j).receivedMs)));
    QVERIFY(refusals >= 1);
    QCOMPARE(statuses.count(200), 3);
}

void HttpClientTest::rateLimitInARun_waitsWithoutUsingRetries()
{
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(
        server.setRateLimit(QJsonObject{{QStringLiteral("requests_per_second"), 20}, {QStringLiteral("burst"), 2}}));
    HttpClient client;
    // With no retries allowed, any 200 that follows a 429 can only come from the flow-control
    // waiting enabled below.
    client.setMaxRetries(0);
    HttpClient::SendOptions options;
    options.rateLimitIsFlowControl = true;
    QObject context;
    QList<int> statuses;
    for (int i = 0; i < 10; ++i) {
        client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key),
                    QByteArray(), &context, options,
                    [&](const HttpResponse &response) { statuses.append(response.statusCode.value_or(0)); });
    }
    QTRY_VERIFY_WITH_TIMEOUT(statuses.size() == 10, 20000);
    QCOMPARE(statuses.count(200), 10);
    int refused = 0;
    for (const TestServer::Request &request : requestsTo(server, QStringLiteral("/v1/files")))
        refused += request.status == 429 ? 1 : 0;
    // At least one refusal proves the limit was hit, while all ten 200s show each one was waited
    // out.
    QVERIFY(refused >= 1);
}

void HttpClientTest::mayRetryFalse_deliversTheFailureInHand()
{
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.setFaults(statusRule(500, -1)));
    HttpClient client;
    HttpClient::SendOptions options;
    bool cancelled = false;
    // The predicate is consulted before each retry; once it returns false, the failure already in
    // hand is delivered.
    options.mayRetry = [&cancelled] { return !cancelled; };
    QObject context;
    std::optional<HttpResponse> received;
    client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key), QByteArray(),
                &context, options, [&](const HttpResponse &response) { received = response; });
    // Cancelled while the first retry waits: nothing more is sent and the 500 is the outcome.
    QTRY_COMPARE(requestsTo(server, QStringLiteral("/v1/files")).size(), 1);
    cancelled = true;
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 5000);
    QCOMPARE(received->statusCode, std::optional<int>(500));
    // Still one request, so no retry was sent after the cancellation.
    QCOMPARE(requestsTo(server, QStringLiteral("/v1/files")).size(), 1);
}

// Posts a 300 KiB body from a QBuffer while the first answer is a 500; both attempts must arrive
// at the server with the full size and the same SHA-256.
void HttpClientTest::streamedBody_isSentWholeOnEachAttempt()
{
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QJsonObject faults = statusRule(500, 1);
    QVERIFY(server.setFaults(faults));
    QByteArray payload(300 * 1024, 'x');
    // Marks every 997th byte so that a shifted or partly resent body changes the hash; at index
    // 997, 997 % 26 is 9, so that byte becomes 'j'.
    for (int i = 0; i < payload.size(); i += 997)
        payload[i] = char('a' + i % 26);
    auto device = std::make_unique<QBuffer>();
    device->setData(payload);
    QNetworkRequest request = makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    // The length is set explicitly because the body comes from a device rather than from a byte
    // array.
    request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    HttpClient client;
    QObject context;
    std::optional<HttpResponse> received;
    // The device is moved into the client, which must send its whole contents again on the retry.
    client.send("POST", request, std::move(device), &context,
                [&](const HttpResponse &response) { received = response; });
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 15000);
    const QList<TestServer::Request> record = requestsTo(server, QStringLiteral("/v1/files"));
    // Two requests: the 500 from the rule, then the retry that succeeds.
    QCOMPARE(record.size(), 2);
    const QByteArray expected = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    for (const TestServer::Request &attempt : record) {
        QCOMPARE(attempt.bodySize, qint64(payload.size()));
        QCOMPARE(attempt.bodySha256, expected);
    }
}

// Runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "httpclient.moc"
