/*
 * Exercises the HTTP routes of a TestServer that mimics a file and vector-store service, building
 * a fresh server for every test. Each test seeds the server with the JSON from routesSeed and
 * sends requests through call or callWithHeaders under an account key. It then checks status codes
 * and error bodies, and inspects the stored state left behind through accountState and stats. The
 * seed's processing object controls how attachments move from in_progress to completed or failed:
 * after a number of status reads, by a failure share, or after elapsed time. The helpers in the
 * anonymous namespace only build seed entries and pick ids or stores out of JSON arrays.
 */
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// kKey owns every seeded object, while kOtherKey is only listed under "keys". The other key is
// therefore accepted but starts with no files or stores, which the isolation test depends on.
const QString kKey = QStringLiteral("sk-routes-a");
const QString kOtherKey = QStringLiteral("sk-routes-b");

// Builds one seed file entry whose filename is the id plus ".txt". For example, file("file-b", 20,
// 101) yields filename "file-b.txt", which the byte-exact file test expects back.
QJsonObject file(const QString &id, qint64 bytes, qint64 createdAt)
{
    return {{"id", id}, {"filename", id + ".txt"}, {"bytes", bytes}, {"created_at", createdAt}};
}

// Account A: files file-a (10 bytes), file-b (20 bytes), file-c (30 bytes); store vs_one holds a and b,
// store vs_two holds a; both completed. Account B is empty.
QJsonObject routesSeed(const QJsonObject &processing = {{"status_reads", 1}})
{
    // The created_at values are distinct so listings have a fixed order. The listing test expects
    // vs_two (201) ahead of vs_one (200).
    const QJsonArray files{file("file-a", 10, 100), file("file-b", 20, 101), file("file-c", 30, 102)};
    const QJsonArray stores{
        QJsonObject{{"id", "vs_one"},
                    {"name", "One"},
                    {"created_at", 200},
                    {"files", QJsonArray{QJsonObject{{"file_id", "file-a"}, {"status", "completed"}},
                                         QJsonObject{{"file_id", "file-b"}, {"status", "completed"}}}}},
        QJsonObject{{"id", "vs_two"},
                    {"name", "Two"},
                    {"created_at", 201},
                    {"files", QJsonArray{QJsonObject{{"file_id", "file-a"}, {"status", "completed"}}}}}};
    // Callers that pass their own processing object replace the whole default, so
    // {"status_reads",1} is lost unless they repeat it.
    return {{"processing", processing},
            {"keys", QJsonArray{kOtherKey}},
            {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Collects the "id" of each element in array order, so a QCOMPARE against a QStringList also
// checks ordering. An element without an id contributes an empty string.
QStringList idsOf(const QJsonArray &array)
{
    QStringList ids;
    for (const QJsonValue &item : array)
        ids.append(item.toObject().value("id").toString());
    return ids;
}

// Searches a snapshot from accountState for the first store with the given id. It returns an empty
// object when none matches, so later lookups on the result give empty arrays and zero counts
// instead of failing.
QJsonObject storeNamed(const QJsonObject &state, const QString &id)
{
    for (const QJsonValue &store : state.value("vector_stores").toArray()) {
        if (store.toObject().value("id").toString() == id)
            return store.toObject();
    }
    return {};
}

} // namespace

// Each slot constructs its own TestServer, so no state carries over between tests. Every _data
// slot supplies the rows for the slot with the same name minus the suffix.
class TestServerRoutes final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingOrUnknownKey_answers401_data();
    void missingOrUnknownKey_answers401();
    void accounts_seeOnlyTheirOwnObjects();
    void unknownObject_answers404InTheServiceWording_data();
    void unknownObject_answers404InTheServiceWording();
    void fileObject_isWrittenInTheServiceForm();
    void uploadPurposeOutsideTheList_answers400();
    void createStore_withoutName_hasNullName();
    void deleteFile_removesItFromEveryStore();
    void removeStoreFile_keepsTheAccountFile();
    void deleteStore_keepsTheFiles();
    void attach_completesAfterConfiguredStatusReads();
    void attach_failsTheConfiguredShareWithLastErrorObject();
    void attach_completesAfterConfiguredTime();
    void badSeed_isRefused_data();
    void badSeed_isRefused();
};

// The first three rows carry no usable bearer token and expect a null code. The last two send a
// bearer token the seed does not register and expect "invalid_api_key". The upper-case row shows
// that keys are compared case-sensitively.
void TestServerRoutes::missingOrUnknownKey_answers401_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<QJsonValue>("code");
    QTest::newRow("no header") << QByteArray() << "You didn't provide an API key." << QJsonValue(QJsonValue::Null);
    QTest::newRow("empty bearer") << QByteArray("Bearer ") << "You didn't provide an API key."
                                  << QJsonValue(QJsonValue::Null);
    QTest::newRow("basic") << QByteArray("Basic c2stcm91dGVzLWE=") << "You didn't provide an API key."
                           << QJsonValue(QJsonValue::Null);
    QTest::newRow("unknown key") << QByteArray("Bearer sk-unknown-secret") << "Incorrect API key provided."
                                 << QJsonValue("invalid_api_key");
    QTest::newRow("key of another case") << QByteArray("Bearer SK-ROUTES-A") << "Incorrect API key provided."
                                         << QJsonValue("invalid_api_key");
}

