#include "api/HttpClient.h"

#include <QIODevice>
#include <QNetworkAccessManager>

#include <algorithm>

namespace {

// Errors Qt derives from a complete HTTP answer's status; such an answer is not a transport failure.
bool isStatusDerived(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

HttpResponse responseOf(QNetworkReply *reply)
{
    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        response.statusCode = status.toInt();
    response.headers = reply->rawHeaderPairs();
    // An aborted reply (time-out) is closed and has nothing left to read.
    if (reply->isOpen())
        response.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !(response.statusCode && isStatusDerived(error))) {
        response.networkError = error;
        response.errorString = reply->errorString();
    }
    return response;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpClient::HttpClient(int poolSize, QObject *parent) : QObject(parent), m_poolSize(std::max(1, poolSize)) {}

HttpClient::~HttpClient()
{
    // Requests still running end here without a word: their receivers may be half torn down.
    for (QNetworkAccessManager *manager : m_managers) {
        const QList<QNetworkReply *> replies = manager->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies) {
            reply->disconnect();
            reply->abort();
        }
    }
}

void HttpClient::send(const QByteArray &method, QNetworkRequest request, const QByteArray &body, const QObject *context,
                      Completion completion)
{
    start(method, std::move(request), body, nullptr, context, std::move(completion));
}

void HttpClient::send(const QByteArray &method, QNetworkRequest request, std::unique_ptr<QIODevice> body,
                      const QObject *context, Completion completion)
{
    start(method, std::move(request), {}, std::move(body), context, std::move(completion));
}

int HttpClient::inFlight() const
{
    return m_inFlight;
}

size_t HttpClient::pickManager()
{
    // The least loaded manager, or a new one once every manager has all its connections to a host
    // busy; managers are made on demand, so a quiet application keeps one.
    const auto least = std::min_element(m_load.begin(), m_load.end());
    if (least != m_load.end() && (*least < connectionsPerManager || static_cast<int>(m_managers.size()) >= m_poolSize))
        return static_cast<size_t>(least - m_load.begin());
    auto *manager = new QNetworkAccessManager(this);
    // Redirects are followed only when they stay as safe as the original request.
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_managers.push_back(manager);
    m_load.push_back(0);
    return m_managers.size() - 1;
}

void HttpClient::start(const QByteArray &method, QNetworkRequest request, const QByteArray &body,
                       std::unique_ptr<QIODevice> device, const QObject *context, Completion completion)
{
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(defaultTransferTimeoutMs);

    const size_t index = pickManager();
    QNetworkAccessManager *manager = m_managers[index];

    QNetworkReply *reply = nullptr;
    if (device) {
        if (!device->isOpen())
            device->open(QIODevice::ReadOnly);
        reply = manager->sendCustomRequest(request, method, device.get());
        // The device must live as long as the reply reads from it.
        device.release()->setParent(reply);
    } else if (body.isEmpty() && (method == "GET" || method == "DELETE")) {
        reply = manager->sendCustomRequest(request, method);
    } else {
        reply = manager->sendCustomRequest(request, method, body);
    }

    ++m_inFlight;
    ++m_load[index];

    // Delivery first, then clean-up, in this connection order. Finished is always emitted from the
    // event loop, never inside sendCustomRequest.
    if (context) {
        connect(reply, &QNetworkReply::finished, context,
                [reply, completion = std::move(completion)] { completion(responseOf(reply)); });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, index] {
        --m_inFlight;
        --m_load[index];
        reply->deleteLater();
    });
}
