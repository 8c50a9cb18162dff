// The two paged file listings: the files of a vector store and the files of a profile's account.

#include "api/HttpClient.h"
#include "api/LoadingFlag.h"
#include "api/PagedListing.h"
#include "model/BaseUrl.h"
#include "model/RecordBuilding.h"
#include "model/ResponseDump.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ServiceOperations.h"
#include "viewmodel/ViewModel.h"

#include <QTimer>

namespace {

QString idOrNil(const std::optional<QString> &id)
{
    return id ? *id : QStringLiteral("nil");
}

// The files of a page whose ids are not listed yet, in page order. The set is made of the page, not of
// the whole list, so a long listing is scanned once per page rather than hashed into a new set. The
// listing itself already keeps each id once; this also leaves out files listed by other means.
template <typename File> QList<File> notYetListed(const QList<File> &listed, const QList<File> &page)
{
    QSet<QString> pageIds;
    pageIds.reserve(page.size());
    for (const File &file : page)
        pageIds.insert(file.id);
    QSet<QString> seen;
    for (const File &file : listed) {
        if (pageIds.contains(file.id))
            seen.insert(file.id);
    }
    if (seen.isEmpty())
        return page;
    QList<File> kept;
    for (const File &file : page) {
        if (!seen.contains(file.id))
            kept.append(file);
    }
    return kept;
}

// The entries of a page at the positions the listing kept.
template <typename Entry> QList<Entry> atPositions(const QList<Entry> &entries, const QList<qsizetype> &positions)
{
    QList<Entry> picked;
    picked.reserve(positions.size());
    for (const qsizetype index : positions)
        picked.append(entries.at(index));
    return picked;
}

// The list followed by the new files, copied once into storage of the final size.
template <typename File> QList<File> appended(const QList<File> &files, const QList<File> &added)
{
    QList<File> all;
    all.reserve(files.size() + added.size());
    all.append(files);
    all.append(added);
    return all;
}

} // namespace

void ViewModel::fetchVectorFiles(const QString &storeId, bool loadMore)
{
    m_service->fetchVectorFiles(storeId, loadMore, {});
}

void ViewModel::loadMoreVectorFiles()
{
    if (m_selectedVectorStore && m_hasMoreVectorFiles && !m_isLoadingMoreVectorFiles)
        fetchVectorFiles(m_selectedVectorStore->id, true);
}

void ViewModel::fetchProfileFiles(const QUuid &profileId, bool loadMore)
{
    m_service->fetchProfileFiles(profileId, loadMore);
}

void ViewModel::loadMoreProfileFiles()
{
    if (m_selectedProfileId && m_hasMoreProfileFiles && !m_isLoadingMoreProfileFiles)
        fetchProfileFiles(*m_selectedProfileId, true);
}