void TestServerRoutes::missingOrUnknownKey_answers401()
{
    QFETCH(QByteArray, authorization);
    QFETCH(QString, messageStart);
    QFETCH(QJsonValue, code);
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // An empty authorization column means the header is omitted entirely. The "Bearer " row, by
    // contrast, sends the header with an empty token.
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization});
    const TestServer::Reply reply = server.callWithHeaders("GET", "/v1/vector_stores", headers);
    QCOMPARE(reply.status, 401);
    const QJsonObject error = reply.json().value("error").toObject();
    // The body is printed on failure so a wrong wording is visible in the test log.
    QVERIFY2(error.value("message").toString().startsWith(messageStart), reply.body.constData());
    QCOMPARE(error.value("type").toString(), QStringLiteral("invalid_request_error"));
    // param must be present with a null value, not merely absent, so contains and isNull are
    // checked together.
    QVERIFY(error.contains("param") && error.value("param").isNull());
    QCOMPARE(error.value("code"), code);
    // The rejected token must not be echoed anywhere in the error body.
    QVERIFY(!reply.body.contains("unknown-secret"));
    // Nothing was created or listed for anyone.
    QCOMPARE(server.stats().value("answered").toInt(), 1);
}

// Another account's objects must look nonexistent to kOtherKey, giving an empty list and 404s, and
// a store it creates must appear only in its own state.
void TestServerRoutes::accounts_seeOnlyTheirOwnObjects()
{
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    QCOMPARE(server.call("GET", "/v1/files", kOtherKey).json().value("data").toArray().size(), 0);
    QCOMPARE(server.call("GET", "/v1/files/file-a", kOtherKey).status, 404);
    QCOMPARE(server.call("DELETE", "/v1/vector_stores/vs_one", kOtherKey).status, 404);
    const TestServer::Reply created =
        server.call("POST", "/v1/vector_stores", kOtherKey, R"({"name":"B's"})", "application/json");
    QCOMPARE(created.status, 200);

    // Account A still sees exactly its two seeded stores, so kOtherKey's new store did not leak
    // into this listing.
    QCOMPARE(idsOf(server.call("GET", "/v1/vector_stores", kKey).json().value("data").toArray()),
             (QStringList{"vs_two", "vs_one"}));
    QCOMPARE(idsOf(server.accountState(kOtherKey).value("vector_stores").toArray()),
             QStringList{created.json().value("id").toString()});
    // Account A's three files survive both the foreign DELETE and the foreign store creation.
    QCOMPARE(server.accountState(kKey).value("files").toArray().size(), 3);
}

// Pairs each miss with the exact wording the server must use. File misses, store misses and
// attachment misses each have their own phrasing, and an unmatched method and path combination
// answers 404 with "Invalid URL (METHOD path)".
void TestServerRoutes::unknownObject_answers404InTheServiceWording_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("get file") << QByteArray("GET") << "/v1/files/file-zzz"
                              << "No such File object: file-zzz";
    QTest::newRow("delete file") << QByteArray("DELETE") << "/v1/files/file-zzz"
                                 << "No such File object: file-zzz";
    // The percent-encoded slash is decoded into the id instead of splitting the path, so the
    // message names "a/b".
    QTest::newRow("encoded slash stays in the id") << QByteArray("GET") << "/v1/files/a%2Fb"
                                                   << "No such File object: a/b";
    QTest::newRow("get store") << QByteArray("GET") << "/v1/vector_stores/vs_zzz"
                               << "No vector store found with id 'vs_zzz'.";
    QTest::newRow("list files of unknown store") << QByteArray("GET") << "/v1/vector_stores/vs_zzz/files"
                                                 << "No vector store found with id 'vs_zzz'.";
    // file-b exists in the account but only vs_one holds it, so this miss is about the attachment,
    // not the file.
    QTest::newRow("store file not attached") << QByteArray("GET") << "/v1/vector_stores/vs_two/files/file-b"
                                             << "No file found with id 'file-b' in vector store 'vs_two'.";
    QTest::newRow("remove store file not attached") << QByteArray("DELETE") << "/v1/vector_stores/vs_two/files/file-c"
                                                    << "No file found with id 'file-c' in vector store 'vs_two'.";
    // The Invalid URL message repeats the method and path as sent.
    QTest::newRow("unknown route") << QByteArray("GET") << "/v1/models"
                                   << "Invalid URL (GET /v1/models)";
    QTest::newRow("unknown method") << QByteArray("DELETE") << "/v1/files"
                                    << "Invalid URL (DELETE /v1/files)";
}

