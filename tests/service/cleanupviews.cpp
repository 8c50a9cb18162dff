/*
 * Drives StoreFilesSweep and FailedFileRepair against a TestServer seeded by seed(), with
 * HttpClient doing the requests. The sweep lists the files of the given stores and fills a
 * StoreMembership, which the tests then ask for files in no store, failed files and the stores
 * holding a file. Several tests cover the sweep: its result, its per-store progress and paging,
 * cancelling with requests still out, and a listing that fails. The last test runs the repair
 * through the full view model of a ServiceFixture. It checks the changes the server recorded, the
 * stores' final state and what membership still counts as failed or unused.
 */
#include "ServiceFixture.h"
#include "TestServer.h"
#include "api/HttpClient.h"
#include "model/RecordBuilding.h"
#include "viewmodel/FailedFileRepair.h"
#include "viewmodel/StoreFilesSweep.h"
#include "viewmodel/StoreMembership.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The key by which the server finds the seeded account; every request in these tests sends it.
const QString kKey = QStringLiteral("sk-cleanup");
// Membership is keyed by profile id. The sweep tests use this one, while the repair test uses the
// id of the profile the fixture adds.
const QUuid kProfile = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));

// Every account file has 10 bytes, the purpose "assistants" and a filename made from its id.
QJsonObject accountFile(const QString &id, int created)
{
    return {{"id", id}, {"filename", id + ".txt"}, {"bytes", 10}, {"purpose", "assistants"}, {"created_at", created}};
}

// last_error is attached only for a non-empty message, so completed files carry no error object.
QJsonObject storeFile(const QString &id, const QString &status, const QString &error = {})
{
    QJsonObject file{{"file_id", id}, {"status", status}, {"usage_bytes", 10}};
    if (!error.isEmpty())
        file.insert("last_error", QJsonObject{{"code", "invalid_file"}, {"message", error}});
    return file;
}

