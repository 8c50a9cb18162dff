/*
 * Holds the shared machinery of the view model's requests. This covers a token counter for telling
 * newer requests from older ones, a per-store guard that coalesces reloads after deletions, and
 * the upload steps. An upload runs openUploadBody, which builds a streamed multipart body around
 * the file. sendUpload then posts it and reports the new file id through a StepResult, and
 * attachFile posts that id to a store. Both send paths turn an answer into a ServiceError with
 * answerError, which checks for a transport failure, then a missing status, then a non-2xx status.
 */
#include "viewmodel/ServiceOperations.h"

#include "api/HttpClient.h"
#include "api/StandardRequest.h"
#include "api/UploadBodyDevice.h"
#include "model/Multipart.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ViewModel.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// How an upload or attach answer reads: the error it ends in, or none for a 2xx answer.
std::optional<ServiceError> answerError(const HttpResponse &response, const QString &statusLine,
                                        const QString &fallback)
{
    // A transport failure is checked first, so it is reported with the network layer's code even
    // when the reply also carried a status.
    if (response.hasTransportError())
        return ServiceOperations::transportError(response);
    if (!response.statusCode)
        return ServiceError::client(-1, QStringLiteral("Invalid response from server"));
    const int code = *response.statusCode;
    logLine(statusLine + QString::number(code));
    // Only 200..299 count as success: 204 passes, while 304 falls through to an error.
    if (code >= 200 && code <= 299)
        return std::nullopt;
    // The service's own message wins. Without one, the fallback text gets the code appended; for
    // example, "Upload failed with status code: " and 500 give "Upload failed with status code:
    // 500".
    if (const std::optional<QString> message = errorMessageFromBody(response.body))
        return ServiceError::client(code, *message);
    return ServiceError::client(code, fallback + QString::number(code));
}

ServiceError readError(const QString &description)
{
    logLine(QStringLiteral("DEBUG: Failed to read file: ") + description);
    return ServiceError::client(-1, QStringLiteral("Failed to read file: ") + description);
}

} // namespace

ServiceOperations::ServiceOperations(ViewModel &viewModel)
    : m_viewModel(viewModel), m_httpClient(std::make_unique<HttpClient>())
{}

ServiceOperations::~ServiceOperations() = default;

HttpClient &ServiceOperations::httpClient() const
{
    return *m_httpClient;
}

quint64 ServiceOperations::nextToken()
{
    // The counter is incremented before it is returned, so the first token is 1 and the zero the
    // holders start at never equals a real token.
    return ++m_lastToken;
}

ServiceError ServiceOperations::transportError(const HttpResponse &response)
{
    return ServiceError{QStringLiteral("QNetworkReply"), static_cast<qint64>(response.networkError),
                        response.errorString};
}

void ServiceOperations::reloadStoreAfterDeletion(const QString &storeId)
{
    // operator[] inserts a default entry (not in flight) for a new store, so the first deletion
    // starts a reload at once. Deletions that arrive while that reload runs only set queued, so
    // any number of them costs at most one more reload.
    Reload &reload = m_reloads[storeId];
    if (reload.inFlight) {
        reload.queued = true;
        return;
    }
    startStoreReload(storeId);
}

void ServiceOperations::startStoreReload(const QString &storeId)
{
    // A store no longer shown is not reloaded: its answer would be dropped anyway, and the request
    // would empty the table of the store shown now.
    const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
    if (!selected || selected->id != storeId) {
        m_reloads.remove(storeId);
        return;
    }
    // queued is reset here because this request already covers every deletion made before it
    // started.
    m_reloads[storeId] = Reload{true, false};
    // When the listing ends, the callback reloads again if a deletion was queued meanwhile, or
    // drops the entry otherwise. If the entry was already removed, for example because the store
    // was deselected, it does nothing.
    const bool sent = fetchVectorFiles(storeId, false, [this, storeId] {
        const auto it = m_reloads.find(storeId);
        if (it == m_reloads.end())
            return;
        if (it->queued)
            startStoreReload(storeId);
        else
            m_reloads.erase(it);
    });
    // When nothing was sent, the entry is removed so that a later deletion starts a fresh reload
    // rather than queueing behind one that never ran.
    if (!sent)
        m_reloads.remove(storeId);
}

