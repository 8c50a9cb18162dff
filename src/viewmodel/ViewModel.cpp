#include "viewmodel/ViewModel.h"

#include "platform/KeychainSecretStore.h"
#include "platform/ReachabilityMonitor.h"
#include "platform/SettingsStore.h"
#include "util/Log.h"
#include "viewmodel/ProfileStore.h"
#include "viewmodel/ViewModelParts.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

ViewModel::Parts::Parts(ViewModel &viewModel, int maxListingPages)
    : client(std::make_unique<HttpClient>()),
      stores(std::make_unique<StoreListing>(viewModel, *client, maxListingPages)),
      storeFiles(std::make_unique<StoreFilesListing>(viewModel, *client, maxListingPages)),
      accountFiles(std::make_unique<AccountFilesListing>(viewModel, *client, maxListingPages)),
      statusWatch(std::make_unique<StatusWatch>(viewModel, *client)),
      uploads(std::make_unique<UploadSteps>(*client, viewModel)),
      fileNames(std::make_unique<FileNameResolver>(*client)),
      sweep(std::make_unique<StoreFilesSweep>(*client, membership)),
      storeRefresh(std::make_unique<StoreRefresh>(viewModel, *client)),
      failedListings(std::make_unique<FailedListings>(viewModel)), maxListingPages(maxListingPages)
{}

ViewModel::ViewModel(const ViewModelConfig &config, QObject *parent)
    : QObject(parent), m_rememberSelection(config.rememberSelection)
{
    // The published properties start at their initial values (member initialisers).

    // The secret store. Synchronisation and the access group are kept for their place in the
    // sequence; the Secret Service has neither.
    m_keychain = std::make_unique<KeychainSecretStore>(config.secretServiceName, config.secretStoreTimeLimitMs);
    m_keychain->setSynchronizable(true);
    const QString bundleIdentifier = QCoreApplication::applicationName();
    m_keychain->setAccessGroup(bundleIdentifier.isEmpty() ? std::nullopt : std::optional<QString>(bundleIdentifier));

    // The reachability monitor; absent where no backend loads, and isNetworkReachable stays true.
    // Loading its backend (a plugin and the desktop's network service) takes tens of milliseconds,
    // so it is made once the event loop runs, after the window has been shown; its first report came
    // through the event loop before as well.
    if (config.useReachabilityMonitor) {
        QTimer::singleShot(0, this, [this] {
            m_reachabilityManager = ReachabilityMonitor::create();
            if (!m_reachabilityManager)
                return;
            connect(m_reachabilityManager.get(), &ReachabilityMonitor::statusReported, this,
                    &ViewModel::handleReachabilityStatus);
            m_reachabilityManager->start();
        });
    }

    // No timer, the default polling period (the status watch's own), the paging properties at their
    // initial values (member initialisers); the settings copy and the objects of each topic.
    m_settings = std::make_unique<SettingsStore>(config.settingsPath);
    m_profileStore = std::make_unique<ProfileStore>(*m_keychain, *m_settings);
    m_parts = std::make_unique<Parts>(*this, std::max(1, config.maxListingPages));

    loadProfiles();

    // Reconcile the selection with the loaded list.
    const auto selected = std::find_if(m_profiles.cbegin(), m_profiles.cend(), [this](const ApiProfile &p) {
        return m_selectedProfileId && p.id == *m_selectedProfileId;
    });
    if (selected != m_profiles.cend()) {
        setApiKey(selected->apiKey);
        setBaseUrl(selected->baseUrl);
    } else if (!m_profiles.isEmpty()) {
        const ApiProfile first = m_profiles.first();
        setApiKey(first.apiKey);
        setBaseUrl(first.baseUrl);
        setSelectedProfileId(first.id);
    }

    // The pipelines, each run once at once with the current value, as a subscription would.
    connect(this, &ViewModel::selectedVectorStoreChanged, this, &ViewModel::storePipeline);
    storePipeline();
    connect(this, &ViewModel::filesInProgressChanged, this, &ViewModel::pollingPipeline);
    pollingPipeline();
    connect(this, &ViewModel::selectedProfileIdChanged, this, &ViewModel::selectionPipeline);
    selectionPipeline();
}

ViewModel::~ViewModel() = default;

void ViewModel::storePipeline()
{
    if (m_selectedVectorStore)
        fetchVectorFiles(m_selectedVectorStore->id, false);
}

void ViewModel::pollingPipeline()
{
    if (!m_filesInProgress.isEmpty()) {
        if (!m_parts->statusWatch->isRunning())
            startStatusPolling();
        return;
    }
    m_parts->statusWatch->stop();
}