// Account: f1..f6 and p000..p129. Store A holds f1 and a failed f2, store B a completed f2 and a
// failed f3, store C the 130 p-files (two pages of store files). So f4, f5 and f6 are in no store, and
// f2 in A and f3 in B failed.
QJsonObject seed()
{
    QJsonArray files;
    for (int i = 1; i <= 6; ++i)
        files.append(accountFile(QStringLiteral("f%1").arg(i), 1700000000 + i));
    QJsonArray paged;
    for (int i = 0; i < 130; ++i) {
        // Padded to three digits, giving p000 to p129.
        const QString id = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        // Creation times start after those of f1 to f6.
        files.append(accountFile(id, 1700001000 + i));
        paged.append(storeFile(id, "completed"));
    }
    const QJsonArray stores{
        QJsonObject{{"id", "vs_a"},
                    {"name", "A"},
                    {"files", QJsonArray{storeFile("f1", "completed"), storeFile("f2", "failed", "Bad PDF.")}}},
        QJsonObject{{"id", "vs_b"},
                    {"name", "B"},
                    {"files", QJsonArray{storeFile("f2", "completed"), storeFile("f3", "failed", "Too large.")}}},
        QJsonObject{{"id", "vs_c"}, {"name", "C"}, {"files", paged}}};
    // One account, holding the key, its files and its stores, in the form the server is built
    // from.
    return {{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Builds the account's files straight from the server's state rather than through the client.
// notInAnyStore is thereby tested against all 136 files, whatever the client lists.
QList<ProfileFile> listedAccount(TestServer &server)
{
    QList<ProfileFile> files;
    for (const QJsonValue &value : server.accountState(kKey).value("files").toArray()) {
        const QJsonObject file = value.toObject();
        files.append(ProfileFile{file.value("id").toString(), file.value("filename").toString(), "assistants", "file",
                                 dateFromUnixSeconds(file.value("created_at").toInteger()), 10, kProfile});
    }
    return files;
}

// "file_id status" of each file of the store, as the server holds them.
QStringList storeState(TestServer &server, const QString &storeId)
{
    QStringList files;
    for (const QJsonValue &store : server.accountState(kKey).value("vector_stores").toArray()) {
        if (store.toObject().value("id").toString() != storeId)
            continue;
        for (const QJsonValue &file : store.toObject().value("files").toArray())
            files.append(file.toObject().value("id").toString() + QLatin1Char(' ') +
                         file.toObject().value("status").toString());
    }
    // Sorted, so comparisons do not depend on the order the server keeps.
    files.sort();
    return files;
}

// Keeps the given order. The first test compares unsorted results, while the repair test sorts
// before comparing.
QStringList idsOf(const QList<ProfileFile> &files)
{
    QStringList ids;
    for (const ProfileFile &file : files)
        ids.append(file.id);
    return ids;
}

} // namespace

// Every test builds its own server from seed(), so no state carries over between them.
class CleanupViewsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sweep_findsFilesInNoStoreAndFailedFiles();
    void sweep_reportsProgressPerStore();
    void cancel_stopsSendingAndChangesNothing();
    void failedListing_endsTheSweepWithItsReason();
    void failedFileRepair_removesAndAttachesAgain_data();
    void failedFileRepair_removesAndAttachesAgain();
};

void CleanupViewsTest::sweep_findsFilesInNoStoreAndFailedFiles()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    HttpClient client;
    StoreMembership membership;
    StoreFilesSweep sweep(client, membership);
    QSignalSpy finished(&sweep, &StoreFilesSweep::finished);

    // The sweep is running as soon as start returns. Its finished signal carries an empty reason
    // on success.
    sweep.start(kProfile, server.baseUrlText(), kKey, {"vs_a", "vs_b", "vs_c"});
    QVERIFY(sweep.isRunning());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QVERIFY(!sweep.isRunning());

    const QList<ProfileFile> account = listedAccount(server);
    // Six f-files plus 130 p-files.
    QCOMPARE(account.size(), 136);
    // f2 and f3 count as in a store even where they failed, so only f4, f5 and f6 are unused.
    QCOMPARE(idsOf(membership.notInAnyStore(kProfile, account)), (QStringList{"f4", "f5", "f6"}));
    // Another profile's view of the same ids knows of no store.
    QCOMPARE(membership.notInAnyStore(QUuid::createUuid(), account).size(), 0);

    // The two failed files come back in the order their stores were given, each with its own store
    // and message.
    const QList<VectorFile> failed = membership.failedFiles(kProfile);
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.at(0).id, QStringLiteral("f2"));
    QCOMPARE(failed.at(0).storeId, QStringLiteral("vs_a"));
    QCOMPARE(failed.at(0).lastError, QStringLiteral("Bad PDF."));
    QCOMPARE(failed.at(1).id, QStringLiteral("f3"));
    QCOMPARE(failed.at(1).storeId, QStringLiteral("vs_b"));
    QCOMPARE(failed.at(1).lastError, QStringLiteral("Too large."));

    // f2 failed in A but completed in B, and both stores are reported as holding it.
    QCOMPARE(membership.storesHolding(kProfile, "f2"), (QStringList{"vs_a", "vs_b"}));
    QCOMPARE(membership.storesHolding(kProfile, "p129"), QStringList{"vs_c"});
    QVERIFY(membership.storesHolding(kProfile, "f4").isEmpty());

    // A store deleted since is forgotten: what only it held is in no store now.
    membership.keepStores(kProfile, {"vs_b", "vs_c"});
    // Dropping vs_a from the kept stores leaves f1 with no store. f2 and f3 are still held by
    // vs_b.
    QCOMPARE(idsOf(membership.notInAnyStore(kProfile, account)), (QStringList{"f1", "f4", "f5", "f6"}));
}

void CleanupViewsTest::sweep_reportsProgressPerStore()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    HttpClient client;
    StoreMembership membership;
    StoreFilesSweep sweep(client, membership);
    QSignalSpy progress(&sweep, &StoreFilesSweep::progressChanged);
    QSignalSpy finished(&sweep, &StoreFilesSweep::finished);

    sweep.start(kProfile, server.baseUrlText(), kKey, {"vs_a", "vs_b", "vs_c"});
    QVERIFY(finished.wait(10000));
    QStringList steps;
    for (const QList<QVariant> &step : progress)
        steps.append(QStringLiteral("%1/%2").arg(step.at(0).toInt()).arg(step.at(1).toInt()));
    // One step is reported at the start, then one as each of the three stores finishes.
    QCOMPARE(steps, (QStringList{"0/3", "1/3", "2/3", "3/3"}));
    // Store C took two pages; the second continued after the first page's last file.
    int pagesOfC = 0;
    for (const TestServer::Request &request : server.requests()) {
        if (request.path == QLatin1String("/v1/vector_stores/vs_c/files")) {
            ++pagesOfC;
            // Each page asks for 100 files, so store C's 130 files need exactly two requests.
            QVERIFY(request.query.contains(QLatin1String("limit=100")));
        }
    }
    QCOMPARE(pagesOfC, 2);
}

