#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a failed attempt looked like, as far as deciding on a retry goes: how it failed and the
// answer headers that steer retries.
struct AttemptOutcome
{
    // No answer at all: the connection failed, closed, or the request timed out.
    bool connectionError = false;
    bool timedOut = false;
    // The answer's status, 0 when there was none.
    int status = 0;
    // "x-should-retry", "retry-after-ms" and "retry-after" as sent, empty when absent.
    QByteArray shouldRetryHeader;
    QByteArray retryAfterMsHeader;
    QByteArray retryAfterHeader;

    // The reason a retry line names: the status, or the error.
    QString reason;
};

// When a request is tried again and how long it waits first, the way the service's official
// libraries do it: connection errors, time-outs, 408, 409, 429 and 5xx are retried a few times
// unless the answer says otherwise; the wait follows the answer's own hint when it gives a sane
// one, else an exponential back-off with jitter.
class RetryPolicy final
{
public:
    static constexpr int defaultMaxRetries = 2;
    static constexpr int maxRetriesLimit = 10;
    // A hint from the answer is followed only up to this long; a longer one is not believed.
    static constexpr qint64 longestHintMs = 60'000;
    static constexpr qint64 initialBackoffMs = 500;
    static constexpr qint64 longestBackoffMs = 8'000;

    // `maxRetries` is clamped to 0..maxRetriesLimit.
    explicit RetryPolicy(int maxRetries = defaultMaxRetries);

    int maxRetries() const;

    // Whether the outcome may be retried at all (the header overrides the status rule), leaving the
    // retry budget aside.
    static bool isRetryable(const AttemptOutcome &outcome);
    // Whether a request that already made `retriesMade` retries goes again.
    bool shouldRetry(const AttemptOutcome &outcome, int retriesMade) const;

    // The answer's own hint in milliseconds, when it gives one in (0, longestHintMs]; `now` reads an
    // HTTP date.
    static std::optional<qint64> hintedWaitMs(const AttemptOutcome &outcome, const QDateTime &now);
    // The wait before retry number `retriesMade + 1`: the hint, else 0.5 s x 2^retriesMade capped at
    // 8 s, times `jitter` (a factor the caller draws from [0.75, 1]).
    static qint64 waitMs(const AttemptOutcome &outcome, int retriesMade, double jitter, const QDateTime &now);
    // A jitter factor from [0.75, 1].
    static double drawJitter();

    // "DEBUG: Retrying DELETE /v1/files/x in 512 ms (1 of 2): 500"
    static QString logLine(const QByteArray &method, const QString &path, qint64 waitMs, int retryNumber,
                           int maxRetries, const QString &reason);

private:
    int m_maxRetries;
};
