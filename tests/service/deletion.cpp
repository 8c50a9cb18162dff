/*
 * Tests the view model's two delete paths against a local test server: removing a file from a
 * store, which can be followed by a reload of that store's listing, and deleting a file from the
 * account, which is not reloaded. Each test builds a ServiceFixture from a seeded account, then
 * adds and selects a profile. It calls deleteVectorFile or deleteProfileFile with a completion
 * recorder. It then checks the recorded outcome, the requests the server logged, the server's
 * resulting state, and the view model's error and log lines. Several tests assert that the
 * completion has not yet run right after the call, so completions arrive later from the event
 * loop, even for calls refused before sending.
 */
#include "ServiceFixture.h"
#include "api/HttpClient.h"

#include <QJsonArray>
#include <QTest>

// Removing files from a store and deleting them from the account.
class DeletionTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeFile_removedThenStoreReloaded();
    void accountFile_deletedWithoutReload();
    void refusals_data();
    void refusals();
    void droppedConnection_publishesTheTransportError();
    void checksBeforeSending();
    void ids_arePercentEncoded();
    void keyAndBaseUrl_areTakenAtTheCall();
    void reloadsAfterManyDeletions_areCoalesced();
    void storeNoLongerShown_isNotReloaded();
};

namespace {

// Account key seeded into the server and used by most profiles here; the Authorization headers are
// compared against it.
const QString key = QStringLiteral("sk-delete-test");

// What a completion reported: how many times it ran and the last success flag, so a test can
// require exactly one call.
struct Outcome
{
    int calls = 0;
    bool ok = false;
};

// The completion writes into outcome by reference, so the Outcome must outlive the request; each
// test here waits for calls to change before the Outcome goes out of scope.
ViewModel::Completion recorder(Outcome &outcome)
{
    return [&outcome](bool ok) {
        ++outcome.calls;
        outcome.ok = ok;
    };
}

// Seeds one account holding count files, file-0 upward, whose created_at rises by one from
// 1700000000, and one store vs_1 with every file attached as completed. For count 2: file-0 at
// 1700000000 and file-1 at 1700000001, both in vs_1.
QJsonObject seed(int count)
{
    QJsonArray files;
    QJsonArray attached;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("file-%1").arg(i);
        files.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("created_at"), 1700000000 + i}});
        attached.append(
            QJsonObject{{QStringLiteral("file_id"), id}, {QStringLiteral("status"), QStringLiteral("completed")}});
    }
    return QJsonObject{{QStringLiteral("accounts"),
                        QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                               {QStringLiteral("files"), files},
                                               {QStringLiteral("vector_stores"),
                                                QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_1")},
                                                                       {QStringLiteral("files"), attached}}}}}}}};
}

// Counts recorded requests with the given HTTP method; used to prove that no listing GET followed
// a deletion.
int countOf(const QList<TestServer::Request> &requests, const QString &method)
{
    return int(std::count_if(requests.cbegin(), requests.cend(),
                             [&](const TestServer::Request &r) { return r.method == method; }));
}

} // namespace