void CleanupViewsTest::cancel_stopsSendingAndChangesNothing()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Slowing every store-file listing by 200 ms keeps the first requests unanswered when cancel
    // runs.
    QVERIFY(server.setFaults(
        {{"rules",
          QJsonArray{QJsonObject{{"method", "GET"}, {"path", "/v1/vector_stores/*/files"}, {"latency_ms", 200}}}}}));
    HttpClient client;
    StoreMembership membership;
    StoreFilesSweep sweep(client, membership);
    QSignalSpy finished(&sweep, &StoreFilesSweep::finished);
    QSignalSpy progress(&sweep, &StoreFilesSweep::progressChanged);
    QSignalSpy cancelled(&sweep, &StoreFilesSweep::cancelled);

    QStringList stores;
    for (int i = 0; i < 6; ++i)
        stores.append(i % 2 ? QStringLiteral("vs_a") : QStringLiteral("vs_b"));
    sweep.start(kProfile, server.baseUrlText(), kKey, stores);
    sweep.cancel();
    QVERIFY(!sweep.isRunning());
    // The first four requests were out; their answers arrive and change nothing.
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().value("answered").toInt(), StoreFilesSweep::storesAtOnce, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    // Only the starting step was reported; the late answers add none.
    QCOMPARE(progress.count(), 1);
    QVERIFY(!membership.hasStore(kProfile, "vs_a"));
    QVERIFY(!membership.hasStore(kProfile, "vs_b"));
    // Nothing beyond the first batch was ever sent.
    QCOMPARE(server.requests().size(), StoreFilesSweep::storesAtOnce);
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(sweep.wasCancelled());
    // Cancelling what no longer runs says nothing more.
    sweep.cancel();
    QCOMPARE(cancelled.size(), 1);

    // Started again, it lists every store and is no longer a cancelled sweep.
    QVERIFY(server.setFaults({}));
    // With the faults cleared, a new start clears the cancelled state at once, before any answer
    // arrives.
    sweep.start(kProfile, server.baseUrlText(), kKey, {"vs_a", "vs_b"});
    QVERIFY(!sweep.wasCancelled());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toString(), QString());
    QVERIFY(membership.hasStore(kProfile, "vs_a"));
    QVERIFY(membership.hasStore(kProfile, "vs_b"));
    QCOMPARE(cancelled.size(), 1);
}

