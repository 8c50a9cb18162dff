/*
 * Drives the server's list endpoints for files, vector stores and a store's files against a fixed
 * seed, and checks their cursor paging. Every test builds its own TestServer, so deletions in one
 * test cannot shift another test's pages. pagingSeed gives each object its own created_at, so the
 * expected orders are fixed. idsOf reduces a list reply to its ids in reply order, and the tests
 * compare those ids, has_more, first_id and last_id with the table rows. The last test seeds a
 * generated account and pages through it to check that no object is skipped or repeated.
 */
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("sk-paging");

// Seven files file-1..file-7 and seven stores vs_1..vs_7, created one second apart, and store vs_1 holding
// all seven files (attached one second apart; odd ones completed, even ones in progress).
QJsonObject pagingSeed()
{
    QJsonArray files;
    QJsonArray stores;
    QJsonArray attached;
    for (int i = 1; i <= 7; ++i) {
        // Bytes are 100 * i, and only i == 3 gets purpose "batch", which makes it the single match
        // in the purpose-filter row.
        files.append(QJsonObject{{"id", QStringLiteral("file-%1").arg(i)},
                                 {"filename", QStringLiteral("f%1.txt").arg(i)},
                                 {"bytes", 100 * i},
                                 {"purpose", i == 3 ? "batch" : "assistants"},
                                 {"created_at", 1000 + i}});
        // i % 2 is nonzero for odd i, so file-1, file-3, file-5 and file-7 are completed, and
        // file-2, file-4 and file-6 are in progress.
        attached.append(QJsonObject{{"file_id", QStringLiteral("file-%1").arg(i)},
                                    {"status", i % 2 ? "completed" : "in_progress"},
                                    {"created_at", 2000 + i}});
    }
    for (int i = 1; i <= 7; ++i) {
        QJsonObject store{
            {"id", QStringLiteral("vs_%1").arg(i)}, {"name", QStringLiteral("S%1").arg(i)}, {"created_at", 3000 + i}};
        // Only vs_1 holds files; vs_2 serves as the store-without-files case.
        if (i == 1)
            store.insert("files", attached);
        stores.append(store);
    }
    QJsonObject account{{"key", kKey}, {"files", files}, {"vector_stores", stores}};
    // The tests send kKey, so every call sees exactly this account.
    return {{"processing", QJsonObject{{"status_reads", -1}}}, {"accounts", QJsonArray{account}}};
}

// Collects each "data" element's id in reply order. A reply without "data", such as an error body,
// gives an empty list.
QStringList idsOf(const QJsonObject &list)
{
    QStringList ids;
    for (const QJsonValue &item : list.value("data").toArray())
        ids.append(item.toObject().value("id").toString());
    return ids;
}

} // namespace

class TestServerPaging final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listing_pagesLikeTheService_data();
    void listing_pagesLikeTheService();
    void emptyPage_hasNullIdsAndNoMore_data();
    void emptyPage_hasNullIdsAndNoMore();
    void badPagingParameter_answers400_data();
    void badPagingParameter_answers400();
    void sameCreationTime_keepsCreationOrder();
    void cursorOfDeletedObject_keepsItsPlace();
    void generatedLargeAccount_pagesThroughEveryObjectOnce();
};

