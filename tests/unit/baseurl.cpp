#include "model/BaseUrl.h"

#include "LogCapture.h"
#include "util/UrlEncoding.h"

#include <QTest>

class BaseUrlTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanBaseUrl_printsEachStepAndKeepsSchemeHostPort_data();
    void cleanBaseUrl_printsEachStepAndKeepsSchemeHostPort();
    void defaultBaseUrl_isHttpsHostOnly();
    void longBaseUrl_isRefusedSoNoRequestUrlCanBeBuilt_data();
    void longBaseUrl_isRefusedSoNoRequestUrlCanBeBuilt();
};

void BaseUrlTest::cleanBaseUrl_printsEachStepAndKeepsSchemeHostPort_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("lines");

    // The default base URL, expected for empty input and whenever the cleaned text has no host.
    const QString fallback = QStringLiteral("https://api.openai.com");

    // Empty input logs a single line and returns the default, without going through any of the
    // steps.
    QTest::newRow("empty") << QString() << fallback << QStringList{QStringLiteral("DEBUG: Using default OpenAI URL")};

    QTest::newRow("two spaces") << QStringLiteral("  ") << fallback
                                << QStringList{
                                       QStringLiteral("DEBUG: Original URL: '  ', after trimming: ''"),
                                       QStringLiteral("DEBUG: Added https:// prefix: 'https://'"),
                                       QStringLiteral("DEBUG: Removed trailing slash: 'https:/'"),
                                       QStringLiteral("DEBUG: No valid host in URL, falling back to default"),
                                   };

    QTest::newRow("host, port 8443, path and slash")
        << QStringLiteral("api.example.com:8443/path/") << QStringLiteral("https://api.example.com:8443")
        << QStringList{
               QStringLiteral(
                   "DEBUG: Original URL: 'api.example.com:8443/path/', after trimming: 'api.example.com:8443/path/'"),
               QStringLiteral("DEBUG: Added https:// prefix: 'https://api.example.com:8443/path/'"),
               QStringLiteral("DEBUG: Removed trailing slash: 'https://api.example.com:8443/path'"),
               QStringLiteral("DEBUG: URL has valid host: api.example.com"),
               QStringLiteral("DEBUG: Final cleaned URL: 'https://api.example.com:8443'"),
           };

    // An http scheme is kept as given, and because nothing needs adding or stripping, neither the
    // prefix line nor the slash line is logged.
    QTest::newRow("http kept") << QStringLiteral("http://localhost:8080") << QStringLiteral("http://localhost:8080")
                               << QStringList{
                                      QStringLiteral("DEBUG: Original URL: 'http://localhost:8080', after trimming: "
                                                     "'http://localhost:8080'"),
                                      QStringLiteral("DEBUG: URL has valid host: localhost"),
                                      QStringLiteral("DEBUG: Final cleaned URL: 'http://localhost:8080'"),
                                  };

    // The scheme is matched regardless of case, so no second prefix is added, and the result
    // carries it in lower case.
    QTest::newRow("upper-case HTTPS not doubled")
        << QStringLiteral("HTTPS://api.example.com") << QStringLiteral("https://api.example.com")
        << QStringList{
               QStringLiteral(
                   "DEBUG: Original URL: 'HTTPS://api.example.com', after trimming: 'HTTPS://api.example.com'"),
               QStringLiteral("DEBUG: URL has valid host: api.example.com"),
               QStringLiteral("DEBUG: Final cleaned URL: 'https://api.example.com'"),
           };

    // User name, password, path, query and fragment are all dropped; only the scheme and host
    // remain.
    QTest::newRow("user info, path, query and fragment dropped")
        << QStringLiteral("https://user:pw@api.example.com/v1/files?limit=5#top")
        << QStringLiteral("https://api.example.com")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: 'https://user:pw@api.example.com/v1/files?limit=5#top', after "
                              "trimming: 'https://user:pw@api.example.com/v1/files?limit=5#top'"),
               QStringLiteral("DEBUG: URL has valid host: api.example.com"),
               QStringLiteral("DEBUG: Final cleaned URL: 'https://api.example.com'"),
           };

    // All three slashes are removed, but only one line is logged, and it shows the text with just
    // one slash taken off.
    QTest::newRow("three trailing slashes, one line")
        << QStringLiteral("https://api.example.com///") << QStringLiteral("https://api.example.com")
        << QStringList{
               QStringLiteral(
                   "DEBUG: Original URL: 'https://api.example.com///', after trimming: 'https://api.example.com///'"),
               QStringLiteral("DEBUG: Removed trailing slash: 'https://api.example.com//'"),
               QStringLiteral("DEBUG: URL has valid host: api.example.com"),
               QStringLiteral("DEBUG: Final cleaned URL: 'https://api.example.com'"),
           };

    // As many as the length limit lets through.
    const QString manySlashes = QStringLiteral("https://api.example.com") + QString(2000, QLatin1Char('/'));
    // 23 + 2000 = 2023 characters, which is under the 2048 limit; this still produces a single
    // slash line.
    QTest::newRow("two thousand trailing slashes, one line")
        << manySlashes << QStringLiteral("https://api.example.com")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: '%1', after trimming: '%1'").arg(manySlashes),
               QStringLiteral("DEBUG: Removed trailing slash: '%1'").arg(manySlashes.chopped(1)),
               QStringLiteral("DEBUG: URL has valid host: api.example.com"),
               QStringLiteral("DEBUG: Final cleaned URL: 'https://api.example.com'"),
           };

    // Trimming removes spaces, tabs and line breaks at both ends, and the original is logged with
    // them unescaped.
    QTest::newRow("white space and line breaks trimmed")
        << QStringLiteral("\n https://api.example.com \t") << QStringLiteral("https://api.example.com")
        << QStringList{
               QStringLiteral(
                   "DEBUG: Original URL: '\n https://api.example.com \t', after trimming: 'https://api.example.com'"),
               QStringLiteral("DEBUG: URL has valid host: api.example.com"),
               QStringLiteral("DEBUG: Final cleaned URL: 'https://api.example.com'"),
           };

    // The space in the host makes parsing fail, so the trimmed, prefixed text without its slash is
    // returned as it stands.
    QTest::newRow("unparsable text returned trimmed, prefixed, without slash")
        << QStringLiteral(" exa mple.com/ ") << QStringLiteral("https://exa mple.com")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: ' exa mple.com/ ', after trimming: 'exa mple.com/'"),
               QStringLiteral("DEBUG: Added https:// prefix: 'https://exa mple.com/'"),
               QStringLiteral("DEBUG: Removed trailing slash: 'https://exa mple.com'"),
               QStringLiteral(
                   "DEBUG: Could not parse URL components, using original formatted URL: 'https://exa mple.com'"),
           };

    // White space uncovered by removing the slashes goes too, or cleaning the result again would trim it.
    QTest::newRow("unparsable, white space before the slash")
        << QStringLiteral("exa mple.com \t/") << QStringLiteral("https://exa mple.com")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: 'exa mple.com \t/', after trimming: 'exa mple.com \t/'"),
               QStringLiteral("DEBUG: Added https:// prefix: 'https://exa mple.com \t/'"),
               QStringLiteral("DEBUG: Removed trailing slash: 'https://exa mple.com'"),
               QStringLiteral(
                   "DEBUG: Could not parse URL components, using original formatted URL: 'https://exa mple.com'"),
           };

    // Slashes and spaces are removed in turns until neither ends the text, yet the log still shows
    // only the first slash removed.
    QTest::newRow("unparsable, slashes and spaces alternating")
        << QStringLiteral("https://exa mple.com/ / /") << QStringLiteral("https://exa mple.com")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: 'https://exa mple.com/ / /', after trimming: "
                              "'https://exa mple.com/ / /'"),
               QStringLiteral("DEBUG: Removed trailing slash: 'https://exa mple.com/ /'"),
               QStringLiteral(
                   "DEBUG: Could not parse URL components, using original formatted URL: 'https://exa mple.com'"),
           };

    // The first input the fuzzer found: control characters, an invalid UTF-8 byte, form feeds around the slash.
    const QString controls = QString::fromUtf8("\x02v\xfc\f\f/\f\f");
    // Trimming drops the trailing form feeds but keeps the leading control character, which is not
    // white space.
    const QString controlsTrimmed = QString::fromUtf8("\x02v\xfc\f\f/");
    // Removing the slash also removes the form feeds in front of it.
    const QString controlsCleaned = QStringLiteral("https://") + QString::fromUtf8("\x02v\xfc");
    // Every expected string goes through fromUtf8 just like the input, so the invalid byte is
    // converted the same way on both sides.
    QTest::newRow("unparsable, form feeds around the slash")
        << controls << controlsCleaned
        << QStringList{
               QStringLiteral("DEBUG: Original URL: '%1', after trimming: '%2'").arg(controls, controlsTrimmed),
               QStringLiteral("DEBUG: Added https:// prefix: 'https://%1'").arg(controlsTrimmed),
               QStringLiteral("DEBUG: Removed trailing slash: '%1'").arg(controlsCleaned),
               QStringLiteral("DEBUG: Could not parse URL components, using original formatted URL: '%1'")
                   .arg(controlsCleaned),
           };

    // The space blocks parsing only until it is removed along with the slash; after that the host
    // is found.
    QTest::newRow("parsable once white space before the slash is gone")
        << QStringLiteral("https://api.example.com /") << QStringLiteral("https://api.example.com")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: 'https://api.example.com /', after trimming: "
                              "'https://api.example.com /'"),
               QStringLiteral("DEBUG: Removed trailing slash: 'https://api.example.com'"),
               QStringLiteral("DEBUG: URL has valid host: api.example.com"),
               QStringLiteral("DEBUG: Final cleaned URL: 'https://api.example.com'"),
           };

    // QUrl refuses a port above 65535, so the URL counts as unparsable and comes back unchanged,
    // which also keeps it stable when cleaned again.
    QTest::newRow("port out of range is unparsable")
        << QStringLiteral("https://api.example.com:99999") << QStringLiteral("https://api.example.com:99999")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: 'https://api.example.com:99999', after trimming: "
                              "'https://api.example.com:99999'"),
               QStringLiteral("DEBUG: Could not parse URL components, using original formatted URL: "
                              "'https://api.example.com:99999'"),
           };

    // The host is logged without brackets, while the result keeps the bracketed literal and the
    // port.
    QTest::newRow("IPv6 literal with port")
        << QStringLiteral("http://[::1]:9000/") << QStringLiteral("http://[::1]:9000")
        << QStringList{
               QStringLiteral("DEBUG: Original URL: 'http://[::1]:9000/', after trimming: 'http://[::1]:9000/'"),
               QStringLiteral("DEBUG: Removed trailing slash: 'http://[::1]:9000'"),
               QStringLiteral("DEBUG: URL has valid host: ::1"),
               QStringLiteral("DEBUG: Final cleaned URL: 'http://[::1]:9000'"),
           };

    // A scheme with an empty host falls back to the default; the text does not end in a slash, so
    // no slash line is written.
    QTest::newRow("scheme without host falls back")
        << QStringLiteral("https:///v1") << fallback
        << QStringList{
               QStringLiteral("DEBUG: Original URL: 'https:///v1', after trimming: 'https:///v1'"),
               QStringLiteral("DEBUG: No valid host in URL, falling back to default"),
           };
}