void DeletionTest::storeFile_removedThenStoreReloaded()
{
    ServiceFixture f(seed(2));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    f.selectStore(QStringLiteral("vs_1"), profile);
    QTRY_COMPARE(f.vm->files().size(), 2);
    // Clears the server's record after the first listing, so sent holds only the traffic the
    // deletion caused.
    QVERIFY(f.server.resetRecord());

    Outcome outcome;
    f.vm->deleteVectorFile({QStringLiteral("file-1")}, QStringLiteral("vs_1"), recorder(outcome));
    // The completion must not run inside deleteVectorFile itself.
    QCOMPARE(outcome.calls, 0);
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    // The follow-up listing may still be running when the completion fires, so the request list is
    // read only after loading ends.
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    const auto sent = f.requests();
    // Exactly one DELETE and then one GET of that store's listing, in that order; the new listing
    // drops from 2 entries to 1.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).method, QStringLiteral("DELETE"));
    QCOMPARE(sent.at(0).path, QStringLiteral("/v1/vector_stores/vs_1/files/file-1"));
    QCOMPARE(sent.at(0).header("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    QCOMPARE(sent.at(1).method, QStringLiteral("GET"));
    QCOMPARE(sent.at(1).path, QStringLiteral("/v1/vector_stores/vs_1/files"));
    QCOMPARE(f.vm->files().size(), 1);
    // Removed from the store only: the account keeps the file.
    QCOMPARE(f.server.accountState(key).value(QStringLiteral("files")).toArray().size(), 2);
}

void DeletionTest::accountFile_deletedWithoutReload()
{
    ServiceFixture f(seed(2));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // No store is selected here; an account deletion sends one DELETE and no listing.
    LogCapture log;
    Outcome outcome;
    f.vm->deleteProfileFile({QStringLiteral("file-0")}, recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    const auto sent = f.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QStringLiteral("DELETE"));
    QCOMPARE(sent.first().path, QStringLiteral("/v1/files/file-0"));
    QCOMPARE(f.server.accountState(key).value(QStringLiteral("files")).toArray().size(), 1);
    // A successful deletion writes no line starting with API, the prefix that error lines carry in
    // these tests.
    QVERIFY(log.linesStartingWith(QStringLiteral("API")).isEmpty());
}

void DeletionTest::refusals_data()
{
    QTest::addColumn<QString>("requestKey");
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<bool>("serverError");
    // The three rows cover an id the server has never seen, a profile key with no account on the
    // server, and a status fault that the server injects on every DELETE.
    QTest::newRow("404 unknown file") << key << QStringLiteral("file-unknown") << false;
    QTest::newRow("401 wrong key") << QStringLiteral("sk-wrong") << QStringLiteral("file-0") << false;
    QTest::newRow("500 with an HTML body") << key << QStringLiteral("file-0") << true;
}

void DeletionTest::refusals()
{
    QFETCH(QString, requestKey);
    QFETCH(QString, fileId);
    QFETCH(bool, serverError);
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), requestKey);
    f.select(profile);
    // One attempt per request here: what is looked at is how a single answer is handled; retries
    // have their own tests.
    f.vm->httpClient().setMaxRetries(0);
    if (serverError) {
        QVERIFY(f.server.setFaults(QJsonObject{
            {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("DELETE")},
                                                             {QStringLiteral("fault"), QStringLiteral("status")}}}}}));
    }
    // An error set beforehand must survive the refusals below: refused deletions complete with
    // false but leave the published error untouched.
    const ServiceError earlier = ServiceError::client(7, QStringLiteral("earlier"));
    f.vm->setError(earlier);
    LogCapture log;
    Outcome store;
    Outcome account;
    f.vm->deleteVectorFile({fileId}, QStringLiteral("vs_1"), recorder(store));
    f.vm->deleteProfileFile({fileId}, recorder(account));
    // Both deletions are in flight at once; the test waits until both have completed.
    QTRY_COMPARE(store.calls + account.calls, 2);
    QVERIFY(!store.ok);
    QVERIFY(!account.ok);
    QCOMPARE(f.vm->error(), std::optional<ServiceError>(earlier));
    // Every line logged during the refusals is a DEBUG line that mentions a URL, so no API error
    // line is written.
    for (const QString &line : log.lines())
        QVERIFY2(line.startsWith(QStringLiteral("DEBUG: ")) && line.contains(QStringLiteral("URL")), qPrintable(line));
    // A failed store removal is never followed by a reload.
    QCOMPARE(countOf(f.requests(), QStringLiteral("GET")), 0);
}

void DeletionTest::droppedConnection_publishesTheTransportError()
{
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // The drop fault closes the connection on DELETE instead of answering.
    QVERIFY(f.server.setFaults(QJsonObject{
        {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("DELETE")},
                                                         {QStringLiteral("fault"), QStringLiteral("drop")}}}}}));
    Outcome outcome;
    f.vm->deleteVectorFile({QStringLiteral("file-0")}, QStringLiteral("vs_1"), recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(!outcome.ok);
    QVERIFY(f.vm->error().has_value());
    // Unlike a refusal by the service, a broken connection is published as the error, in the
    // network reply's domain.
    QCOMPARE(f.vm->error()->domain, QStringLiteral("QNetworkReply"));
    QVERIFY(!f.vm->error()->description.isEmpty());
    QCOMPARE(countOf(f.requests(), QStringLiteral("GET")), 0);
}

void DeletionTest::checksBeforeSending()
{
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    LogCapture log;
    Outcome emptyList;
    // An empty id list is refused before anything is sent.
    f.vm->deleteProfileFile({}, recorder(emptyList));
    // Clearing the key makes the next call stop before sending as well.
    f.vm->setApiKey(QString());
    Outcome emptyKey;
    f.vm->deleteVectorFile({QStringLiteral("file-0")}, QStringLiteral("vs_1"), recorder(emptyKey));
    // Neither completion has run yet; both arrive later and report false.
    QCOMPARE(emptyList.calls + emptyKey.calls, 0);
    QTRY_COMPARE(emptyList.calls + emptyKey.calls, 2);
    QVERIFY(!emptyList.ok && !emptyKey.ok);
    // These two pre-checks leave the error unset.
    QVERIFY(!f.vm->error());

    f.vm->setApiKey(key);
    // When the network is unreachable, the debug line and the noConnection error appear at once,
    // while the completion still arrives later.
    f.vm->setIsNetworkReachable(false);
    Outcome offline;
    f.vm->deleteProfileFile({QStringLiteral("file-0")}, recorder(offline));
    QCOMPARE(offline.calls, 0);
    QCOMPARE(log.lines(), QStringList(QStringLiteral("DEBUG: Network not reachable, skipping delete request")));
    QCOMPARE(f.vm->error(), std::optional<ServiceError>(ServiceError::noConnection()));
    QTRY_COMPARE(offline.calls, 1);
    QVERIFY(!offline.ok);
    // None of the three calls reached the server.
    QVERIFY(f.requests().isEmpty());
}

