/*
 * Tests StoreOperations against a local TestServer seeded with one account. Each test builds a
 * server from a JSON seed, an HttpClient and a StoreOperations bound to the server's base URL and
 * key. It then starts one asynchronous operation and polls with QTRY until the completion callback
 * has stored its result. The assertions check the result handed to the callback and what the
 * server recorded: request bodies, request counts and order, and the account state afterwards.
 * Deletion is tested as a plan of which files no other store holds, then the carrying out of that
 * plan, plus the missing, refused and cancelled cases.
 */
#include "viewmodel/StoreOperations.h"

#include "TestServer.h"
#include "api/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Used both as the seeded account's key and as the key for every StoreOperations, so
// accountState(kKey) reads back the account the operations changed.
const QString kKey = QStringLiteral("sk-store-ops");

// Builds one account file whose filename is the id plus ".txt". The "content" key is added only
// for non-empty content, so file("x") has no content at all.
QJsonObject file(const QString &id, const QString &content = QString())
{
    QJsonObject object{{"id", id}, {"filename", id + ".txt"}, {"purpose", "user_data"}};
    if (!content.isEmpty())
        object.insert("content", content);
    return object;
}

// Lists the ids as attached store files, each with status "completed", in the order given.
QJsonArray attached(const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(QJsonObject{{"file_id", id}, {"status", "completed"}});
    return list;
}

