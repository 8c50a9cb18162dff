// Listings and status polling against a server that pages forever, repeats itself or refuses: every
// request count is read from the server's own counters.

#include "HostileServer.h"
#include "ServiceFixture.h"
#include "api/HttpClient.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// Collects store ids in list order and keeps duplicates, so unique() can detect repeats.
QStringList idsOf(const QList<VectorStore> &stores)
{
    QStringList ids;
    for (const VectorStore &store : stores)
        ids.append(store.id);
    return ids;
}

// The same as the store overload, for profile files.
QStringList idsOf(const QList<ProfileFile> &files)
{
    QStringList ids;
    for (const ProfileFile &file : files)
        ids.append(file.id);
    return ids;
}

// Compares the distinct count with the full count: {"a","b","a"} gives 2 against 3 and so false,
// while an empty list gives true.
bool unique(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend()).size() == ids.size();
}

// Reads the per-path counter from the server's stats; a path that was never requested is absent,
// and toInt then yields 0.
int requestsTo(HostileServer &server, const QString &path)
{
    return server.stats().value(QStringLiteral("by_path")).toObject().value(path).toInt();
}

} // namespace

class ListingLimitsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeListing_stops_data();
    void storeListing_stops();
    void accountListing_repeatedCursorStops();
    void storeListing_refusedIsTheServicesMessage();
    void statusPolling_staysWithinItsBounds();
};

// Each row gives the server mode, the page limit set on the view model, the requests and stores
// expected, and the reason expected in the stop log line.
void ListingLimitsTest::storeListing_stops_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("maxPages");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("stores");
    QTest::addColumn<QString>("reason");
    // Every page promises more, so only the limit stops paging: 7 requests of 20 stores each gives
    // 140.
    QTest::newRow("endless pages end at the page limit")
        << QStringLiteral("endless-pages-stores") << 7 << 7 << 7 * 20 << QStringLiteral("reached the limit of 7 pages");
    // The limit of 2000 is never reached; stopping after 2 requests with 3 stores shows that the
    // second page, which repeats the first, ends paging.
    QTest::newRow("the same stores on every page") << QStringLiteral("repeated-store-pages") << 2000 << 2 << 3
                                                   << QStringLiteral("a page with more to come brought no new id");
}

void ListingLimitsTest::storeListing_stops()
{
    QFETCH(QString, mode);
    QFETCH(int, maxPages);
    QFETCH(int, requests);
    QFETCH(int, stores);
    QFETCH(QString, reason);
    HostileServer server(mode);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ServiceFixture f;
    const ApiProfile profile =
        f.addProfile(QStringLiteral("Hostile"), QStringLiteral("sk-hostile"), server.baseUrlText());
    // Reading the limit back confirms that the setter took the row's value.
    f.vm->setMaxListingPages(maxPages);
    QCOMPARE(f.vm->maxListingPages(), maxPages);

    LogCapture log;
    // Exactly two changes, on and then off, show that loading stays on across all pages of one
    // listing.
    QSignalSpy loading(f.vm.get(), &ViewModel::isLoadingStoresChanged);
    f.vm->fetchVectorStores(profile.id);
    QTRY_VERIFY_WITH_TIMEOUT(!f.vm->isLoadingStores(), 30000);

    // The count comes from the server itself, not from the client.
    QCOMPARE(requestsTo(server, QStringLiteral("/v1/vector_stores")), requests);
    const QStringList ids = idsOf(f.vm->vectorStores());
    QCOMPARE(ids.size(), stores);
    QVERIFY(unique(ids));
    // Exactly one stop line and one success line are written, with the row's reason and store
    // count.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Stopped paging")),
             QStringList(QStringLiteral("DEBUG: Stopped paging vector stores for profile Hostile: ") + reason));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Successfully fetched")),
             QStringList(QStringLiteral("DEBUG: Successfully fetched %1 stores for profile Hostile").arg(stores)));
    QCOMPARE(loading.size(), 2);
    QVERIFY(!f.vm->error());
}

