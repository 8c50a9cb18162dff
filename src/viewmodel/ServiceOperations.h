#pragma once

#include "model/ServiceError.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class LoadingFlag;
class PagedListing;
class ViewModel;
struct ApiProfile;
struct HttpResponse;
struct VectorStore;
class UploadBodyDevice;
class QUrl;

// The state behind the view model's service operations (request generations, coalesced reloads,
// the HTTP client) and the multi-step exchanges that do not belong to one public operation. Owned
// by the view model.
class ServiceOperations final
{
    Q_DISABLE_COPY_MOVE(ServiceOperations)

public:
    explicit ServiceOperations(ViewModel &viewModel);
    ~ServiceOperations();

    HttpClient &httpClient() const;

    // The most pages one listing may take before it stops.
    int maxListingPages() const;
    void setMaxListingPages(int pages);
    // The account listing's first-page flag, which an upload to the account raises too.
    LoadingFlag &profileFilesFlag() const;

    // --- Store listing ------------------------------------------------------------------------
    // Lists the stores of `profile` and follows every page; applied once, when the last page came.
    void listStores(const ApiProfile &profile);

    // --- Store-file listing -------------------------------------------------------------------
    // The store-file listing; `done`, when given, is called once the listing has ended in any way
    // (including when nothing was sent). Returns false when nothing was sent.
    bool fetchVectorFiles(const QString &storeId, bool loadMore, std::function<void()> done);
    // A first-page reload of a store after a deletion: at most one in flight and one queued per store.
    void reloadStoreAfterDeletion(const QString &storeId);

    // --- Account listing ----------------------------------------------------------------------
    void fetchProfileFiles(const QUuid &profileId, bool loadMore);

    // --- Status polling -----------------------------------------------------------------------
    // At most this many status checks are in flight at once.
    static constexpr int maxStatusChecksInFlight = 50;
    // Starts a round over the files in progress, unless the previous round still runs.
    void pollTick();
    // Sends one status check; `done`, when given, is called when its answer has been handled. False
    // when nothing was sent (then `done` is never called).
    bool checkFileStatus(const QString &fileId, const QString &storeId, std::function<void()> done);
    void applyStatus(const QString &fileId, const QString &status, const std::optional<QString> &lastError,
                     std::optional<qint64> usageBytes = std::nullopt);

    // --- Uploads -----------------------------------------------------------------------------
    // The outcome of one upload step: the error, or the new file id (empty for the attach step).
    using StepResult = std::function<void(const std::optional<ServiceError> &error, const QString &fileId)>;
    // Opens the streamed upload form of `filePath`; on failure logs the read error and returns none
    // with `error` set.
    static std::unique_ptr<UploadBodyDevice> openUploadBody(const QString &filePath, const QString &purpose,
                                                            QString *boundary, ServiceError *error);
    // Sends an opened upload form; `statusLine` prefixes the logged status code.
    void sendUpload(std::unique_ptr<UploadBodyDevice> body, const QString &boundary, const QUrl &url,
                    const QString &apiKey, const QString &statusLine, StepResult result);
    // Attaches an account file to a store: base + "/v1/vector_stores/<store>/files" with {"file_id": ...}.
    void attachFile(const QString &fileId, const QString &storeId, const QString &base, const QString &apiKey,
                    StepResult result);

private:
    friend class ViewModel;

    struct Reload
    {
        bool inFlight = false;
        bool queued = false;
    };

    struct StoreRun;
    void fetchStorePage(const std::shared_ptr<StoreRun> &run, const QString &url);
    void startStoreReload(const QString &storeId);
    // Sends status checks of the current round while there is room in flight.
    void pumpStatusRound();
    void handleStatusAnswer(const QString &fileId, const HttpResponse &response);

    ViewModel &m_viewModel;
    std::unique_ptr<HttpClient> m_httpClient;
    int m_maxListingPages;

    // The loading flags, shared by the listings that raise them.
    std::shared_ptr<LoadingFlag> m_storesFlag;
    std::shared_ptr<LoadingFlag> m_filesFlag;
    std::shared_ptr<LoadingFlag> m_moreFilesFlag;
    std::shared_ptr<LoadingFlag> m_profileFilesFlag;
    std::shared_ptr<LoadingFlag> m_moreProfileFilesFlag;
    // The store listing of each profile; only the answers of its newest request are applied.
    QHash<QUuid, std::shared_ptr<PagedListing>> m_storeListings;
    // The files of the selected store: one listing, whichever store it lists.
    std::shared_ptr<PagedListing> m_vectorFiles;
    // The account listing of each profile.
    QHash<QUuid, std::shared_ptr<PagedListing>> m_profileFiles;
    // Reloads after deletions, per store.
    QHash<QString, Reload> m_reloads;

    // The status round: files still to check, the store they are checked under, and what is in flight.
    QStringList m_roundQueue;
    QString m_roundStoreId;
    QSet<QString> m_roundInFlight;
};
