#include "api/HttpClient.h"

#include "ServiceFixture.h"
#include "api/StandardRequest.h"

#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// The process-wide HTTP client: delivery, fault forms and how many requests it carries at once.
class HttpClientTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void completion_arrivesLaterThroughTheEventLoop();
    void destroyedContext_neverHearsBack();
    void answers_data();
    void answers();
    void deletions_carryManyRequestsAtOnce();
    void viewModelDestroyedWhileRequestsWait_isQuiet();
};

namespace {

const QString key = QStringLiteral("sk-client-test");

QJsonObject seedWithFiles(int count)
{
    return QJsonObject{
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                {QStringLiteral("generate"), QJsonObject{{QStringLiteral("files"), count}}}}}}};
}

} // namespace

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
    QCOMPARE(calls, 0);
    QCOMPARE(client.inFlight(), 1);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(received.statusCode, std::optional<int>(200));
    QVERIFY(!received.hasTransportError());
    QVERIFY(received.body.contains("\"object\""));
    QVERIFY(received.header("content-type").startsWith("application/json"));
    QTRY_COMPARE(client.inFlight(), 0);
    QCOMPARE(calls, 1);
}

void HttpClientTest::destroyedContext_neverHearsBack()
{
    TestServer server(seedWithFiles(1));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 200}}));
    HttpClient client;
    auto context = std::make_unique<QObject>();
    bool called = false;
    client.send("GET", makeStandardRequest(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key), QByteArray(),
                context.get(), [&](const HttpResponse &) { called = true; });
    context.reset();
    // The exchange still runs to its end; only the delivery is dropped.
    QTRY_COMPARE(client.inFlight(), 0);
    QCOMPARE(server.stats().value(QStringLiteral("answered")).toInt(), 1);
    QVERIFY(!called);
}

void HttpClientTest::answers_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("requestKey");
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("expectedStatus"); // 0: no HTTP answer
    QTest::addColumn<QByteArray>("bodyFragment");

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
    QTest::newRow("truncated body") << rule(QStringLiteral("truncate")) << key << 60 << false << 200 << QByteArray();
    QTest::newRow("dropped connection") << rule(QStringLiteral("drop")) << key << 60 << false << 0 << QByteArray();
    QTest::newRow("time-out") << QJsonObject{{QStringLiteral("latency_ms"), 3000}} << key << 1 << false << 0
                              << QByteArray();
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
    if (refused) {
        // A port that was just free: nothing listens there.
        TestServer gone;
        QVERIFY(gone.isRunning());
        base = gone.baseUrlText();
    }
    HttpClient client;
    QObject context;
    std::optional<HttpResponse> received;
    client.send("GET", makeStandardRequest(QUrl(base + QStringLiteral("/v1/files")), requestKey, timeoutSeconds),
                QByteArray(), &context, [&](const HttpResponse &response) { received = response; });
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
    QVERIFY(f.server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 300}}));
    QVERIFY(f.server.resetRecord());

    int succeeded = 0;
    int failed = 0;
    for (const QString &id : std::as_const(ids))
        f.vm->deleteProfileFile({id}, [&](bool ok) { ++(ok ? succeeded : failed); });
    QTRY_COMPARE_WITH_TIMEOUT(succeeded + failed, 200, 60000);
    QCOMPARE(failed, 0);
    const int maxInFlight = f.server.stats().value(QStringLiteral("max_in_flight")).toInt();
    qInfo("deletions in flight at once: %d", maxInFlight);
    QVERIFY2(maxInFlight >= 150, qPrintable(QStringLiteral("max in flight: %1").arg(maxInFlight)));
    QVERIFY(f.server.accountState(key).value(QStringLiteral("files")).toArray().isEmpty());
}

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
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("requests")).toInt(), 3);
    f.vm.reset();
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("in_flight")).toInt(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(completions, 0);
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "httpclient.moc"