// The server repeats its cursor: the first page brings three new files and promises more, and the
// next page brings nothing new, so paging must stop and further load-more calls must send nothing.
void ListingLimitsTest::accountListing_repeatedCursorStops()
{
    HostileServer server(QStringLiteral("repeat-cursor-files"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ServiceFixture f;
    const ApiProfile profile =
        f.addProfile(QStringLiteral("Hostile"), QStringLiteral("sk-hostile"), server.baseUrlText());
    f.select(profile);

    LogCapture log;
    f.vm->fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    QCOMPARE(f.vm->profileFiles().size(), 3);
    // The first page promises more and its cursor is new.
    QVERIFY(f.vm->hasMoreProfileFiles());

    // The view asks for the next page whenever the end of the list shows: a few times more than needed.
    for (int i = 0; i < 5; ++i) {
        f.vm->loadMoreProfileFiles();
        QTRY_VERIFY(!f.vm->isLoadingMoreProfileFiles());
    }
    // Two requests in all: the first page plus a single next page, which ends paging, so the
    // remaining calls send nothing.
    QCOMPARE(requestsTo(server, QStringLiteral("/v1/files")), 2);
    QVERIFY(!f.vm->hasMoreProfileFiles());
    const QStringList ids = idsOf(f.vm->profileFiles());
    QCOMPARE(ids.size(), 3);
    QVERIFY(unique(ids));
    QCOMPARE(
        log.linesStartingWith(QStringLiteral("DEBUG: Stopped paging")),
        QStringList(QStringLiteral(
            "DEBUG: Stopped paging profile files for profile Hostile: a page with more to come brought no new id")));
    QVERIFY(!f.vm->error());
}

// The server answers the store listing with 401; the failure must carry the service's own message
// and status, with no retry.
void ListingLimitsTest::storeListing_refusedIsTheServicesMessage()
{
    HostileServer server(QStringLiteral("store-401"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ServiceFixture f;
    const ApiProfile profile =
        f.addProfile(QStringLiteral("Hostile"), QStringLiteral("sk-hostile"), server.baseUrlText());

    LogCapture log;
    QSignalSpy failed(f.vm.get(), &ViewModel::listingFailed);
    f.vm->fetchVectorStores(profile.id);
    // Waits for the single listingFailed emission.
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(!f.vm->isLoadingStores());

    // The signal's first argument, converted to ListingFailure.
    const auto failure = failed.first().first().value<ListingFailure>();
    QCOMPARE(failure.kind, ListingFailure::Kind::Stores);
    QCOMPARE(failure.profileId, profile.id);
    // storeId is empty because this is a store listing, not a listing of one store's files.
    QVERIFY(failure.storeId.isEmpty());
    QCOMPARE(failure.httpStatus, 401);
    QCOMPARE(failure.serviceMessage, QStringLiteral("Incorrect API key provided."));
    QVERIFY(!failure.connectionError);
    QCOMPARE(failure.url.path(), QStringLiteral("/v1/vector_stores"));
    // The view model's error is the same client error, with status 401 and the service message.
    QCOMPARE(f.vm->error(), std::optional<ServiceError>(ServiceError::client(401, failure.serviceMessage)));
    QCOMPARE(
        log.linesStartingWith(QStringLiteral("DEBUG: Error ")),
        QStringList(QStringLiteral("DEBUG: Error fetching stores for profile Hostile: Incorrect API key provided.")));
    // A refused listing leaves no stores behind.
    QVERIFY(f.vm->vectorStores().isEmpty());
    // A refusal is not tried again.
    QCOMPARE(requestsTo(server, QStringLiteral("/v1/vector_stores")), 1);
}

// 5000 stuck files are polled with a 50 ms interval while each status answer is delayed by 20 ms,
// so rounds take far longer than a tick; the checks bound concurrency and show that ticks do not
// pile rounds on top of each other.
void ListingLimitsTest::statusPolling_staysWithinItsBounds()
{
    const int files = 5000;
    HostileServer server(
        QStringLiteral("stuck-in-progress"),
        {QStringLiteral("--count"), QString::number(files), QStringLiteral("--status-delay-ms"), QStringLiteral("20")});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ServiceFixture f;
    const ApiProfile profile =
        f.addProfile(QStringLiteral("Hostile"), QStringLiteral("sk-hostile"), server.baseUrlText());
    f.select(profile);
    f.selectStore(QStringLiteral("vs_stuck"), profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    // 20 rows are listed before polling is set up; the in-progress set is then given all 5000 ids
    // directly.
    QCOMPARE(f.vm->files().size(), 20);

    // Every file of the store is in progress, as after listing all its pages. The interval is far
    // shorter than a round, so ticks keep coming while a round runs.
    f.vm->setPollingInterval(0.05);
    QSet<QString> stuck;
    // Ids are zero-padded to six digits: i = 7 gives "file-stuck-000007".
    for (int i = 0; i < files; ++i)
        stuck.insert(QStringLiteral("file-stuck-%1").arg(i, 6, 10, QLatin1Char('0')));
    // Clears the server's counters, so the stats cover only the polling that follows.
    QVERIFY(server.reset());
    LogCapture log;
    f.vm->setFilesInProgress(stuck);
    // A non-empty in-progress set starts the polling timer.
    QVERIFY(f.vm->hasStatusPollingTimer());

    // Two whole rounds and a part of a third.
    auto checks = [&] {
        return server.stats().value(QStringLiteral("status_checks")).toObject().value(QStringLiteral("total")).toInt();
    };
    // More than 10000 checks (2 × 5000) means a third round has started; the wait allows up to 120
    // s.
    QTRY_VERIFY_WITH_TIMEOUT(checks() > 2 * files, 120000);
    // Emptying the set stops the timer.
    f.vm->setFilesInProgress({});
    QVERIFY(!f.vm->hasStatusPollingTimer());
    // What is in flight drains, and nothing more is sent.
    QTRY_COMPARE_WITH_TIMEOUT(f.vm->httpClient().inFlight(), 0, 30000);

    const QJsonObject statusChecks = server.stats().value(QStringLiteral("status_checks")).toObject();
    // Between 2 and 50 status reads were in flight at once: polling runs in parallel, but within a
    // bound.
    QVERIFY2(statusChecks.value(QStringLiteral("max_in_flight")).toInt() <= 50,
             qPrintable(QString::number(statusChecks.value(QStringLiteral("max_in_flight")).toInt())));
    QVERIFY(statusChecks.value(QStringLiteral("max_in_flight")).toInt() > 1);
    // No file ever had two reads in flight at once, and the server recorded no overlapping files.
    QCOMPARE(statusChecks.value(QStringLiteral("max_in_flight_one_file")).toInt(), 1);
    QVERIFY(statusChecks.value(QStringLiteral("overlapping_files")).toObject().isEmpty());
    // Each round checks every file once and the next starts only after it: at 50 ms a tick, ticks
    // that came during a round were let go rather than piled up.
    const int rounds = log.linesStartingWith(QStringLiteral("DEBUG: Polling status for ")).size();
    QVERIFY(rounds >= 3);
    // For 3 rounds the total must lie between 10001 and 15000: no started round checks a file
    // twice, and every round but the last finished.
    QVERIFY(statusChecks.value(QStringLiteral("total")).toInt() <= rounds * files);
    QVERIFY(statusChecks.value(QStringLiteral("total")).toInt() > (rounds - 1) * files);
}

QTEST_GUILESS_MAIN(ListingLimitsTest)
#include "listing_limits.moc"
