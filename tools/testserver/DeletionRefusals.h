#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

// Files the service will never delete (answered 403): listed ids and a seeded share of all ids.
// {"file_ids": ["file-a"], "share": 0.1, "seed": 3, "message": "..."}
class DeletionRefusals final
{
public:
    // Replaces the configuration; on error nothing changes.
    bool load(const QJsonObject &config, QString *error);
    QJsonObject toJson() const { return m_source; }
    bool isEnabled() const { return !m_ids.isEmpty() || m_share > 0; }
    // The same id is always refused or always allowed under one configuration.
    bool refuses(const QString &fileId) const;
    QString message(const QString &fileId) const;

private:
    QJsonObject m_source;
    QSet<QString> m_ids;
    double m_share = 0;
    quint64 m_seed = 0;
    QString m_message;
};
