#include "viewmodel/ListingFailure.h"

#include "api/HttpClient.h"
#include "model/ResponseFormats.h"

ListingFailure ListingFailure::of(Kind kind, const QUuid &profileId, const QString &storeId, const ServiceError &error,
                                  const QUrl &url, const HttpResponse *response)
{
    ListingFailure failure;
    failure.kind = kind;
    failure.profileId = profileId;
    failure.storeId = storeId;
    failure.error = error;
    failure.url = url;
    if (response) {
        // An answer given up for a limit (too large, headers too large) came from the server: only a
        // connection that failed or timed out is "not reached".
        failure.connectionError =
            response->hasTransportError() && response->networkError != QNetworkReply::ProtocolFailure;
        if (!failure.connectionError && response->statusCode) {
            failure.httpStatus = *response->statusCode;
            failure.serviceMessage = errorMessageFromBody(response->body).value_or(QString());
        }
    }
    return failure;
}
