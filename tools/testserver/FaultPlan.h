#pragma once

#include "DeletionRefusals.h"
#include "RateLimiter.h"
#include "TransientFaults.h"

#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>

// What happens to one request besides its normal answer.
struct FaultDecision
{
    // ServerError and DropAfterEffect come from the seeded transient faults.
    enum class Kind { None, Status, Drop, Truncate, Malformed, ServerError, DropAfterEffect };
    qint64 delayMs = 0;
    Kind kind = Kind::None;
    int status = 0;
    int retryAfter = 0;
};

// Latency, faults and the service's limits for the service routes, set from JSON at start or at run time.
// {"latency_ms": n, "latency_jitter_ms": n, "random_seed": n, "rules": [{"method": "GET", "path": "/v1/files/*",
//  "latency_ms": n, "latency_jitter_ms": n, "fault": "status|drop|truncate|malformed", "status": 500,
//  "retry_after": 1, "share": 1.0, "skip": 0, "times": -1, "random": false}],
//  "rate_limit": {...}, "transient": {...}, "refuse_deletion": {...}}
class FaultPlan final
{
public:
    // Replaces the plan; on error the old plan stays.
    bool load(const QJsonObject &config, QString *error);
    QJsonObject toJson() const;
    FaultDecision decide(const QString &method, const QString &path);

    // Replaces only the rate limit and refills its buckets.
    bool setRateLimit(const QJsonObject &config, QString *error);
    RateLimiter &rateLimiter() { return m_rateLimiter; }
    const DeletionRefusals &deletionRefusals() const { return m_refusals; }

    // "*" stands for any text without a slash, "**" for any text.
    static QRegularExpression pathPattern(const QString &pattern);

private:
    struct Rule
    {
        QJsonObject source;
        QString method;
        QRegularExpression path;
        qint64 latencyMs = 0;
        qint64 jitterMs = 0;
        FaultDecision::Kind kind = FaultDecision::Kind::None;
        int status = 500;
        int retryAfter = 1;
        double share = 1;
        bool random = false;
        int skip = 0;
        int times = -1;
        int seen = 0;
        int applied = 0;
        double credit = 0;
    };

    QJsonObject m_source;
    qint64 m_latencyMs = 0;
    qint64 m_jitterMs = 0;
    QList<Rule> m_rules;
    QRandomGenerator m_random{7};
    RateLimiter m_rateLimiter;
    TransientFaults m_transient;
    DeletionRefusals m_refusals;
};