void TestServerRoutes::unknownObject_answers404InTheServiceWording()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, message);
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const TestServer::Reply reply = server.call(method, path, kKey);
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.json().value("error").toObject().value("message").toString(), message);
    // None of the 404 answers may alter account A's three files.
    QCOMPARE(server.accountState(kKey).value("files").toArray().size(), 3);
}

void TestServerRoutes::fileObject_isWrittenInTheServiceForm()
{
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const TestServer::Reply reply = server.call("GET", "/v1/files/file-b", kKey);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    // The comparison is byte-exact, so key order, two-space indentation, the trailing newline and
    // the explicit nulls are all part of the expected form. purpose and status are absent from the
    // seed, so "assistants" and "processed" are supplied by the server.
    QCOMPARE(reply.body, QByteArray("{\n"
                                    "  \"object\": \"file\",\n"
                                    "  \"id\": \"file-b\",\n"
                                    "  \"purpose\": \"assistants\",\n"
                                    "  \"filename\": \"file-b.txt\",\n"
                                    "  \"bytes\": 20,\n"
                                    "  \"created_at\": 101,\n"
                                    "  \"expires_at\": null,\n"
                                    "  \"status\": \"processed\",\n"
                                    "  \"status_details\": null\n"
                                    "}\n"));
}

void TestServerRoutes::uploadPurposeOutsideTheList_answers400()
{
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // A multipart body with boundary B holds a file part followed by a purpose part whose value is
    // not in the supported list.
    const QByteArray body =
        "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.txt\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\nhello\r\n"
        "--B\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\nfine-tune-results\r\n--B--\r\n";
    const TestServer::Reply reply = server.call("POST", "/v1/files", kKey, body, "multipart/form-data; boundary=B");
    QCOMPARE(reply.status, 400);
    const QJsonObject error = reply.json().value("error").toObject();
    QCOMPARE(error.value("message").toString(),
             QStringLiteral("Invalid value: 'fine-tune-results'. Supported values are: 'assistants', 'batch', "
                            "'fine-tune', 'vision', 'user_data', and 'evals'."));
    // Unlike the 401 errors, param here names the offending form field.
    QCOMPARE(error.value("param").toString(), QStringLiteral("purpose"));
    // The refused upload must not add a file to the account.
    QCOMPARE(server.accountState(kKey).value("files").toArray().size(), 3);
}

