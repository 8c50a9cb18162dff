/*
 * Turns one HTTP answer into the ServiceError it fails as, if any, testing in order a transport
 * failure, then a missing status, then a status outside 2xx.
 */
#include "api/AnswerError.h"

#include "api/HttpClient.h"
#include "model/ResponseFormats.h"

ServiceError transportError(const HttpResponse &response)
{
    return ServiceError{QStringLiteral("QNetworkReply"), static_cast<qint64>(response.networkError),
                        response.errorString};
}

std::optional<ServiceError> answerFailure(const HttpResponse &response)
{
    if (response.hasTransportError())
        return transportError(response);
    if (!response.statusCode)
        return ServiceError::client(-1, QStringLiteral("Invalid response from server"));
    const int code = *response.statusCode;
    if (code >= 200 && code <= 299)
        return std::nullopt;
    // An empty service message counts as none, so a 404 with {"error":{"message":""}} is reported
    // as "The service answered with status 404".
    if (const std::optional<QString> message = errorMessageFromBody(response.body); message && !message->isEmpty())
        return ServiceError::client(code, *message);
    return ServiceError::client(code, QStringLiteral("The service answered with status %1").arg(code));
}
