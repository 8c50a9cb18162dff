/*
 * Tests the server's request metering and fault injection: RateLimiter's duration text, a per-key
 * token bucket with its 429 body and x-ratelimit headers, seeded transient faults (server errors
 * and dropped connections), a per-target cap on those faults, and refused deletions. Each test
 * seeds its own TestServer through filesSeed and then reads three views: the replies,
 * server.requests() with a fault and an applied flag per request, and accountState or stats.
 * Agreement between those views is how the tests show that a refused or dropped request left state
 * unchanged. Fault plans come either from the seed's "faults" object or later from setRateLimit
 * and setFaults.
 */
#include "RateLimiter.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The account that owns the seeded files.
const QString kKey = QStringLiteral("sk-limits");
// Registered with no files; it gives a second key that has its own bucket.
const QString kOtherKey = QStringLiteral("sk-limits-other");
// Enough files for every seeded outcome to show up.
constexpr int kFiles = 24;

QString fileId(int i)
{
    // Zero-pads to two digits, so 7 gives "file-07" and ids up to 99 sort as text in numeric
    // order.
    return QStringLiteral("file-%1").arg(i, 2, 10, QLatin1Char('0'));
}

// count files file-00, file-01, ... for kKey, and an empty account for kOtherKey.
QJsonObject filesSeed(int count, const QJsonObject &faults = {})
{
    QJsonArray files;
    for (int i = 0; i < count; ++i)
        files.append(QJsonObject{{"id", fileId(i)}, {"bytes", i + 1}, {"created_at", 1700000000 + i}});
    QJsonObject seed{{"keys", QJsonArray{kOtherKey}},
                     {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}}}}};
    // "faults" is added only when given, so a seed without it starts with no plan and no metering.
    if (!faults.isEmpty())
        seed.insert("faults", faults);
    return seed;
}

QJsonObject transient(const QJsonObject &fields)
{
    // Wraps fields as the "transient" section of a fault plan.
    return {{"transient", fields}};
}

QSet<QString> keysOf(const QJsonObject &object)
{
    const QStringList keys = object.keys();
    // A set, so key comparisons ignore order but still catch extra or missing keys.
    return {keys.begin(), keys.end()};
}

// The service's error shape: {"error": {"message", "type", "param", "code"}} and nothing else.
void verifyErrorShape(const QByteArray &body, const QString &type)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    QCOMPARE(keysOf(object), (QSet<QString>{"error"}));
    const QJsonObject error = object.value("error").toObject();
    QCOMPARE(keysOf(error), (QSet<QString>{"message", "type", "param", "code"}));
    QCOMPARE(error.value("type").toString(), type);
    // isNull is false for a missing key, so param must be present and null.
    QVERIFY(error.value("param").isNull());
    QVERIFY(!error.value("message").toString().isEmpty());
}

bool filePresent(TestServer &server, const QString &id)
{
    // Reads the account state from the server on each call, so the result reflects deletions made
    // up to that point.
    for (const QJsonValue &file : server.accountState(kKey).value("files").toArray()) {
        if (file.toObject().value("id").toString() == id)
            return true;
    }
    return false;
}

// How each file's deletion went: "ok", "server_error", "drop" (nothing happened) or "drop_applied".
QString outcomeOf(const TestServer::Request &request)
{
    if (request.fault == QLatin1String("drop"))
        return request.applied ? QStringLiteral("drop_applied") : QStringLiteral("drop");
    return request.fault.isEmpty() ? QStringLiteral("ok") : request.fault;
}

} // namespace

class TestServerRateLimit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void durationText_usesTheServiceForm_data();
    void durationText_usesTheServiceForm();
    void burst_thenRefusedWithServiceBodyAndHeadersAndNoChange();
    void retryAfterMs_isEnoughAndNoMore();
    void tokens_areCountedPerKey();
    void transientFaults_followTheSeedWhateverTheOrder();
    void maxFaultsPerTarget_boundsTheFailuresOfEachTarget_data();
    void maxFaultsPerTarget_boundsTheFailuresOfEachTarget();
    void refusedDeletion_listedFilesAnswer403AndStay();
    void refusedDeletion_seededShareRefusesTheSameFilesAlways();
    void badLimits_areRefusedAndOldPlanStays_data();
    void badLimits_areRefusedAndOldPlanStays();
};