void TestServerRoutes::createStore_withoutName_hasNullName()
{
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // The body "{}" omits name, and the reply must carry name as JSON null, not a missing key or
    // an empty string.
    const TestServer::Reply unnamed = server.call("POST", "/v1/vector_stores", kKey, "{}", "application/json");
    QCOMPARE(unnamed.status, 200);
    QVERIFY(unnamed.json().value("name").isNull());
    QVERIFY(unnamed.json().value("id").toString().startsWith("vs_"));
    QCOMPARE(unnamed.json().value("file_counts").toObject().value("total").toInt(), 0);
    const TestServer::Reply named =
        server.call("POST", "/v1/vector_stores", kKey, R"({"name":"Named","file_ids":["file-c"]})", "application/json");
    QCOMPARE(named.json().value("name").toString(), QStringLiteral("Named"));
    QCOMPARE(named.json().value("file_counts").toObject().value("in_progress").toInt(), 1);
    QCOMPARE(named.json().value("status").toString(), QStringLiteral("in_progress"));
}

void TestServerRoutes::deleteFile_removesItFromEveryStore()
{
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // Deleting an account file must also detach it from every store that holds it.
    const TestServer::Reply reply = server.call("DELETE", "/v1/files/file-a", kKey);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json(), (QJsonObject{{"id", "file-a"}, {"object", "file"}, {"deleted", true}}));

    const QJsonObject state = server.accountState(kKey);
    QCOMPARE(idsOf(state.value("files").toArray()), (QStringList{"file-b", "file-c"}));
    const QJsonObject one = storeNamed(state, "vs_one");
    QCOMPARE(idsOf(one.value("files").toArray()), QStringList{"file-b"});
    QCOMPARE(one.value("file_counts").toObject().value("total").toInt(), 1);
    // 20 is file-b's size alone, since file-a's 10 bytes left together with its attachment.
    QCOMPARE(one.value("usage_bytes").toInt(), 20);
    QCOMPARE(storeNamed(state, "vs_two").value("files").toArray().size(), 0);
    QCOMPARE(server.call("GET", "/v1/vector_stores/vs_two/files/file-a", kKey).status, 404);
    // A second delete answers 404, and files_deleted stays at 1.
    QCOMPARE(server.call("DELETE", "/v1/files/file-a", kKey).status, 404);
    QCOMPARE(server.stats().value("files_deleted").toInt(), 1);
}

void TestServerRoutes::removeStoreFile_keepsTheAccountFile()
{
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // Only the vs_one attachment is removed; the account file and vs_two's attachment must remain.
    const TestServer::Reply reply = server.call("DELETE", "/v1/vector_stores/vs_one/files/file-a", kKey);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json(), (QJsonObject{{"id", "file-a"}, {"object", "vector_store.file.deleted"}, {"deleted", true}}));

    const QJsonObject state = server.accountState(kKey);
    QCOMPARE(idsOf(state.value("files").toArray()), (QStringList{"file-a", "file-b", "file-c"}));
    QCOMPARE(idsOf(storeNamed(state, "vs_one").value("files").toArray()), QStringList{"file-b"});
    QCOMPARE(idsOf(storeNamed(state, "vs_two").value("files").toArray()), QStringList{"file-a"});
    // Store detachments and file deletions are counted separately in stats.
    QCOMPARE(server.stats().value("store_files_deleted").toInt(), 1);
    QCOMPARE(server.stats().value("files_deleted").toInt(), 0);
}