void BaseUrlTest::cleanBaseUrl_printsEachStepAndKeepsSchemeHostPort()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QFETCH(QStringList, lines);

    // LogCapture collects the DEBUG lines written while it exists, and the next comparison matches
    // them exactly and in order.
    LogCapture log;
    QCOMPARE(cleanBaseUrl(raw), expected);
    QCOMPARE(log.lines(), lines);
    // The result is stored by the profile editor and cleaned again before every request: it must not change.
    QCOMPARE(cleanBaseUrl(expected), expected);
}

void BaseUrlTest::defaultBaseUrl_isHttpsHostOnly()
{
    QCOMPARE(defaultBaseUrl(), QStringLiteral("https://api.openai.com"));
    // Cleaning the default changes nothing, so it can be stored and cleaned again.
    LogCapture log;
    QCOMPARE(cleanBaseUrl(defaultBaseUrl()), defaultBaseUrl());
}

void BaseUrlTest::longBaseUrl_isRefusedSoNoRequestUrlCanBeBuilt_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("refused");

    const QString prefix = QStringLiteral("https://example.com/");
    // Builds a URL of exactly the given length by padding the 20-character prefix with letters.
    const auto padded = [&prefix](qsizetype length) {
        return prefix + QString(length - prefix.size(), QLatin1Char('a'));
    };
    // 2048 is the largest length accepted and 2049 the smallest refused.
    QTest::newRow("2048 characters") << padded(2048) << false;
    QTest::newRow("2049 characters") << padded(2049) << true;
    // This is 2051 characters before trimming but 2048 after, so it is accepted: the limit applies
    // to the trimmed text.
    QTest::newRow("2048 characters and white space around")
        << QStringLiteral("  ") + padded(2048) + QStringLiteral("\n") << false;
    // A one-megabyte host and a scheme-less text of 3000 characters are both refused, whatever
    // cleaning would otherwise make of them.
    QTest::newRow("a host of a megabyte") << QStringLiteral("https://") + QString(1 << 20, QLatin1Char('h')) << true;
    QTest::newRow("without a scheme") << QString(3000, QLatin1Char('x')) << true;
}

