/*
 * Qt Test cases for the TestServer's fault injection, request record and counters. A fault plan is
 * a JSON object of rules, each matching a method and a path pattern and naming a fault, with
 * optional share, skip and times fields that choose which matching requests it hits; setFaults
 * installs a plan and faults() reads it back with per-rule "applied" counts. Tests check what the
 * client receives, whether the real handler still ran (through accountState and stats), and what
 * requests() recorded for each call. Each test starts its own server from twoFilesSeed().
 */
#include "TestServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("sk-faults");

// Two small files so a deletion shows up as the count dropping from 2 to 1.
QJsonObject twoFilesSeed()
{
    return {{"accounts", QJsonArray{QJsonObject{
                             {"key", kKey},
                             {"files", QJsonArray{QJsonObject{{"id", "file-a"}, {"bytes", 1}, {"created_at", 1}},
                                                  QJsonObject{{"id", "file-b"}, {"bytes", 2}, {"created_at", 2}}}}}}}};
}

// Base rule matching any file deletion; insert replaces existing keys, so the given fields add
// fault settings or override method and path.
QJsonObject rule(const QJsonObject &fields)
{
    QJsonObject result{{"method", "DELETE"}, {"path", "/v1/files/*"}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Puts the file part before the purpose part and uses the boundary XyZ.
QByteArray multipart(const QByteArray &content)
{
    return "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
           "Content-Type: application/octet-stream\r\n\r\n" +
           content + "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\nassistants\r\n--XyZ--\r\n";
}

} // namespace

class TestServerFaults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fault_answersAsPlannedAndAppliesOnlyWhenItShould_data();
    void fault_answersAsPlannedAndAppliesOnlyWhenItShould();
    void share_skipAndTimes_pickExactlyThePlannedRequests();
    void record_keepsRequestsAsSent();
    void record_keepsOnlySizeAndHashOfLargeBodies();
    void reset_clearsRecordAndCounters();
    void badFaultPlan_isRefusedAndOldPlanStays();
    void clientGoneDuringDelay_isCountedAndNothingIsApplied();
};

// status faults answer with the given code and never reach the handler, so nothing is deleted; 500
// and 503 send an HTML body, 429 sends JSON. drop closes the connection, giving status 0 and no
// headers. truncate and malformed run the deletion and then damage the 200 body. A rule with only
// latency_ms delays a normal answer.
void TestServerFaults::fault_answersAsPlannedAndAppliesOnlyWhenItShould_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("bodyIsJson");
    QTest::addColumn<bool>("applied");

    QTest::newRow("500 with HTML") << QJsonObject{{"fault", "status"}, {"status", 500}} << 500
                                   << QByteArray("text/html") << false << false;
    QTest::newRow("503 with HTML") << QJsonObject{{"fault", "status"}, {"status", 503}} << 503
                                   << QByteArray("text/html") << false << false;
    QTest::newRow("429") << QJsonObject{{"fault", "status"}, {"status", 429}, {"retry_after", 3}} << 429
                         << QByteArray("application/json") << true << false;
    QTest::newRow("dropped connection") << QJsonObject{{"fault", "drop"}} << 0 << QByteArray() << false << false;
    QTest::newRow("truncated body") << QJsonObject{{"fault", "truncate"}} << 200 << QByteArray("application/json")
                                    << false << true;
    QTest::newRow("malformed body") << QJsonObject{{"fault", "malformed"}} << 200 << QByteArray("application/json")
                                    << false << true;
    QTest::newRow("latency only") << QJsonObject{{"latency_ms", 50}} << 200 << QByteArray("application/json") << true
                                  << true;
}

