#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QString>

// What the limiter made of one request of a key.
struct RateLimitVerdict
{
    // A limit is configured and the request was counted against its key.
    bool counted = false;
    bool refused = false;
    int limit = 0;
    int remaining = 0;
    // Until the key's bucket is full again.
    qint64 resetMs = 0;
    // Until the next token, for a refused request.
    qint64 retryAfterMs = 0;
};

// A token bucket per bearer key, the way the live service meters requests:
// {"requests_per_second": 2.5, "burst": 5}. An empty object turns it off.
class RateLimiter final
{
public:
    RateLimiter();

    // Replaces the limit and refills every bucket; on error nothing changes.
    bool load(const QJsonObject &config, QString *error);
    QJsonObject toJson() const { return m_source; }
    bool isEnabled() const { return m_rate > 0; }
    // Takes a token from the key's bucket when there is one; a refused request takes nothing.
    RateLimitVerdict take(const QString &key);

    // The service's duration form: "120ms", "1s", "2.5s", "1m30s".
    static QByteArray durationText(qint64 ms);

private:
    struct Bucket
    {
        double tokens = 0;
        qint64 updatedNs = 0;
    };

    QJsonObject m_source;
    double m_rate = 0;
    int m_burst = 0;
    QHash<QString, Bucket> m_buckets;
    QElapsedTimer m_clock;
};
