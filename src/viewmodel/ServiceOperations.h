#pragma once

#include "model/ServiceError.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class ViewModel;
struct ApiProfile;
struct HttpResponse;
struct VectorStore;
struct StoreListingRun;
struct UploadOptions;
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

    // A fresh token for one request; tokens only grow, so a later request always holds a larger one.
    quint64 nextToken();

    // The error a transport failure is published as: the network layer's own code and text.
    static ServiceError transportError(const HttpResponse &response);

    // --- Store listing ------------------------------------------------------------------------
    // Lists the stores of `profile` from `url` (the first page) and follows further pages.
    void listStores(const ApiProfile &profile, const QString &url);

    // --- Store-file listing -------------------------------------------------------------------
    // The store-file listing; `done`, when given, is called once the listing has ended in any way
    // (including when nothing was sent). Returns false when nothing was sent.
    bool fetchVectorFiles(const QString &storeId, bool loadMore, std::function<void()> done);
    // A first-page reload of a store after a deletion: at most one in flight and one queued per store.
    void reloadStoreAfterDeletion(const QString &storeId);

    // --- Account listing ----------------------------------------------------------------------
    void fetchProfileFiles(const QUuid &profileId, bool loadMore);

    // --- Status polling -----------------------------------------------------------------------
    void pollTick();
    void applyStatus(const QString &fileId, const QString &status, const std::optional<QString> &lastError,
                     std::optional<qint64> usageBytes = std::nullopt);

    // --- Uploads -----------------------------------------------------------------------------
    // The outcome of one upload step: the error, or the new file id (empty for the attach step).
    using StepResult = std::function<void(const std::optional<ServiceError> &error, const QString &fileId)>;
    // Opens the streamed upload form of `filePath`; on failure logs the read error and returns none
    // with `error` set.
    static std::unique_ptr<UploadBodyDevice> openUploadBody(const QString &filePath, const QString &purpose,
                                                            QString *boundary, ServiceError *error);
    // Sends an opened upload form; `statusLine` prefixes the logged status code. `options` hears the
    // progress and may stop the transfer.
    void sendUpload(std::unique_ptr<UploadBodyDevice> body, const QString &boundary, const QUrl &url,
                    const QString &apiKey, const QString &statusLine, const UploadOptions &options, StepResult result);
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

    void fetchStorePage(const std::shared_ptr<StoreListingRun> &run, const QString &url);
    // An answer for a listing that is no longer the newest of its profile, or for a removed profile.
    bool dropOutdatedStoreAnswer(const StoreListingRun &run);
    void startStoreReload(const QString &storeId);

    ViewModel &m_viewModel;
    std::unique_ptr<HttpClient> m_httpClient;
    quint64 m_lastToken = 0;

    // Newest store listing per profile; only its answers are applied.
    QHash<QUuid, quint64> m_storeListings;
    // Newest store-file request; its answer applies only while its store is still selected.
    quint64 m_vectorFilesToken = 0;
    // Newest account listing per profile.
    QHash<QUuid, quint64> m_profileFilesToken;
    // The request that last raised each loading flag; an outdated answer lowers a flag only when
    // no newer request has raised it since.
    quint64 m_loadingStoresHolder = 0;
    quint64 m_loadingFilesHolder = 0;
    quint64 m_loadingMoreFilesHolder = 0;
    quint64 m_loadingProfileFilesHolder = 0;
    quint64 m_loadingMoreProfileFilesHolder = 0;
    // Reloads after deletions, per store.
    QHash<QString, Reload> m_reloads;
};
