/*
 * Lists the files of one vector store into the view model page by page, through a single
 * PagedListing shared by every store this object lists and two LoadingFlags that mirror the
 * first-page and more-pages loading states. fetch() checks the key, the network and store
 * ownership, then either continues after the view model's last cursor or starts a first page, and
 * hands PagedListing a set of handlers. decode turns each answer into VectorFile rows plus the ids
 * still in progress, and apply writes cursors, merges or replaces the table, updates
 * filesInProgress and starts status polling. reloadAfterDeletion() routes through startReload()
 * and m_reloads so that a burst of deletions costs at most one reload in flight and one waiting
 * per store.
 */
#include "viewmodel/StoreFilesListing.h"

#include "api/HttpClient.h"
#include "api/LoadingFlag.h"
#include "api/PagedListing.h"
#include "model/BaseUrl.h"
#include "model/RecordBuilding.h"
#include "model/ResponseDump.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ListingMerge.h"
#include "viewmodel/ViewModel.h"

#include <QTimer>

// Both flags forward their state to the view model setters, and the one PagedListing receives both
// flags, so every store listed by this object shares the same loading state and page limit.
StoreFilesListing::StoreFilesListing(ViewModel &viewModel, HttpClient &client, int maxPages)
    : m_viewModel(viewModel), m_client(client),
      m_flag(std::make_shared<LoadingFlag>([&viewModel](bool on) { viewModel.setIsLoadingFiles(on); })),
      m_moreFlag(std::make_shared<LoadingFlag>([&viewModel](bool on) { viewModel.setIsLoadingMoreVectorFiles(on); })),
      m_listing(std::make_shared<PagedListing>(m_flag, m_moreFlag, maxPages))
{}

StoreFilesListing::~StoreFilesListing() = default;

void StoreFilesListing::setMaxPages(int pages)
{
    m_listing->setMaxPages(pages);
}

