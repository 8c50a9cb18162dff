/*
 * Lists the vector stores of one profile page by page and puts them into the view model once the
 * last page has come. list() removes the profile's current stores, takes the profile's own
 * PagedListing (created on first use) and fills a Run with a snapshot of the profile; fetchPage()
 * sends one page with handlers that decode it, drop answers for a removed profile, report failures
 * and, on success, either chain the next page with the cursor or hand every gathered store to the
 * view model. All profiles share one loading flag and none has a load-more flag.
 */
#include "viewmodel/StoreListing.h"

#include "api/HttpClient.h"
#include "api/LoadingFlag.h"
#include "api/PagedListing.h"
#include "model/BaseUrl.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ViewModel.h"

// One run of the store listing: the profile as it was when the listing started, and what the pages
// brought so far. The stores are applied once, when the last page came.
struct StoreListing::Run
{
    // Copied at list(), so every page of the run uses the same key, name and id even if the
    // profile is later changed.
    ApiProfile profile;
    QString base;
    std::shared_ptr<PagedListing> listing;
    PagedListing::Request request;
    // A store is relocatable, so growing this list moves bytes, never the stores one by one (tens of
    // thousands at the page limit), and the whole list is handed to the view model without a copy.
    QList<VectorStore> stores;
};

StoreListing::StoreListing(ViewModel &viewModel, HttpClient &client, int maxPages)
    : m_viewModel(viewModel), m_client(client), m_maxPages(maxPages),
      m_flag(std::make_shared<LoadingFlag>([&viewModel](bool on) { viewModel.setIsLoadingStores(on); }))
{}

StoreListing::~StoreListing() = default;

// Existing per-profile listings take the new limit too, not only those created later.
void StoreListing::setMaxPages(int pages)
{
    m_maxPages = pages;
    for (const std::shared_ptr<PagedListing> &listing : std::as_const(m_listings))
        listing->setMaxPages(pages);
}

void StoreListing::list(const ApiProfile &profile)
{
    ViewModel &vm = m_viewModel;
    const QString base = cleanBaseUrl(profile.baseUrl);
    const QString url = base + QStringLiteral("/v1/vector_stores");
    logLine(QStringLiteral("DEBUG: Directly fetching stores for profile ") + profile.name + QStringLiteral(" from: '") +
            url + QStringLiteral("'"));

    // The profile's stores leave the table before the request goes out; nothing in this file puts
    // them back if the listing fails.
    QList<VectorStore> remaining = vm.vectorStores();
    remaining.removeIf([&](const VectorStore &store) { return store.profileId == profile.id; });
    vm.setVectorStores(remaining);

    // One PagedListing per profile id, kept in m_listings; it is removed only when an answer
    // arrives after its profile was removed.
    std::shared_ptr<PagedListing> &listing = m_listings[profile.id];
    if (!listing)
        listing = std::make_shared<PagedListing>(m_flag, nullptr, m_maxPages);
    auto run = std::make_shared<Run>();
    run->profile = profile;
    run->base = base;
    run->listing = listing;
    // A newer listing of the same profile supersedes any still running.
    run->request = listing->startFirstPage(QStringLiteral("vector stores for profile ") + profile.name);
    // A base URL that cannot form a URL ends the run at once, with no error set and no signal.
    if (!urlFromComposedText(url)) {
        listing->finish(run->request);
        return;
    }
    fetchPage(run, url);
}

