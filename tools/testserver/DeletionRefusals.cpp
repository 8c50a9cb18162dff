/*
 * Decides which file deletions are refused. The refused files are the listed ids, plus a share of
 * all ids picked by SeededDraw::unit from the seed and the id.
 */
#include "DeletionRefusals.h"

#include "SeededDraw.h"

#include <QJsonArray>

bool DeletionRefusals::load(const QJsonObject &config, QString *error)
{
    // An absent share reads as 0. It is validated before any member changes, so a rejected config
    // keeps the previous one.
    const double share = config.value(QStringLiteral("share")).toDouble(0);
    if (share < 0 || share > 1) {
        *error = QStringLiteral("refuse_deletion share must lie between 0 and 1");
        return false;
    }
    QSet<QString> ids;
    for (const QJsonValue &id : config.value(QStringLiteral("file_ids")).toArray())
        ids.insert(id.toString());
    m_source = config;
    m_ids = ids;
    m_share = share;
    m_seed = quint64(config.value(QStringLiteral("seed")).toInteger(0));
    m_message = config.value(QStringLiteral("message")).toString();
    return true;
}

bool DeletionRefusals::refuses(const QString &fileId) const
{
    // Listed ids are always refused. Any other id is refused only when share is positive and
    // SeededDraw::unit for (seed, id) is below share.
    return m_ids.contains(fileId) || (m_share > 0 && SeededDraw::unit(m_seed, fileId) < m_share);
}

QString DeletionRefusals::message(const QString &fileId) const
{
    if (!m_message.isEmpty())
        return m_message;
    return QStringLiteral("You are not allowed to delete file '%1'.").arg(fileId);
}