bool StoreFilesListing::fetch(const QString &storeId, bool loadMore, std::function<void()> done)
{
    ViewModel &vm = m_viewModel;
    // No key: nothing is sent and no error is shown, unlike the unreachable network below.
    if (vm.apiKey().isEmpty())
        return false;
    if (!vm.isNetworkReachable()) {
        vm.setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping files request"));
        return false;
    }
    if (vm.selectedProfileId() &&
        vm.refusesStoreOfAnotherProfile(storeId, *vm.selectedProfileId(), QStringLiteral("files request")))
        return false;
    // Key and base URL are taken together now, so a profile switch cannot mix them.
    const QString apiKey = vm.apiKey();
    QString url = cleanBaseUrl(vm.baseUrl()) + QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId) +
                  QStringLiteral("/files");
    std::optional<PagedListing::Request> request;
    // Only a real continuation takes this branch: loadMore with a known last id and hasMore. A
    // loadMore without a cursor falls to the first-page branch but keeps the rows already shown.
    if (loadMore && vm.currentVectorFilePageLastId() && vm.hasMoreVectorFiles()) {
        const QString lastId = *vm.currentVectorFilePageLastId();
        request = m_listing->startNextPage(lastId);
        // When the listing declines another page, hasMore is turned off so the table stops asking
        // for more.
        if (!request) {
            vm.setHasMoreVectorFiles(false);
            return false;
        }
        url += QStringLiteral("?after=") + encodePathComponent(lastId);
        logLine(QStringLiteral("DEBUG: Loading more vector files with pagination. Using 'after=") + lastId +
                QStringLiteral("'"));
        logLine(QStringLiteral("DEBUG: Current vector files count: ") + QString::number(vm.files().size()));
    } else {
        // Cursors and hasMore are cleared before the first page goes out, so a failed first page
        // leaves no stale cursor for a later load-more.
        vm.setCurrentVectorFilePageFirstId(std::nullopt);
        vm.setCurrentVectorFilePageLastId(std::nullopt);
        vm.setHasMoreVectorFiles(false);
        // With loadMore the ids already in the table go to startFirstPage along with the label;
        // without it the list stays empty and the table is cleared just below.
        QStringList kept;
        if (loadMore) {
            for (const VectorFile &file : vm.files())
                kept.append(file.id);
        }
        request = m_listing->startFirstPage(QStringLiteral("vector files of store ") + storeId, kept);
        if (loadMore) {
            logLine(QStringLiteral("DEBUG: Loading vector files without clearing existing files"));
        } else {
            vm.setFiles({});
            logLine(QStringLiteral("DEBUG: Loading initial set of vector files (clearing existing files)"));
        }
    }
    logLine(QStringLiteral("DEBUG: Making files request to: '") + url + QStringLiteral("'"));
    logLine(QStringLiteral("DEBUG: API Key (first 5 chars): '") + apiKey.left(5) + QStringLiteral("...'"));

    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    // The profile reported in listingFailed and listingSucceeded: the selected store's profile
    // when that store is the one fetched, else the selected profile, else a null QUuid.
    const QUuid storeProfileId = vm.selectedVectorStore() && vm.selectedVectorStore()->id == storeId
                                     ? vm.selectedVectorStore()->profileId
                                     : vm.selectedProfileId().value_or(QUuid());
    // A local copy, so the handlers capture the PagedListing itself rather than reaching it
    // through this.
    const std::shared_ptr<PagedListing> listing = m_listing;
    // Shared failure path for an invalid URL and for handlers.failed: it sets the error, finishes
    // the request, emits listingFailed and finally calls done.
    auto fail = [this, listing, done, storeId, storeProfileId, requestUrl](
                    const PagedListing::Request &request, const ServiceError &error, const HttpResponse *response) {
        logLine(QStringLiteral("API Error fetching files: ") + error.description);
        m_viewModel.setError(error);
        listing->finish(request);
        Q_EMIT m_viewModel.listingFailed(ListingFailure::of(ListingFailure::Kind::StoreFiles, storeProfileId, storeId,
                                                            error, requestUrl.value_or(QUrl()), response));
        if (done)
            done();
    };
    if (!requestUrl) {
        // fetch still returns true here, so done must come; it is run from a zero-delay timer on
        // the view model, after fetch has returned, as every other outcome does.
        QTimer::singleShot(0, &vm, [fail, request = *request] { fail(request, ServiceError::invalidUrl(), nullptr); });
        return true;
    }

    // Shared between decode and apply of this one request: decode fills them, apply reads them.
    auto files = std::make_shared<QList<VectorFile>>();
    auto inProgress = std::make_shared<QSet<QString>>();
    PagedListing::Handlers handlers;
    handlers.received = [](const HttpResponse &response) {
        if (!response.hasTransportError())
            logResponseDump(QStringLiteral("VECTOR FILES"), response.body, response.statusCode, response.headers);
    };
    // An answer counts only while the same store is still selected; otherwise the ignored handler
    // runs, which still calls done.
    handlers.stillApplies = [this, storeId] {
        const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
        return selected && selected->id == storeId;
    };
    handlers.ignored = [storeId, done] {
        logLine(QStringLiteral("DEBUG: Ignoring outdated vector files answer for store ") + storeId);
        if (done)
            done();
    };
    // Besides the rows, decode gives PagedListing the page's ids and cursors; a returned error
    // makes the answer a failure.
    handlers.decode = [storeId, files, inProgress](const HttpResponse &response,
                                                   PagedListing::Page *page) -> std::optional<ServiceError> {
        const DecodeResult<VectorFilesResponse> decoded = decodeVectorFilesResponse(response.body);
        if (!decoded)
            return decoded.error();
        *files = buildVectorFiles(decoded->data, storeId, inProgress.get());
        for (const VectorFile &file : std::as_const(*files))
            page->ids.append(file.id);
        page->firstId = decoded->firstId;
        page->lastId = decoded->lastId;
        page->hasMore = decoded->hasMore;
        return std::nullopt;
    };
    handlers.failed = fail;
    handlers.apply = [this, listing, storeId, storeProfileId, loadMore, files, inProgress,
                      done](const PagedListing::Request &request, const PagedListing::Page &page,
                            const QList<qsizetype> &positions, bool hasMore) {
        ViewModel &vm = m_viewModel;
        vm.setCurrentVectorFilePageFirstId(page.firstId);
        vm.setCurrentVectorFilePageLastId(page.lastId);
        vm.setHasMoreVectorFiles(hasMore);
        logLine(QStringLiteral("DEBUG: Vector files pagination info:"));
        logLine(QStringLiteral("DEBUG: - First ID: ") + idOrNil(page.firstId));
        logLine(QStringLiteral("DEBUG: - Last ID: ") + idOrNil(page.lastId));
        logLine(QStringLiteral("DEBUG: - Has more files: ") + boolText(page.hasMore));

        // Files of earlier pages stay in the polling set; the new page's in-progress ids are added
        // to it.
        if (request.nextPage) {
            // A next page adds to the files being polled; the earlier pages' files stay polled.
            vm.setFilesInProgress(vm.filesInProgress() + *inProgress);
        } else {
            // Emptying first lets the timer stop and start afresh when files are still in progress.
            vm.setFilesInProgress({});
            vm.setFilesInProgress(*inProgress);
        }

        // positions index into this page's decoded files, and atPositions keeps only the rows the
        // listing let through.
        const QList<VectorFile> fresh = atPositions(*files, positions);
        if (loadMore) {
            // notYetListed drops files already in the table, so the logged count can be smaller
            // than the page size.
            const QList<VectorFile> kept = notYetListed(vm.files(), fresh);
            logLine(QStringLiteral("DEBUG: Adding ") + QString::number(kept.size()) +
                    QStringLiteral(" unique files out of ") + QString::number(files->size()) +
                    QStringLiteral(" new files"));
            vm.appendFiles(kept);
        } else {
            vm.setFiles(fresh);
        }
        // The request is finished only after the view model holds the new rows and cursors.
        listing->finish(request);
        logLine(QStringLiteral("DEBUG: Loaded ") + QString::number(files->size()) +
                QStringLiteral(" files. Has more: ") + boolText(page.hasMore));
        // Polling is started only when files are in progress and no timer exists; a running timer
        // is left to go on.
        if (!vm.filesInProgress().isEmpty() && !vm.hasStatusPollingTimer())
            vm.startStatusPolling();
        Q_EMIT vm.listingSucceeded(ListingFailure::Kind::StoreFiles, storeProfileId, storeId);
        if (done)
            done();
    };
    listing->fetch(m_client, *request, *requestUrl, apiKey, &vm, std::move(handlers));
    return true;
}

