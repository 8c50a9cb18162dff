/*
 * Records each received request under a sequence number that keeps growing across clears, and
 * later attaches the outcome by that number. Entries are only appended or all dropped at once, so
 * the entry for a seq sits at index seq minus m_firstSeq. toJson turns the entries into the
 * objects tests read back.
 */
#include "RequestLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>

qint64 RequestLog::append(qint64 connection, const QString &method, const QString &path, const QString &query,
                          const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    Entry entry;
    entry.seq = m_nextSeq++;
    entry.connection = connection;
    entry.receivedMs = QDateTime::currentMSecsSinceEpoch();
    entry.method = method;
    entry.path = path;
    entry.query = query;
    entry.headers = headers;
    entry.bodySize = body.size();
    // The hash is taken from every body, even one too large to keep, so tests can still match big
    // uploads.
    entry.bodySha256 = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    if (body.size() <= m_bodyCap)
        entry.body = body;
    m_entries.append(entry);
    return entry.seq;
}

void RequestLog::setOutcome(qint64 seq, int status, const QString &fault, bool applied, qint64 retryAfterMs)
{
    const qint64 index = seq - m_firstSeq;
    // A seq from before the last clear, or one never issued, is ignored.
    if (index < 0 || index >= m_entries.size())
        return;
    Entry &entry = m_entries[index];
    entry.status = status;
    entry.fault = fault;
    entry.answered = true;
    entry.applied = applied;
    entry.retryAfterMs = retryAfterMs;
}

void RequestLog::clear()
{
    m_entries.clear();
    // Numbering continues after a clear, so a stale seq cannot land on a new entry.
    m_firstSeq = m_nextSeq;
}

QJsonArray RequestLog::toJson() const
{
    QJsonArray result;
    for (const Entry &entry : m_entries) {
        QJsonArray headers;
        // Header names and values go out as two-element arrays decoded as Latin-1, keeping their
        // order and any repeated names.
        for (const auto &[name, value] : entry.headers)
            headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
        // status stays null until setOutcome has run, and retry_after_ms is null for the -1 of
        // requests the limit did not refuse.
        QJsonObject object{{QStringLiteral("seq"), entry.seq},
                           {QStringLiteral("connection"), entry.connection},
                           {QStringLiteral("received_ms"), entry.receivedMs},
                           {QStringLiteral("method"), entry.method},
                           {QStringLiteral("path"), entry.path},
                           {QStringLiteral("query"), entry.query},
                           {QStringLiteral("headers"), headers},
                           {QStringLiteral("body_size"), entry.bodySize},
                           {QStringLiteral("body_sha256"), QString::fromLatin1(entry.bodySha256)},
                           {QStringLiteral("status"), entry.answered ? QJsonValue(entry.status) : QJsonValue()},
                           {QStringLiteral("fault"), entry.fault},
                           {QStringLiteral("applied"), entry.applied},
                           {QStringLiteral("retry_after_ms"),
                            entry.retryAfterMs >= 0 ? QJsonValue(entry.retryAfterMs) : QJsonValue()}};
        if (entry.body)
            object.insert(QStringLiteral("body_base64"), QString::fromLatin1(entry.body->toBase64()));
        result.append(object);
    }
    return result;
}
