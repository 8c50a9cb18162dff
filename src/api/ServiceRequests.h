#pragma once

#include "api/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class QObject;
class QUrl;

// The service's exchanges as the layers above send them: each builds the standard request (key,
// time-out, same-origin redirects) with what its method needs, so no caller assembles a request.

// GET `url`.
void sendGet(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
             HttpClient::Completion completion);

// DELETE `url`, with the shorter time-out of deletions.
void sendDelete(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
                const HttpClient::SendOptions &options, HttpClient::Completion completion);

// POST `body` as JSON to `url`.
void sendJsonPost(HttpClient &client, const QUrl &url, const QString &apiKey, const QByteArray &body,
                  const QObject *context, HttpClient::Completion completion);

// POST a streamed body of the given content type; its length is the device's size.
void sendStreamedPost(HttpClient &client, const QUrl &url, const QString &apiKey, const QByteArray &contentType,
                      std::unique_ptr<QIODevice> body, const QObject *context, const HttpClient::SendOptions &options,
                      HttpClient::Completion completion);

// GET `url` with the answer's body written to `options.sink` as it arrives (see HttpClient::SendOptions).
void sendDownload(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
                  const HttpClient::SendOptions &options, HttpClient::Completion completion);