void TestServerFaults::fault_answersAsPlannedAndAppliesOnlyWhenItShould()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, bodyIsJson);
    QFETCH(bool, applied);
    TestServer server(twoFilesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY2(server.setFaults({{"rules", QJsonArray{rule(fault)}}}), qPrintable(server.errorString()));

    // Only the call to file-a is faulted, and only it is checked for the outcome and the record.
    const TestServer::Reply reply = server.call("DELETE", "/v1/files/file-a", kKey);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Content-Type"), contentType);
    QJsonParseError parseError;
    QJsonDocument::fromJson(reply.body, &parseError);
    QCOMPARE(parseError.error == QJsonParseError::NoError, bodyIsJson);
    if (status == 429) {
        QCOMPARE(reply.header("Retry-After"), QByteArray("3"));
        QCOMPARE(reply.json().value("error").toObject().value("code").toString(),
                 QStringLiteral("rate_limit_exceeded"));
    }
    if (contentType == "text/html")
        QVERIFY(reply.body.startsWith("<html>"));
    // A truncated body must be a prefix of the full deletion answer.
    if (fault.value("fault") == QLatin1String("truncate"))
        QVERIFY(QByteArray("{\n  \"id\": \"file-a\",\n  \"object\": \"file\",\n  \"deleted\": true\n}\n")
                    .startsWith(reply.body));

    // applied tells whether the real handler ran: one file left and one deletion counted, or both
    // files kept and none counted.
    QCOMPARE(server.accountState(kKey).value("files").toArray().size(), applied ? 1 : 2);
    QCOMPARE(server.stats().value("files_deleted").toInt(), applied ? 1 : 0);
    const QList<TestServer::Request> record = server.requests();
    QCOMPARE(record.size(), 1);
    QCOMPARE(record.first().status, status);
    // The latency-only row has no fault name, so the record is compared with an empty string.
    QCOMPARE(record.first().fault, fault.value("fault").toString());
    // Other routes are untouched by a rule for deletions.
    QCOMPARE(server.call("GET", "/v1/files", kKey).status, 200);
}

