#pragma once

#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>

// What happens to one request besides its normal answer.
struct FaultDecision
{
    enum class Kind { None, Status, Drop, Truncate, Malformed };
    qint64 delayMs = 0;
    Kind kind = Kind::None;
    int status = 0;
    int retryAfter = 0;
};

// Latency and faults for the service routes, set from JSON at start or at run time.
// {"latency_ms": n, "latency_jitter_ms": n, "random_seed": n, "rules": [{"method": "GET", "path": "/v1/files/*",
//  "latency_ms": n, "latency_jitter_ms": n, "fault": "status|drop|truncate|malformed", "status": 500,
//  "retry_after": 1, "share": 1.0, "skip": 0, "times": -1, "random": false}]}
class FaultPlan final
{
public:
    // Replaces the plan; on error the old plan stays.
    bool load(const QJsonObject &config, QString *error);
    QJsonObject toJson() const;
    FaultDecision decide(const QString &method, const QString &path);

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
};