void DeletionTest::ids_arePercentEncoded()
{
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    Outcome slash;
    // A space, slash and question mark are escaped, so each id stays a single path segment and no
    // query string appears.
    f.vm->deleteVectorFile({QStringLiteral("a/b?c")}, QStringLiteral("vs 1"), recorder(slash));
    QTRY_COMPARE(slash.calls, 1);
    QCOMPARE(f.requests().first().path, QStringLiteral("/v1/vector_stores/vs%201/files/a%2Fb%3Fc"));
    QCOMPARE(f.requests().first().query, QString());

    Outcome dots;
    // The id ".." would form a whole dot segment, so it is refused with invalidUrl instead of
    // being sent.
    f.vm->deleteProfileFile({QStringLiteral("..")}, recorder(dots));
    QCOMPARE(dots.calls, 0);
    QTRY_COMPARE(dots.calls, 1);
    QVERIFY(!dots.ok);
    QCOMPARE(f.vm->error(), std::optional<ServiceError>(ServiceError::invalidUrl()));
    // Only the first DELETE reached the server.
    QCOMPARE(f.requests().size(), 1);
}

void DeletionTest::keyAndBaseUrl_areTakenAtTheCall()
{
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    // A second server serves as the other profile's base URL, and it must receive nothing.
    TestServer other;
    QVERIFY(other.isRunning());
    const ApiProfile main = f.addProfile(QStringLiteral("Main"), key);
    const ApiProfile elsewhere =
        f.addProfile(QStringLiteral("Elsewhere"), QStringLiteral("sk-elsewhere"), other.baseUrlText());
    f.select(main);
    Outcome outcome;
    f.vm->deleteProfileFile({QStringLiteral("file-0")}, recorder(outcome));
    // A profile switch while the request waits changes neither its key nor its host.
    f.select(elsewhere);
    // Switching the profile changes the live key at once, yet the request already waiting keeps
    // the key it was made with.
    QCOMPARE(f.vm->apiKey(), QStringLiteral("sk-elsewhere"));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    QCOMPARE(f.requests().size(), 1);
    QCOMPARE(f.requests().first().header("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    QVERIFY(other.requests().isEmpty());
}

void DeletionTest::reloadsAfterManyDeletions_areCoalesced()
{
    // 40 files, twice the 20 that the first listing page shows.
    constexpr int count = 40;
    ServiceFixture f(seed(count));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    f.selectStore(QStringLiteral("vs_1"), profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QCOMPARE(f.vm->files().size(), 20);
    // Listings are slow, so many deletions finish while one reload is in flight.
    QVERIFY(f.server.setFaults(
        QJsonObject{{QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                                                     {QStringLiteral("latency_ms"), 300}}}}}));
    QVERIFY(f.server.resetRecord());
    int done = 0;
    for (int i = 0; i < count; ++i)
        f.vm->deleteVectorFile({QStringLiteral("file-%1").arg(i)}, QStringLiteral("vs_1"),
                               [&](bool ok) { done += ok; });
    QTRY_COMPARE_WITH_TIMEOUT(done, count, 30000);
    // Waits until the server has nothing in flight and loading has ended, so the last reload is
    // counted and finished.
    QTRY_VERIFY_WITH_TIMEOUT(
        f.server.stats().value(QStringLiteral("in_flight")).toInt() == 0 && !f.vm->isLoadingFiles(), 30000);
    const int listings = countOf(f.requests(), QStringLiteral("GET"));
    // For 40 deletions, fewer than 10 listings means that reloads were merged instead of one per
    // deletion; at least one must still run.
    QVERIFY2(listings >= 1 && listings < count / 4, qPrintable(QString::number(listings)));
    // The last reload ran after the last deletion: the store is shown empty.
    QVERIFY(f.vm->files().isEmpty());
    // On the server, vs_1 has no files left.
    QVERIFY(f.server.accountState(key)
                .value(QStringLiteral("vector_stores"))
                .toArray()
                .first()
                .toObject()
                .value(QStringLiteral("files"))
                .toArray()
                .isEmpty());
}

void DeletionTest::storeNoLongerShown_isNotReloaded()
{
    ServiceFixture f(seed(2));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    f.selectStore(QStringLiteral("vs_1"), profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    // The store is deselected before the deletion: the deletion succeeds, but no GET follows, and
    // the earlier list keeps its 2 entries.
    f.vm->setSelectedVectorStore(std::nullopt);
    QVERIFY(f.server.resetRecord());
    Outcome outcome;
    f.vm->deleteVectorFile({QStringLiteral("file-0")}, QStringLiteral("vs_1"), recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    // Waits for in-flight requests to reach zero, so any reload that did start would be in the
    // record.
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("in_flight")).toInt(), 0);
    QCOMPARE(f.requests().size(), 1);
    QCOMPARE(f.requests().first().method, QStringLiteral("DELETE"));
    QCOMPARE(f.vm->files().size(), 2);
}

QTEST_GUILESS_MAIN(DeletionTest)
#include "deletion.moc"
