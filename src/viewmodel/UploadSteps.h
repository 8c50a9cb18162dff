#pragma once

#include "model/ServiceError.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class QObject;
class QUrl;
class UploadBodyDevice;
struct UploadOptions;

// The steps of an upload: the streamed multipart form of a file, sending it, and attaching an account
// file to a store. Answers come back to the caller through a step result.
class UploadSteps final
{
    Q_DISABLE_COPY_MOVE(UploadSteps)

public:
    // The outcome of one upload step: the error, or the new file id (empty for the attach step).
    using StepResult = std::function<void(const std::optional<ServiceError> &error, const QString &fileId)>;

    // Answers are delivered only while `context` lives.
    UploadSteps(HttpClient &client, QObject &context);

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
    HttpClient &m_client;
    QObject &m_context;
};
