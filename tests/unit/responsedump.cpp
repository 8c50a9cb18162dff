/*
 * Checks how a server answer is written to the debug log. logResponseDump sends its lines through
 * logging, where LogCapture collects them, while responseDumpLines returns the same lines for
 * direct comparison. The dump is a start banner naming the request, the body as one entry, an end
 * banner, then a status line and a header line rendered by renderHeaders. The tables pin down when
 * parts are left out: a body that is not wholly UTF-8 loses its banners and text, and without a
 * status neither the status nor the header line appears.
 */
#include "model/ResponseDump.h"

#include "LogCapture.h"

#include <QTest>

class ResponseDumpTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logResponseDump_printsBannersBodyStatusAndHeaders();
    void responseDumpLines_dependOnBodyAndStatus_data();
    void responseDumpLines_dependOnBodyAndStatus();
    void renderHeaders_isOneLineAndNeverShowsAuthorization_data();
    void renderHeaders_isOneLineAndNeverShowsAuthorization();
};

// The body keeps its own line breaks and arrives as one captured entry without the DEBUG prefix;
// banners, status and headers each carry the prefix, and headers keep the order they were given
// in.
void ResponseDumpTest::logResponseDump_printsBannersBodyStatusAndHeaders()
{
    LogCapture log;
    const QByteArray body = "{\n  \"object\": \"list\"\n}";
    logResponseDump(QStringLiteral("VECTOR FILES"), body, 200,
                    {{"Content-Type", "application/json"}, {"Content-Length", "22"}});
    QCOMPARE(log.lines(),
             (QStringList{
                 QStringLiteral("DEBUG: ===================== VECTOR FILES RESPONSE START ====================="),
                 QStringLiteral("{\n  \"object\": \"list\"\n}"),
                 QStringLiteral("DEBUG: ===================== VECTOR FILES RESPONSE END ====================="),
                 QStringLiteral("DEBUG: HTTP status code: 200"),
                 QStringLiteral(
                     "DEBUG: Response headers: [\"Content-Type\": \"application/json\", \"Content-Length\": \"22\"]"),
             }));
}

