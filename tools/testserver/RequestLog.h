#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Everything the server received, in arrival order, for tests to read back.
class RequestLog final
{
public:
    struct Entry
    {
        qint64 seq = 0;
        // Which TCP connection carried it (numbered from 1 in the order of their first request), so a re-sent request
        // on a fresh connection can be told apart.
        qint64 connection = 0;
        qint64 receivedMs = 0;
        QString method;
        QString path;
        QString query;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 bodySize = 0;
        QByteArray bodySha256;
        // The whole body when it is at most the cap; large uploads keep only their size and hash.
        std::optional<QByteArray> body;
        QString fault;
        int status = 0;
        bool answered = false;
        // The request reached the accounts: whatever it changes was changed, even when the answer was lost.
        bool applied = false;
        // For a request refused by the rate limit, the wait it was told; -1 otherwise.
        qint64 retryAfterMs = -1;
    };

    explicit RequestLog(qint64 bodyCap = 1024 * 1024) : m_bodyCap(bodyCap) {}

    qint64 append(qint64 connection, const QString &method, const QString &path, const QString &query,
                  const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body);
    void setOutcome(qint64 seq, int status, const QString &fault, bool applied, qint64 retryAfterMs = -1);
    void clear();
    QJsonArray toJson() const;
    qsizetype size() const { return m_entries.size(); }

private:
    QList<Entry> m_entries;
    qint64 m_firstSeq = 1;
    qint64 m_nextSeq = 1;
    qint64 m_bodyCap;
};