void TestServerPaging::listing_pagesLikeTheService_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("hasMore");

    const QString storeFiles = QStringLiteral("/v1/vector_stores/vs_1/files");
    // created_at grows with i, so "newest first" means descending numbers.
    QTest::newRow("files, defaults: newest first, all")
        << "/v1/files" << QStringList{"file-7", "file-6", "file-5", "file-4", "file-3", "file-2", "file-1"} << false;
    QTest::newRow("files, limit 3") << "/v1/files?limit=3" << QStringList{"file-7", "file-6", "file-5"} << true;
    // The page starts with the object after the cursor, leaving out the cursor itself. has_more is
    // true because file-1 is still left.
    QTest::newRow("files, after") << "/v1/files?limit=3&after=file-5" << QStringList{"file-4", "file-3", "file-2"}
                                  << true;
    QTest::newRow("files, last page") << "/v1/files?limit=3&after=file-2" << QStringList{"file-1"} << false;
    QTest::newRow("files, exactly all") << "/v1/files?limit=7" << QStringList{"file-7", "file-6", "file-5", "file-4",
                                                                              "file-3", "file-2", "file-1"}
                                        << false;
    // A page that ends exactly at the last object reports has_more false.
    QTest::newRow("files, exact page end")
        << "/v1/files?limit=2&after=file-3" << QStringList{"file-2", "file-1"} << false;
    QTest::newRow("files, ascending") << "/v1/files?order=asc&limit=3" << QStringList{"file-1", "file-2", "file-3"}
                                      << true;
    QTest::newRow("files, ascending after")
        << "/v1/files?order=asc&after=file-5" << QStringList{"file-6", "file-7"} << false;
    QTest::newRow("files, purpose") << "/v1/files?purpose=batch" << QStringList{"file-3"} << false;
    QTest::newRow("stores, default limit covers all")
        << "/v1/vector_stores" << QStringList{"vs_7", "vs_6", "vs_5", "vs_4", "vs_3", "vs_2", "vs_1"} << false;
    QTest::newRow("stores, after") << "/v1/vector_stores?limit=2&after=vs_6" << QStringList{"vs_5", "vs_4"} << true;
    // Descending order is vs_7 down to vs_1, so the objects before vs_3 are vs_7, vs_6, vs_5 and
    // vs_4. With limit 2 the page keeps the two nearest the cursor, vs_5 and vs_4, and has_more is
    // true because vs_7 and vs_6 remain.
    QTest::newRow("stores, before keeps the nearest")
        << "/v1/vector_stores?limit=2&before=vs_3" << QStringList{"vs_5", "vs_4"} << true;
    // Only two objects precede vs_5, fewer than the limit of 5, so both come back and has_more is
    // false.
    QTest::newRow("stores, before reaching the start")
        << "/v1/vector_stores?limit=5&before=vs_5" << QStringList{"vs_7", "vs_6"} << false;
    // In ascending order the objects before vs_5 are vs_1 to vs_4. The two nearest, vs_3 and vs_4,
    // are listed in ascending order.
    QTest::newRow("stores, ascending before")
        << "/v1/vector_stores?order=asc&limit=2&before=vs_5" << QStringList{"vs_3", "vs_4"} << true;
    // The two cursors bound the page on both sides: only vs_5 and vs_4 lie strictly between them.
    QTest::newRow("stores, after and before")
        << "/v1/vector_stores?after=vs_6&before=vs_3" << QStringList{"vs_5", "vs_4"} << false;
    QTest::newRow("store files, limit 3")
        << storeFiles + "?limit=3" << QStringList{"file-7", "file-6", "file-5"} << true;
    QTest::newRow("store files, after") << storeFiles + "?limit=3&after=file-2" << QStringList{"file-1"} << false;
    // Ascending, the files before file-4 are file-1 to file-3. The nearest two are kept, and
    // file-1 is left, so has_more is true.
    QTest::newRow("store files, before") << storeFiles + "?order=asc&limit=2&before=file-4"
                                         << QStringList{"file-2", "file-3"} << true;
    // The completed files are the odd ones, 7, 5, 3 and 1. Limit 3 leaves file-1 out, so has_more
    // is true.
    QTest::newRow("store files, filter completed")
        << storeFiles + "?filter=completed&limit=3" << QStringList{"file-7", "file-5", "file-3"} << true;
    QTest::newRow("store files, filter in progress")
        << storeFiles + "?filter=in_progress" << QStringList{"file-6", "file-4", "file-2"} << false;
    // A valid filter with no matches gives an empty 200 page, not an error.
    QTest::newRow("store files, filter failed") << storeFiles + "?filter=failed" << QStringList{} << false;
}

