/*
 * Builds the client's own errors in the client domain; noConnection and invalidUrl are fixed ones,
 * coded -1009 and -1.
 */
#include "model/ServiceError.h"

ServiceError ServiceError::client(qint64 code, const QString &description)
{
    return ServiceError{QString::fromLatin1(kClientErrorDomain), code, description};
}

ServiceError ServiceError::noConnection()
{
    return client(-1009, QStringLiteral("No internet connection available. Please check your network settings."));
}

ServiceError ServiceError::invalidUrl()
{
    return client(-1, QStringLiteral("Invalid URL"));
}
