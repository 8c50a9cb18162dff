// When a request is tried again and how long it waits first.

#include "api/RetryPolicy.h"

#include <QTest>

// Registering AttemptOutcome with Qt's meta-type system lets it serve as a QTest data column and
// be read back with QFETCH.
Q_DECLARE_METATYPE(AttemptOutcome)

namespace {

// Builds the outcome of an attempt that got an HTTP answer; each header argument holds the raw
// header value, left empty by default, and the reason text is the status number, so a 503 gives
// "503".
AttemptOutcome answered(int status, const QByteArray &shouldRetry = {}, const QByteArray &retryAfterMs = {},
                        const QByteArray &retryAfter = {})
{
    AttemptOutcome outcome;
    outcome.status = status;
    outcome.shouldRetryHeader = shouldRetry;
    outcome.retryAfterMsHeader = retryAfterMs;
    outcome.retryAfterHeader = retryAfter;
    outcome.reason = QString::number(status);
    return outcome;
}

// A fixed clock is passed to waitMs so rows with an HTTP-date Retry-After give exact waits:
// 10:00:07 GMT is 7 s after kNow, so 7000 ms, while 09:59:00 already lies in the past.
const QDateTime kNow = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0), Qt::UTC);

} // namespace

class RetryPolicyTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shouldRetry_data();
    void shouldRetry();
    void maxRetries_isClampedToItsRange_data();
    void maxRetries_isClampedToItsRange();
    void waitMs_data();
    void waitMs();
    void drawJitter_staysInItsRange();
    void logLine_namesTheRequestAndTheCount();
};

// The rows expect retries after a connection error, a time-out, 408, 409, 429 and 500 through 599,
// and none after 200 or other 4xx statuses; x-should-retry overrides the status only when, trimmed
// and ignoring case, it reads true or false.
void RetryPolicyTest::shouldRetry_data()
{
    QTest::addColumn<AttemptOutcome>("outcome");
    QTest::addColumn<int>("retriesMade");
    QTest::addColumn<bool>("expected");

    AttemptOutcome refused;
    refused.connectionError = true;
    AttemptOutcome timedOut;
    timedOut.timedOut = true;

    QTest::newRow("connection refused") << refused << 0 << true;
    QTest::newRow("time-out") << timedOut << 1 << true;
    // The default policy allows two retries, so two retries already made stops even a retryable
    // failure; the last row shows that the budget wins over an x-should-retry of true.
    QTest::newRow("budget used up") << refused << 2 << false;
    QTest::newRow("408") << answered(408) << 0 << true;
    QTest::newRow("409") << answered(409) << 0 << true;
    QTest::newRow("429") << answered(429) << 0 << true;
    QTest::newRow("500") << answered(500) << 0 << true;
    QTest::newRow("503") << answered(503) << 1 << true;
    QTest::newRow("599") << answered(599) << 0 << true;
    QTest::newRow("400") << answered(400) << 0 << false;
    QTest::newRow("401") << answered(401) << 0 << false;
    QTest::newRow("403") << answered(403) << 0 << false;
    QTest::newRow("404") << answered(404) << 0 << false;
    QTest::newRow("200") << answered(200) << 0 << false;
    QTest::newRow("x-should-retry true on 400") << answered(400, "true") << 0 << true;
    QTest::newRow("x-should-retry false on 503") << answered(503, "false") << 0 << false;
    QTest::newRow("x-should-retry True, spaced") << answered(404, " True ") << 0 << true;
    QTest::newRow("x-should-retry junk keeps the status rule") << answered(404, "maybe") << 0 << false;
    QTest::newRow("x-should-retry true, budget used up") << answered(400, "true") << 2 << false;
}

void RetryPolicyTest::shouldRetry()
{
    QFETCH(AttemptOutcome, outcome);
    QFETCH(int, retriesMade);
    QFETCH(bool, expected);
    QCOMPARE(RetryPolicy().shouldRetry(outcome, retriesMade), expected);
}

// Requested retry counts are expected to be clamped into 0 to 10, so 11 keeps 10 and -3 keeps 0.
void RetryPolicyTest::maxRetries_isClampedToItsRange_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("default") << 2 << 2;
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("too many") << 11 << 10;
    QTest::newRow("negative") << -3 << 0;
}

void RetryPolicyTest::maxRetries_isClampedToItsRange()
{
    QFETCH(int, asked);
    QFETCH(int, kept);
    const RetryPolicy policy(asked);
    QCOMPARE(policy.maxRetries(), kept);
    // Besides the getter, this checks that the clamped count is what shouldRetry enforces: a
    // retryable connection error is refused once kept retries are made and allowed one retry
    // earlier, which a budget of 0 does not have.
    AttemptOutcome refused;
    refused.connectionError = true;
    QCOMPARE(policy.shouldRetry(refused, kept), false);
    if (kept > 0)
        QVERIFY(policy.shouldRetry(refused, kept - 1));
}

