/*
 * Checks are ordered: a transport error, then an answer with no status, then a non-empty message
 * in the body, then the bare status. Every branch returns non-empty text.
 */
#include "viewmodel/FailureReason.h"

#include "api/HttpClient.h"
#include "model/ResponseFormats.h"

#include <QCoreApplication>

QString failureReason(const HttpResponse &response)
{
    // Never empty: callers read an empty reason as no failure.
    if (response.hasTransportError())
        return response.errorString.isEmpty() ? QCoreApplication::translate("FailureReason", "Network error")
                                              : response.errorString;
    if (!response.statusCode)
        return QCoreApplication::translate("FailureReason", "Invalid response from server");
    // A body whose message is present but empty falls through to the status text.
    if (const std::optional<QString> message = errorMessageFromBody(response.body); message && !message->isEmpty())
        return *message;
    return QCoreApplication::translate("FailureReason", "The service answered with status %1")
        .arg(*response.statusCode);
}