void ResponseDumpTest::responseDumpLines_dependOnBodyAndStatus_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<QStringList>("lines");

    const QString start =
        QStringLiteral("DEBUG: ===================== PROFILE FILES RESPONSE START =====================");
    const QString end = QStringLiteral("DEBUG: ===================== PROFILE FILES RESPONSE END =====================");
    // An empty header list renders as [:], and every row here passes no headers, so each row with
    // a status ends with this line.
    const QString noHeaders = QStringLiteral("DEBUG: Response headers: [:]");

    QTest::newRow("error answer") << QByteArray(R"({"error":{"message":"bad key"}})") << std::optional<int>(401)
                                  << QStringList{start, QStringLiteral(R"({"error":{"message":"bad key"}})"), end,
                                                 QStringLiteral("DEBUG: HTTP status code: 401"), noHeaders};
    // An empty body counts as valid UTF-8, so the banners still frame an empty line.
    QTest::newRow("empty body is valid text")
        << QByteArray() << std::optional<int>(204)
        << QStringList{start, QString(), end, QStringLiteral("DEBUG: HTTP status code: 204"), noHeaders};
    // With no status, the dump stops after the end banner: no status line and no header line.
    QTest::newRow("UTF-8 body kept") << QByteArray("caf\xc3\xa9") << std::optional<int>()
                                     << QStringList{start, QStringLiteral("café"), end};
    // The explicit length of 10 keeps the zero byte and the seven letters after it; the bad bytes
    // drop the body and both banners, yet status and headers still print.
    QTest::newRow("invalid UTF-8 body not printed")
        << QByteArray("\xff\xfe\x00garbage", 10) << std::optional<int>(200)
        << QStringList{QStringLiteral("DEBUG: HTTP status code: 200"), noHeaders};
    // An incomplete multi-byte sequence at the end is not valid text, and with no status nothing
    // at all is printed.
    QTest::newRow("truncated sequence not printed")
        << QByteArray("ok \xe2\x98") << std::optional<int>() << QStringList{};

    // Long bodies: cut after 64 KiB at a character boundary, printed only when all of them is UTF-8.
    const qsizetype limit = 64 * 1024;
    const QByteArray filler(limit, 'a');
    const auto cut = [&](const QByteArray &kept, qsizetype more) {
        return QStringList{start, QString::fromUtf8(kept) + QStringLiteral("... (%1 more bytes)").arg(more), end};
    };
    QTest::newRow("64 KiB whole") << filler << std::optional<int>()
                                  << QStringList{start, QString::fromLatin1(filler), end};
    // 65537 bytes: the first 65536 are kept and the note reports 1 more byte.
    QTest::newRow("one byte more is cut") << filler + "b" << std::optional<int>() << cut(filler, 1);
    // The two-byte character would start at byte 65535 and end past the limit, so the cut moves
    // back to 65535 bytes and the note counts 2 + 10 = 12.
    QTest::newRow("no character split at the cut") << filler.first(limit - 1) + "\xc3\xa9" + QByteArray(10, 'b')
                                                   << std::optional<int>() << cut(filler.first(limit - 1), 12);
    // The bad byte lies far beyond the shown part, yet the whole body is checked, so body and
    // banners are dropped.
    QTest::newRow("bad byte far past the cut")
        << filler + QByteArray(200000, 'b') + "\xff" << std::optional<int>(200)
        << QStringList{QStringLiteral("DEBUG: HTTP status code: 200"), noHeaders};
    QTest::newRow("truncated sequence at the end of megabytes")
        << filler + QByteArray(3 * 1024 * 1024, 'b') + "\xe2\x98" << std::optional<int>() << QStringList{};
    // The rest is checked a megabyte at a time; a character across two of those pieces is still text.
    const QByteArray straddling = filler + QByteArray(1024 * 1024 - 1, 'b') + "\xe2\x82\xac" + "z";
    // The three-byte character starts on the last byte of the first checked megabyte and ends in
    // the next; the note counts all 1048579 bytes past the limit.
    QTest::newRow("character across a checked piece")
        << straddling << std::optional<int>() << cut(filler, straddling.size() - limit);
}

void ResponseDumpTest::responseDumpLines_dependOnBodyAndStatus()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<int>, status);
    QFETCH(QStringList, lines);
    QCOMPARE(responseDumpLines(QStringLiteral("PROFILE FILES"), body, status, {}), lines);
}

void ResponseDumpTest::renderHeaders_isOneLineAndNeverShowsAuthorization_data()
{
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<QString>("rendered");

    QTest::newRow("none") << HeaderList{} << QStringLiteral("[:]");
    QTest::newRow("one") << HeaderList{{"x-request-id", "req_1"}} << QStringLiteral("[\"x-request-id\": \"req_1\"]");
    // Authorization is matched without regard to case, so both spellings vanish and Server keeps
    // its place.
    QTest::newRow("authorization dropped")
        << HeaderList{{"authorization", "Bearer sk-secret"}, {"Server", "test"}, {"AUTHORIZATION", "Bearer sk-2"}}
        << QStringLiteral("[\"Server\": \"test\"]");
    // Quotes, backslashes and CR LF are written as escapes, so a value can neither break the
    // single line nor close its quotes early.
    QTest::newRow("quotes and line breaks escaped")
        << HeaderList{{"Link", "<a>; rel=\"next\"\r\nX: y"}, {"Path", "C:\\tmp"}}
        << QStringLiteral("[\"Link\": \"<a>; rel=\\\"next\\\"\\r\\nX: y\", \"Path\": \"C:\\\\tmp\"]");
}

void ResponseDumpTest::renderHeaders_isOneLineAndNeverShowsAuthorization()
{
    QFETCH(HeaderList, headers);
    QFETCH(QString, rendered);
    const QString text = renderHeaders(headers);
    QCOMPARE(text, rendered);
    // These hold for every row: no raw line break and no trace of the sk- values from the
    // authorization row.
    QVERIFY(!text.contains(QLatin1Char('\n')));
    QVERIFY(!text.contains(QStringLiteral("sk-")));
}

QTEST_GUILESS_MAIN(ResponseDumpTest)
#include "responsedump.moc"