void RetryPolicyTest::waitMs_data()
{
    QTest::addColumn<AttemptOutcome>("outcome");
    QTest::addColumn<int>("retriesMade");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<qint64>("expected");

    // The back-off is 500 ms doubled for each retry made, then multiplied by the jitter: retry 0
    // with jitter 0.75 gives 375, and retry 4 gives 500 × 16 = 8000.
    QTest::newRow("first back-off, no jitter") << answered(500) << 0 << 1.0 << qint64(500);
    QTest::newRow("first back-off, most jitter") << answered(500) << 0 << 0.75 << qint64(375);
    QTest::newRow("second back-off") << answered(500) << 1 << 1.0 << qint64(1000);
    QTest::newRow("fifth back-off") << answered(500) << 4 << 1.0 << qint64(8000);
    // After nine retries the back-off would be 500 × 512 = 256000 ms, so it is capped at 8000; a
    // jitter of 0.1 is raised to 0.75, giving 375.
    QTest::newRow("capped at 8 s") << answered(500) << 9 << 1.0 << qint64(8000);
    QTest::newRow("jitter outside its range is clamped") << answered(500) << 0 << 0.1 << qint64(375);
    // A server-given wait is used without jitter; retry-after-ms wins over retry-after, and a
    // fractional millisecond count rounds up, so 12.2 gives 13.
    QTest::newRow("retry-after-ms") << answered(429, {}, "1234") << 0 << 0.8 << qint64(1234);
    QTest::newRow("retry-after-ms with a fraction") << answered(429, {}, "12.2") << 0 << 1.0 << qint64(13);
    QTest::newRow("retry-after-ms before retry-after") << answered(429, {}, "250", "3") << 1 << 1.0 << qint64(250);
    QTest::newRow("retry-after seconds") << answered(429, {}, {}, "3") << 0 << 1.0 << qint64(3000);
    QTest::newRow("retry-after HTTP date")
        << answered(503, {}, {}, "Sun, 13 Dec 2026 10:00:07 GMT") << 0 << 1.0 << qint64(7000);
    // A Retry-After that is in the past, zero, negative, unreadable or over 60 s falls back to the
    // back-off for that retry count, while exactly 60 s is kept as 60000 ms.
    QTest::newRow("retry-after date in the past: back-off")
        << answered(503, {}, {}, "Sun, 13 Dec 2026 09:59:00 GMT") << 0 << 1.0 << qint64(500);
    QTest::newRow("retry-after over 60 s: back-off") << answered(429, {}, {}, "61") << 1 << 1.0 << qint64(1000);
    QTest::newRow("retry-after exactly 60 s") << answered(429, {}, {}, "60") << 1 << 1.0 << qint64(60000);
    QTest::newRow("retry-after zero: back-off") << answered(429, {}, {}, "0") << 0 << 1.0 << qint64(500);
    QTest::newRow("retry-after-ms negative: back-off") << answered(429, {}, "-5") << 0 << 1.0 << qint64(500);
    QTest::newRow("retry-after garbage: back-off") << answered(429, {}, "soon", "later") << 2 << 1.0 << qint64(2000);
}

void RetryPolicyTest::waitMs()
{
    QFETCH(AttemptOutcome, outcome);
    QFETCH(int, retriesMade);
    QFETCH(double, jitter);
    QFETCH(qint64, expected);
    // waitMs is static and takes the jitter and the clock as arguments, so every row is
    // deterministic.
    QCOMPARE(RetryPolicy::waitMs(outcome, retriesMade, jitter, kNow), expected);
}

// drawJitter is random, so 2000 draws check the bounds and also that the values reach near both
// ends of 0.75 to 1.0.
void RetryPolicyTest::drawJitter_staysInItsRange()
{
    double lowest = 1.0;
    double highest = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const double jitter = RetryPolicy::drawJitter();
        QVERIFY(jitter >= 0.75 && jitter <= 1.0);
        lowest = std::min(lowest, jitter);
        highest = std::max(highest, jitter);
    }
    // Spread over the range, not stuck at one end.
    QVERIFY(lowest < 0.8);
    QVERIFY(highest > 0.95);
}

void RetryPolicyTest::logLine_namesTheRequestAndTheCount()
{
    // The line gives the method, the path exactly as passed with its %2F escape intact, the wait,
    // the retry number out of the budget, and the reason.
    QCOMPARE(RetryPolicy::logLine("DELETE", QStringLiteral("/v1/files/file-a%2Fb"), 512, 1, 2, QStringLiteral("500")),
             QStringLiteral("DEBUG: Retrying DELETE /v1/files/file-a%2Fb in 512 ms (1 of 2): 500"));
}

QTEST_GUILESS_MAIN(RetryPolicyTest)
#include "retrypolicy.moc"
