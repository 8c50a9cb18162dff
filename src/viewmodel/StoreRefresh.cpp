#include "viewmodel/StoreRefresh.h"

#include "model/RecordBuilding.h"
#include "util/Log.h"
#include "viewmodel/StoreOperations.h"
#include "viewmodel/ViewModel.h"

#include <algorithm>

StoreRefresh::StoreRefresh(ViewModel &viewModel, HttpClient &client, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_client(client)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &StoreRefresh::fetchPending);
}

StoreRefresh::~StoreRefresh() = default;

void StoreRefresh::setDelay(int milliseconds)
{
    m_timer.setInterval(milliseconds);
}

void StoreRefresh::storeChanged(const QString &storeId, const QUuid &profileId)
{
    if (storeId.isEmpty())
        return;
    m_pending.insert(storeId, profileId);
    // Not restarted by later changes: a long batch refreshes the store once a second, not only at its end.
    if (!m_timer.isActive())
        m_timer.start();
}

bool StoreRefresh::isPending(const QString &storeId) const
{
    return m_pending.contains(storeId) || m_inFlight.contains(storeId);
}

void StoreRefresh::fetchPending()
{
    const QHash<QString, QUuid> pending = m_pending;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        // A store whose answer is still out is asked for again once it came.
        if (m_inFlight.contains(it.key()))
            continue;
        m_pending.remove(it.key());
        fetch(it.key(), it.value());
    }
}

void StoreRefresh::fetch(const QString &storeId, const QUuid &profileId)
{
    // The profile as it is now: a deleted profile's stores are not asked for, its answers not applied.
    const std::optional<ApiProfile> profile = m_viewModel.profileWithId(profileId);
    if (!profile)
        return;
    m_inFlight.insert(storeId);
    auto *operations = new StoreOperations(m_client, profile->baseUrl, profile->apiKey, this);
    operations->fetchStore(storeId, [this, operations, storeId, profileId](const OperationResult<StoreData> &result) {
        operations->deleteLater();
        m_inFlight.remove(storeId);
        if (result.ok())
            apply(profileId, *result.value);
        else
            logLine(
                QStringLiteral("DEBUG: Could not refresh vector store %1: %2").arg(storeId, result.failure.message));
        if (m_pending.contains(storeId) && !m_timer.isActive())
            m_timer.start();
    });
}

void StoreRefresh::apply(const QUuid &profileId, const StoreData &data)
{
    const std::optional<ApiProfile> profile = m_viewModel.profileWithId(profileId);
    if (!profile)
        return;
    QList<VectorStore> stores = m_viewModel.vectorStores();
    const auto found = std::find_if(stores.begin(), stores.end(), [&](const VectorStore &store) {
        return store.id == data.id && store.profileId == profileId;
    });
    // Gone from the list meanwhile (deleted, or another profile shown): nothing to update.
    if (found == stores.end())
        return;
    *found = buildVectorStore(data, *profile);
    m_viewModel.setVectorStores(stores);
    logLine(QStringLiteral("DEBUG: Refreshed vector store ") + data.id);
}