// A reload asked for while one is out only sets queued; three deletions during one reload still
// lead to a single follow-up reload.
void StoreFilesListing::reloadAfterDeletion(const QString &storeId)
{
    Reload &reload = m_reloads[storeId];
    if (reload.inFlight) {
        reload.queued = true;
        return;
    }
    startReload(storeId);
}

void StoreFilesListing::startReload(const QString &storeId)
{
    // A store no longer shown is not reloaded: its answer would be dropped anyway, and the request
    // would empty the table of the store shown now.
    const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
    if (!selected || selected->id != storeId) {
        m_reloads.remove(storeId);
        return;
    }
    // queued is cleared before sending, so a deletion arriving while this request is out queues
    // exactly one more.
    m_reloads[storeId] = Reload{true, false};
    // If the entry has gone meanwhile, nothing follows; a queued follow-up goes through
    // startReload again and so checks the selection once more.
    const bool sent = fetch(storeId, false, [this, storeId] {
        const auto it = m_reloads.find(storeId);
        if (it == m_reloads.end())
            return;
        if (it->queued)
            startReload(storeId);
        else
            m_reloads.erase(it);
    });
    // Without a request done never runs, so the entry is removed here; left in place with inFlight
    // set, it would turn every later reload of this store into a queued one that never starts.
    if (!sent)
        m_reloads.remove(storeId);
}
