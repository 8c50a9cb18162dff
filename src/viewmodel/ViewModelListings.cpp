// The two paged file listings: the files of a vector store and the files of a profile's account.

#include "api/HttpClient.h"
#include "api/StandardRequest.h"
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
// the whole list, so a long listing is scanned once per page rather than hashed into a new set.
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

// The list followed by the new files, copied once into storage of the final size.
template <typename File> QList<File> appended(const QList<File> &files, const QList<File> &added)
{
    QList<File> all;
    all.reserve(files.size() + added.size());
    all.append(files);
    all.append(added);
    return all;
}

// What the window needs to explain a failed listing; the answer is absent when none came.
ListingFailure listingFailure(ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId,
                              const ServiceError &error, const QUrl &url, const HttpResponse *response)
{
    ListingFailure failure;
    failure.kind = kind;
    failure.profileId = profileId;
    failure.storeId = storeId;
    failure.error = error;
    failure.url = url;
    if (response) {
        failure.connectionError = response->hasTransportError();
        if (!failure.connectionError && response->statusCode) {
            failure.httpStatus = *response->statusCode;
            failure.serviceMessage = errorMessageFromBody(response->body).value_or(QString());
        }
    }
    return failure;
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
    const quint64 token = nextToken();
    const bool nextPage = loadMore && vm.currentVectorFilePageLastId() && vm.hasMoreVectorFiles();
    if (nextPage) {
        const QString lastId = *vm.currentVectorFilePageLastId();
        url += QStringLiteral("?after=") + encodePathComponent(lastId);
        m_loadingMoreFilesHolder = token;
        vm.setIsLoadingMoreVectorFiles(true);
        logLine(QStringLiteral("DEBUG: Loading more vector files with pagination. Using 'after=") + lastId +
                QStringLiteral("'"));
        logLine(QStringLiteral("DEBUG: Current vector files count: ") + QString::number(vm.files().size()));
    } else {
        vm.setCurrentVectorFilePageFirstId(std::nullopt);
        vm.setCurrentVectorFilePageLastId(std::nullopt);
        vm.setHasMoreVectorFiles(false);
        m_loadingFilesHolder = token;
        vm.setIsLoadingFiles(true);
        if (loadMore) {
            logLine(QStringLiteral("DEBUG: Loading vector files without clearing existing files"));
        } else {
            vm.setFiles({});
            logLine(QStringLiteral("DEBUG: Loading initial set of vector files (clearing existing files)"));
        }
    }
    logLine(QStringLiteral("DEBUG: Making files request to: '") + url + QStringLiteral("'"));
    logLine(QStringLiteral("DEBUG: API Key (first 5 chars): '") + apiKey.left(5) + QStringLiteral("...'"));
    m_vectorFilesToken = token;

    auto lowerFlag = [this, nextPage] {
        if (nextPage)
            m_viewModel.setIsLoadingMoreVectorFiles(false);
        else
            m_viewModel.setIsLoadingFiles(false);
    };
    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    const QUuid storeProfileId = vm.selectedVectorStore() && vm.selectedVectorStore()->id == storeId
                                     ? vm.selectedVectorStore()->profileId
                                     : vm.selectedProfileId().value_or(QUuid());
    auto fail = [this, lowerFlag, done, storeId, storeProfileId, requestUrl](const ServiceError &error,
                                                                             const HttpResponse *response) {
        logLine(QStringLiteral("API Error fetching files: ") + error.description);
        m_viewModel.setError(error);
        lowerFlag();
        Q_EMIT m_viewModel.listingFailed(listingFailure(ListingFailure::Kind::StoreFiles, storeProfileId, storeId,
                                                        error, requestUrl.value_or(QUrl()), response));
        if (done)
            done();
    };

    if (!requestUrl) {
        QTimer::singleShot(0, &vm, [fail] { fail(ServiceError::invalidUrl(), nullptr); });
        return true;
    }
    m_httpClient->send(
        "GET", makeStandardRequest(*requestUrl, apiKey), QByteArray(), &vm,
        [this, storeId, storeProfileId, loadMore, nextPage, token, lowerFlag, fail,
         done](const HttpResponse &response) {
            ViewModel &vm = m_viewModel;
            if (!response.hasTransportError())
                logResponseDump(QStringLiteral("VECTOR FILES"), response.body, response.statusCode, response.headers);

            const bool storeStillSelected = vm.selectedVectorStore() && vm.selectedVectorStore()->id == storeId;
            if (token != m_vectorFilesToken || !storeStillSelected) {
                logLine(QStringLiteral("DEBUG: Ignoring outdated vector files answer for store ") + storeId);
                const quint64 holder = nextPage ? m_loadingMoreFilesHolder : m_loadingFilesHolder;
                if (holder == token)
                    lowerFlag();
                if (done)
                    done();
                return;
            }
            if (response.hasTransportError()) {
                fail(transportError(response), &response);
                return;
            }
            const DecodeResult<VectorFilesResponse> page = decodeVectorFilesResponse(response.body);
            if (!page) {
                fail(page.error(), &response);
                return;
            }

            vm.setCurrentVectorFilePageFirstId(page->firstId);
            vm.setCurrentVectorFilePageLastId(page->lastId);
            vm.setHasMoreVectorFiles(page->hasMore);
            logLine(QStringLiteral("DEBUG: Vector files pagination info:"));
            logLine(QStringLiteral("DEBUG: - First ID: ") + idOrNil(page->firstId));
            logLine(QStringLiteral("DEBUG: - Last ID: ") + idOrNil(page->lastId));
            logLine(QStringLiteral("DEBUG: - Has more files: ") + boolText(page->hasMore));

            QSet<QString> inProgress;
            const QList<VectorFile> converted = buildVectorFiles(page->data, storeId, &inProgress);
            if (nextPage) {
                // A next page adds to the files being polled; the earlier pages' files stay polled.
                vm.setFilesInProgress(vm.filesInProgress() + inProgress);
            } else {
                // Emptying first lets the timer stop and start afresh when files are still in progress.
                vm.setFilesInProgress({});
                vm.setFilesInProgress(inProgress);
            }

            if (loadMore) {
                const QList<VectorFile> kept = notYetListed(vm.files(), converted);
                logLine(QStringLiteral("DEBUG: Adding ") + QString::number(kept.size()) +
                        QStringLiteral(" unique files out of ") + QString::number(converted.size()) +
                        QStringLiteral(" new files"));
                vm.setFiles(appended(vm.files(), kept));
            } else {
                vm.setFiles(converted);
            }
            lowerFlag();
            logLine(QStringLiteral("DEBUG: Loaded ") + QString::number(converted.size()) +
                    QStringLiteral(" files. Has more: ") + boolText(page->hasMore));
            if (!vm.filesInProgress().isEmpty() && !vm.hasStatusPollingTimer())
                vm.startStatusPolling();
            Q_EMIT vm.listingSucceeded(ListingFailure::Kind::StoreFiles, storeProfileId, storeId);
            if (done)
                done();
        });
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
    QString url = cleanBaseUrl(profile.baseUrl) + QStringLiteral("/v1/files");
    const quint64 token = nextToken();
    const bool nextPage = loadMore && vm.currentProfileFilePageLastId() && vm.hasMoreProfileFiles();
    if (nextPage) {
        const QString lastId = *vm.currentProfileFilePageLastId();
        url += QStringLiteral("?after=") + encodePathComponent(lastId);
        m_loadingMoreProfileFilesHolder = token;
        vm.setIsLoadingMoreProfileFiles(true);
        logLine(QStringLiteral("DEBUG: Loading more profile files with pagination. Using 'after=") + lastId +
                QStringLiteral("'"));
        logLine(QStringLiteral("DEBUG: Current profile files count: ") +
                QString::number(std::count_if(vm.profileFiles().cbegin(), vm.profileFiles().cend(), ofProfile)));
    } else {
        vm.setCurrentProfileFilePageFirstId(std::nullopt);
        vm.setCurrentProfileFilePageLastId(std::nullopt);
        vm.setHasMoreProfileFiles(false);
        m_loadingProfileFilesHolder = token;
        vm.setIsLoadingProfileFiles(true);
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
    m_profileFilesToken.insert(profileId, token);

    auto lowerFlag = [this, nextPage] {
        if (nextPage)
            m_viewModel.setIsLoadingMoreProfileFiles(false);
        else
            m_viewModel.setIsLoadingProfileFiles(false);
    };
    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    auto fail = [this, lowerFlag, profileId, requestUrl](const ServiceError &error, const HttpResponse *response) {
        logLine(QStringLiteral("API Error fetching profile files: ") + error.description);
        m_viewModel.setError(error);
        lowerFlag();
        Q_EMIT m_viewModel.listingFailed(listingFailure(ListingFailure::Kind::ProfileFiles, profileId, QString(), error,
                                                        requestUrl.value_or(QUrl()), response));
    };

    if (!requestUrl) {
        QTimer::singleShot(0, &vm, [fail] { fail(ServiceError::invalidUrl(), nullptr); });
        return;
    }
    m_httpClient->send(
        "GET", makeStandardRequest(*requestUrl, profile.apiKey), QByteArray(), &vm,
        [this, profile, loadMore, nextPage, token, lowerFlag, fail, ofProfile](const HttpResponse &response) {
            ViewModel &vm = m_viewModel;
            if (!response.hasTransportError())
                logResponseDump(QStringLiteral("PROFILE FILES"), response.body, response.statusCode, response.headers);

            const QList<ApiProfile> &profiles = vm.profiles();
            const bool profileExists = std::any_of(profiles.cbegin(), profiles.cend(),
                                                   [&](const ApiProfile &p) { return p.id == profile.id; });
            if (token != m_profileFilesToken.value(profile.id) || !profileExists) {
                logLine(QStringLiteral("DEBUG: Ignoring outdated profile files answer for profile ") + profile.name);
                const quint64 holder = nextPage ? m_loadingMoreProfileFilesHolder : m_loadingProfileFilesHolder;
                if (holder == token)
                    lowerFlag();
                return;
            }
            if (response.hasTransportError()) {
                fail(transportError(response), &response);
                return;
            }
            const DecodeResult<ProfileFilesResponse> page = decodeProfileFilesResponse(response.body);
            if (!page) {
                fail(page.error(), &response);
                return;
            }

            vm.setCurrentProfileFilePageFirstId(page->firstId);
            vm.setCurrentProfileFilePageLastId(page->lastId);
            vm.setHasMoreProfileFiles(page->hasMore);
            logLine(QStringLiteral("DEBUG: Profile files pagination info:"));
            logLine(QStringLiteral("DEBUG: - First ID: ") + idOrNil(page->firstId));
            logLine(QStringLiteral("DEBUG: - Last ID: ") + idOrNil(page->lastId));
            logLine(QStringLiteral("DEBUG: - Has more files: ") + boolText(page->hasMore));

            QList<ProfileFile> converted;
            converted.reserve(page->data.size());
            for (const ProfileFileData &entry : page->data)
                converted.append(buildProfileFile(entry, profile.id));

            if (loadMore) {
                const QList<ProfileFile> kept = notYetListed(vm.profileFiles(), converted);
                logLine(QStringLiteral("DEBUG: Adding ") + QString::number(kept.size()) +
                        QStringLiteral(" unique profile files out of ") + QString::number(converted.size()) +
                        QStringLiteral(" new files"));
                vm.setProfileFiles(appended(vm.profileFiles(), kept));
            } else {
                QList<ProfileFile> files = vm.profileFiles();
                files.removeIf(ofProfile);
                files.append(converted);
                vm.setProfileFiles(files);
            }
            lowerFlag();
            logLine(QStringLiteral("DEBUG: Loaded ") + QString::number(converted.size()) +
                    QStringLiteral(" profile files. Has more: ") + boolText(page->hasMore));
            Q_EMIT vm.listingSucceeded(ListingFailure::Kind::ProfileFiles, profile.id, QString());
        });
}