void TestServerRateLimit::durationText_usesTheServiceForm_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QByteArray>("text");
    // Zero is written as "0s", not as "0ms".
    QTest::newRow("zero") << qint64(0) << QByteArray("0s");
    // Below one second the value is whole milliseconds with an "ms" suffix.
    QTest::newRow("one ms") << qint64(1) << QByteArray("1ms");
    QTest::newRow("below a second") << qint64(120) << QByteArray("120ms");
    QTest::newRow("one second") << qint64(1000) << QByteArray("1s");
    // The fraction keeps three digits of milliseconds: 1005 gives 1.005s.
    QTest::newRow("leading zero of the fraction") << qint64(1005) << QByteArray("1.005s");
    // 2990 is 2.990 s, and the trailing zero is dropped to give 2.99s.
    QTest::newRow("trailing zeros trimmed") << qint64(2990) << QByteArray("2.99s");
    // 90500 ms is 1 minute plus 30.5 seconds, so 1m30.5s.
    QTest::newRow("minutes") << qint64(90500) << QByteArray("1m30.5s");
    // Once a larger unit appears, the seconds are written even when zero.
    QTest::newRow("whole minute") << qint64(60000) << QByteArray("1m0s");
    // 3723000 = 3600000 + 120000 + 3000, so 1h2m3s.
    QTest::newRow("hours") << qint64(3723000) << QByteArray("1h2m3s");
}

void TestServerRateLimit::durationText_usesTheServiceForm()
{
    QFETCH(qint64, ms);
    QFETCH(QByteArray, text);
    QCOMPARE(RateLimiter::durationText(ms), text);
}

