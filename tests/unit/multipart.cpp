/*
 * Checks the pieces that build a multipart/form-data upload: a head written before the raw file
 * bytes and a tail written after them, both framed by one boundary, which the caller joins around
 * the file content. The tests compare whole byte arrays, so every CRLF, quote and header order is
 * fixed. File names must have only double quote, CR and LF percent-escaped, with every other
 * character passed through as UTF-8. Boundaries must be fresh on each call and match a fixed
 * upper-case UUID form.
 */
#include "model/Multipart.h"

#include <QRegularExpression>
#include <QTest>

class MultipartTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headFileTail_formExactBody();
    void multipartFileName_escapesOnlyQuoteCrLf_data();
    void multipartFileName_escapesOnlyQuoteCrLf();
    void makeBoundary_isFreshUpperCaseUuid();
    void multipartContentType_namesBoundary();
};

void MultipartTest::headFileTail_formExactBody()
{
    const QString boundary = QStringLiteral("Boundary-0F8FAD5B-D9CB-469F-A165-70867728950E");
    // The file bytes hold a CRLF, a line shaped like a boundary, a NUL and 0xff. The explicit
    // length keeps the bytes from the NUL on, where building from a plain C string would stop.
    const QByteArray fileBytes("hello\r\n--Boundary-not-really\r\n\x00\xff", 33);
    const QByteArray expected = QByteArray("--Boundary-0F8FAD5B-D9CB-469F-A165-70867728950E\r\n"
                                           "Content-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
                                           "Content-Type: application/octet-stream\r\n"
                                           "\r\n") +
                                fileBytes +
                                QByteArray("\r\n"
                                           "--Boundary-0F8FAD5B-D9CB-469F-A165-70867728950E\r\n"
                                           "Content-Disposition: form-data; name=\"purpose\"\r\n"
                                           "\r\n"
                                           "assistants\r\n"
                                           "--Boundary-0F8FAD5B-D9CB-469F-A165-70867728950E--\r\n");

    // The file bytes go in unchanged between head and tail. The tail opens with the CRLF that ends
    // the file part, then holds the purpose part and the closing boundary with its two trailing
    // dashes.
    const QByteArray body = multipartHead(boundary, QStringLiteral("notes.txt")) + fileBytes +
                            multipartTail(boundary, QStringLiteral("assistants"));
    QCOMPARE(body, expected);

    // An empty file still has its line break before the purpose part; the purpose is sent as chosen.
    QCOMPARE(multipartHead(boundary, QStringLiteral("empty")) + multipartTail(boundary, QStringLiteral("fine-tune")),
             QByteArray("--Boundary-0F8FAD5B-D9CB-469F-A165-70867728950E\r\n"
                        "Content-Disposition: form-data; name=\"file\"; filename=\"empty\"\r\n"
                        "Content-Type: application/octet-stream\r\n"
                        "\r\n"
                        "\r\n"
                        "--Boundary-0F8FAD5B-D9CB-469F-A165-70867728950E\r\n"
                        "Content-Disposition: form-data; name=\"purpose\"\r\n"
                        "\r\n"
                        "fine-tune\r\n"
                        "--Boundary-0F8FAD5B-D9CB-469F-A165-70867728950E--\r\n"));
}

void MultipartTest::multipartFileName_escapesOnlyQuoteCrLf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QStringLiteral("notes.txt") << QByteArray("notes.txt");
    // A double quote would end the quoted filename parameter early, so it becomes %22.
    QTest::newRow("double quote") << QStringLiteral("say \"hi\".txt") << QByteArray("say %22hi%22.txt");
    // An unescaped CR LF here would start a new header line inside the part; escaped, the whole
    // text stays in the filename value.
    QTest::newRow("CR and LF") << QStringLiteral("a\r\nContent-Type: text/html.txt")
                               << QByteArray("a%0D%0AContent-Type: text/html.txt");
    QTest::newRow("UTF-8 unchanged") << QStringLiteral("Über café ☕.pdf")
                                     << QByteArray("\xc3\x9c"
                                                   "ber caf\xc3\xa9 \xe2\x98\x95.pdf");
    // A percent sign is not escaped, so an existing %22 in a name reads the same as an escaped
    // quote.
    QTest::newRow("other specials unchanged")
        << QStringLiteral("50% off; a\\b 'x'.md") << QByteArray("50% off; a\\b 'x'.md");
}

void MultipartTest::multipartFileName_escapesOnlyQuoteCrLf()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(multipartFileName(name), expected);
    // The escaped name is exactly what sits between the quotes of the filename parameter in the
    // head.
    QCOMPARE(multipartHead(QStringLiteral("B"), name),
             "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + expected +
                 "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
}

void MultipartTest::makeBoundary_isFreshUpperCaseUuid()
{
    // The pattern is anchored at both ends and needs the prefix followed by 8-4-4-4-12 groups of
    // upper-case hex digits.
    static const QRegularExpression form(
        QStringLiteral("^Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString first = makeBoundary();
    const QString second = makeBoundary();
    QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
    // Two calls in a row must differ; matching the form alone would also accept one fixed string.
    QVERIFY(first != second);
}

void MultipartTest::multipartContentType_namesBoundary()
{
    // The boundary goes after boundary= without quotes.
    QCOMPARE(multipartContentType(QStringLiteral("Boundary-X")),
             QByteArray("multipart/form-data; boundary=Boundary-X"));
}

QTEST_GUILESS_MAIN(MultipartTest)
#include "multipart.moc"