void TestServerRoutes::deleteStore_keepsTheFiles()
{
    TestServer server(routesSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // Only the reply shape is checked here, followed by the state showing that the files outlive
    // the store.
    const TestServer::Reply reply = server.call("DELETE", "/v1/vector_stores/vs_one", kKey);
    QCOMPARE(reply.json(), (QJsonObject{{"id", "vs_one"}, {"object", "vector_store.deleted"}, {"deleted", true}}));
    const QJsonObject state = server.accountState(kKey);
    QCOMPARE(idsOf(state.value("vector_stores").toArray()), QStringList{"vs_two"});
    QCOMPARE(state.value("files").toArray().size(), 3);
}

void TestServerRoutes::attach_completesAfterConfiguredStatusReads()
{
    // With status_reads 2, the first two single-file reads still report in_progress, and the third
    // reports completed, as traced through the reads below.
    TestServer server(routesSeed({{"status_reads", 2}}));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const TestServer::Reply attached =
        server.call("POST", "/v1/vector_stores/vs_two/files", kKey, R"({"file_id":"file-c"})", "application/json");
    QCOMPARE(attached.status, 200);
    QCOMPARE(attached.json().value("status").toString(), QStringLiteral("in_progress"));
    // toInt(-1) distinguishes a missing usage_bytes from a real 0 while the file is still in
    // progress.
    QCOMPARE(attached.json().value("usage_bytes").toInt(-1), 0);
    QVERIFY(attached.json().value("last_error").isNull());
    QCOMPARE(attached.json().value("vector_store_id").toString(), QStringLiteral("vs_two"));

    const QString path = QStringLiteral("/v1/vector_stores/vs_two/files/file-c");
    QCOMPARE(server.call("GET", path, kKey).json().value("status").toString(), QStringLiteral("in_progress"));
    // Listings do not count as status reads.
    QCOMPARE(server.call("GET", "/v1/vector_stores/vs_two/files?filter=in_progress", kKey)
                 .json()
                 .value("data")
                 .toArray()
                 .size(),
             1);
    // A store read is not a counted read either, because the next file read is still only the
    // second and stays in_progress.
    QCOMPARE(server.call("GET", "/v1/vector_stores/vs_two", kKey).json().value("status").toString(),
             QStringLiteral("in_progress"));
    QCOMPARE(server.call("GET", path, kKey).json().value("status").toString(), QStringLiteral("in_progress"));
    // The third counted read completes the attachment and reports file-c's 30 bytes.
    const QJsonObject done = server.call("GET", path, kKey).json();
    QCOMPARE(done.value("status").toString(), QStringLiteral("completed"));
    QCOMPARE(done.value("usage_bytes").toInt(), 30);

    const QJsonObject store = server.call("GET", "/v1/vector_stores/vs_two", kKey).json();
    QCOMPARE(store.value("status").toString(), QStringLiteral("completed"));
    // 40 is file-a's 10 bytes plus file-c's 30 bytes, both now completed in vs_two.
    QCOMPARE(store.value("usage_bytes").toInt(), 40);
    QCOMPARE(store.value("file_counts").toObject(),
             (QJsonObject{{"in_progress", 0}, {"completed", 2}, {"failed", 0}, {"cancelled", 0}, {"total", 2}}));
}

void TestServerRoutes::attach_failsTheConfiguredShareWithLastErrorObject()
{
    // status_reads 0 lets every attachment settle on its first read, and half of the attachments
    // are set to fail with the given code and message.
    TestServer server(routesSeed({{"status_reads", 0},
                                  {"failure_share", 0.5},
                                  {"failure_code", "invalid_file"},
                                  {"failure_message", "The file could not be parsed."}}));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server
                .call("POST", "/v1/vector_stores", kKey, R"({"name":"Four","file_ids":["file-a","file-b"]})",
                      "application/json")
                .status == 200);
    // The first_id of a one-item listing is taken as the store just created, following the
    // newest-first order shown in the isolation test.
    const QString storeId = server.call("GET", "/v1/vector_stores?limit=1", kKey).json().value("first_id").toString();
    QVERIFY(server
                .call("POST", "/v1/vector_stores/" + storeId + "/files", kKey, R"({"file_id":"file-c"})",
                      "application/json")
                .status == 200);

    int failed = 0;
    // The files are read in the same order they were attached, so the comment below can name which
    // attachment failed.
    for (const QString &fileId : {QStringLiteral("file-a"), QStringLiteral("file-b"), QStringLiteral("file-c")}) {
        const QJsonObject status = server.call("GET", "/v1/vector_stores/" + storeId + "/files/" + fileId, kKey).json();
        if (status.value("status").toString() == QLatin1String("failed")) {
            ++failed;
            QCOMPARE(status.value("last_error").toObject(),
                     (QJsonObject{{"code", "invalid_file"}, {"message", "The file could not be parsed."}}));
            // A failed attachment reports usage_bytes as 0, not as missing.
            QCOMPARE(status.value("usage_bytes").toInt(-1), 0);
        } else {
            QCOMPARE(status.value("status").toString(), QStringLiteral("completed"));
            QVERIFY(status.value("last_error").isNull());
        }
    }
    // A share of 0.5 over three attachments fails exactly one (the second).
    QCOMPARE(failed, 1);
    // The store's failed count must agree with the single failure seen per file.
    QCOMPARE(server.call("GET", "/v1/vector_stores/" + storeId, kKey)
                 .json()
                 .value("file_counts")
                 .toObject()
                 .value("failed")
                 .toInt(),
             1);
}