void TestServerRateLimit::burst_thenRefusedWithServiceBodyAndHeadersAndNoChange()
{
    TestServer server(filesSeed(2));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Without a limit nothing is metered.
    QVERIFY(server.call("GET", "/v1/files/file-00", kKey).header("x-ratelimit-limit-requests").isEmpty());

    // One token per 20 s: no refill worth a token happens during the test.
    QVERIFY2(server.setRateLimit({{"requests_per_second", 0.05}, {"burst", 3}}), qPrintable(server.errorString()));
    // Either whole milliseconds, or optional minutes followed by seconds with up to three
    // decimals. No hours are allowed, since a 20 s period cannot reach them.
    const QRegularExpression duration(QStringLiteral("^([0-9]+ms|([0-9]+m)?[0-9]+(\\.[0-9]{1,3})?s)$"));
    QList<QByteArray> resets;
    // The three requests use up the burst of 3, leaving 2, then 1, then 0.
    for (const QByteArray remaining : {"2", "1", "0"}) {
        const TestServer::Reply reply = server.call("GET", "/v1/files/file-00", kKey);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("x-ratelimit-limit-requests"), QByteArray("3"));
        QCOMPARE(reply.header("x-ratelimit-remaining-requests"), remaining);
        QVERIFY2(duration.match(QString::fromLatin1(reply.header("x-ratelimit-reset-requests"))).hasMatch(),
                 reply.header("x-ratelimit-reset-requests").constData());
        // retry-after-ms appears only on refusals.
        QVERIFY(reply.header("retry-after-ms").isEmpty());
        resets.append(reply.header("x-ratelimit-reset-requests"));
    }
    // The first request took one token from a full bucket: one token's period until full again.
    QCOMPARE(resets.first(), QByteArray("20s"));

    // A DELETE, so a refusal that still ran the handler would show up as a missing file below.
    const TestServer::Reply refused = server.call("DELETE", "/v1/files/file-00", kKey);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.header("Content-Type"), QByteArray("application/json"));
    verifyErrorShape(refused.body, QStringLiteral("requests"));
    const QJsonObject error = refused.json().value("error").toObject();
    QCOMPARE(error.value("code").toString(), QStringLiteral("rate_limit_exceeded"));
    bool isNumber = false;
    // The ok flag rejects a missing or non-numeric header.
    const qint64 waitMs = refused.header("retry-after-ms").toLongLong(&isNumber);
    QVERIFY(isNumber);
    // The wait is at most one token's period, 1 / 0.05 = 20 s.
    QVERIFY2(waitMs > 0 && waitMs <= 20000, refused.header("retry-after-ms").constData());
    // retry-after is in whole seconds, rounded up: for example 19500 ms gives (19500 + 999) / 1000
    // = 20.
    QCOMPARE(refused.header("retry-after"), QByteArray::number((waitMs + 999) / 1000));
    QCOMPARE(refused.header("x-ratelimit-limit-requests"), QByteArray("3"));
    QCOMPARE(refused.header("x-ratelimit-remaining-requests"), QByteArray("0"));
    QVERIFY(duration.match(QString::fromLatin1(refused.header("x-ratelimit-reset-requests"))).hasMatch());
    // The message carries the limit, the used and requested counts, and the wait; capture 1 is the
    // wait text.
    const QRegularExpression message(
        QStringLiteral("^Rate limit reached for requests .*: Limit 3, Used 3, Requested 1\\. Please try again in "
                       "(\\S+)\\. Visit https://platform\\.openai\\.com/account/rate-limits to learn more\\.$"));
    const QRegularExpressionMatch matched = message.match(error.value("message").toString());
    QVERIFY2(matched.hasMatch(), qPrintable(error.value("message").toString()));
    // The wait in the message is the header's milliseconds written by durationText.
    QCOMPARE(matched.captured(1).toLatin1(), RateLimiter::durationText(waitMs));

    // Refused means untouched: the file is there and the record says why.
    QVERIFY(filePresent(server, "file-00"));
    const QJsonObject stats = server.stats();
    QCOMPARE(stats.value("files_deleted").toInt(), 0);
    QCOMPARE(stats.value("rate_limited").toInt(), 1);
    const QList<TestServer::Request> record = server.requests();
    // Five records: the unmetered GET at index 0, the three metered GETs at 1 to 3, then the
    // refused DELETE.
    QCOMPARE(record.size(), 5);
    for (qsizetype i = 1; i < 4; ++i) {
        QCOMPARE(record.at(i).fault, QString());
        QVERIFY(record.at(i).applied);
        // -1 marks a request that was given no retry wait.
        QCOMPARE(record.at(i).retryAfterMs, -1);
    }
    QCOMPARE(record.last().method, QStringLiteral("DELETE"));
    QCOMPARE(record.last().status, 429);
    QCOMPARE(record.last().fault, QStringLiteral("rate_limit"));
    QVERIFY(!record.last().applied);
    QCOMPARE(record.last().retryAfterMs, waitMs);
}