bool ServiceOperations::fetchVectorFiles(const QString &storeId, bool loadMore, std::function<void()> done)
{
    ViewModel &vm = m_viewModel;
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
    if (loadMore && vm.currentVectorFilePageLastId() && vm.hasMoreVectorFiles()) {
        const QString lastId = *vm.currentVectorFilePageLastId();
        request = m_vectorFiles->startNextPage(lastId);
        if (!request) {
            vm.setHasMoreVectorFiles(false);
            return false;
        }
        url += QStringLiteral("?after=") + encodePathComponent(lastId);
        logLine(QStringLiteral("DEBUG: Loading more vector files with pagination. Using 'after=") + lastId +
                QStringLiteral("'"));
        logLine(QStringLiteral("DEBUG: Current vector files count: ") + QString::number(vm.files().size()));
    } else {
        vm.setCurrentVectorFilePageFirstId(std::nullopt);
        vm.setCurrentVectorFilePageLastId(std::nullopt);
        vm.setHasMoreVectorFiles(false);
        QStringList kept;
        if (loadMore) {
            for (const VectorFile &file : vm.files())
                kept.append(file.id);
        }
        request = m_vectorFiles->startFirstPage(QStringLiteral("vector files of store ") + storeId, kept);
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
    const QUuid storeProfileId = vm.selectedVectorStore() && vm.selectedVectorStore()->id == storeId
                                     ? vm.selectedVectorStore()->profileId
                                     : vm.selectedProfileId().value_or(QUuid());
    const std::shared_ptr<PagedListing> listing = m_vectorFiles;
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
        QTimer::singleShot(0, &vm, [fail, request = *request] { fail(request, ServiceError::invalidUrl(), nullptr); });
        return true;
    }

    auto files = std::make_shared<QList<VectorFile>>();
    auto inProgress = std::make_shared<QSet<QString>>();
    PagedListing::Handlers handlers;
    handlers.received = [](const HttpResponse &response) {
        if (!response.hasTransportError())
            logResponseDump(QStringLiteral("VECTOR FILES"), response.body, response.statusCode, response.headers);
    };
    handlers.stillApplies = [this, storeId] {
        const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
        return selected && selected->id == storeId;
    };
    handlers.ignored = [storeId, done] {
        logLine(QStringLiteral("DEBUG: Ignoring outdated vector files answer for store ") + storeId);
        if (done)
            done();
    };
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

        if (request.nextPage) {
            // A next page adds to the files being polled; the earlier pages' files stay polled.
            vm.setFilesInProgress(vm.filesInProgress() + *inProgress);
        } else {
            // Emptying first lets the timer stop and start afresh when files are still in progress.
            vm.setFilesInProgress({});
            vm.setFilesInProgress(*inProgress);
        }

        const QList<VectorFile> fresh = atPositions(*files, positions);
        if (loadMore) {
            const QList<VectorFile> kept = notYetListed(vm.files(), fresh);
            logLine(QStringLiteral("DEBUG: Adding ") + QString::number(kept.size()) +
                    QStringLiteral(" unique files out of ") + QString::number(files->size()) +
                    QStringLiteral(" new files"));
            vm.setFiles(appended(vm.files(), kept));
        } else {
            vm.setFiles(fresh);
        }
        listing->finish(request);
        logLine(QStringLiteral("DEBUG: Loaded ") + QString::number(files->size()) +
                QStringLiteral(" files. Has more: ") + boolText(page.hasMore));
        if (!vm.filesInProgress().isEmpty() && !vm.hasStatusPollingTimer())
            vm.startStatusPolling();
        Q_EMIT vm.listingSucceeded(ListingFailure::Kind::StoreFiles, storeProfileId, storeId);
        if (done)
            done();
    };
    listing->fetch(*m_httpClient, *request, *requestUrl, apiKey, &vm, std::move(handlers));
    return true;
}