std::unique_ptr<UploadBodyDevice> ServiceOperations::openUploadBody(const QString &filePath, const QString &purpose,
                                                                    QString *boundary, ServiceError *error)
{
    *boundary = makeBoundary();
    const QString fileName = QFileInfo(filePath).fileName();
    // The body is the multipart head, then the file's bytes read from disk as they are consumed,
    // then the tail carrying the purpose. The boundary is handed back because sendUpload needs it
    // for the Content-Type header.
    auto body = std::make_unique<UploadBodyDevice>(multipartHead(*boundary, fileName), filePath,
                                                   multipartTail(*boundary, purpose));
    // Unbuffered: the network layer keeps its own buffer, so a second copy would only cost memory.
    if (!body->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = readError(body->fileError());
        return nullptr;
    }
    return body;
}

void ServiceOperations::sendUpload(std::unique_ptr<UploadBodyDevice> body, const QString &boundary, const QUrl &url,
                                   const QString &apiKey, const QString &statusLine, const UploadOptions &options,
                                   StepResult result)
{
    QNetworkRequest request = makeStandardRequest(url, apiKey);
    request.setRawHeader("Content-Type", multipartContentType(boundary));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    // The device goes to the reply; this pointer is only read while the reply is still alive.
    const UploadBodyDevice *device = body.get();
    HttpClient::SendOptions sendOptions;
    sendOptions.mayRetry = options.mayRetry;
    sendOptions.uploadProgress = options.progress;
    m_httpClient->send("POST", request, std::move(body), &m_viewModel, sendOptions,
                       [device, statusLine, result](const HttpResponse &response) {
                           // The device's read error is checked before the answer, so a file that
                           // failed partway through is reported as a read error even when the
                           // server answered 2xx.
                           if (!device->fileError().isEmpty()) {
                               result(readError(device->fileError()), QString());
                               return;
                           }
                           if (const auto error = answerError(response, statusLine,
                                                              QStringLiteral("Upload failed with status code: "))) {
                               result(error, QString());
                               return;
                           }
                           // A 2xx answer whose body does not decode as an upload response still
                           // fails, with the decoder's error.
                           const DecodeResult<FileUploadResponse> uploaded = decodeFileUploadResponse(response.body);
                           if (!uploaded) {
                               result(uploaded.error(), QString());
                               return;
                           }
                           result(std::nullopt, uploaded->id);
                       });
}

void ServiceOperations::attachFile(const QString &fileId, const QString &storeId, const QString &base,
                                   const QString &apiKey, StepResult result)
{
    logLine(QStringLiteral("DEBUG: STEP 2 - Adding file to vector store"));
    // The store id is percent-encoded as one path segment. Text that does not form a valid URL
    // ends the step with invalidUrl before anything is sent.
    const std::optional<QUrl> url = urlFromComposedText(base + QStringLiteral("/v1/vector_stores/") +
                                                        encodePathComponent(storeId) + QStringLiteral("/files"));
    if (!url) {
        result(ServiceError::invalidUrl(), QString());
        return;
    }
    QNetworkRequest request = makeStandardRequest(*url, apiKey);
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("file_id"), fileId}}).toJson(QJsonDocument::Compact);
    // No send options are passed here, unlike sendUpload. Success reports an empty file id, as
    // StepResult specifies for the attach step.
    m_httpClient->send("POST", request, body, &m_viewModel, [result](const HttpResponse &response) {
        if (const auto error = answerError(response, QStringLiteral("DEBUG: Vector store file add HTTP status code: "),
                                           QStringLiteral("Failed to add file to vector store with status code: "))) {
            result(error, QString());
            return;
        }
        logLine(QStringLiteral("DEBUG: File successfully added to vector store"));
        result(std::nullopt, QString());
    });
}
