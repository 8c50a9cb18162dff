// The profile editor's connection test without a window: which address it tests, and what an
// answer means. The widget tests send it over real HTTP.

#include "api/ConnectionTest.h"

#include "LogCapture.h"
#include "api/HttpClient.h"

#include <QTest>

// Registers the enum with the meta-type system so that addColumn and QFETCH can carry it in a data
// row.
Q_DECLARE_METATYPE(ConnectionTestResult::Outcome)

class ConnectionTestTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testUrl_isCleanedBasePlusFilesOrNone_data();
    void testUrl_isCleanedBasePlusFilesOrNone();
    void interpret_judgesStatusAndReadsServiceMessage_data();
    void interpret_judgesStatusAndReadsServiceMessage();
};

void ConnectionTestTest::testUrl_isCleanedBasePlusFilesOrNone_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("expected"); // empty: nothing is sent
    // An empty base URL is expected to fall back to the public OpenAI endpoint.
    QTest::newRow("empty is the default") << QString() << QStringLiteral("https://api.openai.com/v1/files");
    QTest::newRow("host only gets https")
        << QStringLiteral("llm.example.com") << QStringLiteral("https://llm.example.com/v1/files");
    // Surrounding spaces are trimmed and the given path is replaced by /v1/files, while the scheme
    // and port are kept.
    QTest::newRow("path and slash dropped, port kept")
        << QStringLiteral(" http://127.0.0.1:8080/base/ ") << QStringLiteral("http://127.0.0.1:8080/v1/files");
    // A host containing a space yields no URL, so the connection test sends no request.
    QTest::newRow("space in the host") << QStringLiteral("exa mple.com") << QString();
}

void ConnectionTestTest::testUrl_isCleanedBasePlusFilesOrNone()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, expected);
    LogCapture log;
    const std::optional<QUrl> url = ConnectionTest::testUrl(baseUrl);
    // An empty expected string marks the rows where testUrl must return no value; the row ends
    // there because there is no URL to compare.
    if (expected.isEmpty()) {
        QVERIFY(!url);
        return;
    }
    QVERIFY(url);
    // FullyEncoded compares the exact text that would go on the wire, with every escape spelled
    // out.
    QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
}

void ConnectionTestTest::interpret_judgesStatusAndReadsServiceMessage_data()
{
    // The status is optional so that a row can model a reply with no HTTP status, as when no
    // connection was made.
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<bool>("transportError");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ConnectionTestResult::Outcome>("outcome");
    QTest::addColumn<std::optional<QString>>("serviceMessage");
    using Outcome = ConnectionTestResult::Outcome;
    const QByteArray explained(R"({"error": {"message": "Incorrect API key provided"}})");
    QTest::newRow("200") << std::optional<int>(200) << false << QByteArray("{}") << Outcome::Passed
                         << std::optional<QString>();
    // Any status from 200 through 299 passes, even with an empty body; 300 is already Refused.
    QTest::newRow("299 still passes") << std::optional<int>(299) << false << QByteArray() << Outcome::Passed
                                      << std::optional<QString>();
    QTest::newRow("300 does not") << std::optional<int>(300) << false << QByteArray() << Outcome::Refused
                                  << std::optional<QString>();
    // For a refusal, the service's own explanation is read from error.message in a JSON body.
    QTest::newRow("401 explained") << std::optional<int>(401) << false << explained << Outcome::Refused
                                   << std::optional<QString>(QStringLiteral("Incorrect API key provided"));
    // When error.message is not a string, error is not an object, or the body is not JSON, the
    // outcome is still Refused and serviceMessage stays empty.
    QTest::newRow("500, message not a string")
        << std::optional<int>(500) << false << QByteArray(R"({"error": {"message": 5}})") << Outcome::Refused
        << std::optional<QString>();
    QTest::newRow("502, error not an object")
        << std::optional<int>(502) << false << QByteArray(R"({"error": "Bad gateway"})") << Outcome::Refused
        << std::optional<QString>();
    QTest::newRow("404, not JSON") << std::optional<int>(404) << false << QByteArray("<html>Not Found</html>")
                                   << Outcome::Refused << std::optional<QString>();
    // Without a status the outcome is NoAnswer, whether or not a transport error was recorded.
    QTest::newRow("connection refused") << std::optional<int>() << true << QByteArray() << Outcome::NoAnswer
                                        << std::optional<QString>();
    QTest::newRow("no status at all") << std::optional<int>() << false << QByteArray() << Outcome::NoAnswer
                                      << std::optional<QString>();
}

void ConnectionTestTest::interpret_judgesStatusAndReadsServiceMessage()
{
    QFETCH(std::optional<int>, status);
    QFETCH(bool, transportError);
    QFETCH(QByteArray, body);
    QFETCH(ConnectionTestResult::Outcome, outcome);
    QFETCH(std::optional<QString>, serviceMessage);
    // Only the fields the interpreter reads are filled in; a transport row also adds the network
    // error code and its text.
    HttpResponse response;
    response.statusCode = status;
    response.body = body;
    if (transportError) {
        response.networkError = QNetworkReply::ConnectionRefusedError;
        response.errorString = QStringLiteral("Connection refused");
    }

    const ConnectionTestResult result = ConnectionTest::interpret(response);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.serviceMessage, serviceMessage);
    // statusCode is expected to be 0 for NoAnswer and the HTTP status otherwise; value_or(0)
    // covers rows that have no status.
    QCOMPARE(result.statusCode, outcome == ConnectionTestResult::Outcome::NoAnswer ? 0 : status.value_or(0));
    // errorText carries the reply's error string and stays empty when there was no transport
    // error.
    QCOMPARE(result.errorText, transportError ? QStringLiteral("Connection refused") : QString());
}

QTEST_GUILESS_MAIN(ConnectionTestTest)
#include "connectiontest.moc"