void StoreListing::fetchPage(const std::shared_ptr<Run> &run, const QString &url)
{
    ViewModel &vm = m_viewModel;
    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    if (!requestUrl) {
        // Only a later page can get here: a cursor that cannot form a URL ends the listing as a failure.
        run->listing->invalidate();
        run->listing->finish(run->request);
        vm.setError(ServiceError::invalidUrl());
        return;
    }
    const QUuid profileId = run->profile.id;
    const QString name = run->profile.name;
    auto stores = std::make_shared<QList<StoreData>>();

    PagedListing::Handlers handlers;
    // An answer is used only while its profile still exists; when it does not, the ignored handler
    // also forgets that profile's listing.
    handlers.stillApplies = [this, profileId] { return m_viewModel.hasProfile(profileId); };
    handlers.ignored = [this, profileId, name] {
        if (!m_viewModel.hasProfile(profileId)) {
            logLine(QStringLiteral("DEBUG: Ignoring vector stores answer for removed profile ") + name);
            m_listings.remove(profileId);
        } else {
            logLine(QStringLiteral("DEBUG: Ignoring outdated vector stores answer for profile ") + name);
        }
    };
    // The raw entries are kept for apply, which builds stores only for the indexes the listing
    // keeps.
    handlers.decode = [stores](const HttpResponse &response, PagedListing::Page *page) -> std::optional<ServiceError> {
        const DecodeResult<VectorStoresResponse> decoded = decodeVectorStoresResponse(response.body);
        if (!decoded)
            return decoded.error();
        *stores = decoded->data;
        for (const StoreData &entry : decoded->data)
            page->ids.append(entry.id);
        page->firstId = decoded->firstId;
        page->lastId = decoded->lastId;
        page->hasMore = decoded->hasMore;
        return std::nullopt;
    };
    handlers.failed = [this, run, requestUrl](const PagedListing::Request &request, const ServiceError &error,
                                              const HttpResponse *response) {
        ViewModel &vm = m_viewModel;
        const QString &name = run->profile.name;
        // A response with no transport error and status code 0 counts as no data: the run ends
        // quietly, with no error and no listingFailed.
        if (response && !response->hasTransportError() && !response->statusCode) {
            logLine(QStringLiteral("DEBUG: No data returned for profile ") + name);
            run->listing->finish(request);
            return;
        }
        // A success status reaching failed means the body could not be decoded; this changes only
        // the log wording.
        const bool unreadable = response && response->isSuccess();
        logLine((unreadable ? QStringLiteral("DEBUG: Error decoding stores for profile ")
                            : QStringLiteral("DEBUG: Error fetching stores for profile ")) +
                name + QStringLiteral(": ") + error.description);
        run->listing->finish(request);
        vm.setError(error);
        Q_EMIT vm.listingFailed(
            ListingFailure::of(ListingFailure::Kind::Stores, run->profile.id, QString(), error, *requestUrl, response));
    };
    handlers.apply = [this, run, stores](const PagedListing::Request &request, const PagedListing::Page &page,
                                         const QList<qsizetype> &kept, bool hasMore) {
        // Each kept index points into this page's entries, and every store is built with the run's
        // profile snapshot.
        for (const qsizetype index : kept)
            run->stores.append(buildVectorStore(stores->at(index), run->profile));
        // If the listing declines another page, the code falls through and applies the stores
        // gathered so far as the final result.
        if (hasMore) {
            if (const std::optional<PagedListing::Request> next = run->listing->startNextPage(*page.lastId)) {
                run->request = *next;
                fetchPage(run,
                          run->base + QStringLiteral("/v1/vector_stores?after=") + encodePathComponent(*page.lastId));
                return;
            }
        }
        ViewModel &vm = m_viewModel;
        const qsizetype fetched = run->stores.size();
        // The listed stores are handed over, not copied: tens of thousands of them would hold the window.
        QList<VectorStore> all = vm.vectorStores();
        // With no other profile's stores left in the table, the run's list is moved in whole
        // instead of appended.
        if (all.isEmpty())
            all = std::move(run->stores);
        else
            all.append(std::move(run->stores));
        // Leaves the moved-from list in a defined empty state, since the Run may outlive this call
        // through the handlers.
        run->stores = {};
        vm.setVectorStores(all);
        // The request is finished only after the view model holds the stores.
        run->listing->finish(request);
        logLine(QStringLiteral("DEBUG: Successfully fetched ") + QString::number(fetched) +
                QStringLiteral(" stores for profile ") + run->profile.name);
        Q_EMIT vm.listingSucceeded(ListingFailure::Kind::Stores, run->profile.id, QString());
    };
    run->listing->fetch(m_client, run->request, *requestUrl, run->profile.apiKey, &vm, std::move(handlers));
}
