/*
 * Qt Test cases that start a TestServer from a JSON seed of one account, send HTTP calls through
 * server.call, and check vector-store search, file downloads, paged store-file content and store
 * changes. Each test builds its own server from contentSeed(), so uploads, deletions and fault
 * plans never carry over from one test to the next. Search cases are data-driven: the _data slot
 * pairs a request body with the file ids it should return, in order, and the test slot sends it
 * and checks ids, scores and chunks. The seed's texts and attributes are chosen so every expected
 * order can be traced by hand.
 */
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// API key of the only seeded account; the seed stores it under "key" and every call sends it, so
// requests are authorized.
const QString kKey = QStringLiteral("sk-content");

// Three texts with known counts of "apple": a 3, b 1, c 0 (c has "cherry" twice); attributes n = 1, 2, 3.
QJsonObject contentSeed()
{
    // The first three files carry their text inline; file-gen and file-kept have only a size and
    // the purposes "batch" and "assistants", which the download test uses for generated content
    // and for a refused purpose.
    const QJsonArray files{
        QJsonObject{{"id", "file-a"},
                    {"filename", "a.txt"},
                    {"purpose", "user_data"},
                    {"content", "Apple pie.\n\nAn apple a day, apple.\n\nNothing else."}},
        QJsonObject{{"id", "file-b"}, {"filename", "b.txt"}, {"purpose", "user_data"}, {"content", "banana and apple"}},
        QJsonObject{{"id", "file-c"}, {"filename", "c.txt"}, {"purpose", "user_data"}, {"content", "cherry cherry"}},
        QJsonObject{{"id", "file-gen"}, {"filename", "gen.bin"}, {"purpose", "batch"}, {"bytes", 1000}},
        QJsonObject{{"id", "file-kept"}, {"filename", "kept.txt"}, {"purpose", "assistants"}, {"bytes", 5}}};
    QJsonArray attached;
    int n = 0;
    for (const char *id : {"file-a", "file-b", "file-c"})
        attached.append(QJsonObject{{"file_id", id}, {"status", "completed"}, {"attributes", QJsonObject{{"n", ++n}}}});
    // Only the three text files are attached to vs_s, so file-gen and file-kept can never show up
    // in a search.
    const QJsonArray stores{QJsonObject{{"id", "vs_s"}, {"name", "Search"}, {"files", attached}}};
    // Seed shape: a top-level "accounts" array, each entry holding its key, its files and its
    // vector stores.
    return {{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Collects each result's file_id in page order; a page without "data" yields an empty list, which
// is what the "missing attribute" row expects.
QStringList resultIds(const QJsonObject &page)
{
    QStringList ids;
    for (const QJsonValue &item : page.value("data").toArray())
        ids.append(item.toObject().value("file_id").toString());
    return ids;
}

// Compact JSON text used as the body of POST calls.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TestServerContent final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected orders follow term counts, matched without regard to case: "apple" is a 3, b 1, c
    // 0, so c drops out; "CHERRY banana" is c 2, b 1, a 0. Filters act on attribute n before
    // ranking: ne 2 leaves a and c, but c has no apple, so only a remains; gte 2 with "apple
    // cherry" keeps b (1 hit) and c (2 hits), giving c then b; lt 2 keeps only a.
    void search_ordersByTermCountAndFilters_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << QJsonObject{{"query", "apple"}} << QStringList{"file-a", "file-b"};
        QTest::newRow("case and several words")
            << QJsonObject{{"query", "CHERRY banana"}} << QStringList{"file-c", "file-b"};
        QTest::newRow("max results") << QJsonObject{{"query", "apple"}, {"max_num_results", 1}}
                                     << QStringList{"file-a"};
        QTest::newRow("eq") << QJsonObject{{"query", "apple"},
                                           {"filters", QJsonObject{{"type", "eq"}, {"key", "n"}, {"value", 2}}}}
                            << QStringList{"file-b"};
        QTest::newRow("ne") << QJsonObject{{"query", "apple"},
                                           {"filters", QJsonObject{{"type", "ne"}, {"key", "n"}, {"value", 2}}}}
                            << QStringList{"file-a"};
        QTest::newRow("gte") << QJsonObject{{"query", "apple cherry"},
                                            {"filters", QJsonObject{{"type", "gte"}, {"key", "n"}, {"value", 2}}}}
                             << QStringList{"file-c", "file-b"};
        QTest::newRow("lt") << QJsonObject{{"query", "apple cherry"},
                                           {"filters", QJsonObject{{"type", "lt"}, {"key", "n"}, {"value", 2}}}}
                            << QStringList{"file-a"};
        // No file has an attribute named "other", so no file passes the filter and the page is
        // empty.
        QTest::newRow("missing attribute")
            << QJsonObject{{"query", "apple"}, {"filters", QJsonObject{{"type", "eq"}, {"key", "other"}, {"value", 1}}}}
            << QStringList{};
    }

    // Checks the page type, the exact id order, that scores are positive and never rise from one
    // result to the next, and that each result carries at least one content chunk.
    void search_ordersByTermCountAndFilters()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QStringList, expected);
        TestServer server(contentSeed());
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        const auto reply =
            server.call("POST", "/v1/vector_stores/vs_s/search", kKey, json(request), "application/json");
        QCOMPARE(reply.status, 200);
        const QJsonObject page = reply.json();
        QCOMPARE(page.value("object").toString(), QStringLiteral("vector_store.search_results.page"));
        QCOMPARE(resultIds(page), expected);
        // Starting at 1.0 also bounds the first score to at most 1.
        double previous = 1.0;
        for (const QJsonValue &item : page.value("data").toArray()) {
            const double score = item.toObject().value("score").toDouble();
            QVERIFY(score > 0 && score <= previous);
            previous = score;
            QVERIFY(!item.toObject().value("content").toArray().isEmpty());
        }
    }

    // file-a has three blank-line-separated paragraphs; "Nothing else." holds neither term, so two
    // chunks come back and the second is the middle paragraph. With rewrite_query the reply echoes
    // the query lowercased and stripped of punctuation: "Apple, PIE!" becomes "apple pie".
    void search_returnsOnlyMatchingChunksAndTheRewrittenQuery()
    {
        TestServer server(contentSeed());
        QVERIFY(server.isRunning());
        const auto reply = server.call("POST", "/v1/vector_stores/vs_s/search", kKey,
                                       json({{"query", "Apple, PIE!"}, {"rewrite_query", true}}), "application/json");
        QCOMPARE(reply.status, 200);
        const QJsonObject first = reply.json().value("data").toArray().first().toObject();
        QCOMPARE(first.value("filename").toString(), QStringLiteral("a.txt"));
        QCOMPARE(first.value("content").toArray().size(), 2);
        QCOMPARE(first.value("content").toArray().at(1).toObject().value("text").toString(),
                 QStringLiteral("An apple a day, apple."));
        QCOMPARE(reply.json().value("search_query").toArray(), QJsonArray{"apple pie"});
    }

    // Each row must be refused with the given status: no query, 51 results (the "max results" row
    // shows 1 is accepted), an unknown filter type, and a store id that does not exist (404 rather
    // than 400).
    void search_refusesBadRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("no query") << "/v1/vector_stores/vs_s/search" << QJsonObject{} << 400;
        QTest::newRow("too many results")
            << "/v1/vector_stores/vs_s/search" << QJsonObject{{"query", "a"}, {"max_num_results", 51}} << 400;
        QTest::newRow("unknown comparison")
            << "/v1/vector_stores/vs_s/search"
            << QJsonObject{{"query", "apple"}, {"filters", QJsonObject{{"type", "like"}, {"key", "n"}, {"value", 1}}}}
            << 400;
        QTest::newRow("unknown store") << "/v1/vector_stores/vs_none/search" << QJsonObject{{"query", "a"}} << 404;
    }

    void search_refusesBadRequests()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, request);
        QFETCH(int, status);
        TestServer server(contentSeed());
        QVERIFY(server.isRunning());
        const auto reply = server.call("POST", path, kKey, json(request), "application/json");
        QCOMPARE(reply.status, status);
        // Every refusal carries a non-empty error.message in its JSON body.
        QVERIFY(!reply.json().value("error").toObject().value("message").toString().isEmpty());
    }

    void fileContent_servesStoredGeneratedOrRefuses()
    {
        TestServer server(contentSeed());
        QVERIFY(server.isRunning());
        // A file with inline content is served byte for byte.
        auto reply = server.call("GET", "/v1/files/file-b/content", kKey);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("banana and apple"));

        reply = server.call("GET", "/v1/files/file-gen/content", kKey);
        QCOMPARE(reply.status, 200);
        // The generated line is 50 bytes, so the 1000-byte body holds exactly 20 copies;
        // repeated(30) gives 1500 bytes, enough to compare bytes 990 to 999 with the end of the
        // 20th copy.
        const QByteArray line = "This is the generated text of gen.bin (file-gen).\n";
        QCOMPARE(reply.body.size(), 1000);
        QCOMPARE(reply.body.left(line.size()), line);
        QCOMPARE(reply.body.mid(990), line.repeated(30).mid(990, 10));

        // Files of purpose "assistants" are refused with 400 and this exact message, and an
        // unknown id gets 404.
        reply = server.call("GET", "/v1/files/file-kept/content", kKey);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.json().value("error").toObject().value("message").toString(),
                 QStringLiteral("Not allowed to download files of purpose: assistants"));
        QCOMPARE(server.call("GET", "/v1/files/file-none/content", kKey).status, 404);
    }

    // Uploads a multipart body and downloads it again; the content must match exactly, so the
    // server keeps CR LF, NUL and high bytes and strips only the CR LF that precedes the closing
    // boundary.
    void fileContent_ofAnUploadIsItsBytes()
    {
        TestServer server(contentSeed());
        QVERIFY(server.isRunning());
        // The explicit length keeps the bytes after the embedded NUL, which a plain C string would
        // cut off.
        const QByteArray bytes("line one\r\n\0binary\xff tail", 24);
        const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\nuser_data\r\n"
                                "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"u.bin\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n" +
                                bytes + "\r\n--XyZ--\r\n";
        const auto uploaded = server.call("POST", "/v1/files", kKey, body, "multipart/form-data; boundary=XyZ");
        QCOMPARE(uploaded.status, 200);
        const QString id = uploaded.json().value("id").toString();
        const auto reply = server.call("GET", "/v1/files/" + id + "/content", kKey);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, bytes);
    }

    void fileContent_truncatedStopsHalfWay()
    {
        TestServer server(contentSeed());
        QVERIFY(server.isRunning());
        // The rule's wildcard matches any file id in a content path.
        QVERIFY(server.setFaults(
            {{"rules", QJsonArray{QJsonObject{{"path", "/v1/files/*/content"}, {"fault", "truncate"}}}}}));
        // A truncated answer still announces the full 1000 bytes in Content-Length but sends
        // fewer.
        const auto reply = server.call("GET", "/v1/files/file-gen/content", kKey);
        QCOMPARE(reply.header("Content-Length"), QByteArray("1000"));
        QVERIFY(reply.body.size() < 1000);
    }

    // Builds a store whose file holds 20 blank-line-separated paragraphs, then follows next_page
    // until has_more is false and checks that all 20 paragraphs arrive in order.
    void storeFileContent_pagesThroughChunks()
    {
        QString text;
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral("Paragraph %1.\n\n").arg(i);
        // QJsonObject and QJsonArray values are copies, so each changed level is written back
        // upward: files into the account, the account into the seed.
        QJsonObject seed = contentSeed();
        QJsonObject account = seed.value("accounts").toArray().first().toObject();
        QJsonArray files = account.value("files").toArray();
        // The new file has no purpose field, and the new store has no name.
        files.append(QJsonObject{{"id", "file-long"}, {"filename", "long.txt"}, {"content", text}});
        account["files"] = files;
        QJsonArray stores = account.value("vector_stores").toArray();
        stores.append(QJsonObject{
            {"id", "vs_long"}, {"files", QJsonArray{QJsonObject{{"file_id", "file-long"}, {"status", "completed"}}}}});
        account["vector_stores"] = stores;
        seed["accounts"] = QJsonArray{account};
        TestServer server(seed);
        QVERIFY(server.isRunning());

        QStringList paragraphs;
        QString path = "/v1/vector_stores/vs_long/files/file-long/content";
        // At most five pages are read, so a server that never clears has_more fails the count
        // check instead of looping forever.
        for (int pages = 0; pages < 5; ++pages) {
            const auto reply = server.call("GET", path, kKey);
            QCOMPARE(reply.status, 200);
            const QJsonObject page = reply.json();
            QCOMPARE(page.value("object").toString(), QStringLiteral("vector_store.file_content.page"));
            for (const QJsonValue &item : page.value("data").toArray())
                paragraphs.append(item.toObject().value("text").toString());
            // The last page must pair has_more false with a null next_page.
            if (!page.value("has_more").toBool()) {
                QVERIFY(page.value("next_page").isNull());
                break;
            }
            path = "/v1/vector_stores/vs_long/files/file-long/content?page=" + page.value("next_page").toString();
        }
        QCOMPARE(paragraphs.size(), 20);
        // The final paragraph comes back without its trailing blank line.
        QCOMPARE(paragraphs.last(), QStringLiteral("Paragraph 19."));
        // file-a exists in the account but is not attached to vs_long, so its content under that
        // store is 404.
        QCOMPARE(server.call("GET", "/v1/vector_stores/vs_long/files/file-a/content", kKey).status, 404);
    }

    // Renames vs_s and sets a 7-day expiry anchored at last activity, so expires_at must equal
    // last_active_at plus 604800 seconds.
    void modifyStore_renamesSetsExpiryAndDeleteKeepsFiles()
    {
        TestServer server(contentSeed());
        QVERIFY(server.isRunning());
        auto reply = server.call(
            "POST", "/v1/vector_stores/vs_s", kKey,
            json({{"name", "Renamed"}, {"expires_after", QJsonObject{{"anchor", "last_active_at"}, {"days", 7}}}}),
            "application/json");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json().value("name").toString(), QStringLiteral("Renamed"));
        QCOMPARE(reply.json().value("expires_after").toObject().value("days").toInt(), 7);
        QCOMPARE(reply.json().value("expires_at").toInteger(),
                 reply.json().value("last_active_at").toInteger() + 7 * 86400);
        // An expiry of 0 days is refused.
        reply = server.call("POST", "/v1/vector_stores/vs_s", kKey,
                            json({{"expires_after", QJsonObject{{"anchor", "last_active_at"}, {"days", 0}}}}),
                            "application/json");
        QCOMPARE(reply.status, 400);
        QCOMPARE(
            server.call("POST", "/v1/vector_stores/vs_none", kKey, json({{"name", "x"}}), "application/json").status,
            404);

        // Deleting the store removes it from the account but leaves all five seeded files in
        // place.
        QCOMPARE(server.call("DELETE", "/v1/vector_stores/vs_s", kKey).status, 200);
        const QJsonObject state = server.accountState(kKey);
        QVERIFY(state.value("vector_stores").toArray().isEmpty());
        QCOMPARE(state.value("files").toArray().size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestServerContent)
#include "testserver_content.moc"