void ViewModel::selectionPipeline()
{
    if (!m_selectedProfileId)
        return;
    const QUuid id = *m_selectedProfileId;
    const auto found =
        std::find_if(m_profiles.cbegin(), m_profiles.cend(), [&id](const ApiProfile &p) { return p.id == id; });
    if (found == m_profiles.cend())
        return;
    const ApiProfile profile = *found;
    setApiKey(profile.apiKey);
    setBaseUrl(profile.baseUrl);
    if (!m_rememberSelection)
        return;
    // Nothing here needs the outcome, and at start-up this runs before the window is built.
    m_profileStore->writeSecretTextInBackground(QString::fromLatin1(ProfileStore::selectedProfileIdKey), uuidText(id));
}

void ViewModel::handleReachabilityStatus(Reachability::Status status)
{
    switch (status) {
    case Reachability::Status::Unknown:
        setIsNetworkReachable(false);
        logLine(QStringLiteral("DEBUG: Network reachability unknown"));
        break;
    case Reachability::Status::NotReachable:
        setIsNetworkReachable(false);
        logLine(QStringLiteral("DEBUG: Network is NOT reachable"));
        break;
    case Reachability::Status::Reachable:
        setIsNetworkReachable(true);
        logLine(QStringLiteral("DEBUG: Network is reachable"));
        break;
    }
}

int ViewModel::maxListingPages() const
{
    return m_parts->maxListingPages;
}

void ViewModel::setMaxListingPages(int pages)
{
    m_parts->maxListingPages = std::max(1, pages);
    m_parts->stores->setMaxPages(m_parts->maxListingPages);
    m_parts->storeFiles->setMaxPages(m_parts->maxListingPages);
    m_parts->accountFiles->setMaxPages(m_parts->maxListingPages);
}

FileNameResolver &ViewModel::fileNames() const
{
    return *m_parts->fileNames;
}

StoreRefresh &ViewModel::storeRefresh() const
{
    return *m_parts->storeRefresh;
}

void ViewModel::noteStoreChanged(const QString &storeId, const QUuid &profileId)
{
    m_parts->storeRefresh->storeChanged(storeId, profileId);
}

FailedListings &ViewModel::failedListings() const
{
    return *m_parts->failedListings;
}

StoreMembership &ViewModel::storeMembership() const
{
    return m_parts->membership;
}

StoreFilesSweep &ViewModel::storeFilesSweep() const
{
    return *m_parts->sweep;
}

CleanupView ViewModel::cleanupView() const
{
    return m_cleanupView;
}

void ViewModel::setCleanupView(CleanupView view)
{
    m_cleanupView = view;
    Q_EMIT cleanupViewChanged();
}

RequestProfile ViewModel::currentRequestProfile() const
{
    return RequestProfile{m_selectedProfileId.value_or(QUuid()), m_apiKey, m_baseUrl};
}

bool ViewModel::refusesStoreOfAnotherProfile(const QString &storeId, const QUuid &profileId,
                                             const QString &action) const
{
    if (profileId.isNull())
        return false;
    std::optional<QUuid> owner;
    if (m_selectedVectorStore && m_selectedVectorStore->id == storeId)
        owner = m_selectedVectorStore->profileId;
    for (const VectorStore &store : m_vectorStores) {
        if (!owner && store.id == storeId)
            owner = store.profileId;
    }
    // A store not listed under any profile cannot be told apart; only a known owner refuses.
    if (!owner || owner->isNull() || *owner == profileId)
        return false;
    logLine(QStringLiteral("DEBUG: Refusing ") + action + QStringLiteral(" for vector store ") + storeId +
            QStringLiteral(": it belongs to profile ") + uuidText(*owner) + QStringLiteral(", not to ") +
            uuidText(profileId));
    return true;
}

bool ViewModel::hasProfile(const QUuid &profileId) const
{
    return std::any_of(m_profiles.cbegin(), m_profiles.cend(),
                       [&profileId](const ApiProfile &profile) { return profile.id == profileId; });
}

std::optional<ApiProfile> ViewModel::profileWithId(const QUuid &profileId) const
{
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&profileId](const ApiProfile &profile) { return profile.id == profileId; });
    if (found == m_profiles.cend())
        return std::nullopt;
    return *found;
}

void ViewModel::reloadCurrentView()
{
    if (m_isProfileFilesSelected) {
        if (m_selectedProfileId)
            fetchProfileFiles(*m_selectedProfileId, false);
        return;
    }
    if (m_selectedVectorStore)
        fetchVectorFiles(m_selectedVectorStore->id, false);
}
