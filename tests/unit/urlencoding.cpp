/*
 * Checks the URL helpers and the request builder. encodePathComponent keeps letters, digits, '-'
 * and '_' and percent-escapes every other byte of the UTF-8 form. urlFromComposedText parses a
 * composed string while keeping its escapes, and returns no value for relative, hostless or
 * malformed URLs and for dot segments. makeStandardRequest sets only a Bearer Authorization header
 * and a transfer timeout. One test runs a loopback QTcpServer to capture the raw request head that
 * QNetworkAccessManager sends.
 */
#include "util/UrlEncoding.h"

#include "api/StandardRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class UrlEncodingTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodePathComponent_escapesAllButIdCharacters_data();
    void encodePathComponent_escapesAllButIdCharacters();
    void urlFromComposedText_keepsEncodedFormOrRefuses_data();
    void urlFromComposedText_keepsEncodedFormOrRefuses();
    void composedUrl_reachesWireUnchangedWithOnlyBearerHeader_data();
    void composedUrl_reachesWireUnchangedWithOnlyBearerHeader();
    void makeStandardRequest_setsKeyAndTimeout_data();
    void makeStandardRequest_setsKeyAndTimeout();
};

void UrlEncodingTest::encodePathComponent_escapesAllButIdCharacters_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("file id") << QStringLiteral("file-abc123") << QStringLiteral("file-abc123");
    QTest::newRow("store id") << QStringLiteral("vs_AbC9") << QStringLiteral("vs_AbC9");
    // Escaping the dots keeps an id from turning into a ".." segment that URL normalisation would
    // collapse.
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("%2E%2E");
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
    QTest::newRow("question mark") << QStringLiteral("x?y") << QStringLiteral("x%3Fy");
    QTest::newRow("hash, ampersand, equals") << QStringLiteral("#&=") << QStringLiteral("%23%26%3D");
    // The percent sign itself is escaped, so text that already looks escaped is sent literally:
    // %2F becomes %252F.
    QTest::newRow("percent") << QStringLiteral("%2F") << QStringLiteral("%252F");
    QTest::newRow("space and tilde") << QStringLiteral("a b~") << QStringLiteral("a%20b%7E");
    // Each UTF-8 byte is escaped on its own: two bytes for é, three for ☕.
    QTest::newRow("UTF-8 bytes") << QStringLiteral("é☕") << QStringLiteral("%C3%A9%E2%98%95");
    QTest::newRow("empty") << QString() << QString();
}

void UrlEncodingTest::encodePathComponent_escapesAllButIdCharacters()
{
    QFETCH(QString, component);
    QFETCH(QString, encoded);
    QCOMPARE(encodePathComponent(component), encoded);
}

void UrlEncodingTest::urlFromComposedText_keepsEncodedFormOrRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("listing") << QStringLiteral("https://api.openai.com/v1/vector_stores/vs_1/files") << true
                             << QByteArray("https://api.openai.com/v1/vector_stores/vs_1/files");
    QTest::newRow("escaped slash and query kept")
        << QStringLiteral("http://127.0.0.1:8080/v1/vector_stores/a%2Fb/files?after=x%3Fy%26z%3D1") << true
        << QByteArray("http://127.0.0.1:8080/v1/vector_stores/a%2Fb/files?after=x%3Fy%26z%3D1");
    // A dot escaped inside a longer segment is accepted, and toEncoded() writes it back as a plain
    // dot.
    QTest::newRow("escaped dot inside a segment")
        << QStringLiteral("https://h/v1/files/file%2Etxt") << true << QByteArray("https://h/v1/files/file.txt");
    // A segment made only of escaped dots is refused rather than normalised, since decoding would
    // make it "..".
    QTest::newRow("dot dot segment refused")
        << QStringLiteral("https://h/v1/vector_stores/%2E%2E/files") << false << QByteArray();
    QTest::newRow("dot segment refused") << QStringLiteral("https://h/v1/files/%2E") << false << QByteArray();
    QTest::newRow("space in host") << QStringLiteral("https://exa mple.com/v1/files") << false << QByteArray();
    QTest::newRow("no host") << QStringLiteral("https:/v1/files") << false << QByteArray();
    QTest::newRow("relative") << QStringLiteral("/v1/files") << false << QByteArray();
    // toEncoded() gives the host in its ASCII-compatible form.
    QTest::newRow("international host") << QStringLiteral("https://bücher.example/v1/files") << true
                                        << QByteArray("https://xn--bcher-kva.example/v1/files");
}

