/*
 * Decides whether a failed attempt is retried and how long to wait first. isRetryable judges the
 * outcome alone, and shouldRetry adds the retry budget. waitMs prefers the answer's hint from
 * hintedWaitMs. Otherwise it computes a capped exponential back-off scaled by a jitter factor the
 * caller gets from drawJitter.
 */
#include "api/RetryPolicy.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

// The count is clamped to 0..10, so -1 becomes 0 (no retries) and 50 becomes 10.
RetryPolicy::RetryPolicy(int maxRetries) : m_maxRetries(std::clamp(maxRetries, 0, maxRetriesLimit)) {}

int RetryPolicy::maxRetries() const
{
    return m_maxRetries;
}

bool RetryPolicy::isRetryable(const AttemptOutcome &outcome)
{
    // The header is trimmed and lower-cased, so "TRUE " counts as true. It wins in both
    // directions, over a 429 as much as over a 400.
    const QByteArray shouldRetry = outcome.shouldRetryHeader.trimmed().toLower();
    if (shouldRetry == "true")
        return true;
    if (shouldRetry == "false")
        return false;
    if (outcome.connectionError || outcome.timedOut)
        return true;
    const int status = outcome.status;
    // A status of 0 with neither error flag set is not retried.
    return status == 408 || status == 409 || status == 429 || status >= 500;
}

bool RetryPolicy::shouldRetry(const AttemptOutcome &outcome, int retriesMade) const
{
    // With the default of 2, retriesMade 0 and 1 pass and 2 stops.
    return retriesMade < m_maxRetries && isRetryable(outcome);
}

std::optional<qint64> RetryPolicy::hintedWaitMs(const AttemptOutcome &outcome, const QDateTime &now)
{
    std::optional<double> ms;
    bool ok = false;
    if (!outcome.retryAfterMsHeader.isEmpty()) {
        const double value = outcome.retryAfterMsHeader.trimmed().toDouble(&ok);
        if (ok)
            ms = value;
    }
    // An unreadable retry-after-ms falls through to retry-after.
    if (!ms && !outcome.retryAfterHeader.isEmpty()) {
        const QByteArray text = outcome.retryAfterHeader.trimmed();
        const double seconds = text.toDouble(&ok);
        if (ok) {
            ms = seconds * 1000.0;
        } else {
            // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT" (always GMT, English names).
            QDateTime at =
                QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
            at.setTimeZone(QTimeZone::utc());
            // A date in the past gives a negative wait, which the check below rejects.
            if (at.isValid())
                ms = double(now.msecsTo(at));
        }
    }
    // An over-long hint is dropped rather than shortened, so the back-off applies instead. The
    // ceil turns a hint of 0.2 into 1.
    if (!ms || !std::isfinite(*ms) || *ms <= 0.0 || *ms > double(longestHintMs))
        return std::nullopt;
    return qint64(std::ceil(*ms));
}

qint64 RetryPolicy::waitMs(const AttemptOutcome &outcome, int retriesMade, double jitter, const QDateTime &now)
{
    if (const std::optional<qint64> hinted = hintedWaitMs(outcome, now))
        return *hinted;
    // Clamping the exponent keeps pow finite. Retries 0, 1 and 2 give 500, 1000 and 2000 ms, and
    // from 4 on the cap gives 8000. With jitter 0.9, retry 1 waits 900 ms.
    const int exponent = std::clamp(retriesMade, 0, 30);
    const double backoff = std::min(double(longestBackoffMs), double(initialBackoffMs) * std::pow(2.0, exponent));
    return qint64(std::llround(backoff * std::clamp(jitter, 0.75, 1.0)));
}

double RetryPolicy::drawJitter()
{
    // generateDouble lies in [0, 1), so the factor lies in [0.75, 1).
    return 0.75 + 0.25 * QRandomGenerator::global()->generateDouble();
}

QString RetryPolicy::logLine(const QByteArray &method, const QString &path, qint64 waitMs, int retryNumber,
                             int maxRetries, const QString &reason)
{
    return QStringLiteral("DEBUG: Retrying ") + QString::fromLatin1(method) + QLatin1Char(' ') + path +
           QStringLiteral(" in ") + QString::number(waitMs) + QStringLiteral(" ms (") + QString::number(retryNumber) +
           QStringLiteral(" of ") + QString::number(maxRetries) + QStringLiteral("): ") + reason;
}
