/*
 * Holds the test service's fault plan. load parses rules, plus the rate limit, transient faults
 * and deletion refusals, from one JSON object, and commits them only when every part is valid.
 * decide runs once per request with its method and path: it sets the base delay, lets every
 * matching rule raise the delay, and lets the first rule that fires choose the fault. When no rule
 * fires, it falls back to transient faults. Rule counters persist across calls, and toJson reports
 * them.
 */
#include "FaultPlan.h"

#include <QJsonArray>

QRegularExpression FaultPlan::pathPattern(const QString &pattern)
{
    QString expression;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('*')) {
            const bool twice = i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('*');
            expression += twice ? QStringLiteral(".*") : QStringLiteral("[^/]*");
            // Skips the second star so "**" is not read as two single stars.
            i += twice ? 1 : 0;
        } else {
            expression += QRegularExpression::escape(pattern.at(i));
        }
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression));
}

bool FaultPlan::load(const QJsonObject &config, QString *error)
{
    // Rules collect in a local list, so an error partway through leaves the current plan
    // untouched.
    QList<Rule> rules;
    for (const QJsonValue &value : config.value(QStringLiteral("rules")).toArray()) {
        const QJsonObject object = value.toObject();
        Rule rule;
        rule.source = object;
        // Upper-cased because decide compares methods exactly; an empty method or "*" matches any
        // method.
        rule.method = object.value(QStringLiteral("method")).toString().toUpper();
        rule.path = pathPattern(object.value(QStringLiteral("path")).toString(QStringLiteral("**")));
        rule.latencyMs = object.value(QStringLiteral("latency_ms")).toInteger();
        rule.jitterMs = object.value(QStringLiteral("latency_jitter_ms")).toInteger();
        const QString fault = object.value(QStringLiteral("fault")).toString();
        // An absent or empty fault makes a rule that only adds latency.
        if (fault.isEmpty())
            rule.kind = FaultDecision::Kind::None;
        else if (fault == QLatin1String("status"))
            rule.kind = FaultDecision::Kind::Status;
        else if (fault == QLatin1String("drop"))
            rule.kind = FaultDecision::Kind::Drop;
        else if (fault == QLatin1String("truncate"))
            rule.kind = FaultDecision::Kind::Truncate;
        else if (fault == QLatin1String("malformed"))
            rule.kind = FaultDecision::Kind::Malformed;
        else {
            *error = QStringLiteral("unknown fault: ") + fault;
            return false;
        }
        // Defaults: status 500, retry_after 1, share 1 (every match), skip 0, and times -1 (no
        // limit).
        rule.status = object.value(QStringLiteral("status")).toInt(500);
        rule.retryAfter = object.value(QStringLiteral("retry_after")).toInt(1);
        rule.share = object.value(QStringLiteral("share")).toDouble(1.0);
        rule.random = object.value(QStringLiteral("random")).toBool(false);
        rule.skip = object.value(QStringLiteral("skip")).toInt(0);
        rule.times = object.value(QStringLiteral("times")).toInt(-1);
        if (!rule.path.isValid() || rule.share < 0 || rule.share > 1 || rule.latencyMs < 0 || rule.jitterMs < 0) {
            *error = QStringLiteral("invalid rule");
            return false;
        }
        rules.append(rule);
    }
    RateLimiter rateLimiter;
    TransientFaults transient;
    DeletionRefusals refusals;
    // An absent key gives an empty object to its loader. Short-circuiting leaves the first
    // failure's reason in *error.
    if (!rateLimiter.load(config.value(QStringLiteral("rate_limit")).toObject(), error) ||
        !transient.load(config.value(QStringLiteral("transient")).toObject(), error) ||
        !refusals.load(config.value(QStringLiteral("refuse_deletion")).toObject(), error))
        return false;
    // Reached only after every part has loaded, so the plan is replaced as a whole.
    m_rateLimiter = rateLimiter;
    m_transient = transient;
    m_refusals = refusals;
    m_source = config;
    m_latencyMs = config.value(QStringLiteral("latency_ms")).toInteger();
    m_jitterMs = config.value(QStringLiteral("latency_jitter_ms")).toInteger();
    // Reseeds only when random_seed is given; otherwise the generator continues its current
    // sequence, which starts from seed 7.
    if (config.contains(QStringLiteral("random_seed")))
        m_random.seed(quint32(config.value(QStringLiteral("random_seed")).toInteger()));
    m_rules = rules;
    return true;
}

