#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Request time-outs, in seconds.
inline constexpr int standardTimeout = 60;
inline constexpr int deletionTimeout = 30;

// The request every exchange starts from: "Authorization: Bearer <key>" (the key exactly as stored)
// and the transfer time-out; no other header. The caller picks the method and, for a body, sets its
// own Content-Type. Redirects are followed only within the same origin, so the key never travels to
// another host.
QNetworkRequest makeStandardRequest(const QUrl &url, const QString &apiKey, int timeoutSeconds = standardTimeout);