// vs_doomed holds f1..f4; vs_other holds f2; vs_third holds f4 and f5. Deleting vs_doomed with its files
// deletes f1 and f3 and keeps f2 and f4.
QJsonObject sharingSeed()
{
    QJsonArray files;
    for (int i = 1; i <= 5; ++i)
        files.append(file(QStringLiteral("f%1").arg(i), QStringLiteral("text %1").arg(i)));
    const QJsonArray stores{
        QJsonObject{{"id", "vs_doomed"},
                    {"name", "Doomed"},
                    {"created_at", 100},
                    {"files", attached({"f1", "f2", "f3", "f4"})}},
        QJsonObject{{"id", "vs_other"}, {"name", "Other"}, {"created_at", 101}, {"files", attached({"f2"})}},
        QJsonObject{{"id", "vs_third"}, {"name", "Third"}, {"created_at", 102}, {"files", attached({"f4", "f5"})}}};
    // The seed is an "accounts" array holding one account with its key, files and vector_stores.
    // The search and paging tests copy this object and extend it in the same shape.
    return {{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Sorts the ids so comparisons do not depend on the order the server returns. An entry without
// "id" contributes an empty string.
QStringList idsIn(const QJsonArray &objects)
{
    QStringList ids;
    for (const QJsonValue &object : objects)
        ids.append(object.toObject().value("id").toString());
    ids.sort();
    return ids;
}

// Holds the outcome of one asynchronous call. result stays empty until the completion runs, and
// the QTRY_VERIFY(result) checks poll for that. The lambda captures this, so the Waiter must
// outlive the operation it was handed to.
template <typename T> struct Waiter
{
    std::optional<OperationResult<T>> result;
    StoreOperations::Completion<T> completion()
    {
        return [this](const OperationResult<T> &r) { result = r; };
    }
};

} // namespace

class StoreOperationsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The new store gets f1 and f5 and a 14-day expiry. The body must carry file_ids in the given
    // order and expires_after anchored at "last_active_at". The server must append the store last,
    // holding both files with a total count of 2.
    void createStore_sendsNameFilesAndExpiry()
    {
        TestServer server(sharingSeed());
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);
        Waiter<StoreData> created;
        ops.createStore("Fresh", {"f1", "f5"}, 14, created.completion());
        QTRY_VERIFY(created.result);
        QVERIFY2(created.result->ok(), qPrintable(created.result->failure.message));
        QCOMPARE(created.result->value->name, QStringLiteral("Fresh"));

        // Takes the last recorded request as the create call.
        const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
        QCOMPARE(body.value("file_ids").toArray(), (QJsonArray{"f1", "f5"}));
        QCOMPARE(body.value("expires_after").toObject(), (QJsonObject{{"anchor", "last_active_at"}, {"days", 14}}));
        const QJsonArray stores = server.accountState(kKey).value("vector_stores").toArray();
        const QJsonObject fresh = stores.last().toObject();
        QCOMPARE(fresh.value("id").toString(), created.result->value->id);
        QCOMPARE(idsIn(fresh.value("files").toArray()), (QStringList{"f1", "f5"}));
        QCOMPARE(fresh.value("file_counts").toObject().value("total").toInt(), 2);
    }

    // A status of 0 means the rename should succeed. "missing" relies on the server's own 404 text
    // for an unknown id. "refused" forces a 403 through a fault rule and expects the generic
    // status message instead of a text from the service.
    void renameStore_changesTheNameOrReportsTheRefusal_data()
    {
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("renamed") << "vs_other" << QString() << 0 << QString();
        QTest::newRow("missing") << "vs_gone" << QString() << 404 << "No vector store found with id 'vs_gone'.";
        QTest::newRow("refused") << "vs_other"
                                 << "/v1/vector_stores/vs_other" << 403 << "The service answered with status 403";
    }

    void renameStore_changesTheNameOrReportsTheRefusal()
    {
        QFETCH(QString, storeId);
        QFETCH(QString, faultPath);
        QFETCH(int, status);
        QFETCH(QString, message);
        TestServer server(sharingSeed());
        QVERIFY(server.isRunning());
        // Only rows with a fault path install a rule, matched on the POST method and the exact
        // store path.
        if (!faultPath.isEmpty())
            QVERIFY(server.setFaults(
                {{"rules", QJsonArray{QJsonObject{
                               {"method", "POST"}, {"path", faultPath}, {"fault", "status"}, {"status", status}}}}}));
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);
        Waiter<StoreData> renamed;
        ops.renameStore(storeId, "Better name", renamed.completion());
        QTRY_VERIFY(renamed.result);
        // Index 1 is vs_other in seed order. The failing rows check that its name stays "Other",
        // so a refused rename leaves the server untouched.
        const QJsonObject other = server.accountState(kKey).value("vector_stores").toArray().at(1).toObject();
        if (status == 0) {
            QVERIFY(renamed.result->ok());
            QCOMPARE(renamed.result->value->name, QStringLiteral("Better name"));
            QCOMPARE(other.value("name").toString(), QStringLiteral("Better name"));
        } else {
            QVERIFY(!renamed.result->ok());
            QCOMPARE(renamed.result->failure.status, status);
            QCOMPARE(renamed.result->failure.message, message);
            QCOMPARE(other.value("name").toString(), QStringLiteral("Other"));
        }
    }

    // Planning lists the stores and keeps f2 and f4 because vs_other and vs_third still hold them.
    // keptFiles maps each kept file to the names of the stores holding it. The last
    // listingProgress emission is (3, 3), one for each seeded store.
    void deleteStore_keepsFilesHeldByOtherStores()
    {
        TestServer server(sharingSeed());
        QVERIFY(server.isRunning());
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);
        QSignalSpy listing(&ops, &StoreOperations::listingProgress);

        Waiter<StoreDeletionPlan> planned;
        ops.planStoreDeletion("vs_doomed", planned.completion());
        QTRY_VERIFY(planned.result);
        QVERIFY2(planned.result->ok(), qPrintable(planned.result->failure.message));
        const StoreDeletionPlan plan = *planned.result->value;
        // Sorted because the plan's file order is not part of what is checked.
        QStringList toDelete = plan.filesToDelete;
        toDelete.sort();
        QCOMPARE(toDelete, (QStringList{"f1", "f3"}));
        QCOMPARE(plan.keptFiles.value("f2"), QStringList{"Other"});
        QCOMPARE(plan.keptFiles.value("f4"), QStringList{"Third"});
        QVERIFY(!listing.isEmpty());
        QCOMPARE(listing.last().at(0).toInt(), 3);
        QCOMPARE(listing.last().at(1).toInt(), 3);

        // Clears the request record so the count below covers only the deletion. The plan is
        // reused, so no listing is repeated.
        QVERIFY(server.resetRecord());
        QSignalSpy progress(&ops, &StoreOperations::deletionProgress);
        std::optional<StoreDeletionOutcome> outcome;
        ops.deleteStore(plan, [&outcome](const StoreDeletionOutcome &o) { outcome = o; });
        QTRY_VERIFY(outcome);
        QVERIFY2(outcome->storeDeleted, qPrintable(outcome->failure.message));
        QCOMPARE(outcome->deletedFiles, (QSet<QString>{"f1", "f3"}));
        QCOMPARE(outcome->keptFiles, 2);
        // The last deletionProgress emission reports 2, the number of files in the plan.
        QCOMPARE(progress.last().at(0).toInt(), 2);

        const QJsonObject state = server.accountState(kKey);
        QCOMPARE(idsIn(state.value("files").toArray()), (QStringList{"f2", "f4", "f5"}));
        QCOMPARE(idsIn(state.value("vector_stores").toArray()), (QStringList{"vs_other", "vs_third"}));
        // The store goes last, after its files.
        const auto requests = server.requests();
        QCOMPARE(requests.last().method, QStringLiteral("DELETE"));
        QCOMPARE(requests.last().path, QStringLiteral("/v1/vector_stores/vs_doomed"));
        // Three requests: one DELETE for each of f1 and f3, then the store.
        QCOMPARE(requests.size(), 3);
    }

    // With the flag false, only the store is deleted: one request, and all five files remain.
    // Deleting the same id again gets a 404, which is reported as storeDeleted false with that
    // status in failure.
    void deleteStore_withoutFilesLeavesTheAccountAlone()
    {
        TestServer server(sharingSeed());
        QVERIFY(server.isRunning());
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);
        std::optional<StoreDeletionOutcome> outcome;
        ops.deleteStore("vs_doomed", false, [&outcome](const StoreDeletionOutcome &o) { outcome = o; });
        QTRY_VERIFY(outcome);
        QVERIFY(outcome->storeDeleted);
        QCOMPARE(server.accountState(kKey).value("files").toArray().size(), 5);
        QCOMPARE(server.requests().size(), 1);

        outcome.reset();
        ops.deleteStore("vs_doomed", false, [&outcome](const StoreDeletionOutcome &o) { outcome = o; });
        QTRY_VERIFY(outcome);
        QVERIFY(!outcome->storeDeleted);
        QCOMPARE(outcome->failure.status, 404);
    }

    // The server refuses to delete f3. f1 is still deleted and f3 carries the server's refusal
    // text. The store is then kept, and a non-empty overall failure is reported. The test checks
    // on the server that both vs_doomed and f3 remain.
    void deleteStore_aRefusedFileKeepsTheStore()
    {
        TestServer server(sharingSeed());
        QVERIFY(server.isRunning());
        QVERIFY(server.setFaults({{"refuse_deletion", QJsonObject{{"file_ids", QJsonArray{"f3"}}}}}));
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);
        std::optional<StoreDeletionOutcome> outcome;
        ops.deleteStore("vs_doomed", true, [&outcome](const StoreDeletionOutcome &o) { outcome = o; });
        QTRY_VERIFY(outcome);
        QVERIFY(!outcome->storeDeleted);
        QCOMPARE(outcome->deletedFiles, QSet<QString>{"f1"});
        QCOMPARE(outcome->failedFiles.value("f3"), QStringLiteral("You are not allowed to delete file 'f3'."));
        QVERIFY(!outcome->failure.message.isEmpty());
        const QJsonObject state = server.accountState(kKey);
        QVERIFY(idsIn(state.value("vector_stores").toArray()).contains("vs_doomed"));
        QVERIFY(idsIn(state.value("files").toArray()).contains("f3"));
    }

    // A 200 ms latency on every request keeps the first listing in flight, so the call is busy at
    // once. cancel() then yields a cancelled outcome, clears busy, and leaves all 5 files and 3
    // stores in place.
    void deleteStore_cancelledWhileListingDeletesNothing()
    {
        TestServer server(sharingSeed());
        QVERIFY(server.isRunning());
        QVERIFY(server.setFaults({{"latency_ms", 200}}));
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);
        std::optional<StoreDeletionOutcome> outcome;
        ops.deleteStore("vs_doomed", true, [&outcome](const StoreDeletionOutcome &o) { outcome = o; });
        QVERIFY(ops.isBusy());
        ops.cancel();
        QTRY_VERIFY(outcome);
        QVERIFY(outcome->cancelled);
        QVERIFY(!outcome->storeDeleted);
        QVERIFY(!ops.isBusy());
        QCOMPARE(server.accountState(kKey).value("files").toArray().size(), 5);
        QCOMPARE(server.accountState(kKey).value("vector_stores").toArray().size(), 3);
    }

    // Adds g1 and g2 to a new store vs_fruit with year attributes 2020 and 2024. An unfiltered
    // search must return both hits, g1 first with the higher score and its chunk equal to its
    // whole content.
    void searchStore_sendsOptionsAndReadsHits()
    {
        QJsonObject seed = sharingSeed();
        QJsonObject account = seed.value("accounts").toArray().first().toObject();
        QJsonArray files = account.value("files").toArray();
        files.append(file("g1", "orange orange lemon"));
        files.append(file("g2", "lemon only"));
        account["files"] = files;
        QJsonArray stores = account.value("vector_stores").toArray();
        QJsonArray searched;
        searched.append(
            QJsonObject{{"file_id", "g1"}, {"status", "completed"}, {"attributes", QJsonObject{{"year", 2020}}}});
        searched.append(
            QJsonObject{{"file_id", "g2"}, {"status", "completed"}, {"attributes", QJsonObject{{"year", 2024}}}});
        stores.append(QJsonObject{{"id", "vs_fruit"}, {"files", searched}});
        account["vector_stores"] = stores;
        seed["accounts"] = QJsonArray{account};
        TestServer server(seed);
        QVERIFY(server.isRunning());
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);

        Waiter<SearchResultsPage> all;
        // The arguments are store, query, at most 10 results, rewrite off, and no attribute
        // filter.
        ops.searchStore("vs_fruit", "lemon orange", 10, false, std::nullopt, all.completion());
        QTRY_VERIFY(all.result);
        QVERIFY2(all.result->ok(), qPrintable(all.result->failure.message));
        QCOMPARE(all.result->value->hits.size(), 2);
        QCOMPARE(all.result->value->hits.at(0).fileId, QStringLiteral("g1"));
        QCOMPARE(all.result->value->hits.at(0).chunks, QStringList{"orange orange lemon"});
        QVERIFY(all.result->value->hits.at(0).score > all.result->value->hits.at(1).score);

        Waiter<SearchResultsPage> filtered;
        // The filter "year gte 2021" excludes g1 (2020) and keeps g2 (2024).
        ops.searchStore("vs_fruit", "lemon", 5, true, AttributeFilter{"year", "gte", "2021"}, filtered.completion());
        QTRY_VERIFY(filtered.result);
        QVERIFY(filtered.result->ok());
        QCOMPARE(filtered.result->value->hits.size(), 1);
        QCOMPARE(filtered.result->value->hits.at(0).fileId, QStringLiteral("g2"));
        const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
        QCOMPARE(body.value("max_num_results").toInt(), 5);
        QCOMPARE(body.value("rewrite_query").toBool(), true);
        // AttributeFilter{key, type, value} is sent as {"type", "key", "value"}, and the value
        // string "2021" goes out as the number 2021.
        QCOMPARE(body.value("filters").toObject(), (QJsonObject{{"type", "gte"}, {"key", "year"}, {"value", 2021}}));

        Waiter<SearchResultsPage> missing;
        // Searching an unknown store surfaces the server's 404 status and message unchanged in
        // failure.
        ops.searchStore("vs_none", "lemon", 10, false, std::nullopt, missing.completion());
        QTRY_VERIFY(missing.result);
        QCOMPARE(missing.result->failure.status, 404);
        QCOMPARE(missing.result->failure.message, QStringLiteral("No vector store found with id 'vs_none'."));
    }

    // The content is 19 paragraphs, "Part 0." to "Part 18.", separated by blank lines. Fetching it
    // takes three requests and returns 19 chunks, the last without its trailing newlines, so the
    // fetch must follow every page. Asking for f1, which vs_long does not hold, gives a 404.
    void fetchStoreFileContent_followsPages()
    {
        QString text;
        for (int i = 0; i < 19; ++i)
            text += QStringLiteral("Part %1.\n\n").arg(i);
        QJsonObject seed = sharingSeed();
        QJsonObject account = seed.value("accounts").toArray().first().toObject();
        QJsonArray files = account.value("files").toArray();
        files.append(file("long", text));
        account["files"] = files;
        QJsonArray stores = account.value("vector_stores").toArray();
        stores.append(QJsonObject{{"id", "vs_long"}, {"files", attached({"long"})}});
        account["vector_stores"] = stores;
        seed["accounts"] = QJsonArray{account};
        TestServer server(seed);
        QVERIFY(server.isRunning());
        HttpClient client;
        StoreOperations ops(client, server.baseUrlText(), kKey);
        Waiter<QStringList> content;
        ops.fetchStoreFileContent("vs_long", "long", content.completion());
        QTRY_VERIFY(content.result);
        QVERIFY2(content.result->ok(), qPrintable(content.result->failure.message));
        QCOMPARE(content.result->value->size(), 19);
        QCOMPARE(content.result->value->last(), QStringLiteral("Part 18."));
        QCOMPARE(server.requests().size(), 3);

        Waiter<QStringList> missing;
        ops.fetchStoreFileContent("vs_long", "f1", missing.completion());
        QTRY_VERIFY(missing.result);
        QCOMPARE(missing.result->failure.status, 404);
    }
};

// Runs the test without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(StoreOperationsTest)
#include "storeoperations.moc"
