/*
 * Runs the HTTP client against servers that misbehave: endless bodies, heads that never end or are
 * too large, bodies dripped a byte at a time, and announced lengths over the limit. Each exchange
 * must end with exactly one completion that carries a named failure. Most tests start a
 * HostileServer in one mode and tighten the client's retries, deadline or size limits. They send
 * through get, then wait with QTRY until the shared Outcome counts a call. They compare the
 * response's error text, status and body, count DEBUG lines captured by LogCapture, and where
 * memory matters compare the peak resident size with a baseline taken just after a peak reset.
 */
#include "HostileServer.h"
#include "LogCapture.h"
#include "api/HttpClient.h"
#include "api/StandardRequest.h"

#include <QBuffer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// Answers that never end, never finish their head or drip: the client ends each with a failure and
// holds at most one bounded answer meanwhile.
class HostileLimitsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endlessBody_isAbandonedAtTheSizeLimit();
    void hugeHeaders_endWithAFailure();
    void finiteHugeHead_failsAsHeadersTooLarge();
    void drip_endsAtTheDeadlineAndIsRetriedOnlyAsATimeout();
    void deadlines_endEveryDripWhileOtherAnswersFinish();
    void announcedLength_overTheLimit_failsBeforeTheBodyComes();
    void uploads_haveNoDeadlineButTheSizeLimit_data();
    void uploads_haveNoDeadlineButTheSizeLimit();
};

namespace {

// Key passed to makeStandardRequest for every request these tests build.
const QString key = QStringLiteral("sk-hostile");
// The bound is 300 × 1024 = 307200 KiB, in the unit /proc/self/status reports. It is several times
// the client's 64 MiB answer limit, so growth below it shows the answer was not held without
// bound.
constexpr qint64 memoryGrowthBoundKiB = 300 * 1024;
// Long enough for any of these exchanges to end on its own; the tests assert how, not when.
constexpr int outcomeTimeoutMs = 60000;

// One line of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when unreadable.
qint64 statusKiB(const QByteArray &field)
{
    // Reads the whole file and scans it line by line. A line such as "VmRSS:     12345 kB" yields
    // 12345 after trimming and taking the first space-separated word. A missing field gives -1,
    // while a value that fails to parse gives 0 from toLongLong.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The appended colon keeps a field name from matching a longer name that merely starts
        // with the same letters.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Sets the peak to the current resident size, so the peak measured later is this test's alone.
bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // True only when the file opened and the single byte was written. Tests QVERIFY this, so a
    // system without the file fails the test instead of measuring a peak left by earlier work.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Filled by a completion callback. calls counts every run, so a test can wait for 1 and would also
// see a second call; response keeps the last answer.
struct Outcome
{
    int calls = 0;
    HttpResponse response;
};

// Sends a GET with an empty body to the server's base URL plus path. The callback writes through
// the raw outcome pointer, so outcome must stay alive until it has run; every caller keeps it on
// the stack and waits for calls to reach 1.
void get(HttpClient &client, const HostileServer &server, const QString &path, QObject *context, Outcome *outcome)
{
    client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + path), key), QByteArray(), context,
                [outcome](const HttpResponse &response) {
                    ++outcome->calls;
                    outcome->response = response;
                });
}

} // namespace

// An endless chunked body must be dropped at the default limit of 64 × 1024 × 1024 = 67108864
// bytes. Peak memory must stay under the growth bound, the failure must come once with no retry,
// and the streaming connection must be closed.
void HostileLimitsTest::endlessBody_isAbandonedAtTheSizeLimit()
{
    HostileServer server(QStringLiteral("endless-body"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    LogCapture log;
    HttpClient client;
    // Pins the default limit, so the memory bound below is judged against a known ceiling.
    QCOMPARE(client.maxAnswerBytes(), qint64(64) * 1024 * 1024);
    // The peak is reset before the baseline is read. VmHWM read afterwards, minus VmRSS now, is
    // therefore the rise caused by this exchange alone.
    QVERIFY(resetPeakMemory());
    const qint64 before = statusKiB("VmRSS");
    QVERIFY(before > 0);

    QObject context;
    Outcome outcome;
    get(client, server, QStringLiteral("/v1/files"), &context, &outcome);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, outcomeTimeoutMs);

    // Peak after the exchange minus resident size before it. A client that buffered the whole
    // stream would blow far past the bound.
    const qint64 growth = statusKiB("VmHWM") - before;
    QVERIFY2(growth < memoryGrowthBoundKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));
    QVERIFY(outcome.response.hasTransportError());
    QCOMPARE(outcome.response.errorString, QStringLiteral("answer too large"));
    // The server's head said 200, yet the failed response carries no status code and no body.
    QVERIFY(!outcome.response.statusCode);
    QVERIFY(outcome.response.body.isEmpty());
    // Too large once is too large again: not retried.
    QCOMPARE(outcome.response.retries, 0);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Answer too large")).size(), 1);
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Retrying")).isEmpty());
    // The connection was dropped, not left streaming: only the stats request's own remains.
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().value(QStringLiteral("open_connections")).toInt(), 1, outcomeTimeoutMs);
    // The stats route is a control request and is not counted, so 1 means the client sent its GET
    // exactly once.
    QCOMPARE(server.stats().value(QStringLiteral("requests")).toInt(), 1);
    // The client must also have forgotten the request, not just reported it.
    QTRY_COMPARE(client.inFlight(), 0);
}

