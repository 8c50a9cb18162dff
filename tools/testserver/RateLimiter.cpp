/*
 * Meters requests with one token bucket per key. A bucket is refilled from an elapsed timer only
 * when take runs for that key, not on a schedule. load sets the rate and burst and empties the
 * bucket table, so every key starts full again. take refills the bucket, spends a token when there
 * is one, and reports what remains and how long to wait.
 */
#include "RateLimiter.h"

#include <cmath>

namespace {

// Room for the rounding of sums of small refills, so a client that waited exactly the advertised
// time is never refused.
constexpr double kSlack = 1e-9;

qint64 msCeil(double ms)
{
    // Rounds up but forgives a millionth of a millisecond of floating-point error, so 400.0000001
    // becomes 400, not 401.
    return std::max<qint64>(0, qint64(std::ceil(ms - 1e-6)));
}

} // namespace

RateLimiter::RateLimiter()
{
    m_clock.start();
}

bool RateLimiter::load(const QJsonObject &config, QString *error)
{
    if (config.isEmpty()) {
        m_source = {};
        m_rate = 0;
        m_burst = 0;
        m_buckets.clear();
        return true;
    }
    const double rate = config.value(QStringLiteral("requests_per_second")).toDouble(0);
    // With no burst given, the burst is the rate rounded up and at least 1: a rate of 2.5 gives a
    // burst of 3.
    const int burst = config.value(QStringLiteral("burst")).toInt(std::max(1, int(std::ceil(rate))));
    if (!(rate > 0) || burst < 1) {
        *error = QStringLiteral("rate_limit needs requests_per_second > 0 and burst >= 1");
        return false;
    }
    m_source = config;
    m_rate = rate;
    m_burst = burst;
    m_buckets.clear();
    return true;
}

RateLimitVerdict RateLimiter::take(const QString &key)
{
    const qint64 nowNs = m_clock.nsecsElapsed();
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        it = m_buckets.insert(key, Bucket{double(m_burst), nowNs});
    } else {
        it->tokens = std::min(double(m_burst), it->tokens + double(nowNs - it->updatedNs) * 1e-9 * m_rate);
        it->updatedNs = nowNs;
    }
    RateLimitVerdict verdict;
    verdict.counted = true;
    verdict.limit = m_burst;
    if (it->tokens >= 1.0 - kSlack) {
        it->tokens = std::max(0.0, it->tokens - 1.0);
    } else {
        verdict.refused = true;
        // Example: at rate 2.5 with 0.5 tokens left, the wait is 0.5 / 2.5 s, which is 200 ms.
        verdict.retryAfterMs = std::max<qint64>(1, msCeil((1.0 - it->tokens) / m_rate * 1000.0));
    }
    verdict.remaining = int(std::floor(it->tokens + kSlack));
    // Example: with burst 5 and 2 tokens left at rate 2.5, the bucket is full again in 3 / 2.5 s,
    // which is 1200 ms.
    verdict.resetMs = msCeil((m_burst - it->tokens) / m_rate * 1000.0);
    return verdict;
}

QByteArray RateLimiter::durationText(qint64 ms)
{
    if (ms <= 0)
        return "0s";
    if (ms < 1000)
        return QByteArray::number(ms) + "ms";
    QByteArray text;
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    if (hours > 0)
        text += QByteArray::number(hours) + 'h';
    if (hours > 0 || minutes > 0)
        text += QByteArray::number(minutes) + 'm';
    // Example: 90500 ms gives "1m", then "30", then the fraction 500 trimmed to "5", so "1m30.5s".
    // 1050 ms gives "1.05s".
    text += QByteArray::number(ms / 1000 % 60);
    if (const qint64 fraction = ms % 1000; fraction > 0) {
        QByteArray digits = QByteArray::number(fraction).rightJustified(3, '0');
        while (digits.endsWith('0'))
            digits.chop(1);
        text += '.' + digits;
    }
    return text + 's';
}
