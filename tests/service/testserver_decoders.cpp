/*
 * Qt Test cases that run real TestServer answers through the app's decoders, multipart builder and
 * path encoder, checking decoded fields against a known seed. The seed holds four files and two
 * stores, one named with four attached files in different states and one unnamed and empty, so
 * listings, pagination and per-file status answers can be checked value by value. Each test starts
 * its own server from decodersSeed(). The upload and encoding tests send requests built by the
 * app's own helpers and check that the server reads back exactly what was meant.
 */
#include "TestServer.h"
#include "model/Multipart.h"
#include "model/ResponseFormats.h"
#include "util/UrlEncoding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// API key of the only seeded account, sent on every call except the one that tests a refusal.
const QString kKey = QStringLiteral("sk-decoders");

// Files, a named and an unnamed store, store files in every final status.
QJsonObject decodersSeed()
{
    // File i has 1000*i bytes and created_at rising with i; none sets a purpose.
    QJsonArray files;
    for (int i = 1; i <= 4; ++i)
        files.append(QJsonObject{{"id", QStringLiteral("file-%1").arg(i)},
                                 {"filename", QStringLiteral("n%1.pdf").arg(i)},
                                 {"bytes", 1000 * i},
                                 {"created_at", 1700000000 + i}});
    // file-1 completed, file-2 failed with an error, file-3 with no status, file-4 cancelled; the
    // tests expect file-3 to be reported as in_progress.
    const QJsonArray attached{
        QJsonObject{{"file_id", "file-1"}, {"status", "completed"}},
        QJsonObject{{"file_id", "file-2"},
                    {"status", "failed"},
                    {"last_error", QJsonObject{{"code", "invalid_file"}, {"message", "Bad file."}}}},
        QJsonObject{{"file_id", "file-3"}}, QJsonObject{{"file_id", "file-4"}, {"status", "cancelled"}}};
    // vs_unnamed has no name and no files and is created after vs_named.
    const QJsonArray stores{
        QJsonObject{{"id", "vs_named"}, {"name", "Named"}, {"created_at", 1700000100}, {"files", attached}},
        QJsonObject{{"id", "vs_unnamed"}, {"created_at", 1700000200}}};
    return {{"processing", QJsonObject{{"status_reads", -1}}},
            {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

} // namespace

class TestServerDecoders final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeListing_decodes();
    void storeFileListing_decodesEveryStatus();
    void accountFileListing_decodes_data();
    void accountFileListing_decodes();
    void statusAnswers_decode();
    void appUploadForm_isReadAsSent_data();
    void appUploadForm_isReadAsSent();
    void encodedHostileId_staysOneSegment();
};

// The default store listing puts vs_unnamed first. The named store's usage of 1000 equals file-1's
// size, the only completed file, and its counts are 4 in total with 1 failed.
void TestServerDecoders::storeListing_decodes()
{
    TestServer server(decodersSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const auto page = decodeVectorStoresResponse(server.call("GET", "/v1/vector_stores", kKey).body);
    QVERIFY2(page.ok(), qPrintable(page.error().description));
    QCOMPARE(page->data.size(), 2);
    QCOMPARE(page->data.at(0).id, QStringLiteral("vs_unnamed"));
    QCOMPARE(page->data.at(0).name, QString());
    QCOMPARE(page->data.at(1).name, QStringLiteral("Named"));
    QCOMPARE(page->data.at(1).usageBytes, 1000);
    QVERIFY(page->data.at(1).fileCounts.has_value());
    QCOMPARE(page->data.at(1).fileCounts->total, 4);
    QCOMPARE(page->data.at(1).fileCounts->failed, 1);
    // The named store reports in_progress while one of its files has no final status.
    QCOMPARE(page->data.at(1).status.value_or(QString()), QStringLiteral("in_progress"));
    QCOMPARE(page->firstId.value_or(QString()), QStringLiteral("vs_unnamed"));
    QVERIFY(!page->hasMore);
}

void TestServerDecoders::storeFileListing_decodesEveryStatus()
{
    TestServer server(decodersSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // order=asc returns the files in the order they were attached, so index i is file-(i+1).
    const auto page =
        decodeVectorFilesResponse(server.call("GET", "/v1/vector_stores/vs_named/files?order=asc", kKey).body);
    QVERIFY2(page.ok(), qPrintable(page.error().description));
    QCOMPARE(page->data.size(), 4);
    QCOMPARE(page->data.at(0).status.value_or(QString()), QStringLiteral("completed"));
    QCOMPARE(page->data.at(0).usageBytes.value_or(-1), 1000);
    QVERIFY(!page->data.at(0).lastError.has_value());
    QCOMPARE(page->data.at(1).status.value_or(QString()), QStringLiteral("failed"));
    // The decoder keeps only the message of last_error, not its code.
    QCOMPARE(page->data.at(1).lastError.value_or(QString()), QStringLiteral("Bad file."));
    QCOMPARE(page->data.at(2).status.value_or(QString()), QStringLiteral("in_progress"));
    QCOMPARE(page->data.at(3).status.value_or(QString()), QStringLiteral("cancelled"));
    QCOMPARE(page->data.at(3).vectorStoreId, QStringLiteral("vs_named"));

    // A store with no files decodes to empty data and no first or last id.
    const auto empty = decodeVectorFilesResponse(server.call("GET", "/v1/vector_stores/vs_unnamed/files", kKey).body);
    QVERIFY2(empty.ok(), qPrintable(empty.error().description));
    QVERIFY(empty->data.isEmpty());
    QVERIFY(!empty->firstId.has_value());
    QVERIFY(!empty->lastId.has_value());
}

// The default listing runs newest first (file-4 down to file-1): limit=3 returns file-4 to file-2
// with more to come, after=file-2 leaves only file-1, and after=file-1 leaves nothing.
void TestServerDecoders::accountFileListing_decodes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("hasMore");
    QTest::newRow("all") << "/v1/files" << 4 << false;
    QTest::newRow("first page") << "/v1/files?limit=3" << 3 << true;
    QTest::newRow("next page") << "/v1/files?limit=3&after=file-2" << 1 << false;
    QTest::newRow("empty") << "/v1/files?after=file-1" << 0 << false;
}

// firstId must be present exactly when the page has items, and lastId must name the last item.
void TestServerDecoders::accountFileListing_decodes()
{
    QFETCH(QString, path);
    QFETCH(int, count);
    QFETCH(bool, hasMore);
    TestServer server(decodersSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const auto page = decodeProfileFilesResponse(server.call("GET", path, kKey).body);
    QVERIFY2(page.ok(), qPrintable(page.error().description));
    QCOMPARE(page->data.size(), count);
    QCOMPARE(page->hasMore, hasMore);
    QCOMPARE(page->firstId.has_value(), count > 0);
    if (count > 0) {
        // The seed gives no purpose, yet the files are listed with purpose "assistants".
        QCOMPARE(page->data.first().purpose, QStringLiteral("assistants"));
        QVERIFY(page->data.first().filename.endsWith(".pdf"));
        QCOMPARE(page->lastId.value_or(QString()), page->data.last().id);
    }
}

void TestServerDecoders::statusAnswers_decode()
{
    TestServer server(decodersSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    // Per-file status answers decode the same fields as listings, including the error message and
    // the store id.
    const auto failed =
        decodeFileStatusResponse(server.call("GET", "/v1/vector_stores/vs_named/files/file-2", kKey).body);
    QVERIFY2(failed.ok(), qPrintable(failed.error().description));
    QCOMPARE(failed->status.value_or(QString()), QStringLiteral("failed"));
    QCOMPARE(failed->lastError.value_or(QString()), QStringLiteral("Bad file."));
    const auto running =
        decodeFileStatusResponse(server.call("GET", "/v1/vector_stores/vs_named/files/file-3", kKey).body);
    QVERIFY2(running.ok(), qPrintable(running.error().description));
    QCOMPARE(running->status.value_or(QString()), QStringLiteral("in_progress"));
    QCOMPARE(running->vectorStoreId, QStringLiteral("vs_named"));

    // A listing answered with the 401 body is a decoding error; uploads read the service's message from it.
    const TestServer::Reply refused = server.call("GET", "/v1/files", QStringLiteral("sk-nobody"));
    QCOMPARE(refused.status, 401);
    QVERIFY(!decodeProfileFilesResponse(refused.body).ok());
    QVERIFY(errorMessageFromBody(refused.body).value_or(QString()).startsWith("Incorrect API key provided."));
}

// File names that could break a Content-Disposition header: quotes, a line break, non-ASCII text
// and a ";x=1" that looks like a parameter.
void TestServerDecoders::appUploadForm_isReadAsSent_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "report.pdf";
    QTest::newRow("quotes") << "say \"hi\".txt";
    QTest::newRow("line breaks") << "two\r\nlines.txt";
    QTest::newRow("non-ASCII") << QString::fromUtf8("\xe2\x82\xac r\xc3\xa9sum\xc3\xa9;x=1.md");
}

void TestServerDecoders::appUploadForm_isReadAsSent()
{
    QFETCH(QString, fileName);
    TestServer server(decodersSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const QString boundary = makeBoundary();
    // The content starts with the boundary text, so a reader that stops at a bare boundary match
    // would cut the file short.
    const QByteArray content("--" + boundary.toUtf8() + "-not-the-end\r\n\0\x01", 60);
    // The purpose goes in the tail, after the file part.
    const QByteArray body =
        multipartHead(boundary, fileName) + content + multipartTail(boundary, QStringLiteral("assistants"));
    const TestServer::Reply reply = server.call("POST", "/v1/files", kKey, body, multipartContentType(boundary));
    QCOMPARE(reply.status, 200);
    const auto uploaded = decodeFileUploadResponse(reply.body);
    QVERIFY2(uploaded.ok(), qPrintable(uploaded.error().description));
    // The server must recover the original name, the full content length and the purpose from the
    // form as the app builds it.
    QCOMPARE(uploaded->filename, fileName);
    QCOMPARE(uploaded->bytes, content.size());
    QCOMPARE(uploaded->purpose, QStringLiteral("assistants"));
}

// An id holding "../" and "?" is sent encoded, so it must reach the store-file route as one id
// rather than turning into a file listing with a query.
void TestServerDecoders::encodedHostileId_staysOneSegment()
{
    TestServer server(decodersSeed());
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const QString hostile = QStringLiteral("../files?x=1");
    const TestServer::Reply reply =
        server.call("GET", "/v1/vector_stores/vs_named/files/" + encodePathComponent(hostile), kKey);
    // The 404 message quotes the decoded id unchanged.
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.json().value("error").toObject().value("message").toString(),
             QStringLiteral("No file found with id '../files?x=1' in vector store 'vs_named'."));
}

QTEST_GUILESS_MAIN(TestServerDecoders)
#include "testserver_decoders.moc"