void BaseUrlTest::longBaseUrl_isRefusedSoNoRequestUrlCanBeBuilt()
{
    QFETCH(QString, raw);
    QFETCH(bool, refused);

    LogCapture log;
    QCOMPARE(isBaseUrlTooLong(raw), refused);
    const QString cleaned = cleanBaseUrl(raw);
    QCOMPARE(cleanBaseUrl(cleaned), cleaned);
    // A request URL is composed only from an accepted base URL; for a refused one the optional is
    // empty.
    const std::optional<QUrl> request = urlFromComposedText(cleaned + QStringLiteral("/v1/files"));
    QCOMPARE(!request, refused);
    if (!refused) {
        QCOMPARE(request->host(), QStringLiteral("example.com"));
        return;
    }
    // A refused base URL cleans to a short text, never to the long input.
    QVERIFY(cleaned.size() < 100);
    // Of all the lines captured so far, exactly one reports the refusal, and it gives the length
    // after trimming.
    const QStringList lines = log.linesStartingWith(QStringLiteral("DEBUG: Base URL refused, "));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first(), QStringLiteral("DEBUG: Base URL refused, %1 characters is more than 2048")
                                .arg(QStringView(raw).trimmed().size()));
    // The refused text itself goes nowhere when cleaned again.
    QVERIFY(!urlFromComposedText(cleanBaseUrl(cleaned) + QStringLiteral("/v1/files")));
}

// No widgets are needed, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(BaseUrlTest)
#include "baseurl.moc"
