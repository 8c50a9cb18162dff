/*
 * Builds the base request: a bearer key, a transfer time-out converted to milliseconds (60 s
 * becomes 60000), and redirects followed only within the same origin.
 */
#include "api/StandardRequest.h"

QNetworkRequest makeStandardRequest(const QUrl &url, const QString &apiKey, int timeoutSeconds)
{
    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + apiKey.toUtf8());
    request.setTransferTimeout(timeoutSeconds * 1000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}
