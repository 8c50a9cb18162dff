/*
 * Checks ViewModel::fetchVectorStores against a local test server seeded with one or two accounts.
 * A listing uses the key and base URL of the profile it names rather than the selected one,
 * follows each page with an after cursor, and puts that profile's stores in with one append only
 * when every page succeeds. A failure clears the listed profile's stores, sets an error whose
 * domain tells a service refusal from a decoding or network failure, emits listingFailed once and
 * logs one line. A newer listing of the same profile wins over an older answer, an answer for a
 * removed profile is dropped, and an unknown profile id sends nothing.
 */
#include "ServiceFixture.h"
#include "api/HttpClient.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

// Listing the vector stores of one profile.
class StoreListingTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listing_usesTheListedProfilesKeyAndBaseUrl();
    void listing_followsEveryPageAndAppendsOnce();
    void failureOnALaterPage_appendsNothing();
    void emptyList_isNoError();
    void faults_data();
    void faults();
    void overlappingListings_applyOnlyTheNewest();
    void answerForRemovedProfile_isDropped();
    void relisting_movesOnlyThatProfilesRun();
    void unknownProfile_changesNothing();
};

namespace {

// An account with a key and stores but no files.
QJsonObject account(const QString &key, const QJsonArray &stores)
{
    return QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("vector_stores"), stores}};
}

QJsonObject store(const QString &id, const QString &name, qint64 createdAt)
{
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("created_at"), createdAt}};
}

// Alpha's stores are seeded newest first (created 20, then 10), and the listing keeps that order,
// vs_a2 before vs_a1; Beta has the single store vs_b1.
QJsonObject twoAccounts()
{
    return QJsonObject{
        {QStringLiteral("accounts"),
         QJsonArray{
             account(QStringLiteral("sk-alpha"), QJsonArray{store(QStringLiteral("vs_a2"), QStringLiteral("A2"), 20),
                                                            store(QStringLiteral("vs_a1"), QStringLiteral("A1"), 10)}),
             account(QStringLiteral("sk-beta"), QJsonArray{store(QStringLiteral("vs_b1"), QStringLiteral("B1"), 5)})}}};
}

// Collects ids in the view model's order, so comparisons of the result also check the order.
QStringList storeIds(const ViewModel &vm)
{
    QStringList ids;
    for (const VectorStore &s : vm.vectorStores())
        ids.append(s.id);
    return ids;
}

} // namespace

// Beta is selected and points at an unused local port, so a listing that took the selected
// profile's host or key instead of Alpha's would fail.
void StoreListingTest::listing_usesTheListedProfilesKeyAndBaseUrl()
{
    ServiceFixture f(twoAccounts());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile alpha = f.addProfile(QStringLiteral("Alpha"), QStringLiteral("sk-alpha"));
    // The selected profile points elsewhere; its key and host must not be used.
    const ApiProfile beta =
        f.addProfile(QStringLiteral("Beta"), QStringLiteral("sk-beta"), QStringLiteral("http://127.0.0.1:9"));
    f.select(beta);
    QCOMPARE(f.vm->apiKey(), QStringLiteral("sk-beta"));

    LogCapture log;
    f.vm->fetchVectorStores(alpha.id);
    // Loading is already true when the call returns, before any answer has arrived.
    QVERIFY(f.vm->isLoadingStores());
    QTRY_VERIFY(!f.vm->isLoadingStores());

    const auto sent = f.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QStringLiteral("GET"));
    QCOMPARE(sent.first().path, QStringLiteral("/v1/vector_stores"));
    // The first page carries no query; cursors appear only on later pages.
    QCOMPARE(sent.first().query, QString());
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer sk-alpha"));
    QCOMPARE(storeIds(*f.vm), QStringList({QStringLiteral("vs_a2"), QStringLiteral("vs_a1")}));
    const VectorStore first = f.vm->vectorStores().first();
    QCOMPARE(first.name, QStringLiteral("A2"));
    QCOMPARE(first.profileId, alpha.id);
    QCOMPARE(first.profileName, QStringLiteral("Alpha"));
    // createdAt is built from created_at in seconds, so the seeded 20 reads back as 20.
    QCOMPARE(first.createdAt.toSecsSinceEpoch(), 20);
    // The log line names the profile and the full URL built from that profile's base URL.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Directly fetching")),
             QStringList(QStringLiteral("DEBUG: Directly fetching stores for profile Alpha from: '") +
                         f.server.baseUrlText() + QStringLiteral("/v1/vector_stores'")));
    // The success line, with the count of stores, is the last line logged.
    QCOMPARE(log.lines().last(), QStringLiteral("DEBUG: Successfully fetched 2 stores for profile Alpha"));
    QVERIFY(!f.vm->error());
}