void TestServerPaging::listing_pagesLikeTheService()
{
    QFETCH(QString, path);
    QFETCH(QStringList, ids);
    QFETCH(bool, hasMore);
    TestServer server(pagingSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const TestServer::Reply reply = server.call("GET", path, kKey);
    QCOMPARE(reply.status, 200);
    const QJsonObject list = reply.json();
    QCOMPARE(list.value("object").toString(), QStringLiteral("list"));
    QCOMPARE(idsOf(list), ids);
    QCOMPARE(list.value("has_more").toBool(), hasMore);
    // has_more must be a real JSON boolean, because toBool alone would read a missing value as
    // false.
    QVERIFY(list.value("has_more").isBool());
    if (ids.isEmpty()) {
        // isNull fails for a missing key, which reads as undefined, so this proves the key is
        // present with a null value.
        QVERIFY(list.value("first_id").isNull());
        QVERIFY(list.value("last_id").isNull());
    } else {
        QCOMPARE(list.value("first_id").toString(), ids.first());
        QCOMPARE(list.value("last_id").toString(), ids.last());
    }
}

void TestServerPaging::emptyPage_hasNullIdsAndNoMore_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("files past the end") << "/v1/files?after=file-1";
    QTest::newRow("stores past the end") << "/v1/vector_stores?after=vs_1";
    // vs_7 is the newest store, so nothing comes before it in descending order.
    QTest::newRow("stores before the start") << "/v1/vector_stores?before=vs_7";
    QTest::newRow("store files filtered out") << "/v1/vector_stores/vs_1/files?filter=cancelled";
    // vs_2 was seeded without a "files" array.
    QTest::newRow("store without files") << "/v1/vector_stores/vs_2/files";
}

void TestServerPaging::emptyPage_hasNullIdsAndNoMore()
{
    QFETCH(QString, path);
    TestServer server(pagingSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const TestServer::Reply reply = server.call("GET", path, kKey);
    QCOMPARE(reply.status, 200);
    // Exact text: null ids and an empty array as the service writes them.
    QVERIFY2(reply.body.contains("\"data\": [],\n  \"first_id\": null,\n  \"last_id\": null,\n  \"has_more\": false"),
             reply.body.constData());
}

void TestServerPaging::badPagingParameter_answers400_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("message");
    // The maximum depends on the endpoint: 100 for stores, 10000 for files. The minimum is 1 on
    // every endpoint shown.
    QTest::newRow("stores limit above 100")
        << "/v1/vector_stores?limit=101"
        << "limit"
        << "Invalid 'limit': integer above maximum value. Expected a value <= 100, but got 101 instead.";
    QTest::newRow("files limit above 10000")
        << "/v1/files?limit=10001"
        << "limit"
        << "Invalid 'limit': integer above maximum value. Expected a value <= 10000, but got 10001 instead.";
    QTest::newRow("limit zero")
        << "/v1/vector_stores/vs_1/files?limit=0"
        << "limit"
        << "Invalid 'limit': integer below minimum value. Expected a value >= 1, but got 0 instead.";
    QTest::newRow("order") << "/v1/files?order=up"
                           << "order"
                           << "Invalid value: 'up'. Supported values are: 'asc' and 'desc'.";
    QTest::newRow("filter")
        << "/v1/vector_stores/vs_1/files?filter=done"
        << "filter"
        << "Invalid value: 'done'. Supported values are: 'in_progress', 'completed', 'failed', and 'cancelled'.";
}