void TestServerRateLimit::retryAfterMs_isEnoughAndNoMore()
{
    TestServer server(filesSeed(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // One token per second with a burst of 1, so an immediate second request must wait out the
    // rest of that second.
    QVERIFY(server.setRateLimit({{"requests_per_second", 1}, {"burst", 1}}));

    // A client that keeps its connection, so answers written with the limit's headers must leave it usable.
    QNetworkAccessManager manager;
    QUrl url = server.baseUrl();
    url.setPath(QStringLiteral("/v1/files/file-00"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + kKey.toUtf8());
    // Each reply is owned by a unique_ptr and freed after its request. A QVERIFY failure inside
    // returns only from the lambda, but the failure is still recorded for the test.
    const auto get = [&manager, &request](int *status, QByteArray *retryAfterMs) {
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        *retryAfterMs = reply->rawHeader("retry-after-ms");
    };

    int status = 0;
    QByteArray retryAfter;
    get(&status, &retryAfter);
    QCOMPARE(status, 200);
    get(&status, &retryAfter);
    QCOMPARE(status, 429);
    const qint64 waitMs = retryAfter.toLongLong();
    // A refill of one token per second never needs more than 1000 ms.
    QVERIFY2(waitMs > 0 && waitMs <= 1000, retryAfter.constData());

    // Wait exactly what the server asked for; a precise timer never fires early.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QSignalSpy waited(&timer, &QTimer::timeout);
    timer.start(int(waitMs));
    // Allows 10 s on top of the wait for a slow event loop, so only a timer that never fires fails
    // here.
    QVERIFY(waited.wait(int(waitMs) + 10000));
    get(&status, &retryAfter);
    QCOMPARE(status, 200);

    const QList<TestServer::Request> record = server.requests();
    QCOMPARE(record.size(), 3);
    QCOMPARE(record.at(1).fault, QStringLiteral("rate_limit"));
    QCOMPARE(record.at(1).retryAfterMs, waitMs);
    QCOMPARE(record.at(2).status, 200);
    QCOMPARE(record.at(2).fault, QString());
    QVERIFY(record.at(2).applied);
    // Not padded either: the wait plus the time since the granted request make up one token's period
    // (a millisecond of rounding on each of the two clocks involved).
    const qint64 sinceGranted = record.at(1).receivedMs - record.at(0).receivedMs;
    // Example: if the refused request arrived 3 ms after the granted one, the wait must be between
    // 995 and 999 ms.
    QVERIFY2(qAbs(waitMs + sinceGranted - 1000) <= 2,
             qPrintable(QStringLiteral("waited %1 ms, %2 ms after the granted request").arg(waitMs).arg(sinceGranted)));
    // The same connection id on all three records shows that the 429 answer and its headers kept
    // the persistent connection open.
    QCOMPARE(record.at(1).connection, record.at(0).connection);
    QCOMPARE(record.at(2).connection, record.at(0).connection);
}

void TestServerRateLimit::tokens_areCountedPerKey()
{
    // Set through the seed's fault plan this time.
    TestServer server(filesSeed(1, {{"rate_limit", QJsonObject{{"requests_per_second", 0.05}, {"burst", 2}}}}));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // The seeded plan can be read back through faults().
    QCOMPARE(server.faults().value("rate_limit").toObject().value("burst").toInt(), 2);

    const auto statuses = [&server](const QString &key, int count) {
        QList<int> result;
        for (int i = 0; i < count; ++i)
            result.append(server.call("GET", "/v1/files", key).status);
        return result;
    };
    // Burst 2 with one token per 20 s: the third request is refused.
    QCOMPARE(statuses(kKey, 3), (QList<int>{200, 200, 429}));
    const TestServer::Reply other = server.call("GET", "/v1/files", kOtherKey);
    QCOMPARE(other.status, 200);
    // A remaining count of 1 after one call shows that kOtherKey's bucket started full, untouched
    // by kKey's requests.
    QCOMPARE(other.header("x-ratelimit-remaining-requests"), QByteArray("1"));
    QCOMPARE(statuses(kOtherKey, 2), (QList<int>{200, 429}));
    // kKey's bucket is still empty; the other key's requests did not refill it.
    QCOMPARE(statuses(kKey, 1), (QList<int>{429}));

    // Unknown keys and missing keys are answered 401 and never metered.
    for (const QString &key : {QStringLiteral("sk-unknown"), QString()}) {
        for (int i = 0; i < 3; ++i) {
            const TestServer::Reply reply = server.call("GET", "/v1/files", key);
            QCOMPARE(reply.status, 401);
            QVERIFY(reply.header("x-ratelimit-limit-requests").isEmpty());
            QVERIFY(reply.header("x-ratelimit-remaining-requests").isEmpty());
        }
    }

    // Turning the limit off lets everything through again, without the headers.
    QVERIFY(server.setRateLimit({}));
    const TestServer::Reply free = server.call("GET", "/v1/files", kKey);
    QCOMPARE(free.status, 200);
    QVERIFY(free.header("x-ratelimit-limit-requests").isEmpty());
    // An empty plan removes the rate_limit section instead of storing an empty one.
    QVERIFY(!server.faults().contains("rate_limit"));
    // Three refusals: kKey's third request, kOtherKey's second call through statuses, and kKey's
    // last. The 401s are not counted.
    QCOMPARE(server.stats().value("rate_limited").toInt(), 3);
}

void TestServerRateLimit::transientFaults_followTheSeedWhateverTheOrder()
{
    // Runs a whole fresh server with the given seed and deletion order, and records each file's
    // outcome by id.
    const auto run = [](int seed, bool reversed, QMap<QString, QString> *outcomes) {
        TestServer server(filesSeed(kFiles, transient({{"seed", seed},
                                                       {"server_error_share", 0.25},
                                                       {"drop_share", 0.5},
                                                       {"drop_after_effect_share", 0.5}})));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        QMap<QString, TestServer::Reply> replies;
        for (int i = 0; i < kFiles; ++i) {
            // reversed deletes file-23 first and file-00 last.
            const QString id = fileId(reversed ? kFiles - 1 - i : i);
            replies.insert(id, server.call("DELETE", QStringLiteral("/v1/files/") + id, kKey));
        }
        const QList<TestServer::Request> record = server.requests();
        QCOMPARE(record.size(), kFiles);
        int applied = 0;
        for (const TestServer::Request &request : record) {
            // The last path segment is the file id.
            const QString id = request.path.section(QLatin1Char('/'), -1);
            const TestServer::Reply &reply = replies.value(id);
            const QString outcome = outcomeOf(request);
            outcomes->insert(id, outcome);
            // The record, the answer and the state agree on every request.
            QCOMPARE(reply.status, request.status);
            // A file is still present exactly when its deletion was not applied, whatever the
            // reply said.
            QCOMPARE(filePresent(server, id), !request.applied);
            applied += request.applied ? 1 : 0;
            if (outcome == QLatin1String("ok")) {
                QCOMPARE(reply.status, 200);
                QVERIFY(request.applied);
            } else if (outcome == QLatin1String("server_error")) {
                QCOMPARE(reply.status, 500);
                QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
                verifyErrorShape(reply.body, QStringLiteral("server_error"));
                QVERIFY(!request.applied);
            } else {
                QVERIFY2(outcome.startsWith(QLatin1String("drop")), qPrintable(outcome));
                // A dropped connection gives the client no HTTP status, so the reply's status is
                // 0.
                QCOMPARE(reply.status, 0);
            }
        }
        // files_deleted counts every applied deletion, including drops that took effect.
        QCOMPARE(server.stats().value("files_deleted").toInt(), applied);
    };

    QMap<QString, QString> forward;
    run(11, false, &forward);
    // Stops before comparing maps, since a failed run may have left its map incomplete.
    if (QTest::currentTestFailed())
        return;
    QMap<QString, QString> backward;
    run(11, true, &backward);
    if (QTest::currentTestFailed())
        return;
    QMap<QString, QString> otherSeed;
    run(12, false, &otherSeed);
    if (QTest::currentTestFailed())
        return;

    // The same seed in reverse order gives identical per-file outcomes, so a request's fault
    // follows the seed and its target, not its place in the sequence.
    QCOMPARE(backward, forward);
    // A different seed changes at least one outcome.
    QVERIFY(otherSeed != forward);
    const QList<QString> seen = forward.values();
    // Each outcome kind must occur, so every branch of the checks above was exercised.
    for (const QString outcome : {"ok", "server_error", "drop", "drop_applied"})
        QVERIFY2(seen.contains(outcome), qPrintable(outcome));
}

void TestServerRateLimit::maxFaultsPerTarget_boundsTheFailuresOfEachTarget_data()
{
    QTest::addColumn<int>("maxFaults");
    QTest::addColumn<double>("share");
    // A bound of 0 means no request fails, even with a share of 1.
    QTest::newRow("never") << 0 << 1.0;
    QTest::newRow("once") << 1 << 1.0;
    QTest::newRow("twice") << 2 << 1.0;
    QTest::newRow("twice, half the requests") << 2 << 0.5;
}

void TestServerRateLimit::maxFaultsPerTarget_boundsTheFailuresOfEachTarget()
{
    QFETCH(int, maxFaults);
    QFETCH(double, share);
    // The share is split evenly between server errors and drops.
    TestServer server(filesSeed(2, transient({{"seed", 5},
                                              {"server_error_share", share / 2},
                                              {"drop_share", share / 2},
                                              {"max_faults_per_target", maxFaults}})));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QStringList targets{"/v1/files/file-00", "/v1/files/file-01", "/v1/files"};
    // 8 rounds over 3 targets make 24 requests, 8 per target.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString &target : targets)
            server.call("GET", target, kKey);
    }

    QMap<QString, QList<bool>> failures;
    for (const TestServer::Request &request : server.requests()) {
        // No rate limit is set, so only the two transient kinds can appear.
        QVERIFY(request.fault.isEmpty() || request.fault == QLatin1String("server_error") ||
                request.fault == QLatin1String("drop"));
        // Status 200 occurs exactly when no fault was applied.
        QCOMPARE(request.status == 200, request.fault.isEmpty());
        failures[request.path].append(!request.fault.isEmpty());
    }
    int total = 0;
    for (const QString &target : targets) {
        const QList<bool> failed = failures.value(target);
        QCOMPARE(failed.size(), kRounds);
        const int count = int(failed.count(true));
        QVERIFY2(count <= maxFaults, qPrintable(target));
        // With share 1.0 and maxFaults 2, the expected list is true, true and then six false.
        if (share == 1.0) {
            // Every request would fail: exactly the first ones do, up to the bound.
            QList<bool> expected(kRounds, false);
            for (int i = 0; i < maxFaults; ++i)
                expected[i] = true;
            QCOMPARE(failed, expected);
        }
        total += count;
    }
    const QJsonObject applied = server.faults().value("transient").toObject().value("applied").toObject();
    // The plan's applied counters and the faults stat both equal the summed per-target failures.
    QCOMPARE(applied.value("server_error").toInt() + applied.value("drop").toInt(), total);
    QCOMPARE(server.stats().value("faults").toInt(), total);
}

void TestServerRateLimit::refusedDeletion_listedFilesAnswer403AndStay()
{
    // file-99 is on the refusal list but was never seeded.
    TestServer server(filesSeed(2, {{"refuse_deletion", QJsonObject{{"file_ids", QJsonArray{"file-00", "file-99"}}}}}));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    for (int attempt = 0; attempt < 2; ++attempt) {
        const TestServer::Reply refused = server.call("DELETE", "/v1/files/file-00", kKey);
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.header("Content-Type"), QByteArray("application/json"));
        verifyErrorShape(refused.body, QStringLiteral("invalid_request_error"));
        // The error message names the refused file.
        QVERIFY(refused.json().value("error").toObject().value("message").toString().contains("file-00"));
    }
    QVERIFY(filePresent(server, "file-00"));
    QCOMPARE(server.call("GET", "/v1/files/file-00", kKey).status, 200);
    QCOMPARE(server.call("DELETE", "/v1/files/file-01", kKey).status, 200);
    // A listed id that names no file is still unknown, and a bad key still unauthorised.
    QCOMPARE(server.call("DELETE", "/v1/files/file-99", kKey).status, 404);
    QCOMPARE(server.call("DELETE", "/v1/files/file-00", QStringLiteral("sk-unknown")).status, 401);

    const QList<TestServer::Request> record = server.requests();
    // Six records: the two refused deletions, the GET, the deletion of file-01, file-99's 404, and
    // the unknown-key deletion.
    QCOMPARE(record.size(), 6);
    QCOMPARE(record.at(0).fault, QStringLiteral("refused"));
    QVERIFY(!record.at(0).applied);
    // Record 3 is the deletion of file-01, which went through.
    QCOMPARE(record.at(3).fault, QString());
    QVERIFY(record.at(3).applied);
    // file-99's 404 is recorded without the refused fault.
    QCOMPARE(record.at(4).fault, QString());
    // Only file-01 was deleted.
    QCOMPARE(server.stats().value("files_deleted").toInt(), 1);
}

void TestServerRateLimit::refusedDeletion_seededShareRefusesTheSameFilesAlways()
{
    const QJsonObject plan{{"refuse_deletion", QJsonObject{{"share", 0.5}, {"seed", 3}}}};
    // Builds a fresh server on each call, tries every file twice, and collects the ids refused on
    // the first pass.
    const auto refusedIds = [&plan](QStringList *ids) {
        TestServer server(filesSeed(kFiles, plan));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (int i = 0; i < kFiles; ++i) {
                const int status = server.call("DELETE", QStringLiteral("/v1/files/") + fileId(i), kKey).status;
                // A file deleted on the first attempt is gone on the second.
                QVERIFY2(status == 403 || status == (attempt == 0 ? 200 : 404), qPrintable(fileId(i)));
                if (attempt == 0 && status == 403)
                    ids->append(fileId(i));
            }
        }
        QStringList stillThere;
        for (const QJsonValue &file : server.accountState(kKey).value("files").toArray())
            stillThere.append(file.toObject().value("id").toString());
        // Survivors in account order must equal the refused ids in deletion order; both run from
        // file-00 upward.
        QCOMPARE(stillThere, *ids);
        QCOMPARE(server.stats().value("files_deleted").toInt(), kFiles - ids->size());
    };

    QStringList first;
    refusedIds(&first);
    if (QTest::currentTestFailed())
        return;
    // A share of 0.5 over 24 files must refuse some files but not all.
    QVERIFY2(!first.isEmpty() && first.size() < kFiles, qPrintable(first.join(',')));
    QStringList second;
    refusedIds(&second);
    if (QTest::currentTestFailed())
        return;
    // A second server with the same plan refuses the same files.
    QCOMPARE(second, first);
}