// With --count 20000 the server sends a head far beyond the header limit and never ends it. With
// no retries and a 2 s deadline, the exchange must still end, and the memory bound must hold.
void HostileLimitsTest::hugeHeaders_endWithAFailure()
{
    HostileServer server(QStringLiteral("huge-headers"), {QStringLiteral("--count"), QStringLiteral("20000")});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    LogCapture log;
    HttpClient client;
    client.setMaxRetries(0);
    // 2000 ms shows as "2 s" in the failure text compared below.
    client.setAnswerDeadlineMs(2000);
    QVERIFY(resetPeakMemory());
    const qint64 before = statusKiB("VmRSS");

    QObject context;
    Outcome outcome;
    get(client, server, QStringLiteral("/v1/vector_stores"), &context, &outcome);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, outcomeTimeoutMs);

    const qint64 growth = statusKiB("VmHWM") - before;
    QVERIFY(outcome.response.hasTransportError());
    QVERIFY(!outcome.response.statusCode);
    // No headers are reported because the head never completed.
    QVERIFY(outcome.response.headers.isEmpty());
    QCOMPARE(outcome.response.errorString, QStringLiteral("no complete answer within 2 s"));
    QVERIFY2(growth < memoryGrowthBoundKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));
    // Qt 6.4 shows nothing of a head before its end and keeps reading one that never ends even after
    // the abort, so the connection is not checked for closing here.
}

// A head that ends but exceeds maxHeaderBytes must fail by name without a status or headers.
// Raising the allowance must turn the same bytes into a success.
void HostileLimitsTest::finiteHugeHead_failsAsHeadersTooLarge()
{
    // A head that does end, 70 KB of it, then a small body: sent by hand, since no test server
    // pads its heads.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    // Content-Length 2 matches the two-byte body "{}" appended after the blank line.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n";
    // Each line is "X-Padding-N: " plus 1000 'x' plus CRLF, about 1015 bytes. Seventy of them make
    // roughly 71000 bytes, above the 65536-byte default and below the 204800 allowed later.
    for (int i = 0; i < 70; ++i)
        head += "X-Padding-" + QByteArray::number(i) + ": " + QByteArray(1000, 'x') + "\r\n";
    const QByteArray answer = head + "\r\n{}";
    // Every new connection gets its own socket, created as a child of the listener, so it is freed
    // with it. The answer is written when a read contains the blank line that ends the request
    // head.
    connect(&listener, &QTcpServer::newConnection, &listener, [&listener, answer] {
        QTcpSocket *socket = listener.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
            if (socket->readAll().contains("\r\n\r\n"))
                socket->write(answer);
        });
    });
    LogCapture log;
    HttpClient client;
    client.setMaxRetries(0);
    // Pins the default of 64 × 1024 = 65536 bytes, which the 70-line head exceeds.
    QCOMPARE(client.maxHeaderBytes(), qint64(64) * 1024);

    QObject context;
    Outcome outcome;
    // Sent directly rather than through get, because the listener is a plain QTcpServer with no
    // baseUrlText.
    client.send(
        "GET",
        makeStandardRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/files").arg(listener.serverPort())), key),
        QByteArray(), &context, [&outcome](const HttpResponse &response) {
            ++outcome.calls;
            outcome.response = response;
        });
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, outcomeTimeoutMs);

    QCOMPARE(outcome.response.errorString, QStringLiteral("answer headers too large"));
    QVERIFY(!outcome.response.statusCode);
    QVERIFY(outcome.response.headers.isEmpty());
    // Exactly one DEBUG line: the failure is logged once, and with retries at 0 no retry line
    // follows.
    const QStringList lines = log.linesStartingWith(QStringLiteral("DEBUG: "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("DEBUG: Answer headers too large (")), qPrintable(lines.first()));

    // The same answer within a larger allowance is an ordinary success.
    client.setMaxHeaderBytes(200 * 1024);
    client.send(
        "GET",
        makeStandardRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/files").arg(listener.serverPort())), key),
        QByteArray(), &context, [&outcome](const HttpResponse &response) {
            ++outcome.calls;
            outcome.response = response;
        });
    // Both sends share one Outcome, so the second completion brings calls to 2.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 2, outcomeTimeoutMs);
    QVERIFY(outcome.response.isSuccess());
    QCOMPARE(outcome.response.body, QByteArray("{}"));
}

