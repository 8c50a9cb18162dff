// Uploads to the account, and the two-step upload into a vector store.

#include "model/Log.h"
#include "model/ViewModel.h"
#include "service/BaseUrl.h"
#include "service/ServiceOperations.h"
#include "service/UploadBodyDevice.h"
#include "service/UrlEncoding.h"

#include <QTimer>

// Uploads a file in two steps: a multipart POST to /v1/files, then attaching the returned file id
// to the store, after which the store's files are reloaded and true is reported. Each step's
// failure logs, sets the error and reports false, and the second step runs only after the first
// one succeeded.
void ViewModel::uploadFileToVectorStore(const QString &filePath, const QString &storeId, Completion completion)
{
    // Without a key the call reports false and sets no error; the zero-delay timer makes even this
    // answer arrive after the call returns.
    if (m_apiKey.isEmpty()) {
        QTimer::singleShot(0, this, [completion] { completion(false); });
        return;
    }
    if (!m_isNetworkReachable) {
        setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping upload request"));
        QTimer::singleShot(0, this, [completion] { completion(false); });
        return;
    }
    // Key and base URL of this call, kept together for both steps.
    const QString base = cleanBaseUrl(m_baseUrl);
    // The key is copied now, so both steps use it even if the view model's key changes in between.
    const QString apiKey = m_apiKey;
    logLine(QStringLiteral("DEBUG: Starting two-step file upload for vector store"));

    // fail is copied into each step's callback, so every failure path ends the same way.
    auto fail = [this, completion](const ServiceError &error) {
        logLine(QStringLiteral("API Error during upload: ") + error.description);
        setError(error);
        completion(false);
    };
    // Opening the file and checking the URL happen in a later event-loop turn, so their failures
    // also reach the caller asynchronously.
    QTimer::singleShot(0, this, [this, filePath, storeId, base, apiKey, completion, fail] {
        logLine(QStringLiteral("DEBUG: STEP 1 - Uploading file to OpenAI"));
        const std::optional<QUrl> url = urlFromComposedText(base + QStringLiteral("/v1/files"));
        if (!url) {
            fail(ServiceError::invalidUrl());
            return;
        }
        QString boundary;
        ServiceError readError;
        // A null body means the file could not be read, and readError is what the caller is told;
        // boundary is passed on to sendUpload together with the body.
        std::unique_ptr<UploadBodyDevice> body =
            ServiceOperations::openUploadBody(filePath, QStringLiteral("assistants"), &boundary, &readError);
        if (!body) {
            fail(readError);
            return;
        }
        m_service->sendUpload(
            std::move(body), boundary, *url, apiKey, QStringLiteral("DEBUG: File upload HTTP status code: "),
            [this, storeId, base, apiKey, completion, fail](const std::optional<ServiceError> &error,
                                                            const QString &fileId) {
                if (error) {
                    fail(*error);
                    return;
                }
                logLine(QStringLiteral("DEBUG: File uploaded with ID: ") + fileId);
                // The fileId from step one is used only after that step reported no error.
                m_service->attachFile(
                    fileId, storeId, base, apiKey,
                    [this, storeId, completion, fail](const std::optional<ServiceError> &error, const QString &) {
                        if (error) {
                            fail(*error);
                            return;
                        }
                        logLine(QStringLiteral("DEBUG: File successfully uploaded and added to vector store"));
                        // The store's files are reloaded before the caller hears of success.
                        fetchVectorFiles(storeId, false);
                        completion(true);
                    });
            });
    });
}

// Uploads a file to the account for the selected profile and marks the profile files as loading
// until the upload ends either way; without a key or a selected profile it reports false and sets
// no error.
void ViewModel::uploadProfileFile(const QString &filePath, const QString &purpose, Completion completion)
{
    if (m_apiKey.isEmpty() || !m_selectedProfileId) {
        QTimer::singleShot(0, this, [completion] { completion(false); });
        return;
    }
    if (!m_isNetworkReachable) {
        setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping profile file upload request"));
        QTimer::singleShot(0, this, [completion] { completion(false); });
        return;
    }
    const QString url = cleanBaseUrl(m_baseUrl) + QStringLiteral("/v1/files");
    const QString apiKey = m_apiKey;
    // The profile id is taken now, so the reload after the upload lists the profile the file went
    // to, even if another is selected meanwhile.
    const QUuid profileId = *m_selectedProfileId;
    logLine(QStringLiteral("DEBUG: Uploading profile file to: '") + url + QStringLiteral("' with purpose: ") + purpose);
    m_service->m_loadingProfileFilesHolder = m_service->nextToken();
    setIsLoadingProfileFiles(true);

    // Unlike the store upload's fail, this one also lowers the loading flag, so no failure leaves
    // it raised.
    auto fail = [this, completion](const ServiceError &error) {
        logLine(QStringLiteral("DEBUG: Error uploading profile file: ") + error.description);
        setError(error);
        setIsLoadingProfileFiles(false);
        completion(false);
    };
    QTimer::singleShot(0, this, [this, filePath, purpose, url, apiKey, profileId, completion, fail] {
        QString boundary;
        ServiceError readError;
        std::unique_ptr<UploadBodyDevice> body =
            ServiceOperations::openUploadBody(filePath, purpose, &boundary, &readError);
        if (!body) {
            fail(readError);
            return;
        }
        const std::optional<QUrl> requestUrl = urlFromComposedText(url);
        if (!requestUrl) {
            fail(ServiceError::invalidUrl());
            return;
        }
        m_service->sendUpload(
            std::move(body), boundary, *requestUrl, apiKey,
            QStringLiteral("DEBUG: Profile file upload HTTP status code: "),
            [this, profileId, completion, fail](const std::optional<ServiceError> &error, const QString &fileId) {
                if (error) {
                    fail(*error);
                    return;
                }
                logLine(QStringLiteral("DEBUG: Profile file uploaded successfully with ID: ") + fileId);
                // On success the flag is lowered before the profile's files are reloaded and the
                // caller is told.
                setIsLoadingProfileFiles(false);
                fetchProfileFiles(profileId, false);
                completion(true);
            });
    });
}
