#pragma once

#include "model/ServiceError.h"

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

struct HttpResponse;

// A listing that failed, as the view model publishes it for the window to explain: which listing,
// the error it set, and what the answer said (status and the service's own message), if there was one.
struct ListingFailure
{
    enum class Kind { ProfileFiles, StoreFiles, Stores };

    Kind kind = Kind::ProfileFiles;
    QUuid profileId;
    QString storeId; // empty for the account's files and for the stores
    ServiceError error;
    QUrl url;               // the request's address, without a key
    int httpStatus = 0;     // 0 when no HTTP answer came
    QString serviceMessage; // {"error":{"message":...}} of the answer, when it had one
    bool connectionError = false;

    // What the window needs to explain a failed listing; `response` is null when no answer came.
    static ListingFailure of(Kind kind, const QUuid &profileId, const QString &storeId, const ServiceError &error,
                             const QUrl &url, const HttpResponse *response);
};

Q_DECLARE_METATYPE(ListingFailure)