// share 0.5 hits every second matching listing, starting with the second; skip 1 lets the first
// single-file call through, then times 2 faults the next two and the rule is spent. Over six
// rounds that is 3 plus 2 faults, matching the per-rule applied counts and the total.
void TestServerFaults::share_skipAndTimes_pickExactlyThePlannedRequests()
{
    TestServer server(twoFilesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QJsonArray rules{
        QJsonObject{{"method", "GET"}, {"path", "/v1/files"}, {"fault", "status"}, {"status", 500}, {"share", 0.5}},
        QJsonObject{{"method", "GET"},
                    {"path", "/v1/files/*"},
                    {"fault", "status"},
                    {"status", 429},
                    {"skip", 1},
                    {"times", 2}}};
    QVERIFY(server.setFaults({{"rules", rules}}));

    QList<int> listing;
    QList<int> single;
    for (int i = 0; i < 6; ++i) {
        listing.append(server.call("GET", "/v1/files", kKey).status);
        single.append(server.call("GET", "/v1/files/file-b", kKey).status);
    }
    QCOMPARE(listing, (QList<int>{200, 500, 200, 500, 200, 500}));
    QCOMPARE(single, (QList<int>{200, 429, 429, 200, 200, 200}));
    const QJsonArray counted = server.faults().value("rules").toArray();
    QCOMPARE(counted.at(0).toObject().value("applied").toInt(), 3);
    QCOMPARE(counted.at(1).toObject().value("applied").toInt(), 2);
    QCOMPARE(server.stats().value("faults").toInt(), 5);
}

void TestServerFaults::record_keepsRequestsAsSent()
{
    TestServer server(twoFilesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // replace false adds vs_r to the existing account and keeps its files, so attaching file-a can
    // succeed.
    QVERIFY(server.seed(
        {{"accounts",
          QJsonArray{QJsonObject{
              {"key", kKey}, {"replace", false}, {"vector_stores", QJsonArray{QJsonObject{{"id", "vs_r"}}}}}}}}));

    QCOMPARE(server.call("GET", "/v1/files?after=file-b&limit=1", kKey).status, 200);
    QCOMPARE(
        server.call("POST", "/v1/vector_stores/vs_r/files", kKey, R"({"file_id":"file-a"})", "application/json").status,
        200);
    // An unknown key is refused with 401 but still recorded, with its path kept percent-encoded.
    QCOMPARE(server.call("GET", "/v1/files/a%2Fb", QStringLiteral("sk-other")).status, 401);

    const QList<TestServer::Request> record = server.requests();
    QCOMPARE(record.size(), 3);
    QCOMPARE(record.at(0).method, QStringLiteral("GET"));
    QCOMPARE(record.at(0).path, QStringLiteral("/v1/files"));
    // The record splits the path from the query string and keeps the query as sent.
    QCOMPARE(record.at(0).query, QStringLiteral("after=file-b&limit=1"));
    QCOMPARE(record.at(0).header("authorization"), QByteArray("Bearer sk-faults"));
    // A GET without a body records a size of 0.
    QCOMPARE(record.at(0).bodySize, 0);
    QCOMPARE(record.at(1).body, QByteArray(R"({"file_id":"file-a"})"));
    QVERIFY(record.at(1).bodyRecorded);
    QCOMPARE(record.at(1).header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(record.at(1).status, 200);
    QCOMPARE(record.at(2).path, QStringLiteral("/v1/files/a%2Fb"));
    QCOMPARE(record.at(2).status, 401);
    QVERIFY(record.at(0).seq < record.at(1).seq && record.at(1).seq < record.at(2).seq);
    // Each call came on a connection of its own.
    QVERIFY(record.at(0).connection > 0);
    QCOMPARE(record.at(1).connection, record.at(0).connection + 1);
    QCOMPARE(record.at(2).connection, record.at(0).connection + 2);
}

void TestServerFaults::record_keepsOnlySizeAndHashOfLargeBodies()
{
    // The body cap of 64 KiB is far below the 3 MiB upload, so the record keeps only its size and
    // hash.
    TestServer server(twoFilesSeed(), {QStringLiteral("--body-cap"), QStringLiteral("65536")});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // A byte pattern that varies along the buffer, so a lost or reordered chunk would change the
    // hash and the stored size.
    QByteArray content(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 31 + i / 7) & 0xff);
    const QByteArray body = multipart(content);
    const TestServer::Reply reply = server.call("POST", "/v1/files", kKey, body, "multipart/form-data; boundary=XyZ");
    QCOMPARE(reply.status, 200);
    // The upload is still read in full; only the record drops the body.
    QCOMPARE(reply.json().value("bytes").toInteger(), content.size());
    QCOMPARE(reply.json().value("filename").toString(), QStringLiteral("big.bin"));

    const QList<TestServer::Request> record = server.requests();
    QCOMPARE(record.size(), 1);
    QVERIFY(!record.first().bodyRecorded);
    QVERIFY(record.first().body.isEmpty());
    QCOMPARE(record.first().bodySize, body.size());
    // The hash is over the whole request body, multipart framing included, as lowercase hex.
    QCOMPARE(record.first().bodySha256, QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
}

void TestServerFaults::reset_clearsRecordAndCounters()
{
    TestServer server(twoFilesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QCOMPARE(server.call("DELETE", "/v1/files/file-a", kKey).status, 200);
    QCOMPARE(server.stats().value("files_deleted").toInt(), 1);
    QCOMPARE(server.requests().size(), 1);

    // resetRecord empties the record and zeroes counters such as files_deleted and max_in_flight;
    // requests made afterwards are recorded from scratch.
    QVERIFY(server.resetRecord());
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(server.stats().value("files_deleted").toInt(), 0);
    QCOMPARE(server.stats().value("max_in_flight").toInt(), 0);
    QCOMPARE(server.call("GET", "/v1/files/file-b", kKey).status, 200);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path, QStringLiteral("/v1/files/file-b"));
}

// A plan with an unknown fault is refused with a message naming the problem, and the 500 rule
// installed before it stays active.
void TestServerFaults::badFaultPlan_isRefusedAndOldPlanStays()
{
    TestServer server(twoFilesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.setFaults({{"rules", QJsonArray{rule({{"fault", "status"}, {"status", 500}})}}}));
    QVERIFY(!server.setFaults({{"rules", QJsonArray{rule({{"fault", "explode"}})}}}));
    QVERIFY(server.errorString().contains("unknown fault"));
    QCOMPARE(server.call("DELETE", "/v1/files/file-a", kKey).status, 500);
}

void TestServerFaults::clientGoneDuringDelay_isCountedAndNothingIsApplied()
{
    TestServer server(twoFilesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // A top-level latency_ms with no rules delays every request by 300 ms.
    QVERIFY(server.setFaults({{"latency_ms", 300}}));

    // A raw socket is used so the client can vanish while the server is still in the delay.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("DELETE /v1/files/file-a HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kKey.toUtf8() + "\r\n\r\n");
    QVERIFY(socket.waitForBytesWritten(5000));
    // in_flight reaching 1 shows the request arrived and is waiting out the delay, so the abort
    // lands inside it.
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().value("in_flight").toInt(), 1, 5000);
    socket.abort();

    // The server counts the vanished client, records the request with the fault client_gone, and
    // never runs the deletion, so both files remain.
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().value("clients_gone").toInt(), 1, 10000);
    QCOMPARE(server.requests().first().fault, QStringLiteral("client_gone"));
    QCOMPARE(server.accountState(kKey).value("files").toArray().size(), 2);
    // The server keeps serving.
    QCOMPARE(server.call("GET", "/v1/files/file-a", kKey).status, 200);
}

QTEST_GUILESS_MAIN(TestServerFaults)
#include "testserver_faults.moc"
