// Listing the vector stores of one profile, with its own key and base URL, following every page.

#include "api/HttpClient.h"
#include "api/StandardRequest.h"
#include "model/BaseUrl.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ServiceOperations.h"
#include "viewmodel/ViewModel.h"

#include <QSet>

// One run of the store listing: the profile as it was when the listing started, and what the pages
// brought so far.
struct StoreListingRun
{
    ApiProfile profile;
    QString base;
    quint64 token = 0;
    QList<VectorStore> stores;
    QSet<QString> cursors;
};

void ViewModel::fetchVectorStores(const QUuid &profileId)
{
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&](const ApiProfile &profile) { return profile.id == profileId; });
    if (found == m_profiles.cend()) {
        logLine(QStringLiteral("DEBUG: No profile found with ID ") + uuidText(profileId));
        return;
    }
    const ApiProfile profile = *found;
    const QString base = cleanBaseUrl(profile.baseUrl);
    const QString url = base + QStringLiteral("/v1/vector_stores");
    logLine(QStringLiteral("DEBUG: Directly fetching stores for profile ") + profile.name + QStringLiteral(" from: '") +
            url + QStringLiteral("'"));

    QList<VectorStore> remaining = m_vectorStores;
    remaining.removeIf([&](const VectorStore &store) { return store.profileId == profileId; });
    setVectorStores(remaining);
    setIsLoadingStores(true);

    auto run = std::make_shared<StoreListingRun>();
    run->profile = profile;
    run->base = base;
    run->token = m_service->nextToken();
    m_service->m_loadingStoresHolder = run->token;
    if (!urlFromComposedText(url)) {
        setIsLoadingStores(false);
        return;
    }
    // A newer listing of the same profile supersedes any still running.
    m_service->m_storeListings.insert(profileId, run->token);
    m_service->fetchStorePage(run, url);
}

bool ServiceOperations::dropOutdatedStoreAnswer(const StoreListingRun &run)
{
    const QList<ApiProfile> &profiles = m_viewModel.profiles();
    const bool profileExists = std::any_of(profiles.cbegin(), profiles.cend(),
                                           [&](const ApiProfile &profile) { return profile.id == run.profile.id; });
    const bool newest = m_storeListings.value(run.profile.id) == run.token;
    if (profileExists && newest)
        return false;
    if (!profileExists) {
        logLine(QStringLiteral("DEBUG: Ignoring vector stores answer for removed profile ") + run.profile.name);
        m_storeListings.remove(run.profile.id);
    } else {
        logLine(QStringLiteral("DEBUG: Ignoring outdated vector stores answer for profile ") + run.profile.name);
    }
    if (m_loadingStoresHolder == run.token)
        m_viewModel.setIsLoadingStores(false);
    return true;
}

void ServiceOperations::fetchStorePage(const std::shared_ptr<StoreListingRun> &run, const QString &url)
{
    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    if (!requestUrl) {
        // Only a later page can get here: a cursor that cannot form a URL ends the listing as a failure.
        m_storeListings.remove(run->profile.id);
        m_viewModel.setIsLoadingStores(false);
        m_viewModel.setError(ServiceError::invalidUrl());
        return;
    }
    const QNetworkRequest request = makeStandardRequest(*requestUrl, run->profile.apiKey);
    m_httpClient->send("GET", request, QByteArray(), &m_viewModel, [this, run](const HttpResponse &response) {
        if (dropOutdatedStoreAnswer(*run))
            return;
        ViewModel &vm = m_viewModel;
        const QString &name = run->profile.name;
        auto finish = [&] {
            if (m_storeListings.value(run->profile.id) == run->token)
                m_storeListings.remove(run->profile.id);
        };
        if (response.hasTransportError()) {
            const ServiceError error = transportError(response);
            logLine(QStringLiteral("DEBUG: Error fetching stores for profile ") + name + QStringLiteral(": ") +
                    error.description);
            finish();
            vm.setIsLoadingStores(false);
            vm.setError(error);
            return;
        }
        if (!response.statusCode) {
            logLine(QStringLiteral("DEBUG: No data returned for profile ") + name);
            finish();
            vm.setIsLoadingStores(false);
            return;
        }
        const DecodeResult<VectorStoresResponse> page = decodeVectorStoresResponse(response.body);
        if (!page) {
            logLine(QStringLiteral("DEBUG: Error decoding stores for profile ") + name + QStringLiteral(": ") +
                    page.error().description);
            finish();
            vm.setIsLoadingStores(false);
            vm.setError(page.error());
            return;
        }
        for (const StoreData &entry : page->data)
            run->stores.append(buildVectorStore(entry, run->profile));

        // Follow the cursor while the service says there is more and each page moves it forward.
        const bool followable =
            page->hasMore && !page->data.isEmpty() && page->lastId && !run->cursors.contains(*page->lastId);
        if (followable) {
            run->cursors.insert(*page->lastId);
            fetchStorePage(run,
                           run->base + QStringLiteral("/v1/vector_stores?after=") + encodePathComponent(*page->lastId));
            return;
        }
        finish();
        QList<VectorStore> stores = vm.vectorStores();
        stores.append(run->stores);
        vm.setVectorStores(stores);
        vm.setIsLoadingStores(false);
        logLine(QStringLiteral("DEBUG: Successfully fetched ") + QString::number(run->stores.size()) +
                QStringLiteral(" stores for profile ") + name);
    });
}
