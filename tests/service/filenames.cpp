/*
 * Exercises FileNameResolver against a TestServer seeded with one account of twenty files,
 * checking how requested file ids become GET /v1/files/<id> calls and cached ResolvedFile entries
 * looked up by profile and id. Each test builds its own server, HttpClient and resolver and counts
 * the resolver's resolved signal with a QSignalSpy. Server fault rules add latency or error
 * statuses so the in-flight bound, cancellation and failure handling can be observed. The server's
 * request log is then counted to prove which lookups actually went out.
 */
#include "TestServer.h"
#include "api/HttpClient.h"
#include "viewmodel/FileNameResolver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Must match the account key in seed(); the first test checks it arrives as a Bearer token.
const QString kKey = QStringLiteral("sk-names");
// A fixed profile id, so find() after request() hits the same cache; a fresh random uuid is used
// later to show entries stay with their profile.
const QUuid kProfile = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));

// Builds one file record as the server returns it; purpose and created_at are fixed so the first
// test can compare them, e.g. file("file-3", "doc-3.txt", 103).
QJsonObject file(const QString &id, const QString &name, qint64 bytes)
{
    return {{"id", id}, {"filename", name}, {"bytes", bytes}, {"purpose", "assistants"}, {"created_at", 1700000000}};
}

// Twenty named files; the resolver is asked about them and about one that does not exist.
QJsonObject seed()
{
    // Index i gives id file-i, name doc-i.txt and size 100 + i, so file-3 is 103 bytes as checked
    // below.
    QJsonArray files;
    for (int i = 0; i < 20; ++i)
        files.append(file(QStringLiteral("file-%1").arg(i), QStringLiteral("doc-%1.txt").arg(i), 100 + i));
    return {{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}}}}};
}

// Half-open range: ids(0, 4) gives file-0 to file-3, ids(19, 20) only file-19.
QStringList ids(int from, int to)
{
    QStringList list;
    for (int i = from; i < to; ++i)
        list.append(QStringLiteral("file-%1").arg(i));
    return list;
}

// Counts only GET lookups under /v1/files/, including those answered with 404 or 400.
int getsOfFiles(TestServer &server)
{
    int count = 0;
    for (const TestServer::Request &request : server.requests()) {
        if (request.method == QLatin1String("GET") && request.path.startsWith(QLatin1String("/v1/files/")))
            ++count;
    }
    return count;
}

} // namespace

// Each slot is a standalone case with its own server, so no state carries between them.
class FileNamesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void request_namesFilesAndMarksMissingAsDeleted();
    void request_keepsAtMostEightInFlight();
    void cache_asksEachFileOnceAndSkipsLearntNames();
    void cancel_dropsWaitingAndIgnoresLateAnswers();
    void failedAnswer_isNotCachedAndNotRetriedInTheSameRound();
};

void FileNamesTest::request_namesFilesAndMarksMissingAsDeleted()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    HttpClient client;
    FileNameResolver resolver(client);
    QSignalSpy resolved(&resolver, &FileNameResolver::resolved);

    resolver.request(kProfile, server.baseUrlText(), kKey, {"file-3", "file-gone"});
    // The missing id counts too: its 404 becomes a cache entry marked deleted rather than being
    // dropped.
    QTRY_COMPARE(resolved.count(), 2);
    const ResolvedFile *named = resolver.find(kProfile, QStringLiteral("file-3"));
    QVERIFY(named);
    QVERIFY(!named->deleted);
    QCOMPARE(named->name, QStringLiteral("doc-3.txt"));
    QCOMPARE(named->purpose, QStringLiteral("assistants"));
    QCOMPARE(named->bytes, qint64(103));
    QCOMPARE(named->createdAt.toSecsSinceEpoch(), 1700000000);
    const ResolvedFile *gone = resolver.find(kProfile, QStringLiteral("file-gone"));
    QVERIFY(gone);
    QVERIFY(gone->deleted);
    // Names belong to the account they came from.
    QVERIFY(!resolver.find(QUuid::createUuid(), QStringLiteral("file-3")));

    const QList<TestServer::Request> sent = server.requests();
    // One request per id, in the order asked; the second got 404 because the seed has no such
    // file.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).path, QStringLiteral("/v1/files/file-3"));
    QCOMPARE(sent.at(0).header("Authorization"), QByteArray("Bearer sk-names"));
    QCOMPARE(sent.at(1).status, 404);
}

void FileNamesTest::request_keepsAtMostEightInFlight()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // 150 ms on every file lookup keeps the first eight open long enough to see the bound.
    QVERIFY(server.setFaults(
        {{"rules", QJsonArray{QJsonObject{{"method", "GET"}, {"path", "/v1/files/*"}, {"latency_ms", 150}}}}}));
    HttpClient client;
    FileNameResolver resolver(client);
    QSignalSpy resolved(&resolver, &FileNameResolver::resolved);

    resolver.request(kProfile, server.baseUrlText(), kKey, ids(0, 20));
    // request() sends and queues synchronously: eight go out at once and the other 20 - 8 = 12
    // wait.
    QCOMPARE(resolver.inFlight(), FileNameResolver::maxInFlight);
    QCOMPARE(resolver.waiting(), 12);
    // The queue drains as answers free slots, in up to three waves of 150 ms, hence the longer
    // timeout.
    QTRY_COMPARE_WITH_TIMEOUT(resolved.count(), 20, 10000);
    QCOMPARE(resolver.inFlight(), 0);
    // The server saw eight at once, never more: the bound is real, not only counted here.
    QCOMPARE(server.stats().value("max_in_flight").toInt(), FileNameResolver::maxInFlight);
    // Each of the twenty ids was fetched exactly once.
    QCOMPARE(getsOfFiles(server), 20);
}

