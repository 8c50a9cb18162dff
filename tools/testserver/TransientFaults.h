#pragma once

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

// A seeded share of the passing failures a client must survive: 500 answers and connections closed
// without an answer, part of them after the request took effect.
// {"seed": 7, "server_error_share": 0.1, "drop_share": 0.1, "drop_after_effect_share": 0.5,
//  "max_faults_per_target": 2, "method": "*", "path": "**"}
class TransientFaults final
{
public:
    enum class Fault { None, ServerError, Drop, DropAfterEffect };

    // Replaces the configuration and forgets every count; on error nothing changes.
    bool load(const QJsonObject &config, QString *error);
    QJsonObject toJson() const;
    bool isEnabled() const { return m_enabled; }
    // The outcome of the k-th request to method and path depends only on the seed, method, path and k.
    Fault decide(const QString &method, const QString &path);

private:
    struct Target
    {
        quint64 attempts = 0;
        int faults = 0;
    };

    QJsonObject m_source;
    bool m_enabled = false;
    quint64 m_seed = 0;
    double m_serverErrorShare = 0;
    double m_dropShare = 0;
    double m_afterEffectShare = 0;
    int m_maxPerTarget = -1;
    QString m_method;
    QRegularExpression m_path;
    QHash<QString, Target> m_targets;
    qint64 m_serverErrors = 0;
    qint64 m_drops = 0;
    qint64 m_dropsAfterEffect = 0;
};