void StoreListingTest::listing_followsEveryPageAndAppendsOnce()
{
    // 45 generated stores are served in pages of 20, as the cursors below show: 20, 20 and 5, so
    // three requests.
    const QJsonObject generated{{QStringLiteral("key"), QStringLiteral("sk-many")},
                                {QStringLiteral("generate"), QJsonObject{{QStringLiteral("vector_stores"), 45}}}};
    ServiceFixture f(QJsonObject{{QStringLiteral("accounts"), QJsonArray{generated}}});
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Many"), QStringLiteral("sk-many"));

    QSignalSpy changes(f.vm.get(), &ViewModel::vectorStoresChanged);
    QSignalSpy loading(f.vm.get(), &ViewModel::isLoadingStoresChanged);
    LogCapture log;
    f.vm->fetchVectorStores(profile.id);
    // Allows up to 20 s for all three pages.
    QTRY_VERIFY_WITH_TIMEOUT(!f.vm->isLoadingStores(), 20000);

    const auto sent = f.requests();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(0).query, QString());
    for (int i = 1; i < 3; ++i) {
        QVERIFY(sent.at(i).query.startsWith(QStringLiteral("after=")));
        QCOMPARE(sent.at(i).path, QStringLiteral("/v1/vector_stores"));
    }
    QCOMPARE(f.vm->vectorStores().size(), 45);
    const QStringList ids = storeIds(*f.vm);
    // The set has 45 entries, so no store was added twice across pages.
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 45);
    // The page cursor is the last id of the page before.
    QCOMPARE(sent.at(1).query, QStringLiteral("after=") + f.vm->vectorStores().at(19).id);
    QCOMPARE(sent.at(2).query, QStringLiteral("after=") + f.vm->vectorStores().at(39).id);
    // One removal at the start and one append at the end; the flag rose once and fell once.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(loading.size(), 2);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Successfully fetched")),
             QStringList(QStringLiteral("DEBUG: Successfully fetched 45 stores for profile Many")));
}

void StoreListingTest::failureOnALaterPage_appendsNothing()
{
    // 30 stores make two pages; with skip 1 the first request is answered and the second gets
    // status 500, as the two requests and the logged error show.
    const QJsonObject generated{{QStringLiteral("key"), QStringLiteral("sk-many")},
                                {QStringLiteral("generate"), QJsonObject{{QStringLiteral("vector_stores"), 30}}}};
    ServiceFixture f(QJsonObject{{QStringLiteral("accounts"), QJsonArray{generated}}});
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Many"), QStringLiteral("sk-many"));
    // One attempt per page: the failure of a later page is looked at, not its retries.
    f.vm->httpClient().setMaxRetries(0);
    QVERIFY(f.server.setFaults(QJsonObject{
        {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/vector_stores")},
                                                         {QStringLiteral("fault"), QStringLiteral("status")},
                                                         {QStringLiteral("skip"), 1}}}}}));
    LogCapture log;
    f.vm->fetchVectorStores(profile.id);
    QTRY_VERIFY(!f.vm->isLoadingStores());
    QCOMPARE(f.requests().size(), 2);
    // The first page's stores are not kept: nothing is appended unless every page succeeds.
    QVERIFY(f.vm->vectorStores().isEmpty());
    QVERIFY(f.vm->error().has_value());
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Error fetching stores for profile Many: ")),
             QStringList(QStringLiteral("DEBUG: Error fetching stores for profile Many: The service answered with "
                                        "status 500")));
    // No success line, so a partial listing is never reported as fetched.
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Successfully fetched")).isEmpty());
}