void TestServerRateLimit::badLimits_areRefusedAndOldPlanStays_data()
{
    QTest::addColumn<QJsonObject>("plan");
    // A rate of zero is rejected.
    QTest::newRow("no rate") << QJsonObject{{"rate_limit", QJsonObject{{"requests_per_second", 0}}}};
    // A burst of 0 is rejected.
    QTest::newRow("empty burst") << QJsonObject{{"rate_limit", QJsonObject{{"requests_per_second", 1}, {"burst", 0}}}};
    QTest::newRow("share above one") << transient({{"server_error_share", 1.5}});
    // Shares are checked as a sum: 0.6 + 0.6 = 1.2 exceeds one even though each share alone is
    // valid.
    QTest::newRow("shares adding above one") << transient({{"server_error_share", 0.6}, {"drop_share", 0.6}});
    // A negative bound is rejected.
    QTest::newRow("negative bound") << transient({{"drop_share", 0.1}, {"max_faults_per_target", -2}});
    QTest::newRow("negative refusal share") << QJsonObject{{"refuse_deletion", QJsonObject{{"share", -0.1}}}};
}

void TestServerRateLimit::badLimits_areRefusedAndOldPlanStays()
{
    QFETCH(QJsonObject, plan);
    // Burst 1 at one token per 20 s, so the first GET empties the bucket.
    TestServer server(filesSeed(1, {{"rate_limit", QJsonObject{{"requests_per_second", 0.05}, {"burst", 1}}}}));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QCOMPARE(server.call("GET", "/v1/files", kKey).status, 200);

    QVERIFY(!server.setFaults(plan));
    // errorString records that the server answered 400.
    QVERIFY(server.errorString().contains("answered 400"));
    // The old limit and its emptied bucket are still in force.
    QCOMPARE(server.call("GET", "/v1/files", kKey).status, 429);
    if (plan.contains("rate_limit")) {
        // The same rate plan sent through setRateLimit is refused as well, and the old limit stays
        // in force.
        QVERIFY(!server.setRateLimit(plan.value("rate_limit").toObject()));
        QCOMPARE(server.call("GET", "/v1/files", kKey).status, 429);
    }
}

QTEST_GUILESS_MAIN(TestServerRateLimit)
#include "testserver_ratelimit.moc"
