#pragma once

#include "model/ApiProfile.h"
#include "model/FileType.h"
#include "model/ProfileFile.h"
#include "model/ServiceError.h"
#include "model/VectorFile.h"
#include "model/VectorStore.h"
#include "platform/ReachabilityStatus.h"
#include "util/IdSet.h"
#include "viewmodel/CleanupView.h"
#include "viewmodel/ListingFailure.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class FailedListings;
class FileNameResolver;
class StoreRefresh;
class StoreFilesSweep;
class StoreMembership;
class HttpClient;
class RequestWindow;
class ProfileStore;
class ReachabilityMonitor;
class SecretStore;
class SettingsStore;

// Where the view model keeps its state between runs. Tests and the demo give their own names so
// that a user's real profiles and keys are never read or written.
struct ViewModelConfig
{
    // Secret-store service name under which the items are kept.
    QString secretServiceName = QStringLiteral("app.vestrova.quenfold");
    // Settings file; empty means the standard per-user location.
    QString settingsPath;
    // Create the reachability monitor (absent on machines where no backend loads).
    bool useReachabilityMonitor = true;
    // How long one secret-store call may wait before the store counts as unavailable.
    int secretStoreTimeLimitMs = 3000;
    // The most pages one listing takes before it stops, whatever the service says.
    int maxListingPages = 2000;
    // Write the selected profile back to the secret store when it changes. The command-line tool
    // picks a profile for one run and leaves the window's choice alone.
    bool rememberSelection = true;
};

// The profile a request or a whole run is sent for: its id with the key and base URL taken together.
// A run captures it when the user confirms, so nothing done later (a profile switch, an edit in the
// profile editor) changes what the rest of the run sends.
struct RequestProfile
{
    QUuid profileId;
    QString apiKey;
    QString baseUrl;
};

// How a run's deletion is sent: `mayRetry`, when given, is asked before each retry (a run that was
// cancelled says no); with `notFoundIsDeleted`, a 404 counts as done, because a file the run listed
// and no longer finds is gone (an earlier attempt whose answer was lost may have deleted it).
struct DeletionOptions
{
    std::function<bool()> mayRetry;
    bool notFoundIsDeleted = false;
    // The run's adaptive window of requests in flight, when it has one.
    std::shared_ptr<RequestWindow> window;
    // Told why, just before the completion reports a failure.
    std::function<void(const QString &reason)> failed;
};

// What a batch asks of one upload: progress of the body (returning false stops the transfer);
// `mayRetry`, asked before a retry and, for a store, before the file is attached (a cancelled batch
// says no to both); the new file's id as soon as the service made it; and why it failed.
struct UploadOptions
{
    std::function<bool(qint64 sent, qint64 total)> progress;
    std::function<bool()> mayRetry;
    std::function<void(const QString &fileId)> created;
    std::function<void(const QString &reason)> failed;
};

