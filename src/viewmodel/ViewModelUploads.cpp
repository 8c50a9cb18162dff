// Uploads to the account, and the two-step upload into a vector store.

#include "api/LoadingFlag.h"
#include "api/UploadBodyDevice.h"
#include "model/BaseUrl.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ViewModel.h"
#include "viewmodel/ViewModelParts.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The completion of an upload that failed, told why first.
void failUpload(const UploadOptions &options, const ViewModel::Completion &completion, const QString &reason)
{
    // The failed callback is optional. When it is set, it receives the reason before
    // completion(false), so the caller learns why before it learns the outcome.
    if (options.failed)
        options.failed(reason);
    // completion is called here whatever options holds, so each path through failUpload ends in
    // exactly one completion(false).
    completion(false);
}

// Used as the failure reason when mayRetry stops an upload between its two steps, translated in
// the same "ViewModel" context as the other reasons.
QString uploadCancelledText()
{
    return QCoreApplication::translate("ViewModel", "Cancelled");
}

} // namespace

// Uses the request profile current at the moment of the call and the default UploadOptions.
void ViewModel::uploadFileToVectorStore(const QString &filePath, const QString &storeId, Completion completion)
{
    uploadFileToVectorStore(filePath, storeId, currentRequestProfile(), std::move(completion));
}

// Same as the overload above: the current request profile and the default UploadOptions.
void ViewModel::uploadProfileFile(const QString &filePath, const QString &purpose, Completion completion)
{
    uploadProfileFile(filePath, purpose, currentRequestProfile(), std::move(completion));
}

// Sends the file in two steps. First it posts it to /v1/files with purpose "assistants", then it
// attaches the returned file id to storeId. Failures found before any request are reported through
// a zero-delay timer, so completion never runs inside this call, and only after it returns.
void ViewModel::uploadFileToVectorStore(const QString &filePath, const QString &storeId, const RequestProfile &profile,
                                        Completion completion, const UploadOptions &options)
{
    // A missing key fails without setError. Only the caller hears of it, and the view model's
    // error is left as it was.
    if (profile.apiKey.isEmpty()) {
        QTimer::singleShot(0, this, [completion, options] {
            failUpload(options, completion, QCoreApplication::translate("ViewModel", "No API key"));
        });
        return;
    }
    // Unlike a missing key, an unreachable network also sets the view model's error before the
    // caller is told.
    if (!m_isNetworkReachable) {
        setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping upload request"));
        QTimer::singleShot(0, this, [completion, options] {
            failUpload(options, completion, ServiceError::noConnection().description);
        });
        return;
    }
    // A true answer from refusesStoreOfAnotherProfile stops the upload before any request is sent.
    if (refusesStoreOfAnotherProfile(storeId, profile.profileId, QStringLiteral("upload"))) {
        QTimer::singleShot(0, this, [completion, options] {
            failUpload(options, completion,
                       QCoreApplication::translate("ViewModel", "The store belongs to another profile"));
        });
        return;
    }
    // Key and base URL of this call, kept together for both steps.
    const QString base = cleanBaseUrl(profile.baseUrl);
    const QString apiKey = profile.apiKey;
    logLine(QStringLiteral("DEBUG: Starting two-step file upload for vector store"));

    // Shared by both steps through by-value captures. It logs the error, sets it as the view
    // model's error, and then fails the upload with its description.
    auto fail = [this, completion, options](const ServiceError &error) {
        logLine(QStringLiteral("API Error during upload: ") + error.description);
        setError(error);
        failUpload(options, completion, error.description);
    };
    // The timer has this as its context object, so Qt drops the call if the view model is
    // destroyed before the timer fires.
    QTimer::singleShot(
        0, this, [this, filePath, storeId, profileId = profile.profileId, base, apiKey, completion, fail, options] {
            logLine(QStringLiteral("DEBUG: STEP 1 - Uploading file to OpenAI"));
            // An empty optional means the base URL could not be composed into a URL. Nothing has
            // been read or sent at that point.
            const std::optional<QUrl> url = urlFromComposedText(base + QStringLiteral("/v1/files"));
            if (!url) {
                fail(ServiceError::invalidUrl());
                return;
            }
            QString boundary;
            ServiceError readError;
            // openUploadBody reports through out-pointers: boundary receives the multipart
            // boundary, and on a null result readError holds the reason.
            std::unique_ptr<UploadBodyDevice> body =
                UploadSteps::openUploadBody(filePath, QStringLiteral("assistants"), &boundary, &readError);
            if (!body) {
                fail(readError);
                return;
            }
            // The body is moved in, so this lambda no longer owns it. The text argument is the
            // prefix of the log line for the HTTP status.
            m_parts->uploads->sendUpload(
                std::move(body), boundary, *url, apiKey, QStringLiteral("DEBUG: File upload HTTP status code: "),
                options,
                [this, storeId, profileId, base, apiKey, completion, fail,
                 options](const std::optional<ServiceError> &error, const QString &fileId) {
                    if (error) {
                        fail(*error);
                        return;
                    }
                    logLine(QStringLiteral("DEBUG: File uploaded with ID: ") + fileId);
                    // The created callback fires as soon as the file exists on the account, before
                    // the attach step, so the caller knows of the file even if attaching later
                    // fails or is cancelled.
                    if (options.created)
                        options.created(fileId);
                    // Cancelled while the file went up: it is not attached (the batch deletes it again).
                    if (options.mayRetry && !options.mayRetry()) {
                        failUpload(options, completion, uploadCancelledText());
                        return;
                    }
                    // The second step uses the same base and key captured for the first, not the
                    // profile shown at this later moment.
                    m_parts->uploads->attachFile(
                        fileId, storeId, base, apiKey,
                        [this, storeId, profileId, completion, fail](const std::optional<ServiceError> &error,
                                                                     const QString &) {
                            if (error) {
                                fail(*error);
                                return;
                            }
                            // The store is noted as changed before any refresh, and only after the
                            // attach succeeded.
                            noteStoreChanged(storeId, profileId);
                            logLine(QStringLiteral("DEBUG: File successfully uploaded and added to vector store"));
                            // The listing sends the key of the profile shown now, so it refreshes the
                            // store only while that store is the one on screen.
                            if (m_selectedVectorStore && m_selectedVectorStore->id == storeId)
                                fetchVectorFiles(storeId, false);
                            // Success is reported only once both steps have succeeded.
                            completion(true);
                        });
                });
        });
}

