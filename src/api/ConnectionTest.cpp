/*
 * Builds the test address, sends one GET through the HTTP client and sorts the answer into passed,
 * no answer or refused; start hands each answer to interpret, whose result reaches the caller's
 * completion.
 */
#include "api/ConnectionTest.h"

#include "api/HttpClient.h"
#include "api/StandardRequest.h"
#include "model/BaseUrl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

std::optional<QUrl> ConnectionTest::testUrl(const QString &baseUrl)
{
    // StrictMode makes a malformed address invalid instead of repairing it, so testUrl returns
    // none for it.
    const QUrl url(cleanBaseUrl(baseUrl) + QStringLiteral("/v1/files"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void ConnectionTest::start(HttpClient &client, const QUrl &url, const QString &apiKey, const QObject *context,
                           Completion completion)
{
    client.send(
        "GET", makeStandardRequest(url, apiKey, standardTimeout), QByteArray(), context,
        [completion = std::move(completion)](const HttpResponse &response) { completion(interpret(response)); });
}

ConnectionTestResult ConnectionTest::interpret(const HttpResponse &response)
{
    ConnectionTestResult result;
    // A transport failure and an answer without a status both count as no answer, and the status
    // code then stays 0.
    if (response.hasTransportError() || !response.statusCode) {
        result.outcome = ConnectionTestResult::Outcome::NoAnswer;
        result.errorText = response.errorString;
        return result;
    }
    result.statusCode = *response.statusCode;
    // Only the range decides, so 204 passes like 200 and the body is not read.
    if (result.statusCode >= 200 && result.statusCode <= 299) {
        result.outcome = ConnectionTestResult::Outcome::Passed;
        return result;
    }
    result.outcome = ConnectionTestResult::Outcome::Refused;
    // The service explains a refusal as {"error": {"message": "..."}}; anything else says nothing more.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonValue error = document.isObject() ? document.object().value(QStringLiteral("error")) : QJsonValue();
    const QJsonValue message = error.isObject() ? error.toObject().value(QStringLiteral("message")) : QJsonValue();
    if (message.isString())
        result.serviceMessage = message.toString();
    return result;
}