// The single observable state object of the application. A facade: it publishes the state and
// delegates the work to one object per topic (profile store, store listing, store files, account
// files, status watch, uploads), each keeping its own requests, flags and timers; HTTP mechanics
// live in api/. The operations are defined by topic in ViewModel*.cpp files.
class ViewModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewModel)
    Q_PROPERTY(QList<ApiProfile> profiles READ profiles WRITE setProfiles NOTIFY profilesChanged)
    Q_PROPERTY(std::optional<QUuid> selectedProfileId READ selectedProfileId WRITE setSelectedProfileId NOTIFY
                   selectedProfileIdChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(QList<VectorStore> vectorStores READ vectorStores WRITE setVectorStores NOTIFY vectorStoresChanged)
    Q_PROPERTY(QList<VectorFile> files READ files WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(QList<ProfileFile> profileFiles READ profileFiles WRITE setProfileFiles NOTIFY profileFilesChanged)
    Q_PROPERTY(std::optional<VectorStore> selectedVectorStore READ selectedVectorStore WRITE setSelectedVectorStore
                   NOTIFY selectedVectorStoreChanged)
    Q_PROPERTY(bool isProfileFilesSelected READ isProfileFilesSelected WRITE setIsProfileFilesSelected NOTIFY
                   isProfileFilesSelectedChanged)
    Q_PROPERTY(bool isLoadingStores READ isLoadingStores WRITE setIsLoadingStores NOTIFY isLoadingStoresChanged)
    Q_PROPERTY(bool isLoadingFiles READ isLoadingFiles WRITE setIsLoadingFiles NOTIFY isLoadingFilesChanged)
    Q_PROPERTY(bool isLoadingProfileFiles READ isLoadingProfileFiles WRITE setIsLoadingProfileFiles NOTIFY
                   isLoadingProfileFilesChanged)
    Q_PROPERTY(std::optional<ServiceError> error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(
        bool isNetworkReachable READ isNetworkReachable WRITE setIsNetworkReachable NOTIFY isNetworkReachableChanged)
    Q_PROPERTY(
        QSet<QString> filesInProgress READ filesInProgress WRITE setFilesInProgress NOTIFY filesInProgressChanged)
    Q_PROPERTY(std::optional<QString> currentVectorFilePageFirstId READ currentVectorFilePageFirstId WRITE
                   setCurrentVectorFilePageFirstId NOTIFY currentVectorFilePageFirstIdChanged)
    Q_PROPERTY(std::optional<QString> currentVectorFilePageLastId READ currentVectorFilePageLastId WRITE
                   setCurrentVectorFilePageLastId NOTIFY currentVectorFilePageLastIdChanged)
    Q_PROPERTY(
        bool hasMoreVectorFiles READ hasMoreVectorFiles WRITE setHasMoreVectorFiles NOTIFY hasMoreVectorFilesChanged)
    Q_PROPERTY(bool isLoadingMoreVectorFiles READ isLoadingMoreVectorFiles WRITE setIsLoadingMoreVectorFiles NOTIFY
                   isLoadingMoreVectorFilesChanged)
    Q_PROPERTY(std::optional<QString> currentProfileFilePageFirstId READ currentProfileFilePageFirstId WRITE
                   setCurrentProfileFilePageFirstId NOTIFY currentProfileFilePageFirstIdChanged)
    Q_PROPERTY(std::optional<QString> currentProfileFilePageLastId READ currentProfileFilePageLastId WRITE
                   setCurrentProfileFilePageLastId NOTIFY currentProfileFilePageLastIdChanged)
    Q_PROPERTY(bool hasMoreProfileFiles READ hasMoreProfileFiles WRITE setHasMoreProfileFiles NOTIFY
                   hasMoreProfileFilesChanged)
    Q_PROPERTY(bool isLoadingMoreProfileFiles READ isLoadingMoreProfileFiles WRITE setIsLoadingMoreProfileFiles NOTIFY
                   isLoadingMoreProfileFilesChanged)

public:
    using Completion = std::function<void(bool)>;

    explicit ViewModel(const ViewModelConfig &config = {}, QObject *parent = nullptr);
    ~ViewModel() override;

    // Keys of the stored state.
    static constexpr auto profilesKey = "apiProfiles";
    static constexpr auto userDefaultsProfilesKey = "app.vestrova.userDefaultsProfiles";
    static constexpr auto userDefaultsSelectedProfileKey = "app.vestrova.userDefaultsSelectedProfile";

    // Published state.
    const QList<ApiProfile> &profiles() const;
    const std::optional<QUuid> &selectedProfileId() const;
    const QString &apiKey() const;
    const QString &baseUrl() const;
    const QList<VectorStore> &vectorStores() const;
    const QList<VectorFile> &files() const;
    const ProfileFileList &profileFiles() const;
    const std::optional<VectorStore> &selectedVectorStore() const;
    bool isProfileFilesSelected() const;
    bool isLoadingStores() const;
    bool isLoadingFiles() const;
    bool isLoadingProfileFiles() const;
    const std::optional<ServiceError> &error() const;
    bool isNetworkReachable() const;
    const QSet<QString> &filesInProgress() const;
    const std::optional<QString> &currentVectorFilePageFirstId() const;
    const std::optional<QString> &currentVectorFilePageLastId() const;
    bool hasMoreVectorFiles() const;
    bool isLoadingMoreVectorFiles() const;
    const std::optional<QString> &currentProfileFilePageFirstId() const;
    const std::optional<QString> &currentProfileFilePageLastId() const;
    bool hasMoreProfileFiles() const;
    bool isLoadingMoreProfileFiles() const;
    // Changes whenever the account files are replaced; a list that only grew at its end keeps it, so
    // the rows built from its beginning still show it.
    quint64 profileFilesRevision() const;
    // Whether an account file of that id is listed, for any profile.
    bool isProfileFileListed(const QString &id) const;
    // How many of the listed account files belong to the profile; kept up to date by appends.
    qsizetype profileFileCount(const QUuid &profileId) const;

    void setProfiles(const QList<ApiProfile> &value);
    void setSelectedProfileId(const std::optional<QUuid> &value);
    void setApiKey(const QString &value);
    void setBaseUrl(const QString &value);
    void setVectorStores(const QList<VectorStore> &value);
    void setFiles(const QList<VectorFile> &value);
    // Adds a next page of the selected store's files at the end, in place.
    void appendFiles(const QList<VectorFile> &files);
    void setProfileFiles(const QList<ProfileFile> &value);
    // Adds files at the end of the list in place and publishes the list as a whole assignment does;
    // a next page costs what the page holds, not what is listed already.
    void appendProfileFiles(const QList<ProfileFile> &files);
    // The same, moving the files in instead of copying them.
    void appendProfileFiles(QList<ProfileFile> &&files);
    // Files the service deleted leave the account's list and the store's list at once, before the
    // reload that brings the service's own lists.
    void forgetDeletedFiles(const QSet<QString> &deletedIds);
    void setSelectedVectorStore(const std::optional<VectorStore> &value);
    void setIsProfileFilesSelected(bool value);
    void setIsLoadingStores(bool value);
    void setIsLoadingFiles(bool value);
    void setIsLoadingProfileFiles(bool value);
    void setError(const std::optional<ServiceError> &value);
    void setIsNetworkReachable(bool value);
    void setFilesInProgress(const QSet<QString> &value);
    void setCurrentVectorFilePageFirstId(const std::optional<QString> &value);
    void setCurrentVectorFilePageLastId(const std::optional<QString> &value);
    void setHasMoreVectorFiles(bool value);
    void setIsLoadingMoreVectorFiles(bool value);
    void setCurrentProfileFilePageFirstId(const std::optional<QString> &value);
    void setCurrentProfileFilePageLastId(const std::optional<QString> &value);
    void setHasMoreProfileFiles(bool value);
    void setIsLoadingMoreProfileFiles(bool value);

    // Profile store.
    void loadProfiles();
    void loadSelectedProfileId();
    void migrateLegacyCredentials();
    void saveProfiles();
    void addProfile(const QString &name, const QString &apiKey, const QString &baseUrl);
    void updateProfile(const QUuid &id, const QString &name, const QString &apiKey, const QString &baseUrl);
    void deleteProfile(const QUuid &id);
    QString nextDefaultProfileName() const;
    void validateProfileStorage();
    // False once the secret store failed or timed out; keys are then held for the session only.
    bool isSecretStoreAvailable() const;

    // Service operations. Completions are called exactly once, later, on the main thread.
    void fetchVectorStores(const QUuid &profileId);
    void fetchVectorFiles(const QString &storeId, bool loadMore);
    void loadMoreVectorFiles();
    void fetchProfileFiles(const QUuid &profileId, bool loadMore);
    void loadMoreProfileFiles();
    void uploadFileToVectorStore(const QString &filePath, const QString &storeId, Completion completion);
    void uploadProfileFile(const QString &filePath, const QString &purpose, Completion completion);
    void startStatusPolling();
    void checkFileStatus(const QString &fileId, const QString &storeId);
    void deleteVectorFile(const QStringList &fileIds, const QString &storeId, Completion completion);
    void deleteProfileFile(const QStringList &fileIds, Completion completion);
    // The same operations sent for a profile fixed beforehand (a run bound when it was confirmed).
    void uploadFileToVectorStore(const QString &filePath, const QString &storeId, const RequestProfile &profile,
                                 Completion completion, const UploadOptions &options = {});
    void uploadProfileFile(const QString &filePath, const QString &purpose, const RequestProfile &profile,
                           Completion completion, const UploadOptions &options = {});
    void deleteVectorFile(const QStringList &fileIds, const QString &storeId, const RequestProfile &profile,
                          Completion completion, const DeletionOptions &options = {});
    void deleteProfileFile(const QStringList &fileIds, const RequestProfile &profile, Completion completion,
                           const DeletionOptions &options = {});
    // The selected profile with the key and base URL requests use now.
    RequestProfile currentRequestProfile() const;
    // True, with a log line, when `storeId` is listed as a store of a profile other than `profileId`:
    // the request would pair one account's key with another account's store, so it is never sent.
    bool refusesStoreOfAnotherProfile(const QString &storeId, const QUuid &profileId, const QString &action) const;
    // Whether the profile is still in the list (a deleted profile's requests are not tried again).
    bool hasProfile(const QUuid &profileId) const;
    // The profile of that id as it is now (name, key, base URL), if it is still in the list.
    std::optional<ApiProfile> profileWithId(const QUuid &profileId) const;
    // F5: the first page of what the pane shows, account files or the selected store's files.
    void reloadCurrentView();

    // The most pages one listing (stores, a store's files, an account's files) takes before it stops.
    int maxListingPages() const;
    void setMaxListingPages(int pages);

    // Status polling.
    double pollingInterval() const;
    void setPollingInterval(double seconds);
    bool hasStatusPollingTimer() const;

    // The process-wide HTTP client, for the two views that send requests themselves.
    HttpClient &httpClient() const;
    // The session's names of files that stores list by id alone.
    FileNameResolver &fileNames() const;
    // Files of the store were added, removed or finished indexing: its counts and usage are asked for again.
    void noteStoreChanged(const QString &storeId, const QUuid &profileId);
    StoreRefresh &storeRefresh() const;
    // Which listed store holds which file, from every store-file listing shown so far.
    StoreMembership &storeMembership() const;
    // Listings that failed and have not succeeded since; "not loaded" rather than "none" for them.
    FailedListings &failedListings() const;
    // The sweep that lists every store's files for the clean-up views.
    StoreFilesSweep &storeFilesSweep() const;
    // Account mode lists every file, or a clean-up view; a change of profile or mode returns to every file.
    CleanupView cleanupView() const;
    void setCleanupView(CleanupView view);

    // The reachability listener: the monitor reports here; tests report here directly, since
    // headless machines have no monitor.
    void handleReachabilityStatus(Reachability::Status status);

Q_SIGNALS:
    void cleanupViewChanged();
    void profilesChanged();
    void selectedProfileIdChanged();
    void apiKeyChanged();
    void baseUrlChanged();
    void vectorStoresChanged();
    void filesChanged();
    void profileFilesChanged();
    void selectedVectorStoreChanged();
    void isProfileFilesSelectedChanged();
    void isLoadingStoresChanged();
    void isLoadingFilesChanged();
    void isLoadingProfileFilesChanged();
    void errorChanged();
    // A listing of the account's files or of a store's files failed (after `error` was set), or a
    // first page of one arrived; the window shows and closes its message from these.
    void listingFailed(const ListingFailure &failure);
    void listingSucceeded(ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId);
    void isNetworkReachableChanged();
    void filesInProgressChanged();
    void currentVectorFilePageFirstIdChanged();
    void currentVectorFilePageLastIdChanged();
    void hasMoreVectorFilesChanged();
    void isLoadingMoreVectorFilesChanged();
    void currentProfileFilePageFirstIdChanged();
    void currentProfileFilePageLastIdChanged();
    void hasMoreProfileFilesChanged();
    void isLoadingMoreProfileFilesChanged();

private:
    struct Parts;

    // saveProfiles itself; true when the secret store took the list.
    bool writeProfiles();
    // The pipelines, in the order they are subscribed.
    void storePipeline();
    void pollingPipeline();
    void selectionPipeline();

    QList<ApiProfile> m_profiles;
    CleanupView m_cleanupView = CleanupView::none;
    std::optional<QUuid> m_selectedProfileId;
    QString m_apiKey;
    QString m_baseUrl;
    QList<VectorStore> m_vectorStores;
    QList<VectorFile> m_files;
    ProfileFileList m_profileFiles;
    quint64 m_profileFilesRevision = 0;
    // The ids of m_profileFiles, made when first asked and kept up to date by appends.
    mutable std::optional<IdSet> m_profileFileIds;
    // The number of files of each profile in m_profileFiles, made when first asked.
    mutable std::optional<QHash<QUuid, qsizetype>> m_profileFileCounts;
    std::optional<VectorStore> m_selectedVectorStore;
    bool m_isProfileFilesSelected = false;
    bool m_isLoadingStores = false;
    bool m_isLoadingFiles = false;
    bool m_isLoadingProfileFiles = false;
    std::optional<ServiceError> m_error;
    bool m_isNetworkReachable = true;
    QSet<QString> m_filesInProgress;
    std::optional<QString> m_currentVectorFilePageFirstId;
    std::optional<QString> m_currentVectorFilePageLastId;
    bool m_hasMoreVectorFiles = false;
    bool m_isLoadingMoreVectorFiles = false;
    std::optional<QString> m_currentProfileFilePageFirstId;
    std::optional<QString> m_currentProfileFilePageLastId;
    bool m_hasMoreProfileFiles = false;
    bool m_isLoadingMoreProfileFiles = false;

    std::unique_ptr<SecretStore> m_keychain;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ReachabilityMonitor> m_reachabilityManager;
    std::unique_ptr<ProfileStore> m_profileStore;
    bool m_rememberSelection = true;
    // The objects the operations delegate to, one per topic (ViewModel.cpp).
    std::unique_ptr<Parts> m_parts;
};
