/*
 * Builds and sends the requests of one upload: a streamed multipart body for a file, the POST that
 * sends it, and the JSON POST that attaches a file id to a vector store. openUploadBody must run
 * first, since it fills the boundary that sendUpload needs for the content type and hands over the
 * opened device that sendUpload moves into the streamed post. Both sends report through a
 * StepResult callback tied to the context object. The shared answerError turns transport failures,
 * missing status codes and non-2xx codes into a ServiceError, preferring the message found in the
 * answer body.
 */
#include "viewmodel/UploadSteps.h"

#include "api/AnswerError.h"
#include "api/HttpClient.h"
#include "api/ServiceRequests.h"
#include "api/UploadBodyDevice.h"
#include "model/Multipart.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// How an upload or attach answer reads: the error it ends in, or none for a 2xx answer.
std::optional<ServiceError> answerError(const HttpResponse &response, const QString &statusLine,
                                        const QString &fallback)
{
    // A transport failure wins over any status, since no answer was read.
    if (response.hasTransportError())
        return transportError(response);
    // An answer without a status code counts as malformed; -1 marks an error that has no HTTP
    // code.
    if (!response.statusCode)
        return ServiceError::client(-1, QCoreApplication::translate("UploadSteps", "Invalid response from server"));
    const int code = *response.statusCode;
    logLine(statusLine + QString::number(code));
    // Only 200 to 299 succeed: 201 returns no error, while 404 falls through to the error paths
    // below.
    if (code >= 200 && code <= 299)
        return std::nullopt;
    // The body's own error text is preferred; otherwise the fallback gets the code appended, e.g.
    // "Upload failed with status code: 500".
    if (const std::optional<QString> message = errorMessageFromBody(response.body))
        return ServiceError::client(code, *message);
    return ServiceError::client(code, fallback + QString::number(code));
}

// Shared by a failure to open the body and by a read error found after the send, both reported
// with code -1.
ServiceError readError(const QString &description)
{
    logLine(QStringLiteral("DEBUG: Failed to read file: ") + description);
    return ServiceError::client(-1, QCoreApplication::translate("UploadSteps", "Failed to read file: ") + description);
}

} // namespace

UploadSteps::UploadSteps(HttpClient &client, QObject &context) : m_client(client), m_context(context) {}

std::unique_ptr<UploadBodyDevice> UploadSteps::openUploadBody(const QString &filePath, const QString &purpose,
                                                              QString *boundary, ServiceError *error)
{
    *boundary = makeBoundary();
    const QString fileName = QFileInfo(filePath).fileName();
    // The body streams head, file contents and tail around one boundary; the tail carries the
    // purpose field.
    auto body = std::make_unique<UploadBodyDevice>(multipartHead(*boundary, fileName), filePath,
                                                   multipartTail(*boundary, purpose));
    // Unbuffered: the network layer keeps its own buffer, so a second copy would only cost memory.
    if (!body->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = readError(body->fileError());
        // `boundary` is already set here but no device is returned, so the caller must not send.
        return nullptr;
    }
    return body;
}

void UploadSteps::sendUpload(std::unique_ptr<UploadBodyDevice> body, const QString &boundary, const QUrl &url,
                             const QString &apiKey, const QString &statusLine, const UploadOptions &options,
                             StepResult result)
{
    // The device goes to the reply; this pointer is only read while the reply is still alive.
    const UploadBodyDevice *device = body.get();
    HttpClient::SendOptions sendOptions;
    sendOptions.mayRetry = options.mayRetry;
    sendOptions.uploadProgress = options.progress;
    sendStreamedPost(m_client, url, apiKey, multipartContentType(boundary), std::move(body), &m_context, sendOptions,
                     [device, statusLine, result](const HttpResponse &response) {
                         // The read error is checked before the status, so a body cut short by a
                         // failed read is reported as a read failure even when the server answered
                         // 2xx.
                         if (!device->fileError().isEmpty()) {
                             result(readError(device->fileError()), QString());
                             return;
                         }
                         if (const auto error = answerError(
                                 response, statusLine,
                                 QCoreApplication::translate("UploadSteps", "Upload failed with status code: "))) {
                             result(error, QString());
                             return;
                         }
                         // A 2xx answer must still decode to a file object; a decode error goes to
                         // the caller with an empty id.
                         const DecodeResult<FileUploadResponse> uploaded = decodeFileUploadResponse(response.body);
                         if (!uploaded) {
                             result(uploaded.error(), QString());
                             return;
                         }
                         result(std::nullopt, uploaded->id);
                     });
}

void UploadSteps::attachFile(const QString &fileId, const QString &storeId, const QString &base, const QString &apiKey,
                             StepResult result)
{
    logLine(QStringLiteral("DEBUG: STEP 2 - Adding file to vector store"));
    // The store id is encoded as one path component, so a slash in it cannot change the path; a
    // URL that does not parse ends the step before anything is sent.
    const std::optional<QUrl> url = urlFromComposedText(base + QStringLiteral("/v1/vector_stores/") +
                                                        encodePathComponent(storeId) + QStringLiteral("/files"));
    if (!url) {
        result(ServiceError::invalidUrl(), QString());
        return;
    }
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("file_id"), fileId}}).toJson(QJsonDocument::Compact);
    sendJsonPost(m_client, *url, apiKey, body, &m_context, [result](const HttpResponse &response) {
        if (const auto error = answerError(
                response, QStringLiteral("DEBUG: Vector store file add HTTP status code: "),
                QCoreApplication::translate("UploadSteps", "Failed to add file to vector store with status code: "))) {
            result(error, QString());
            return;
        }
        logLine(QStringLiteral("DEBUG: File successfully added to vector store"));
        // Attach success carries an empty id; only the upload step returns one.
        result(std::nullopt, QString());
    });
}