void ServiceOperations::fetchProfileFiles(const QUuid &profileId, bool loadMore)
{
    ViewModel &vm = m_viewModel;
    const QList<ApiProfile> &profiles = vm.profiles();
    const auto found = std::find_if(profiles.cbegin(), profiles.cend(),
                                    [&](const ApiProfile &profile) { return profile.id == profileId; });
    if (found == profiles.cend()) {
        logLine(QStringLiteral("DEBUG: No profile found with ID ") + uuidText(profileId));
        return;
    }
    const ApiProfile profile = *found;
    vm.setSelectedProfileId(profileId);
    if (!vm.isNetworkReachable()) {
        vm.setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping profile files request"));
        return;
    }
    auto ofProfile = [profileId](const ProfileFile &file) { return file.profileId == profileId; };
    std::shared_ptr<PagedListing> &slot = m_profileFiles[profileId];
    if (!slot)
        slot = std::make_shared<PagedListing>(m_profileFilesFlag, m_moreProfileFilesFlag, m_maxListingPages);
    const std::shared_ptr<PagedListing> listing = slot;
    QString url = cleanBaseUrl(profile.baseUrl) + QStringLiteral("/v1/files");
    std::optional<PagedListing::Request> request;
    if (loadMore && vm.currentProfileFilePageLastId() && vm.hasMoreProfileFiles()) {
        const QString lastId = *vm.currentProfileFilePageLastId();
        request = listing->startNextPage(lastId);
        if (!request) {
            vm.setHasMoreProfileFiles(false);
            return;
        }
        url += QStringLiteral("?after=") + encodePathComponent(lastId);
        logLine(QStringLiteral("DEBUG: Loading more profile files with pagination. Using 'after=") + lastId +
                QStringLiteral("'"));
        logLine(QStringLiteral("DEBUG: Current profile files count: ") +
                QString::number(std::count_if(vm.profileFiles().cbegin(), vm.profileFiles().cend(), ofProfile)));
    } else {
        vm.setCurrentProfileFilePageFirstId(std::nullopt);
        vm.setCurrentProfileFilePageLastId(std::nullopt);
        vm.setHasMoreProfileFiles(false);
        QStringList kept;
        if (loadMore) {
            for (const ProfileFile &file : vm.profileFiles()) {
                if (ofProfile(file))
                    kept.append(file.id);
            }
        }
        request = listing->startFirstPage(QStringLiteral("profile files for profile ") + profile.name, kept);
        if (loadMore) {
            logLine(QStringLiteral("DEBUG: Loading profile files without clearing existing files"));
        } else {
            QList<ProfileFile> files = vm.profileFiles();
            const qsizetype removed = files.removeIf(ofProfile);
            vm.setProfileFiles(files);
            logLine(QStringLiteral("DEBUG: Loading initial set of profile files (clearing ") +
                    QString::number(removed) + QStringLiteral(" existing files)"));
        }
    }
    logLine(QStringLiteral("DEBUG: Fetching profile files from: '") + url + QStringLiteral("'"));

    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    auto fail = [this, listing, profileId, requestUrl](const PagedListing::Request &request, const ServiceError &error,
                                                       const HttpResponse *response) {
        logLine(QStringLiteral("API Error fetching profile files: ") + error.description);
        m_viewModel.setError(error);
        listing->finish(request);
        Q_EMIT m_viewModel.listingFailed(ListingFailure::of(ListingFailure::Kind::ProfileFiles, profileId, QString(),
                                                            error, requestUrl.value_or(QUrl()), response));
    };
    if (!requestUrl) {
        QTimer::singleShot(0, &vm, [fail, request = *request] { fail(request, ServiceError::invalidUrl(), nullptr); });
        return;
    }

    auto files = std::make_shared<QList<ProfileFile>>();
    PagedListing::Handlers handlers;
    handlers.received = [](const HttpResponse &response) {
        if (!response.hasTransportError())
            logResponseDump(QStringLiteral("PROFILE FILES"), response.body, response.statusCode, response.headers);
    };
    handlers.stillApplies = [this, profileId] { return m_viewModel.hasProfile(profileId); };
    handlers.ignored = [name = profile.name] {
        logLine(QStringLiteral("DEBUG: Ignoring outdated profile files answer for profile ") + name);
    };
    handlers.decode = [profileId, files](const HttpResponse &response,
                                         PagedListing::Page *page) -> std::optional<ServiceError> {
        const DecodeResult<ProfileFilesResponse> decoded = decodeProfileFilesResponse(response.body);
        if (!decoded)
            return decoded.error();
        files->reserve(decoded->data.size());
        for (const ProfileFileData &entry : decoded->data) {
            files->append(buildProfileFile(entry, profileId));
            page->ids.append(entry.id);
        }
        page->firstId = decoded->firstId;
        page->lastId = decoded->lastId;
        page->hasMore = decoded->hasMore;
        return std::nullopt;
    };
    handlers.failed = fail;
    handlers.apply = [this, listing, profileId, loadMore, files,
                      ofProfile](const PagedListing::Request &request, const PagedListing::Page &page,
                                 const QList<qsizetype> &positions, bool hasMore) {
        ViewModel &vm = m_viewModel;
        vm.setCurrentProfileFilePageFirstId(page.firstId);
        vm.setCurrentProfileFilePageLastId(page.lastId);
        vm.setHasMoreProfileFiles(hasMore);
        logLine(QStringLiteral("DEBUG: Profile files pagination info:"));
        logLine(QStringLiteral("DEBUG: - First ID: ") + idOrNil(page.firstId));
        logLine(QStringLiteral("DEBUG: - Last ID: ") + idOrNil(page.lastId));
        logLine(QStringLiteral("DEBUG: - Has more files: ") + boolText(page.hasMore));

        const QList<ProfileFile> fresh = atPositions(*files, positions);
        if (loadMore) {
            const QList<ProfileFile> kept = notYetListed(vm.profileFiles(), fresh);
            logLine(QStringLiteral("DEBUG: Adding ") + QString::number(kept.size()) +
                    QStringLiteral(" unique profile files out of ") + QString::number(files->size()) +
                    QStringLiteral(" new files"));
            vm.setProfileFiles(appended(vm.profileFiles(), kept));
        } else {
            QList<ProfileFile> all = vm.profileFiles();
            all.removeIf(ofProfile);
            all.append(fresh);
            vm.setProfileFiles(all);
        }
        listing->finish(request);
        logLine(QStringLiteral("DEBUG: Loaded ") + QString::number(files->size()) +
                QStringLiteral(" profile files. Has more: ") + boolText(page.hasMore));
        Q_EMIT vm.listingSucceeded(ListingFailure::Kind::ProfileFiles, profileId, QString());
    };
    listing->fetch(*m_httpClient, *request, *requestUrl, profile.apiKey, &vm, std::move(handlers));
}
