#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <memory>

class HttpClient;
class StoreMembership;

// Lists every file of every store of one profile, page after page, and records each store's files in
// a StoreMembership, so that "which files does no store hold" and "which store files failed" can be
// answered for the whole account. A few stores are listed at once; progress counts finished stores.
// cancel() stops it: nothing more is sent, no request is tried again, and late answers change nothing.
class StoreFilesSweep final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreFilesSweep)

public:
    static constexpr int storesAtOnce = 4;
    static constexpr int pageSize = 100;

    StoreFilesSweep(HttpClient &client, StoreMembership &membership, QObject *parent = nullptr);

    void start(const QUuid &profileId, const QString &baseUrl, const QString &apiKey, const QStringList &storeIds);
    void cancel();
    bool isRunning() const;
    // The last sweep was called off before every store was listed (until the next start).
    bool wasCancelled() const;
    // The profile of the last sweep started.
    QUuid profileId() const;
    int storesDone() const;
    int storesTotal() const;

Q_SIGNALS:
    void progressChanged(int done, int total);
    // A running sweep was called off; finished is never emitted for it.
    void cancelled();
    // Every store listed (error empty), or the first failure, which ends the sweep.
    void finished(const QString &error);

private:
    struct Listing;
    void startNext();
    void requestPage(quint64 round, const QString &storeId, const QString &after,
                     const std::shared_ptr<Listing> &listing);
    void fail(const QString &error);
    void stop();

    HttpClient &m_client;
    StoreMembership &m_membership;
    QUuid m_profileId;
    QString m_baseUrl;
    QString m_apiKey;
    std::deque<QString> m_waiting;
    quint64 m_round = 0;
    int m_running = 0;
    int m_done = 0;
    int m_total = 0;
    bool m_active = false;
    bool m_cancelled = false;
    // The context of this round's requests: deleting it drops their answers and their retries.
    std::unique_ptr<QObject> m_requests;
};