void TestServerRoutes::attach_completesAfterConfiguredTime()
{
    // status_reads -1 stops reads from ever completing an attachment, leaving after_ms 300 as the
    // only way to finish.
    TestServer server(routesSeed({{"status_reads", -1}, {"after_ms", 300}}));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    QCOMPARE(server.call("POST", "/v1/vector_stores/vs_two/files", kKey, R"({"file_id":"file-b"})", "application/json")
                 .status,
             200);
    // Reads alone never complete it; time does.
    const QString path = QStringLiteral("/v1/vector_stores/vs_two/files/file-b");
    QCOMPARE(server.call("GET", path, kKey).json().value("status").toString(), QStringLiteral("in_progress"));
    // QTRY_COMPARE_WITH_TIMEOUT repeats the GET until the status becomes completed or 10000 ms
    // pass, which leaves a wide margin over the 300 ms delay.
    QTRY_COMPARE_WITH_TIMEOUT(server.call("GET", path, kKey).json().value("status").toString(),
                              QStringLiteral("completed"), 10000);
}

// Each row is a seed the server must refuse, paired with a fragment its errorString must contain.
void TestServerRoutes::badSeed_isRefused_data()
{
    QTest::addColumn<QJsonObject>("seed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("account without key") << QJsonObject{{"accounts", QJsonArray{QJsonObject{{"files", QJsonArray{}}}}}}
                                         << "non-empty \"key\"";
    // A store attachment must name a file that the same account declares, and this account
    // declares no files at all.
    QTest::newRow("attachment of unknown file")
        << QJsonObject{{"accounts",
                        QJsonArray{QJsonObject{
                            {"key", kKey},
                            {"vector_stores",
                             QJsonArray{QJsonObject{{"id", "vs_x"},
                                                    {"files", QJsonArray{QJsonObject{{"file_id", "file-none"}}}}}}}}}}}
        << "cannot attach file \"file-none\"";
    // A failure_share above 1 is refused even when the seed contains no accounts.
    QTest::newRow("failure share above one")
        << QJsonObject{{"processing", QJsonObject{{"failure_share", 1.5}}}} << "failure_share";
}

void TestServerRoutes::badSeed_isRefused()
{
    QFETCH(QJsonObject, seed);
    QFETCH(QString, reason);
    TestServer server(seed);
    // A refused seed leaves the server not running instead of partly loaded.
    QVERIFY(!server.isRunning());
    QVERIFY2(server.errorString().contains(reason), qPrintable(server.errorString()));
}

// The test runs without a GUI application object, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServerRoutes)
#include "testserver_routes.moc"