// Body bytes arrive every 100 ms. The drip body's Content-Length is over 100 bytes, so it needs
// more than 10 s and cannot finish inside the 2 s deadline.
void HostileLimitsTest::drip_endsAtTheDeadlineAndIsRetriedOnlyAsATimeout()
{
    HostileServer server(QStringLiteral("drip"), {QStringLiteral("--drip-interval-ms"), QStringLiteral("100")});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    LogCapture log;
    HttpClient client;
    // One retry is allowed. A timeout is retried, so the test expects two attempts, each ending at
    // the deadline.
    client.setMaxRetries(1);
    client.setAnswerDeadlineMs(2000);

    QObject context;
    Outcome outcome;
    get(client, server, QStringLiteral("/v1/files"), &context, &outcome);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, outcomeTimeoutMs);

    QCOMPARE(outcome.response.networkError, QNetworkReply::TimeoutError);
    QCOMPARE(outcome.response.errorString, QStringLiteral("no complete answer within 2 s"));
    QVERIFY(outcome.response.body.isEmpty());
    // The first attempt timed out and was retried, and the retry also timed out. That gives two
    // deadline lines, one retry line ending "(1 of 1)", and two requests counted at the server.
    QCOMPARE(outcome.response.retries, 1);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: No complete answer within 2 s: GET /v1/files")).size(), 2);
    const QStringList retried = log.linesStartingWith(QStringLiteral("DEBUG: Retrying GET /v1/files"));
    QCOMPARE(retried.size(), 1);
    QVERIFY(retried.first().endsWith(QStringLiteral("(1 of 1): no complete answer within 2 s")));
    QCOMPARE(server.stats().value(QStringLiteral("requests")).toInt(), 2);
    // Only the stats request's own connection remains, so both dripping connections were closed.
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().value(QStringLiteral("open_connections")).toInt(), 1, outcomeTimeoutMs);
}

