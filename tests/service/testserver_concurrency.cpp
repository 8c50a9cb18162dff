/*
 * Checks that the TestServer serves many slow requests at once and stops cleanly. One test sends
 * 200 delayed requests through 40 Qt network managers, in two rounds. Another opens 200 raw TCP
 * sockets that each send two requests on one kept-alive connection. The server's "answered" and
 * "max_in_flight" stats prove the requests were all answered and overlapped. Two further tests
 * read the listen backlog with the ss tool and start the server binary, stopping it by closing
 * standard input or by SIGTERM.
 */
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString kKey = QStringLiteral("sk-concurrency");

// One account holding only store vs_1 and no files, enough for GET requests to answer 200.
QJsonObject seedWithOneStore()
{
    return {{"accounts",
             QJsonArray{QJsonObject{{"key", kKey},
                                    {"vector_stores", QJsonArray{QJsonObject{{"id", "vs_1"}, {"name", "One"}}}}}}}};
}

} // namespace

class TestServerConcurrency final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void delayedRequests_areServedInParallelOnKeptAliveConnections();
    void burstOfConnections_isAllAccepted();
    void listenBacklog_isRaised();
    void stopRequest_endsTheServerCleanly_data();
    void stopRequest_endsTheServerCleanly();
};

// Only GET on the store list is delayed by 300 ms, so the replies overlap. The second round reuses
// the same managers, whose connections are already open, to show kept-alive connections are served
// in parallel too.
void TestServerConcurrency::delayedRequests_areServedInParallelOnKeptAliveConnections()
{
    TestServer server(seedWithOneStore());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.setFaults(
        {{"rules", QJsonArray{QJsonObject{{"method", "GET"}, {"path", "/v1/vector_stores"}, {"latency_ms", 300}}}}}));

    // One manager opens at most six connections to a host, so 40 managers carry 200 requests at once.
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    for (int i = 0; i < 40; ++i)
        managers.push_back(std::make_unique<QNetworkAccessManager>());
    QUrl url = server.baseUrl();
    url.setPath(QStringLiteral("/v1/vector_stores"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + kKey.toUtf8());

    for (int round = 0; round < 2; ++round) {
        QVERIFY(server.resetRecord());
        int finished = 0;
        int succeeded = 0;
        for (int i = 0; i < 200; ++i) {
            // i % 40 puts five requests on each manager, within its six-connection limit.
            QNetworkReply *reply = managers[i % managers.size()]->get(request);
            connect(reply, &QNetworkReply::finished, this, [reply, &finished, &succeeded] {
                ++finished;
                // A reply counts only with status 200 and a body containing vs_1's id, matched as
                // text in that exact spacing.
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                    reply->readAll().contains("\"id\": \"vs_1\""))
                    ++succeeded;
                reply->deleteLater();
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished, 200, 60000);
        QCOMPARE(succeeded, 200);
        const QJsonObject stats = server.stats();
        QCOMPARE(stats.value("answered").toInt(), 200);
        // Out of 200 delayed requests, at least 150 must have been open at the same moment.
        QVERIFY2(stats.value("max_in_flight").toInt() >= 150,
                 qPrintable(QStringLiteral("round %1: at most %2 requests were in flight at once")
                                .arg(round)
                                .arg(stats.value("max_in_flight").toInt())));
    }
}

void TestServerConcurrency::burstOfConnections_isAllAccepted()
{
    TestServer server(seedWithOneStore());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.setFaults({{"latency_ms", 200}}));

    // 200 connects started together; each then asks twice on its kept-alive connection.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<QByteArray> received(200);
    const QByteArray get =
        "GET /v1/vector_stores/vs_1 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kKey.toUtf8() + "\r\n\r\n";
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = socket.get();
        // The first request is written only once the socket is connected.
        connect(raw, &QTcpSocket::connected, this, [raw, get] { raw->write(get); });
        connect(raw, &QTcpSocket::readyRead, this, [raw, &received, i, get] {
            // Data may arrive in pieces, so it is collected per socket. The second request is sent
            // once one full response (one status line and a body ending "}\n") has arrived.
            received[i] += raw->readAll();
            if (received[i].count("HTTP/1.1 200") == 1 && received[i].endsWith("}\n"))
                raw->write(get);
        });
        sockets.push_back(std::move(socket));
    }
    for (const auto &socket : sockets)
        socket->connectToHost(QHostAddress::LocalHost, server.port());
    // Counts the sockets that have received two complete responses.
    const auto answeredTwice = [&received] {
        int count = 0;
        for (const QByteArray &bytes : received)
            count += bytes.count("HTTP/1.1 200") == 2 && bytes.endsWith("}\n") ? 1 : 0;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(answeredTwice(), 200, 60000);
    // Every socket must still be open afterwards, so the server kept each connection alive.
    for (const auto &socket : sockets)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    // 200 sockets times 2 requests each gives 400 answers.
    QCOMPARE(server.stats().value("answered").toInt(), 400);
    QVERIFY(server.stats().value("max_in_flight").toInt() >= 150);
}

void TestServerConcurrency::listenBacklog_isRaised()
{
    TestServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QProcess ss;
    // -l lists listening TCP sockets numerically without a header, filtered to the server's port.
    // The test is skipped when ss cannot be started.
    ss.start(QStringLiteral("ss"), {QStringLiteral("-ltnH"), QStringLiteral("sport = :%1").arg(server.port())});
    if (!ss.waitForStarted(5000))
        QSKIP("ss is not available to read the listen backlog");
    QVERIFY(ss.waitForFinished(10000));
    // For a listening socket, ss shows the backlog in the Send-Q column.
    const QList<QByteArray> columns = ss.readAllStandardOutput().simplified().split(' ');
    QVERIFY2(columns.size() >= 4 && columns.at(0) == "LISTEN", columns.join(' ').constData());
    // Columns are state, Recv-Q, Send-Q and local address, so index 2 is the backlog, which must
    // be at least 200. The address must be loopback on the server's port.
    QVERIFY2(columns.at(2).toInt() >= 200, columns.join(' ').constData());
    QCOMPARE(columns.at(3), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
}

void TestServerConcurrency::stopRequest_endsTheServerCleanly_data()
{
    QTest::addColumn<bool>("closeInput");
    QTest::newRow("standard input closed") << true;
    QTest::newRow("SIGTERM") << false;
}

// Starts the server binary on port 0 and waits for its first output line, the base URL, so it is
// listening before the stop request. It then closes its standard input or sends SIGTERM, and
// expects a normal exit with code 0 within 10 s.
void TestServerConcurrency::stopRequest_endsTheServerCleanly()
{
    QFETCH(bool, closeInput);
    QProcess process;
    process.start(QStringLiteral(QUENFOLD_TESTSERVER_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 10000);
    QVERIFY(process.readLine().startsWith("http://127.0.0.1:"));
    if (closeInput)
        process.closeWriteChannel();
    else
        process.terminate();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestServerConcurrency)
#include "testserver_concurrency.moc"
