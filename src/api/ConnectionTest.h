#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class HttpClient;
class QObject;
struct HttpResponse;

// What the connection test of a profile found.
struct ConnectionTestResult
{
    enum class Outcome {
        // A 2xx answer: the key and the address work.
        Passed,
        // No HTTP answer at all (refused connection, time-out, TLS failure...); `errorText` says why.
        NoAnswer,
        // An HTTP answer outside 2xx: `statusCode`, with the service's own "error.message" when it sent one.
        Refused,
    };

    Outcome outcome = Outcome::NoAnswer;
    int statusCode = 0;
    QString errorText;
    std::optional<QString> serviceMessage;
};

// The connection test of a profile: one GET of the account's file list with the key as typed. Keeps
// no state between calls; the caller shows the result.
class ConnectionTest final
{
public:
    using Completion = std::function<void(const ConnectionTestResult &)>;

    ConnectionTest() = delete;

    // The address tested for a base URL as typed: the cleaned base URL followed by "/v1/files"; none
    // when that is not an absolute URL with a host, and then nothing is sent.
    static std::optional<QUrl> testUrl(const QString &baseUrl);
    // Sends the test. `completion` runs later on the calling thread, and never once `context` is gone.
    static void start(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
                      Completion completion);
    // What one answer to the test means.
    static ConnectionTestResult interpret(const HttpResponse &response);
};
