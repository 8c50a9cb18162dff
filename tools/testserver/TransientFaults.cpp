/*
 * Configures and draws transient faults. load validates a JSON configuration and stores it, decide
 * picks the outcome for one request, and toJson echoes the configuration with the counts applied
 * so far. Each method-and-path target keeps its own attempt counter, and attempt k's draw comes
 * from SeededDraw with the seed, the target and k, so a run replays identically. A second draw
 * with an extra argument splits the drops into plain drops and drops after the effect.
 */
#include "TransientFaults.h"

#include "FaultPlan.h"
#include "SeededDraw.h"

bool TransientFaults::load(const QJsonObject &config, QString *error)
{
    const double serverErrorShare = config.value(QStringLiteral("server_error_share")).toDouble(0);
    const double dropShare = config.value(QStringLiteral("drop_share")).toDouble(0);
    const double afterEffectShare = config.value(QStringLiteral("drop_after_effect_share")).toDouble(0);
    // A value of -1 means no per-target cap, because decide checks the cap only when it is 0 or
    // more.
    const int maxPerTarget = config.value(QStringLiteral("max_faults_per_target")).toInt(-1);
    const QRegularExpression path =
        FaultPlan::pathPattern(config.value(QStringLiteral("path")).toString(QStringLiteral("**")));
    const auto isShare = [](double share) { return share >= 0 && share <= 1; };
    // The 1e-9 slack lets two shares whose double sum lands a hair above 1 still pass.
    if (!isShare(serverErrorShare) || !isShare(dropShare) || !isShare(afterEffectShare) ||
        serverErrorShare + dropShare > 1 + 1e-9 || maxPerTarget < -1 || !path.isValid()) {
        *error = QStringLiteral("invalid transient faults: shares lie in 0..1 (server errors and drops together at "
                                "most 1) and max_faults_per_target is -1 or more");
        return false;
    }
    // The raw configuration is kept so that toJson can echo it back exactly as given.
    m_source = config;
    // A nonzero drop_after_effect_share alone enables nothing, since it only splits drops that
    // were already drawn.
    m_enabled = serverErrorShare > 0 || dropShare > 0;
    m_seed = quint64(config.value(QStringLiteral("seed")).toInteger(0));
    m_serverErrorShare = serverErrorShare;
    m_dropShare = dropShare;
    m_afterEffectShare = afterEffectShare;
    m_maxPerTarget = maxPerTarget;
    // An empty or "*" method matches every method in decide. Any other value is compared to the
    // method exactly as decide receives it.
    m_method = config.value(QStringLiteral("method")).toString().toUpper();
    m_path = path;
    // Clearing the targets restarts every attempt number at 0, so the same seed replays the same
    // sequence of faults.
    m_targets.clear();
    m_serverErrors = m_drops = m_dropsAfterEffect = 0;
    return true;
}

QJsonObject TransientFaults::toJson() const
{
    // Before any successful load, the result is an empty object with no applied counts.
    if (m_source.isEmpty())
        return {};
    QJsonObject result = m_source;
    result.insert(QStringLiteral("applied"), QJsonObject{{QStringLiteral("server_error"), m_serverErrors},
                                                         {QStringLiteral("drop"), m_drops},
                                                         {QStringLiteral("drop_after_effect"), m_dropsAfterEffect}});
    return result;
}

TransientFaults::Fault TransientFaults::decide(const QString &method, const QString &path)
{
    if (!m_enabled || (!m_method.isEmpty() && m_method != QLatin1String("*") && m_method != method) ||
        !m_path.match(path).hasMatch())
        return Fault::None;
    const QString target = method + QLatin1Char(' ') + path;
    Target &counts = m_targets[target];
    // The attempt number advances before the cap check, so capped requests still consume k and
    // later draws shift with them.
    const quint64 attempt = counts.attempts++;
    if (m_maxPerTarget >= 0 && counts.faults >= m_maxPerTarget)
        return Fault::None;
    const double draw = SeededDraw::unit(m_seed, target, attempt);
    Fault fault = Fault::None;
    // With both shares at 0.1, a draw of 0.05 gives a server error, 0.15 falls into the drop
    // branch, and 0.5 gives no fault.
    if (draw < m_serverErrorShare) {
        fault = Fault::ServerError;
        ++m_serverErrors;
    } else if (draw < m_serverErrorShare + m_dropShare) {
        // A second draw, so the sub-share does not lean on where the first one fell.
        if (SeededDraw::unit(m_seed, target, attempt, 1) < m_afterEffectShare) {
            fault = Fault::DropAfterEffect;
            ++m_dropsAfterEffect;
        } else {
            fault = Fault::Drop;
            ++m_drops;
        }
    }
    // Only real faults count toward the cap. With max_faults_per_target at 2, a target's third and
    // later requests pass untouched until the next load.
    if (fault != Fault::None)
        ++counts.faults;
    return fault;
}