void StoreListingTest::emptyList_isNoError()
{
    // The seed gives only a key, so the account has no stores; an empty listing is a success
    // logged with a count of 0 and sets no error.
    ServiceFixture f(QJsonObject{{QStringLiteral("keys"), QJsonArray{QStringLiteral("sk-empty")}}});
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Empty"), QStringLiteral("sk-empty"));
    LogCapture log;
    f.vm->fetchVectorStores(profile.id);
    QTRY_VERIFY(!f.vm->isLoadingStores());
    QVERIFY(f.vm->vectorStores().isEmpty());
    QVERIFY(!f.vm->error());
    QCOMPARE(log.lines().last(), QStringLiteral("DEBUG: Successfully fetched 0 stores for profile Empty"));
}

void StoreListingTest::faults_data()
{
    // Columns: the key Alpha sends, the fault rule (empty for none), the expected log prefix and
    // the expected error domain.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("linePrefix");
    QTest::addColumn<QString>("errorDomain");

    const QString decoding = QStringLiteral("DEBUG: Error decoding stores for profile Alpha: ");
    const QString fetching = QStringLiteral("DEBUG: Error fetching stores for profile Alpha: ");
    // An answer outside 2xx is the service's refusal, told by its own message, never a body that failed to read.
    QTest::newRow("401 with the service's error body")
        << QStringLiteral("sk-wrong") << QString() << fetching << QStringLiteral("com.vestrova");
    QTest::newRow("500 with an HTML body")
        << QStringLiteral("sk-alpha") << QStringLiteral("status") << fetching << QStringLiteral("com.vestrova");
    QTest::newRow("truncated body") << QStringLiteral("sk-alpha") << QStringLiteral("truncate") << decoding
                                    << QStringLiteral("DecodingError");
    QTest::newRow("malformed body") << QStringLiteral("sk-alpha") << QStringLiteral("malformed") << decoding
                                    << QStringLiteral("DecodingError");
    // A dropped connection has no answer to decode, so it is logged as a fetching error with the
    // network reply's domain.
    QTest::newRow("dropped connection") << QStringLiteral("sk-alpha") << QStringLiteral("drop") << fetching
                                        << QStringLiteral("QNetworkReply");
}

void StoreListingTest::faults()
{
    QFETCH(QString, key);
    QFETCH(QString, fault);
    QFETCH(QString, linePrefix);
    QFETCH(QString, errorDomain);

    // Both profiles are listed first, three stores in all, so the failure can be seen to clear
    // only Alpha's two and keep Beta's one.
    ServiceFixture f(twoAccounts());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile beta = f.addProfile(QStringLiteral("Beta"), QStringLiteral("sk-beta"));
    ApiProfile alpha = f.addProfile(QStringLiteral("Alpha"), QStringLiteral("sk-alpha"));
    f.vm->fetchVectorStores(beta.id);
    QTRY_COMPARE(f.vm->vectorStores().size(), 1);
    f.vm->fetchVectorStores(alpha.id);
    QTRY_COMPARE(f.vm->vectorStores().size(), 3);
    // Alpha's key is replaced and the profile list reset, so the next listing of Alpha sends the
    // row's key.
    alpha.apiKey = key;
    f.vm->setProfiles({beta, alpha});

    // The rule is set after the first listings, so those succeed and only the listing below meets
    // the fault.
    if (!fault.isEmpty()) {
        QVERIFY(f.server.setFaults(
            QJsonObject{{QStringLiteral("rules"),
                         QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/vector_stores")},
                                                {QStringLiteral("fault"), fault}}}}}));
    }
    LogCapture log;
    QSignalSpy failed(f.vm.get(), &ViewModel::listingFailed);
    f.vm->fetchVectorStores(alpha.id);
    QTRY_VERIFY(!f.vm->isLoadingStores());
    QTRY_VERIFY(f.vm->error().has_value());

    QCOMPARE(f.vm->error()->domain, errorDomain);
    // The window hears of it, for the profile that was listed.
    QCOMPARE(failed.size(), 1);
    // The signal carries a ListingFailure of kind Stores with the listed profile's id and the same
    // error the view model holds.
    const auto failure = failed.first().first().value<ListingFailure>();
    QCOMPARE(failure.kind, ListingFailure::Kind::Stores);
    QCOMPARE(failure.profileId, alpha.id);
    QCOMPARE(failure.error, *f.vm->error());
    QVERIFY(!f.vm->error()->description.isEmpty());
    const QStringList failures = log.linesStartingWith(linePrefix);
    // Exactly one line with the row's prefix, ending in the error's description.
    QCOMPARE(failures, QStringList(linePrefix + f.vm->error()->description));
    // The listed profile's stores are gone; the other profile's stay.
    QCOMPARE(storeIds(*f.vm), QStringList(QStringLiteral("vs_b1")));
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Successfully fetched")).isEmpty());
}

