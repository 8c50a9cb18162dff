/*
 * Checks the multipart upload path at two levels: MultipartParser's static helpers called
 * directly, then a running TestServer's POST /v1/files endpoint. boundaryOf takes the boundary out
 * of a Content-Type value. readDisposition splits a Content-Disposition into the field name and an
 * optional filename. parse turns a body plus a boundary into parts that point back into the body
 * by offset and size. The helpers in the anonymous namespace build bodies byte by byte, so each
 * test controls exactly what the parser sees. Each server test starts its own server from a seed
 * naming one key, so uploads from one row never reach another.
 */
#include "MultipartParser.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("sk-multipart");

// Bytes that look like a boundary's start, line breaks and NULs, but never the boundary itself.
QByteArray trickyContent()
{
    // The explicit length is needed because the literal starts with a NUL; without it the array
    // would stop at that first byte. Exactly the first 19 bytes of the literal are taken, so the
    // whole content is 19 + 256 + 2 = 277 bytes.
    QByteArray content("\0\r\n--Boundary-\r\n--\r\n\xff\xfe", 19);
    // Every byte value from 0 to 255 appears once, so any byte the parser drops or changes breaks
    // the comparison.
    for (int i = 0; i < 256; ++i)
        content.append(char(i));
    // A CRLF just before the delimiter's own CRLF, which the parser must keep as part of the
    // content.
    return content + "\r\n";
}

// Builds a two-part form: a "file" part with the given disposition tail and an octet-stream type,
// then a "purpose" field, then the closing "--boundary--" line. The content is inserted unescaped,
// so the boundary must not occur inside it.
QByteArray uploadBody(const QByteArray &boundary, const QByteArray &disposition, const QByteArray &content,
                      const QByteArray &purpose = "assistants")
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; " + disposition +
           "\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary +
           "\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\n" + purpose + "\r\n--" + boundary + "--\r\n";
}

} // namespace

// QTest runs the private slots in declaration order, and each _data slot fills the table that the
// test of the same name reads with QFETCH.
class TestServerMultipart final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundaryOf_readsQuotedAndPlainForms_data();
    void boundaryOf_readsQuotedAndPlainForms();
    void filename_isDecoded_data();
    void filename_isDecoded();
    void parse_keepsBinaryContentExact();
    void parse_refusesBrokenBodies_data();
    void parse_refusesBrokenBodies();
    void upload_storesNameAndSizeAsSent_data();
    void upload_storesNameAndSizeAsSent();
    void upload_withoutFileOrPurpose_answers400_data();
    void upload_withoutFileOrPurpose_answers400();
};

void TestServerMultipart::boundaryOf_readsQuotedAndPlainForms_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("boundary");
    QTest::newRow("plain") << QByteArray("multipart/form-data; boundary=Boundary-1A2B") << QByteArray("Boundary-1A2B");
    QTest::newRow("quoted") << QByteArray("multipart/form-data; boundary=\"a:b c\"") << QByteArray("a:b c");
    // The media type matches regardless of case, and the boundary is found even when another
    // parameter comes before it.
    QTest::newRow("other parameter first")
        << QByteArray("Multipart/Form-Data; charset=utf-8; boundary=xyz") << QByteArray("xyz");
    // An empty array is the answer both for a non-multipart type and for a missing parameter; the
    // upload test's "no boundary" message depends on this.
    QTest::newRow("not multipart") << QByteArray("application/json; boundary=xyz") << QByteArray();
    QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
}

void TestServerMultipart::boundaryOf_readsQuotedAndPlainForms()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, boundary);
    QCOMPARE(MultipartParser::boundaryOf(contentType), boundary);
}

void TestServerMultipart::filename_isDecoded_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("filename");
    QTest::newRow("plain") << QByteArray("filename=\"a.txt\"") << "a.txt";
    QTest::newRow("spaces") << QByteArray("filename=\"my notes.txt\"") << "my notes.txt";
    // Only %22, %0D and %0A are decoded. The %25 row below shows that other percent escapes stay
    // literal.
    QTest::newRow("browser-escaped quotes") << QByteArray("filename=\"say %22hi%22.txt\"") << "say \"hi\".txt";
    QTest::newRow("browser-escaped line breaks") << QByteArray("filename=\"a%0D%0Ab.txt\"") << "a\r\nb.txt";
    // A backslash before a quote inside the quoted value yields the quote itself.
    QTest::newRow("backslash-escaped quote") << QByteArray("filename=\"say \\\"hi\\\".txt\"") << "say \"hi\".txt";
    QTest::newRow("semicolon inside quotes") << QByteArray("filename=\"a;b.txt\"") << "a;b.txt";
    QTest::newRow("other percent forms stay") << QByteArray("filename=\"100%25.txt\"") << "100%25.txt";
    QTest::newRow("UTF-8 bytes") << QByteArray("filename=\"r\xc3\xa9sum\xc3\xa9.pdf\"")
                                 << QString::fromUtf8("r\xc3\xa9sum\xc3\xa9.pdf");
    QTest::newRow("token") << QByteArray("filename=plain.txt") << "plain.txt";
    // When both forms are present, the percent-decoded UTF-8 value of filename* replaces the
    // quoted fallback.
    QTest::newRow("extended form wins") << QByteArray(
                                               "filename=\"fallback.txt\"; filename*=UTF-8''%E2%82%AC%20rates.txt")
                                        << QString::fromUtf8("\xe2\x82\xac rates.txt");
}

