/*
 * Thin wrappers that each build a request with makeStandardRequest, add what their method needs,
 * and hand it to HttpClient::send with the caller's context and completion. Only sendDelete uses
 * the shorter deletion time-out, and the rest use the standard one. sendStreamedPost passes
 * ownership of its body device to the client, while the others send an empty or in-memory body.
 */
#include "api/ServiceRequests.h"

#include "api/StandardRequest.h"

#include <QIODevice>
#include <QUrl>

#include <utility>

void sendGet(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
             HttpClient::Completion completion)
{
    client.send("GET", makeStandardRequest(url, apiKey), QByteArray(), context, std::move(completion));
}

void sendDelete(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
                const HttpClient::SendOptions &options, HttpClient::Completion completion)
{
    client.send("DELETE", makeStandardRequest(url, apiKey, deletionTimeout), QByteArray(), context, options,
                std::move(completion));
}

void sendJsonPost(HttpClient &client, const QUrl &url, const QString &apiKey, const QByteArray &body,
                  const QObject *context, HttpClient::Completion completion)
{
    QNetworkRequest request = makeStandardRequest(url, apiKey);
    request.setRawHeader("Content-Type", "application/json");
    client.send("POST", request, body, context, std::move(completion));
}

void sendStreamedPost(HttpClient &client, const QUrl &url, const QString &apiKey, const QByteArray &contentType,
                      std::unique_ptr<QIODevice> body, const QObject *context, const HttpClient::SendOptions &options,
                      HttpClient::Completion completion)
{
    QNetworkRequest request = makeStandardRequest(url, apiKey);
    request.setRawHeader("Content-Type", contentType);
    // The length is read here, before the device is moved into send, so it is the device's size()
    // at this moment.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    client.send("POST", request, std::move(body), context, options, std::move(completion));
}

void sendDownload(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
                  const HttpClient::SendOptions &options, HttpClient::Completion completion)
{
    // This is the same request as sendGet, and only the passed options differ.
    client.send("GET", makeStandardRequest(url, apiKey), QByteArray(), context, options, std::move(completion));
}