QJsonObject FaultPlan::toJson() const
{
    // The loaded config comes back with each rule's matched and applied counts added.
    QJsonObject result = m_source;
    QJsonArray rules;
    for (const Rule &rule : m_rules) {
        QJsonObject object = rule.source;
        object.insert(QStringLiteral("matched"), rule.seen);
        object.insert(QStringLiteral("applied"), rule.applied);
        rules.append(object);
    }
    result.insert(QStringLiteral("rules"), rules);
    if (const QJsonObject transient = m_transient.toJson(); !transient.isEmpty())
        result.insert(QStringLiteral("transient"), transient);
    return result;
}

bool FaultPlan::setRateLimit(const QJsonObject &config, QString *error)
{
    if (!m_rateLimiter.load(config, error))
        return false;
    // An empty config removes the key, so toJson does not report an empty rate limit.
    if (config.isEmpty())
        m_source.remove(QStringLiteral("rate_limit"));
    else
        m_source.insert(QStringLiteral("rate_limit"), config);
    return true;
}

FaultDecision FaultPlan::decide(const QString &method, const QString &path)
{
    FaultDecision decision;
    // The delay is the latency plus a uniform draw from 0 to jitter inclusive; latency 100 with
    // jitter 50 gives 100 to 150.
    const auto delayOf = [this](qint64 latency, qint64 jitter) {
        return latency + (jitter > 0 ? qint64(m_random.bounded(quint64(jitter) + 1)) : 0);
    };
    decision.delayMs = delayOf(m_latencyMs, m_jitterMs);
    for (Rule &rule : m_rules) {
        if ((!rule.method.isEmpty() && rule.method != QLatin1String("*") && rule.method != method) ||
            !rule.path.match(path).hasMatch())
            continue;
        // Every matching rule can raise the delay, even after another rule has chosen the fault.
        decision.delayMs = std::max(decision.delayMs, delayOf(rule.latencyMs, rule.jitterMs));
        // Latency-only rules, and any rule after the one that fired, return here before seen is
        // counted.
        if (rule.kind == FaultDecision::Kind::None || decision.kind != FaultDecision::Kind::None)
            continue;
        ++rule.seen;
        // With skip 2, the first two counted matches pass untouched; times caps how often the rule
        // fires.
        if (rule.seen <= rule.skip || (rule.times >= 0 && rule.applied >= rule.times))
            continue;
        bool hit;
        if (rule.random) {
            hit = m_random.generateDouble() < rule.share;
        } else {
            // Spread evenly: a share of 0.5 hits every second matching request.
            rule.credit += rule.share;
            // Share 0.5 makes credit go 0.5 (miss), then 1.0 (hit, back to 0). The epsilon lets
            // ten additions of 0.1, which sum slightly below 1, still hit on the tenth request.
            hit = rule.credit >= 1.0 - 1e-9;
            if (hit)
                rule.credit -= 1.0;
        }
        if (!hit)
            continue;
        ++rule.applied;
        decision.kind = rule.kind;
        decision.status = rule.status;
        decision.retryAfter = rule.retryAfter;
    }
    // Transient faults are consulted only when no rule fired.
    if (decision.kind == FaultDecision::Kind::None && m_transient.isEnabled()) {
        switch (m_transient.decide(method, path)) {
        case TransientFaults::Fault::ServerError:
            decision.kind = FaultDecision::Kind::ServerError;
            break;
        case TransientFaults::Fault::Drop:
            decision.kind = FaultDecision::Kind::Drop;
            break;
        case TransientFaults::Fault::DropAfterEffect:
            decision.kind = FaultDecision::Kind::DropAfterEffect;
            break;
        case TransientFaults::Fault::None:
            break;
        }
    }
    return decision;
}