void StoreListingTest::overlappingListings_applyOnlyTheNewest()
{
    ServiceFixture f(twoAccounts());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile alpha = f.addProfile(QStringLiteral("Alpha"), QStringLiteral("sk-alpha"));
    // Every answer is held back 200 ms, so the first listing is still pending when the second
    // starts.
    QVERIFY(f.server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 200}}));
    LogCapture log;
    f.vm->fetchVectorStores(alpha.id);
    f.vm->fetchVectorStores(alpha.id);
    // Waits until both answers have arrived, so the outdated one has been seen before the checks.
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("answered")).toInt(), 2);
    QTRY_VERIFY(!f.vm->isLoadingStores());
    // The older answer is logged as outdated and ignored, so Alpha's two stores appear once, with
    // one success line.
    QTRY_COMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Ignoring outdated vector stores answer")).size(), 1);
    QCOMPARE(storeIds(*f.vm), QStringList({QStringLiteral("vs_a2"), QStringLiteral("vs_a1")}));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Successfully fetched")).size(), 1);
}

void StoreListingTest::answerForRemovedProfile_isDropped()
{
    ServiceFixture f(twoAccounts());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile alpha = f.addProfile(QStringLiteral("Alpha"), QStringLiteral("sk-alpha"));
    QVERIFY(f.server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 200}}));
    LogCapture log;
    // setProfiles({}) removes Alpha while its answer is held back; the late answer is logged as
    // for a removed profile and nothing is listed.
    f.vm->fetchVectorStores(alpha.id);
    f.vm->setProfiles({});
    QTRY_VERIFY(!f.vm->isLoadingStores());
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Ignoring")),
             QStringList(QStringLiteral("DEBUG: Ignoring vector stores answer for removed profile Alpha")));
    QVERIFY(f.vm->vectorStores().isEmpty());
}

void StoreListingTest::relisting_movesOnlyThatProfilesRun()
{
    ServiceFixture f(twoAccounts());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile alpha = f.addProfile(QStringLiteral("Alpha"), QStringLiteral("sk-alpha"));
    const ApiProfile beta = f.addProfile(QStringLiteral("Beta"), QStringLiteral("sk-beta"));
    f.vm->fetchVectorStores(alpha.id);
    QTRY_COMPARE(f.vm->vectorStores().size(), 2);
    f.vm->fetchVectorStores(beta.id);
    QTRY_COMPARE(f.vm->vectorStores().size(), 3);
    // Relisting Alpha drops its stores at once, as the comparison right after the call shows, then
    // appends them after Beta's when the answer arrives, so Alpha's run moves to the end.
    f.vm->fetchVectorStores(alpha.id);
    QCOMPARE(storeIds(*f.vm), QStringList(QStringLiteral("vs_b1")));
    QTRY_COMPARE(f.vm->vectorStores().size(), 3);
    QCOMPARE(storeIds(*f.vm), QStringList({QStringLiteral("vs_b1"), QStringLiteral("vs_a2"), QStringLiteral("vs_a1")}));
}

void StoreListingTest::unknownProfile_changesNothing()
{
    ServiceFixture f(twoAccounts());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    // A fresh id that matches no profile.
    const QUuid unknown = QUuid::createUuid();
    QSignalSpy loading(f.vm.get(), &ViewModel::isLoadingStoresChanged);
    LogCapture log;
    f.vm->fetchVectorStores(unknown);
    // The only effect is one log line with the id in uuidText form: loading never changes and no
    // request is sent.
    QCOMPARE(log.lines(), QStringList(QStringLiteral("DEBUG: No profile found with ID ") + uuidText(unknown)));
    QCOMPARE(loading.size(), 0);
    QVERIFY(f.requests().isEmpty());
}

QTEST_GUILESS_MAIN(StoreListingTest)
#include "storelisting.moc"