void CleanupViewsTest::failedListing_endsTheSweepWithItsReason()
{
    TestServer server(seed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    HttpClient client;
    // With no retries, the failing listing of vs_missing ends the sweep on its first answer.
    client.setMaxRetries(0);
    StoreMembership membership;
    StoreFilesSweep sweep(client, membership);
    QSignalSpy finished(&sweep, &StoreFilesSweep::finished);
    QSignalSpy cancelled(&sweep, &StoreFilesSweep::cancelled);

    sweep.start(kProfile, server.baseUrlText(), kKey, {"vs_a", "vs_missing"});
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    // A failure is not a cancel.
    QCOMPARE(cancelled.size(), 0);
    QVERIFY(!sweep.wasCancelled());
    // The reason given names the store whose listing failed.
    QVERIFY2(finished.at(0).at(0).toString().contains(QLatin1String("vs_missing")),
             qPrintable(finished.at(0).at(0).toString()));
    QVERIFY(!sweep.isRunning());
}

void CleanupViewsTest::failedFileRepair_removesAndAttachesAgain_data()
{
    QTest::addColumn<bool>("addAgain");
    QTest::addColumn<bool>("refuseRemovalOfF3");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("failedLeft");
    QTest::addColumn<QStringList>("inNoStore");
    QTest::addColumn<QStringList>("storeA");
    QTest::addColumn<QStringList>("storeB");

    // Both rows send these deletions first, store A's before store B's.
    const QStringList deletions{"DELETE /v1/vector_stores/vs_a/files/f2", "DELETE /v1/vector_stores/vs_b/files/f3"};
    // f3 was held only by B, so removing it there leaves it in no store. f2 stays completed in B.
    QTest::newRow("remove from store") << false << false << deletions << QStringList{}
                                       << QStringList{"f3", "f4", "f5", "f6"} << QStringList{"f1 completed"}
                                       << QStringList{"f2 completed"};
    // Attaching again follows the deletions, and the new entries stay in_progress on the server.
    QTest::newRow("retry indexing") << true << false
                                    << deletions + QStringList{"POST /v1/vector_stores/vs_a/files f2",
                                                               "POST /v1/vector_stores/vs_b/files f3"}
                                    << QStringList{} << QStringList{"f4", "f5", "f6"}
                                    << QStringList{"f1 completed", "f2 in_progress"}
                                    << QStringList{"f2 completed", "f3 in_progress"};
    // A file the store would not let go is neither attached again nor forgotten as failed.
    QTest::newRow("retry indexing, one removal refused")
        << true << true << deletions + QStringList{"POST /v1/vector_stores/vs_a/files f2"} << QStringList{"f3"}
        << QStringList{"f4", "f5", "f6"} << QStringList{"f1 completed", "f2 in_progress"}
        << QStringList{"f2 completed", "f3 failed"};
}

void CleanupViewsTest::failedFileRepair_removesAndAttachesAgain()
{
    QFETCH(bool, addAgain);
    QFETCH(bool, refuseRemovalOfF3);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, failedLeft);
    QFETCH(QStringList, inNoStore);
    QFETCH(QStringList, storeA);
    QFETCH(QStringList, storeB);

    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    // Store files completed only when read, so a new attachment stays visibly in progress.
    QVERIFY(f.server.setProcessing({{"status_reads", -1}}));
    // A 400 status on deleting f3 from B stands for a store refusing the removal.
    if (refuseRemovalOfF3)
        QVERIFY(f.server.setFaults({{"rules", QJsonArray{QJsonObject{{"method", "DELETE"},
                                                                     {"path", "/v1/vector_stores/vs_b/files/f3"},
                                                                     {"fault", "status"},
                                                                     {"status", 400}}}}}));
    // The fixture's view model must know the stores and the account files before the repair can
    // act on them.
    const ApiProfile profile = f.addProfile("Main", kKey);
    f.select(profile);
    f.vm->fetchVectorStores(profile.id);
    QTRY_COMPARE(f.vm->vectorStores().size(), 3);
    QTRY_VERIFY(!f.vm->isLoadingStores());
    f.vm->fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    // The view model's own sweep is used, so the repair sees the membership that sweep fills.
    QSignalSpy swept(&f.vm->storeFilesSweep(), &StoreFilesSweep::finished);
    f.vm->storeFilesSweep().start(profile.id, f.server.baseUrlText(), kKey, {"vs_a", "vs_b", "vs_c"});
    QVERIFY(swept.wait(10000));
    StoreMembership &membership = f.vm->storeMembership();
    QCOMPARE(membership.failedFiles(profile.id).size(), 2);

    // Clears what the server recorded, so changesSent lists only the repair's requests.
    f.server.resetRecord();
    // Each pair names a failed file and the store it failed in.
    FailedFileRepair repair(*f.vm, {{"f2", "vs_a"}, {"f3", "vs_b"}}, addAgain);
    QSignalSpy ended(&repair, &FailedFileRepair::ended);
    repair.start();
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.size(), 1);

    QCOMPARE(f.changesSent(), changes);
    // Whatever was not left as a failure counts as a success.
    QCOMPARE(repair.succeeded(), 2 - int(failedLeft.size()));
    QStringList failedIds;
    for (const BatchFailure &failure : repair.failures())
        failedIds.append(failure.id);
    QCOMPARE(failedIds, failedLeft);

    QCOMPARE(storeState(f.server, "vs_a"), storeA);
    QCOMPARE(storeState(f.server, "vs_b"), storeB);
    QStringList stillFailed;
    for (const VectorFile &file : membership.failedFiles(profile.id))
        stillFailed.append(file.id);
    // Membership drops each repaired file from its failed files and keeps the one whose removal
    // was refused.
    QCOMPARE(stillFailed, failedLeft);
    QList<ProfileFile> account;
    // Only the fixture profile's files take part, matching what membership knows.
    for (const ProfileFile &file : f.vm->profileFiles()) {
        if (file.profileId == profile.id)
            account.append(file);
    }
    QStringList unused = idsOf(membership.notInAnyStore(profile.id, account));
    unused.sort();
    QCOMPARE(unused, inNoStore);
}

QTEST_GUILESS_MAIN(CleanupViewsTest)
#include "cleanupviews.moc"
