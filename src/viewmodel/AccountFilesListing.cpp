/*
 * Fetches one profile's files a page at a time and merges them into the view model. fetch finds
 * the profile, keeps one PagedListing per profile, and starts either a first page or a next page
 * after the stored last id. It then hands the listing handlers to decode, check and apply the
 * answer. apply moves the page's new files out and feeds them to the view model in slices through
 * applySlice, one per event-loop turn. The paging facts are set, and the request finished, only
 * with the last slice.
 */
#include "viewmodel/AccountFilesListing.h"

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

// Both loading flags are shared with every PagedListing this object creates and forward their
// state to the view model.
AccountFilesListing::AccountFilesListing(ViewModel &viewModel, HttpClient &client, int maxPages)
    : m_viewModel(viewModel), m_client(client), m_maxPages(maxPages),
      m_flag(std::make_shared<LoadingFlag>([&viewModel](bool on) { viewModel.setIsLoadingProfileFiles(on); })),
      m_moreFlag(std::make_shared<LoadingFlag>([&viewModel](bool on) { viewModel.setIsLoadingMoreProfileFiles(on); }))
{}

AccountFilesListing::~AccountFilesListing() = default;

// Existing listings take the new limit now, and listings created later take it from m_maxPages.
void AccountFilesListing::setMaxPages(int pages)
{
    m_maxPages = pages;
    for (const std::shared_ptr<PagedListing> &listing : std::as_const(m_listings))
        listing->setMaxPages(pages);
}

LoadingFlag &AccountFilesListing::flag() const
{
    return *m_flag;
}

void AccountFilesListing::fetch(const QUuid &profileId, bool loadMore)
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
    // No listing state is touched when offline; only the error is set.
    if (!vm.isNetworkReachable()) {
        vm.setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping profile files request"));
        return;
    }
    auto ofProfile = [profileId](const ProfileFile &file) { return file.profileId == profileId; };
    // One listing per profile, created on first fetch and reused, so a later request for the
    // profile can make an earlier answer outdated.
    std::shared_ptr<PagedListing> &slot = m_listings[profileId];
    if (!slot)
        slot = std::make_shared<PagedListing>(m_flag, m_moreFlag, m_maxPages);
    const std::shared_ptr<PagedListing> listing = slot;
    QString url = cleanBaseUrl(profile.baseUrl) + QStringLiteral("/v1/files");
    std::optional<PagedListing::Request> request;
    // Continuing needs both a stored last id and a known further page; otherwise a first page is
    // fetched, even when loadMore is true.
    if (loadMore && vm.currentProfileFilePageLastId() && vm.hasMoreProfileFiles()) {
        const QString lastId = *vm.currentProfileFilePageLastId();
        request = listing->startNextPage(lastId);
        // When the listing will not start a next page, the load-more row is switched off and
        // nothing is sent.
        if (!request) {
            vm.setHasMoreProfileFiles(false);
            return;
        }
        url += QStringLiteral("?after=") + encodePathComponent(lastId);
        logLine(QStringLiteral("DEBUG: Loading more profile files with pagination. Using 'after=") + lastId +
                QStringLiteral("'"));
        logLine(QStringLiteral("DEBUG: Current profile files count: ") +
                QString::number(vm.profileFileCount(profileId)));
    } else {
        vm.setCurrentProfileFilePageFirstId(std::nullopt);
        vm.setCurrentProfileFilePageLastId(std::nullopt);
        vm.setHasMoreProfileFiles(false);
        QStringList kept;
        // With loadMore but no cursor, the profile's files stay, and their ids go to the listing
        // so only files not already shown come back as new.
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
            // A plain refresh drops only this profile's files at once; other profiles' files stay.
            QList<ProfileFile> files = vm.profileFiles().toList();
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
    // The request already started must still be finished, so the invalid-URL failure runs on the
    // next event-loop turn through the same fail path as a failed answer.
    if (!requestUrl) {
        QTimer::singleShot(0, &vm, [fail, request = *request] { fail(request, ServiceError::invalidUrl(), nullptr); });
        return;
    }

    // Shared by decode, which fills it, and apply, which moves the new files out of it by
    // position.
    auto files = std::make_shared<QList<ProfileFile>>();
    PagedListing::Handlers handlers;
    handlers.received = [](const HttpResponse &response) {
        if (!response.hasTransportError())
            logResponseDump(QStringLiteral("PROFILE FILES"), response.body, response.statusCode, response.headers);
    };
    // An answer for a profile removed meanwhile is ignored.
    handlers.stillApplies = [this, profileId] { return m_viewModel.hasProfile(profileId); };
    handlers.ignored = [name = profile.name] {
        logLine(QStringLiteral("DEBUG: Ignoring outdated profile files answer for profile ") + name);
    };
    // Files and page ids are appended together, so a position indexes both.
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
    handlers.apply = [this, listing, profileId, loadMore, files, ofProfile,
                      profileName = profile.name](const PagedListing::Request &request, const PagedListing::Page &page,
                                                  const QList<qsizetype> &positions, bool hasMore) {
        ViewModel &vm = m_viewModel;
        logLine(QStringLiteral("DEBUG: Profile files pagination info:"));
        logLine(QStringLiteral("DEBUG: - First ID: ") + idOrNil(page.firstId));
        logLine(QStringLiteral("DEBUG: - Last ID: ") + idOrNil(page.lastId));
        logLine(QStringLiteral("DEBUG: - Has more files: ") + boolText(page.hasMore));

        // The listing kept each id once, the ids of files it listed earlier and of those kept from an
        // earlier listing included, so its positions are the page's new files: no second set of ids.
        auto slices = std::make_shared<PageSlices>();
        slices->request = request;
        slices->profileName = profileName;
        // The decoded files are this answer's alone: moved, not copied.
        slices->fresh.reserve(positions.size());
        for (const qsizetype index : positions)
            slices->fresh.append(std::move((*files)[index]));
        // The whole decoded page, duplicates included; used only in the final log line.
        slices->pageSize = files->size();
        slices->firstId = page.firstId;
        slices->lastId = page.lastId;
        slices->hasMore = hasMore;
        slices->pageHasMore = page.hasMore;
        if (loadMore) {
            logLine(QStringLiteral("DEBUG: Adding ") + QString::number(slices->fresh.size()) +
                    QStringLiteral(" unique profile files out of ") + QString::number(files->size()) +
                    QStringLiteral(" new files"));
        } else {
            // The first slice replaces the profile's files; the others are appended to it.
            QList<ProfileFile> all = vm.profileFiles().toList();
            all.removeIf(ofProfile);
            // Say the slice size were 500 and a page had 1,200 new files. Then 500 go into the
            // replacement list, set at once, and applySlice appends 500 to 1,000 on the next turn
            // and the last 200 after. With 300 new files, first is 300 and the whole replacement
            // waits for applySlice.
            const qsizetype first = std::min(slices->fresh.size(), sliceFiles);
            for (qsizetype i = 0; i < first; ++i)
                all.append(std::move(slices->fresh[i]));
            slices->next = first;
            if (first < slices->fresh.size()) {
                // A page cut in slices: the table starts from its first rows, the rest follow.
                vm.setProfileFiles(all);
                QTimer::singleShot(0, &vm,
                                   [this, listing, profileId, slices] { applySlice(listing, profileId, slices); });
                return;
            }
            slices->replacement = std::move(all);
        }
        applySlice(listing, profileId, slices);
    };
    // The view model serves as the context object for the answer's callbacks.
    listing->fetch(m_client, *request, *requestUrl, profile.apiKey, &vm, std::move(handlers));
}