// Single-step upload with a purpose chosen by the caller. On success it refreshes the file list of
// the given profile.
void ViewModel::uploadProfileFile(const QString &filePath, const QString &purpose, const RequestProfile &profile,
                                  Completion completion, const UploadOptions &options)
{
    // Both the key and the profile id are needed, because profileId drives the refresh afterwards.
    // When both are missing, the reason given is "No API key".
    if (profile.apiKey.isEmpty() || profile.profileId.isNull()) {
        const QString reason = profile.apiKey.isEmpty() ? QCoreApplication::translate("ViewModel", "No API key")
                                                        : QCoreApplication::translate("ViewModel", "No profile");
        QTimer::singleShot(0, this, [completion, options, reason] { failUpload(options, completion, reason); });
        return;
    }
    if (!m_isNetworkReachable) {
        setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping profile file upload request"));
        QTimer::singleShot(0, this, [completion, options] {
            failUpload(options, completion, ServiceError::noConnection().description);
        });
        return;
    }
    // The URL stays as text here and is parsed only inside the timer. An invalid URL is therefore
    // reported after the loading flag is up, through fail.
    const QString url = cleanBaseUrl(profile.baseUrl) + QStringLiteral("/v1/files");
    const QString apiKey = profile.apiKey;
    const QUuid profileId = profile.profileId;
    logLine(QStringLiteral("DEBUG: Uploading profile file to: '") + url + QStringLiteral("' with purpose: ") + purpose);
    // From here on, each path calls setIsLoadingProfileFiles(false): fail on every error, and the
    // success path before the refresh.
    m_parts->accountFiles->flag().raise();

    // Besides logging and setting the error, this also ends the profile-files loading state that
    // was raised above.
    auto fail = [this, completion, options](const ServiceError &error) {
        logLine(QStringLiteral("DEBUG: Error uploading profile file: ") + error.description);
        setError(error);
        setIsLoadingProfileFiles(false);
        failUpload(options, completion, error.description);
    };
    QTimer::singleShot(0, this, [this, filePath, purpose, url, apiKey, profileId, completion, fail, options] {
        QString boundary;
        ServiceError readError;
        // Here the body is opened before the URL is parsed, the reverse of the vector store
        // upload, so an unreadable file is reported even when the URL is bad.
        std::unique_ptr<UploadBodyDevice> body = UploadSteps::openUploadBody(filePath, purpose, &boundary, &readError);
        if (!body) {
            fail(readError);
            return;
        }
        const std::optional<QUrl> requestUrl = urlFromComposedText(url);
        if (!requestUrl) {
            fail(ServiceError::invalidUrl());
            return;
        }
        m_parts->uploads->sendUpload(std::move(body), boundary, *requestUrl, apiKey,
                                     QStringLiteral("DEBUG: Profile file upload HTTP status code: "), options,
                                     [this, profileId, completion, fail,
                                      options](const std::optional<ServiceError> &error, const QString &fileId) {
                                         if (error) {
                                             fail(*error);
                                             return;
                                         }
                                         if (options.created)
                                             options.created(fileId);
                                         logLine(QStringLiteral("DEBUG: Profile file uploaded successfully with ID: ") +
                                                 fileId);
                                         // Loading is ended before fetchProfileFiles starts, and
                                         // completion(true) runs after that fetch has been asked
                                         // for.
                                         setIsLoadingProfileFiles(false);
                                         fetchProfileFiles(profileId, false);
                                         completion(true);
                                     });
    });
}