void TestServerMultipart::filename_isDecoded()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, filename);
    QString name;
    std::optional<QString> parsed;
    // name and parsed are out-parameters. parsed is checked with has_value before it is
    // dereferenced, because it stays empty when no filename is present.
    MultipartParser::readDisposition("form-data; name=\"file\"; " + disposition, &name, &parsed);
    QCOMPARE(name, QStringLiteral("file"));
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, filename);
}

void TestServerMultipart::parse_keepsBinaryContentExact()
{
    const QByteArray content = trickyContent();
    const QByteArray body = uploadBody("Boundary-0C9A", "filename=\"bin.dat\"", content);
    QString error;
    // On failure the optional is empty and error holds the reason, which QVERIFY2 prints.
    const auto parts = MultipartParser::parse(body, "Boundary-0C9A", &error);
    QVERIFY2(parts.has_value(), qPrintable(error));
    QCOMPARE(parts->size(), 2);
    QCOMPARE(parts->at(0).name, QStringLiteral("file"));
    QCOMPARE(parts->at(0).filename.value_or(QString()), QStringLiteral("bin.dat"));
    QCOMPARE(parts->at(0).contentType, QByteArray("application/octet-stream"));
    // Parts hold an offset and a size into body instead of bytes, so the content is recovered with
    // mid. Equality over all 277 bytes shows that nothing next to the delimiter was trimmed or
    // added.
    QCOMPARE(body.mid(parts->at(0).offset, parts->at(0).size), content);
    QCOMPARE(parts->at(1).name, QStringLiteral("purpose"));
    // A plain field has no filename at all, not an empty one.
    QVERIFY(!parts->at(1).filename.has_value());
    QCOMPARE(body.mid(parts->at(1).offset, parts->at(1).size), QByteArray("assistants"));
}

void TestServerMultipart::parse_refusesBrokenBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray good = uploadBody("B", "filename=\"a\"", "x");
    // The body ends in the 7 bytes "--B--\r\n", so dropping them removes the closing delimiter
    // line and leaves the last part unterminated.
    QTest::newRow("no closing boundary") << good.left(good.size() - 7);
    // This body is well formed for boundary C, but it is parsed with B, so no delimiter is found.
    QTest::newRow("other boundary") << uploadBody("C", "filename=\"a\"", "x");
    QTest::newRow("headers never end") << QByteArray("--B\r\nContent-Disposition: form-data; name=\"file\"\r\n");
    QTest::newRow("empty") << QByteArray();
}

void TestServerMultipart::parse_refusesBrokenBodies()
{
    QFETCH(QByteArray, body);
    QString error;
    QVERIFY(!MultipartParser::parse(body, "B", &error).has_value());
    // Every refusal must also set a reason.
    QVERIFY(!error.isEmpty());
}

void TestServerMultipart::upload_storesNameAndSizeAsSent_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("binary content") << QByteArray("filename=\"bin.dat\"") << "bin.dat" << trickyContent();
    QTest::newRow("escaped quotes in name")
        << QByteArray("filename=\"a %22quoted%22 name.txt\"") << "a \"quoted\" name.txt" << QByteArray("text");
    QTest::newRow("empty file") << QByteArray("filename=\"empty.txt\"") << "empty.txt" << QByteArray();
}

void TestServerMultipart::upload_storesNameAndSizeAsSent()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, filename);
    QFETCH(QByteArray, content);
    // The seed only registers the key, so the account starts with no files and the stored list
    // below holds only this upload.
    TestServer server({{"keys", QJsonArray{kKey}}});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const QByteArray boundary = "Boundary-6F1C2B7A-9D3E-4C55-8A0B-1E2F3A4B5C6D";
    // The same boundary string goes into both the body and the Content-Type header; the server can
    // only find the parts when they match.
    const TestServer::Reply reply = server.call("POST", "/v1/files", kKey, uploadBody(boundary, disposition, content),
                                                "multipart/form-data; boundary=" + boundary);
    QCOMPARE(reply.status, 200);
    const QJsonObject file = reply.json();
    QCOMPARE(file.value("filename").toString(), filename);
    // bytes must equal the sent size exactly, including 0 for the empty-file row.
    QCOMPARE(file.value("bytes").toInteger(), content.size());
    QCOMPARE(file.value("purpose").toString(), QStringLiteral("assistants"));
    QCOMPARE(file.value("object").toString(), QStringLiteral("file"));
    QVERIFY(file.value("id").toString().startsWith("file-"));
    // accountState shows what the server kept: exactly one file, stored under the decoded name and
    // not the escaped one.
    const QJsonArray stored = server.accountState(kKey).value("files").toArray();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value("filename").toString(), filename);
}

void TestServerMultipart::upload_withoutFileOrPurpose_answers400_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("message");
    QTest::newRow("no purpose")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\nx\r\n--B--\r\n")
        << QByteArray("multipart/form-data; boundary=B") << "Missing required parameter: 'purpose'.";
    QTest::newRow("no file")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\nvision\r\n--B--\r\n")
        << QByteArray("multipart/form-data; boundary=B") << "Missing required parameter: 'file'.";
    // A JSON body has no boundary, so the upload fails at boundary lookup before any part is read.
    QTest::newRow("not multipart") << QByteArray("{}") << QByteArray("application/json")
                                   << "Could not parse multipart form: no boundary";
}

void TestServerMultipart::upload_withoutFileOrPurpose_answers400()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, message);
    TestServer server({{"keys", QJsonArray{kKey}}});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    const TestServer::Reply reply = server.call("POST", "/v1/files", kKey, body, contentType);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json().value("error").toObject().value("message").toString(), message);
    // A rejected upload stores nothing.
    QCOMPARE(server.accountState(kKey).value("files").toArray().size(), 0);
}

QTEST_GUILESS_MAIN(TestServerMultipart)
#include "testserver_multipart.moc"