void UrlEncodingTest::urlFromComposedText_keepsEncodedFormOrRefuses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, encoded);

    const auto url = urlFromComposedText(text);
    QCOMPARE(url.has_value(), valid);
    if (valid)
        QCOMPARE(url->toEncoded(), encoded);
}

void UrlEncodingTest::composedUrl_reachesWireUnchangedWithOnlyBearerHeader_data()
{
    QTest::addColumn<QString>("storeId");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QByteArray>("requestTarget");

    QTest::newRow("service ids") << QStringLiteral("vs_abc123") << QStringLiteral("file-abc123")
                                 << QByteArray("/v1/vector_stores/vs_abc123/files?after=file-abc123");
    // The hostile cursor carries its own "&after=" and "#". Once encoded, both stay inside the one
    // query value, so no second parameter or fragment appears on the wire.
    QTest::newRow("hostile ids") << QStringLiteral("a/b") << QStringLiteral("x?y&after=z#f")
                                 << QByteArray("/v1/vector_stores/a%2Fb/files?after=x%3Fy%26after%3Dz%23f");
}

void UrlEncodingTest::composedUrl_reachesWireUnchangedWithOnlyBearerHeader()
{
    QFETCH(QString, storeId);
    QFETCH(QString, cursor);
    QFETCH(QByteArray, requestTarget);

    // Listens on loopback at a free port and appends every byte of the one accepted connection to
    // received. The server never answers.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    std::unique_ptr<QTcpSocket> connection;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        connection.reset(server.nextPendingConnection());
        connect(connection.get(), &QTcpSocket::readyRead, this, [&] { received += connection->readAll(); });
    });

    // The encoded ids contain sequences such as "%2F" that a later arg() call would take as
    // markers. Filling %2 and %3 in one two-argument call substitutes both at once without
    // rescanning the results.
    const QString text = QStringLiteral("http://127.0.0.1:%1/v1/vector_stores/%2/files?after=%3")
                             .arg(server.serverPort())
                             .arg(encodePathComponent(storeId), encodePathComponent(cursor));
    const auto url = urlFromComposedText(text);
    QVERIFY(url.has_value());

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(makeStandardRequest(*url, QStringLiteral("sk-test-key"))));
    // Spins the event loop until the blank line that ends the request head has arrived.
    QTRY_VERIFY(received.contains("\r\n\r\n"));

    // Splitting on '\n' leaves each line's '\r', which trimmed() removes before the comparisons.
    const QList<QByteArray> head = received.left(received.indexOf("\r\n\r\n")).split('\n');
    QCOMPARE(head.first().trimmed(), "GET " + requestTarget + " HTTP/1.1");
    int authorizationLines = 0;
    for (const QByteArray &line : head) {
        // Header names are matched case-insensitively and counted, so a duplicate Authorization
        // header would fail the count below.
        if (line.toLower().startsWith("authorization:")) {
            ++authorizationLines;
            QCOMPARE(line.trimmed(), QByteArray("Authorization: Bearer sk-test-key"));
        }
    }
    QCOMPARE(authorizationLines, 1);
    // The request is aborted because the server never sends a response.
    reply->abort();
}

void UrlEncodingTest::makeStandardRequest_setsKeyAndTimeout_data()
{
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<int>("expectedMilliseconds");
    // The timeout constants are in seconds and the request holds milliseconds: 60 s gives 60000
    // and 30 s gives 30000.
    QTest::newRow("standard") << standardTimeout << 60000;
    QTest::newRow("deletion") << deletionTimeout << 30000;
}

void UrlEncodingTest::makeStandardRequest_setsKeyAndTimeout()
{
    QFETCH(int, timeoutSeconds);
    QFETCH(int, expectedMilliseconds);

    const QUrl url(QStringLiteral("https://api.openai.com/v1/files"));
    // Surrounding spaces and a non-ASCII letter check that the key is neither trimmed nor
    // re-encoded beyond UTF-8.
    const QString key = QStringLiteral(" sk-proj-ÄbC ");
    const QNetworkRequest request = makeStandardRequest(url, key, timeoutSeconds);
    QCOMPARE(request.url(), url);
    QCOMPARE(request.transferTimeout(), expectedMilliseconds);
    // The key is sent exactly as stored, and nothing else is set by us.
    QCOMPARE(request.rawHeaderList(), QList<QByteArray>{QByteArray("Authorization")});
    QCOMPARE(request.rawHeader("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader), QVariant());

    // Leaving out the timeout argument gives the standard 60000 ms.
    QCOMPARE(makeStandardRequest(url, key).transferTimeout(), 60000);
}

QTEST_GUILESS_MAIN(UrlEncodingTest)
#include "urlencoding.moc"