void FileNamesTest::cache_asksEachFileOnceAndSkipsLearntNames()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    HttpClient client;
    FileNameResolver resolver(client);
    QSignalSpy resolved(&resolver, &FileNameResolver::resolved);

    // An account listing already named two of them.
    resolver.learn({ProfileFile{"file-0", "listed.txt", "batch", "file", {}, 7, kProfile},
                    ProfileFile{"file-1", "other.txt", "batch", "file", {}, 8, kProfile}});
    resolver.request(kProfile, server.baseUrlText(), kKey, ids(0, 4));
    QTRY_COMPARE(resolved.count(), 2);
    // The learnt name stands; the server's doc-0.txt was never fetched.
    QCOMPARE(resolver.find(kProfile, QStringLiteral("file-0"))->name, QStringLiteral("listed.txt"));

    // Asked again, also with an id twice: nothing goes out.
    resolver.request(kProfile, server.baseUrlText(), kKey, ids(0, 4) + ids(2, 3));
    QCOMPARE(resolver.inFlight(), 0);
    QCOMPARE(resolver.waiting(), 0);
    QCOMPARE(getsOfFiles(server), 2);
    const QStringList asked = {server.requests().at(0).path, server.requests().at(1).path};
    QVERIFY(asked.contains(QStringLiteral("/v1/files/file-2")));
    QVERIFY(asked.contains(QStringLiteral("/v1/files/file-3")));
}

void FileNamesTest::cancel_dropsWaitingAndIgnoresLateAnswers()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // 200 ms latency so cancel() lands while eight lookups are still open.
    QVERIFY(server.setFaults(
        {{"rules", QJsonArray{QJsonObject{{"method", "GET"}, {"path", "/v1/files/*"}, {"latency_ms", 200}}}}}));
    HttpClient client;
    FileNameResolver resolver(client);
    QSignalSpy resolved(&resolver, &FileNameResolver::resolved);

    resolver.request(kProfile, server.baseUrlText(), kKey, ids(0, 20));
    // cancel() empties the queue of twelve but does not abort the eight already sent.
    resolver.cancel();
    QCOMPARE(resolver.waiting(), 0);
    // The eight sent still count until they are answered, so a new view waits for room.
    resolver.request(kProfile, server.baseUrlText(), kKey, ids(19, 20));
    QCOMPARE(resolver.waiting(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(resolved.count(), 1, 10000);
    // Argument 1 of resolved carries the ids; only file-19 was reported, not the late answers.
    QCOMPARE(resolved.at(0).at(1).toStringList(), QStringList{"file-19"});
    QCOMPARE(resolver.inFlight(), 0);
    // Only the eight sent before the cancel and the new one reached the server; the late answers
    // named nothing.
    QCOMPARE(getsOfFiles(server), 9);
    // file-0 was among the first eight; its answer came after the cancel and left no entry.
    QVERIFY(!resolver.find(kProfile, QStringLiteral("file-0")));
    QVERIFY(server.stats().value("max_in_flight").toInt() <= FileNameResolver::maxInFlight);
}

void FileNamesTest::failedAnswer_isNotCachedAndNotRetriedInTheSameRound()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Only file-5 fails with 400; file-4 and file-6 answer normally.
    QVERIFY(server.setFaults(
        {{"rules", QJsonArray{QJsonObject{
                       {"method", "GET"}, {"path", "/v1/files/file-5"}, {"fault", "status"}, {"status", 400}}}}}));
    HttpClient client;
    // With no retries the single 400 ends that lookup, so the GET count stays exact.
    client.setMaxRetries(0);
    FileNameResolver resolver(client);
    QSignalSpy resolved(&resolver, &FileNameResolver::resolved);

    resolver.request(kProfile, server.baseUrlText(), kKey, ids(4, 7));
    // Two signals for file-4 and file-6; the failed id reports nothing.
    QTRY_COMPARE(resolved.count(), 2);
    // Waits until the failed lookup has also released its slot.
    QTRY_COMPARE(resolver.inFlight(), 0);
    QVERIFY(!resolver.find(kProfile, QStringLiteral("file-5")));
    // Same round: successes are cached and the failed id is remembered as tried, so nothing is
    // sent and the count stays 3.
    resolver.request(kProfile, server.baseUrlText(), kKey, ids(4, 7));
    QCOMPARE(resolver.inFlight(), 0);
    QCOMPARE(getsOfFiles(server), 3);

    // A new round (the view changed) asks again.
    QVERIFY(server.setFaults({}));
    // cancel() starts a new round, forgetting which ids failed, so file-5 is asked again.
    resolver.cancel();
    resolver.request(kProfile, server.baseUrlText(), kKey, ids(4, 7));
    QTRY_COMPARE(resolved.count(), 3);
    QCOMPARE(resolver.find(kProfile, QStringLiteral("file-5"))->name, QStringLiteral("doc-5.txt"));
}

// No GUI is needed, only the event loop for network replies.
QTEST_GUILESS_MAIN(FileNamesTest)
#include "filenames.moc"
