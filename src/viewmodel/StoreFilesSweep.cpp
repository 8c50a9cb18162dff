/*
 * Lists every file of every given store for one profile and records each store's full list in
 * StoreMembership. start() fills a queue of store ids, startNext() keeps up to storesAtOnce stores
 * listing, and requestPage() follows the after cursor until a store ends, then counts it and pulls
 * the next. Each sweep has a round number and a context object for its requests; stop() bumps the
 * round and drops the context, so any answer from an older round changes nothing. The first
 * failure stops the whole sweep through fail().
 */
#include "viewmodel/StoreFilesSweep.h"

#include "api/AnswerError.h"
#include "api/HttpClient.h"
#include "api/ServiceRequests.h"
#include "model/BaseUrl.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"
#include "util/UrlEncoding.h"
#include "viewmodel/StoreMembership.h"

#include <QSet>

// The files gathered so far for one store, and the cursors seen (a repeated cursor ends the listing).
struct StoreFilesSweep::Listing
{
    QList<VectorFile> files;
    QSet<QString> cursors;
};

StoreFilesSweep::StoreFilesSweep(HttpClient &client, StoreMembership &membership, QObject *parent)
    : QObject(parent), m_client(client), m_membership(membership)
{}

void StoreFilesSweep::start(const QUuid &profileId, const QString &baseUrl, const QString &apiKey,
                            const QStringList &storeIds)
{
    // Ends any earlier sweep first: its round number becomes stale, so its late answers are
    // dropped.
    stop();
    m_cancelled = false;
    m_requests = std::make_unique<QObject>();
    m_profileId = profileId;
    m_baseUrl = baseUrl;
    m_apiKey = apiKey;
    m_waiting.assign(storeIds.cbegin(), storeIds.cend());
    m_total = int(storeIds.size());
    m_done = 0;
    m_running = 0;
    m_active = true;
    Q_EMIT progressChanged(0, m_total);
    // No stores: the sweep is not active, and finished comes through the event loop; the round
    // check drops it if another start or cancel came first.
    if (storeIds.isEmpty()) {
        m_active = false;
        // Told later, like every other outcome, never inside the call.
        QMetaObject::invokeMethod(
            this,
            [this, round = m_round] {
                if (round == m_round)
                    Q_EMIT finished(QString());
            },
            Qt::QueuedConnection);
        return;
    }
    startNext();
}

void StoreFilesSweep::cancel()
{
    const bool wasRunning = m_active;
    stop();
    // Cancelling an idle sweep neither sets wasCancelled nor emits cancelled.
    if (!wasRunning)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

void StoreFilesSweep::stop()
{
    ++m_round;
    m_waiting.clear();
    m_running = 0;
    m_active = false;
    // Later, not now: this may run inside one of those requests' own completion.
    if (m_requests)
        m_requests.release()->deleteLater();
}

bool StoreFilesSweep::wasCancelled() const
{
    return m_cancelled;
}

QUuid StoreFilesSweep::profileId() const
{
    return m_profileId;
}

bool StoreFilesSweep::isRunning() const
{
    return m_active;
}

int StoreFilesSweep::storesDone() const
{
    return m_done;
}

int StoreFilesSweep::storesTotal() const
{
    return m_total;
}

void StoreFilesSweep::startNext()
{
    // Tops the running count up to storesAtOnce; with 10 stores, 4 start here and each finished
    // store starts one more.
    while (m_active && m_running < storesAtOnce && !m_waiting.empty()) {
        const QString storeId = m_waiting.front();
        m_waiting.pop_front();
        ++m_running;
        requestPage(m_round, storeId, QString(), std::make_shared<Listing>());
    }
}

void StoreFilesSweep::requestPage(quint64 round, const QString &storeId, const QString &after,
                                  const std::shared_ptr<Listing> &listing)
{
    QString text = cleanBaseUrl(m_baseUrl) + QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId) +
                   QStringLiteral("/files?limit=") + QString::number(pageSize);
    if (!after.isEmpty())
        text += QStringLiteral("&after=") + encodePathComponent(after);
    const std::optional<QUrl> url = urlFromComposedText(text);
    if (!url) {
        fail(ServiceError::invalidUrl().description);
        return;
    }
    sendGet(m_client, *url, m_apiKey, m_requests.get(), [this, round, storeId, listing](const HttpResponse &response) {
        if (round != m_round)
            return;
        if (const std::optional<ServiceError> failure = answerFailure(response)) {
            fail(failure->description);
            return;
        }
        const DecodeResult<VectorFilesResponse> decoded = decodeVectorFilesResponse(response.body);
        if (!decoded) {
            fail(decoded.error().description);
            return;
        }
        listing->files += buildVectorFiles(decoded->data, storeId);
        const QString last = decoded->lastId.value_or(QString());
        // Another page is asked for only if the service says more, the page was not empty and its
        // last id is new; an empty page or a repeated cursor ends the store with the files
        // gathered so far.
        if (decoded->hasMore && !decoded->data.isEmpty() && !last.isEmpty() && !listing->cursors.contains(last)) {
            listing->cursors.insert(last);
            requestPage(round, storeId, last, listing);
            return;
        }
        // A store's membership is written once, with every page it gathered.
        m_membership.setStoreFiles(m_profileId, storeId, listing->files);
        --m_running;
        ++m_done;
        // Not running any more when the last count is told, so what listens sees a finished sweep.
        const bool allDone = m_done == m_total;
        if (allDone)
            m_active = false;
        Q_EMIT progressChanged(m_done, m_total);
        if (allDone) {
            Q_EMIT finished(QString());
            return;
        }
        startNext();
    });
}

void StoreFilesSweep::fail(const QString &error)
{
    // Stopping before emitting makes the first error the only finished signal; answers still in
    // flight are dropped by the round check.
    stop();
    Q_EMIT finished(error.isEmpty() ? tr("The store files could not be listed.") : error);
}