void HostileLimitsTest::deadlines_endEveryDripWhileOtherAnswersFinish()
{
    // One client, one deadline for all of its attempts: an answer that completes first must neither
    // end nor delay the deadlines of the attempts still dripping after it.
    HostileServer drip(QStringLiteral("drip"), {QStringLiteral("--drip-interval-ms"), QStringLiteral("100")});
    QVERIFY2(drip.isRunning(), qPrintable(drip.errorString()));
    // Tortures only the store listing: its file listing answers at once.
    HostileServer quick(QStringLiteral("store-401"));
    QVERIFY2(quick.isRunning(), qPrintable(quick.errorString()));
    LogCapture log;
    HttpClient client;
    // No retries, so each drip ends with exactly one timeout and one completion.
    client.setMaxRetries(0);
    // 1500 ms shows as "1.5 s" in the failure text.
    client.setAnswerDeadlineMs(1500);

    QObject context;
    Outcome answered;
    Outcome first;
    Outcome second;
    get(client, quick, QStringLiteral("/v1/files"), &context, &answered);
    get(client, drip, QStringLiteral("/v1/files"), &context, &first);
    get(client, drip, QStringLiteral("/v1/files?limit=5"), &context, &second);
    // All three completions are awaited separately, so a drip that never ended would fail here
    // rather than hang.
    QTRY_COMPARE_WITH_TIMEOUT(answered.calls, 1, outcomeTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(first.calls, 1, outcomeTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(second.calls, 1, outcomeTimeoutMs);

    QVERIFY(answered.response.isSuccess());
    QVERIFY(answered.response.body.contains("\"object\""));
    for (const Outcome *dripped : {&first, &second}) {
        QCOMPARE(dripped->response.networkError, QNetworkReply::TimeoutError);
        QCOMPARE(dripped->response.errorString, QStringLiteral("no complete answer within 1.5 s"));
        QVERIFY(dripped->response.body.isEmpty());
    }
    // Both drip log lines match this prefix, because "/v1/files?limit=5" begins with "/v1/files".
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: No complete answer within 1.5 s: GET /v1/files")).size(), 2);
    QCOMPARE(client.inFlight(), 0);
    // Each hears once, however the deadline and the abort it causes meet.
    QCOMPARE(answered.calls + first.calls + second.calls, 3);
}

void HostileLimitsTest::announcedLength_overTheLimit_failsBeforeTheBodyComes()
{
    // Two seconds a byte: without reading the announced length, ten bytes would outlast the deadline.
    HostileServer server(QStringLiteral("drip"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    LogCapture log;
    HttpClient client;
    // A 10-byte cap on the answer, while the drip body announces more than 100 bytes in its head.
    client.setMaxAnswerBytes(10);
    // At two seconds a byte, 5000 ms lets only about three bytes through. Counting bytes could
    // never reach the cap before the deadline, so "answer too large" here must come from the
    // announced Content-Length.
    client.setAnswerDeadlineMs(5000);
    client.setMaxRetries(0);

    QObject context;
    Outcome outcome;
    get(client, server, QStringLiteral("/v1/files"), &context, &outcome);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, outcomeTimeoutMs);

    QCOMPARE(outcome.response.errorString, QStringLiteral("answer too large"));
    QVERIFY(!outcome.response.statusCode);
    // A single DEBUG line, which reports both the announced size and the limit of 10.
    const QStringList lines = log.linesStartingWith(QStringLiteral("DEBUG: "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("DEBUG: Answer too large (")) &&
                 lines.first().contains(QStringLiteral("bytes announced, at most 10): GET /v1/files")),
             qPrintable(lines.first()));
}

// Rows pair the way the body is sent with a size limit and the expected failure. An empty failure
// means a successful answer.
void HostileLimitsTest::uploads_haveNoDeadlineButTheSizeLimit_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<qint64>("maxAnswerBytes");
    QTest::addColumn<QString>("failure"); // empty: the answer comes whole

    // A streamed upload with the default size limit must succeed even though its answer drips past
    // the 1 s deadline.
    QTest::newRow("streamed upload outlasts the deadline") << true << HttpClient::defaultMaxAnswerBytes << QString();
    // The same upload held in memory is subject to the deadline and fails with its text.
    QTest::newRow("body in memory stops at the deadline")
        << false << HttpClient::defaultMaxAnswerBytes << QStringLiteral("no complete answer within 1 s");
    // Streaming lifts only the deadline: a 10-byte limit still ends the answer as too large.
    QTest::newRow("streamed upload's answer over the size limit")
        << true << qint64(10) << QStringLiteral("answer too large");
}

void HostileLimitsTest::uploads_haveNoDeadlineButTheSizeLimit()
{
    QFETCH(bool, streamed);
    QFETCH(qint64, maxAnswerBytes);
    QFETCH(QString, failure);
    // The file object answered drips for several seconds, well past the one-second deadline.
    HostileServer server(QStringLiteral("drip"), {QStringLiteral("--drip-interval-ms"), QStringLiteral("30")});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    LogCapture log;
    HttpClient client;
    client.setMaxRetries(0);
    // 1000 ms shows as "1 s" in the failure text of the second row.
    client.setAnswerDeadlineMs(1000);
    client.setMaxAnswerBytes(maxAnswerBytes);

    // A multipart body with boundary "b": a purpose field and a file a.txt whose content is
    // "hello". The server echoes the file name, which the success branch checks.
    const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\nassistants\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
                            "Content-Type: text/plain\r\n\r\nhello\r\n--b--\r\n";
    QNetworkRequest request = makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=b"));
    // The head announces the exact byte count for both ways of sending.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QObject context;
    Outcome outcome;
    const auto completion = [&outcome](const HttpResponse &response) {
        ++outcome.calls;
        outcome.response = response;
    };
    // The streamed path moves a QBuffer holding the same bytes into the client through the
    // unique_ptr. The other path passes the bytes themselves.
    if (streamed) {
        auto device = std::make_unique<QBuffer>();
        device->setData(body);
        client.send("POST", request, std::move(device), &context, completion);
    } else {
        client.send("POST", request, body, &context, completion);
    }
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, outcomeTimeoutMs);

    // A success must log no DEBUG line at all, and a failure exactly one.
    if (failure.isEmpty()) {
        QVERIFY2(outcome.response.isSuccess(), qPrintable(outcome.response.errorString));
        QVERIFY(outcome.response.body.contains("\"filename\":\"a.txt\""));
        QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: ")).isEmpty());
    } else {
        QCOMPARE(outcome.response.errorString, failure);
        QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: ")).size(), 1);
    }
}

// Runs the test object under a QCoreApplication, which is enough for sockets, timers and child
// processes.
QTEST_GUILESS_MAIN(HostileLimitsTest)

#include "hostile_limits.moc"