void TestServerPaging::badPagingParameter_answers400()
{
    QFETCH(QString, path);
    QFETCH(QString, param);
    QFETCH(QString, message);
    TestServer server(pagingSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const TestServer::Reply reply = server.call("GET", path, kKey);
    QCOMPARE(reply.status, 400);
    const QJsonObject error = reply.json().value("error").toObject();
    QCOMPARE(error.value("message").toString(), message);
    QCOMPARE(error.value("type").toString(), QStringLiteral("invalid_request_error"));
    // param names the query parameter that was rejected.
    QCOMPARE(error.value("param").toString(), param);
}

void TestServerPaging::sameCreationTime_keepsCreationOrder()
{
    // All three files share created_at 5, so only their position in the seed can order them.
    TestServer server({{"accounts", QJsonArray{QJsonObject{
                                        {"key", kKey},
                                        {"files", QJsonArray{QJsonObject{{"id", "file-x"}, {"created_at", 5}},
                                                             QJsonObject{{"id", "file-y"}, {"created_at", 5}},
                                                             QJsonObject{{"id", "file-z"}, {"created_at", 5}}}}}}}});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // Newest first lists later seed entries first (z, y, x), the reverse of seed order.
    QCOMPARE(idsOf(server.call("GET", "/v1/files", kKey).json()), (QStringList{"file-z", "file-y", "file-x"}));
    // Cursors follow the same tie-broken order: after file-y comes only file-x when the limit is
    // 1.
    QCOMPARE(idsOf(server.call("GET", "/v1/files?limit=1&after=file-y", kKey).json()), QStringList{"file-x"});
    QCOMPARE(idsOf(server.call("GET", "/v1/files?order=asc&after=file-x", kKey).json()),
             (QStringList{"file-y", "file-z"}));
}

void TestServerPaging::cursorOfDeletedObject_keepsItsPlace()
{
    TestServer server(pagingSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // The deleted objects are used as cursors below.
    QCOMPARE(server.call("DELETE", "/v1/files/file-5", kKey).status, 200);
    QCOMPARE(server.call("DELETE", "/v1/vector_stores/vs_5", kKey).status, 200);

    // A cursor naming a deleted file still resumes from where that file stood, so the page
    // continues with file-4 and file-3.
    QCOMPARE(idsOf(server.call("GET", "/v1/files?limit=2&after=file-5", kKey).json()),
             (QStringList{"file-4", "file-3"}));
    // The deleted vs_5 still bounds "before": only vs_7 and vs_6 precede it.
    QCOMPARE(idsOf(server.call("GET", "/v1/vector_stores?limit=2&before=vs_5", kKey).json()),
             (QStringList{"vs_7", "vs_6"}));
    // A cursor that never named anything gives an empty page.
    QVERIFY(idsOf(server.call("GET", "/v1/files?after=file-unknown", kKey).json()).isEmpty());
}

void TestServerPaging::generatedLargeAccount_pagesThroughEveryObjectOnce()
{
    // The account is built from counts instead of listed objects: 100000 files and 50 stores with
    // 30 files each.
    const QJsonObject plan{{"files", 100000}, {"vector_stores", 50}, {"files_per_store", 30}};
    TestServer server({{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"generate", plan}}}}});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    QSet<QString> seen;
    QString after;
    int pages = 0;
    bool hasMore = true;
    while (hasMore) {
        // The first request has no cursor; each later one resumes after the previous page's
        // last_id.
        const QString cursor = after.isEmpty() ? QString() : QStringLiteral("&after=") + after;
        const QJsonObject page = server.call("GET", "/v1/files?limit=10000" + cursor, kKey).json();
        const QStringList ids = idsOf(page);
        // An empty page while has_more is still true would leave the loop with no new cursor.
        QVERIFY(!ids.isEmpty());
        for (const QString &id : ids)
            seen.insert(id);
        hasMore = page.value("has_more").toBool();
        after = page.value("last_id").toString();
        // Caps the loop at 10 pages, so a has_more that never turns false fails the test instead
        // of hanging it.
        QVERIFY(++pages <= 10);
    }
    // 100000 / 10000 = 10 full pages; the tenth ends exactly at the last file, so has_more turns
    // false there.
    QCOMPARE(pages, 10);
    // At most 10 × 10000 ids were returned, so 100000 distinct ids means every file appeared and
    // none appeared twice.
    QCOMPARE(seen.size(), 100000);

    int stores = 0;
    after.clear();
    // Stores are paged with the endpoint's default limit. A do-while loop is used because the
    // first call is always needed.
    do {
        const QString cursor = after.isEmpty() ? QString() : QStringLiteral("?after=") + after;
        const QJsonObject page = server.call("GET", "/v1/vector_stores" + cursor, kKey).json();
        stores += int(page.value("data").toArray().size());
        for (const QJsonValue &store : page.value("data").toArray())
            QCOMPARE(store.toObject().value("file_counts").toObject().value("completed").toInt(), 30);
        // A cursor is set only while has_more is true, so the loop ends after the last page.
        after = page.value("has_more").toBool() ? page.value("last_id").toString() : QString();
    } while (!after.isEmpty());
    QCOMPARE(stores, 50);
}

QTEST_GUILESS_MAIN(TestServerPaging)
#include "testserver_paging.moc"