void AccountFilesListing::applySlice(const std::shared_ptr<PagedListing> &listing, const QUuid &profileId,
                                     const std::shared_ptr<PageSlices> &slices)
{
    ViewModel &vm = m_viewModel;
    // A newer request (another listing of the profile, a refresh) or a removed profile makes the rest of
    // the page outdated, as if it had come late.
    if (!listing->isNewest(slices->request) || !vm.hasProfile(profileId)) {
        logLine(QStringLiteral("DEBUG: Ignoring outdated profile files answer for profile ") + slices->profileName);
        // Dropped rather than finished, so an outdated answer does not count as this listing's
        // result.
        listing->drop(slices->request);
        return;
    }
    const qsizetype end = std::min(slices->fresh.size(), slices->next + sliceFiles);
    if (end < slices->fresh.size()) {
        vm.appendProfileFiles(slices->take(end));
        slices->next = end;
        QTimer::singleShot(0, &vm, [this, listing, profileId, slices] { applySlice(listing, profileId, slices); });
        return;
    }
    // The last slice: the paging facts change with it, so the load-more row and the flags follow the
    // files they speak of.
    vm.setCurrentProfileFilePageFirstId(slices->firstId);
    vm.setCurrentProfileFilePageLastId(slices->lastId);
    vm.setHasMoreProfileFiles(slices->hasMore);
    if (slices->replacement)
        vm.setProfileFiles(*slices->replacement);
    else
        vm.appendProfileFiles(slices->take(slices->fresh.size()));
    // Finished only once the last slice is in, then success is signalled once per page.
    listing->finish(slices->request);
    logLine(QStringLiteral("DEBUG: Loaded ") + QString::number(slices->pageSize) +
            QStringLiteral(" profile files. Has more: ") + boolText(slices->pageHasMore));
    Q_EMIT vm.listingSucceeded(ListingFailure::Kind::ProfileFiles, profileId, QString());
}
