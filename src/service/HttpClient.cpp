/*
 * Spreads HTTP requests over a pool of network access managers and gives each caller one flattened
 * response. start picks the least-loaded manager, fills in a default transfer timeout, sends the
 * body as bytes, as a device or not at all, and counts the reply against that manager. When the
 * reply finishes, the caller's completion runs in its context object first; a second handler then
 * lowers the counts and schedules the reply's deletion. responseOf reports a transport error only
 * when that error was not derived from an HTTP status.
 */
#include "service/HttpClient.h"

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
    // Example: a 404 answer has a status and ContentNotFoundError, so no network error is reported
    // and the caller reads the status; a refused connection has no status and keeps its error and
    // its text.
    if (error != QNetworkReply::NoError && !(response.statusCode && isStatusDerived(error))) {
        response.networkError = error;
        response.errorString = reply->errorString();
    }
    return response;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    // The first header whose name matches, ignoring case, wins; no match gives an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpClient::HttpClient(int poolSize, QObject *parent) : QObject(parent)
{
    // A pool size of zero or less still makes one manager, so pickManager always finds an element.
    const int size = std::max(1, poolSize);
    m_managers.reserve(size);
    for (int i = 0; i < size; ++i) {
        auto *manager = new QNetworkAccessManager(this);
        // Redirects are followed only when they stay as safe as the original request.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        m_managers.push_back(manager);
    }
    // m_load runs parallel to m_managers: entry i counts the unfinished replies of manager i.
    m_load.assign(m_managers.size(), 0);
}

HttpClient::~HttpClient() = default;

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

QNetworkAccessManager *HttpClient::pickManager()
{
    // min_element returns the first smallest, so ties go to the earliest manager. Example: loads
    // {2, 0, 0} pick manager 1.
    const auto least = std::min_element(m_load.begin(), m_load.end());
    return m_managers[static_cast<size_t>(least - m_load.begin())];
}

void HttpClient::start(const QByteArray &method, QNetworkRequest request, const QByteArray &body,
                       std::unique_ptr<QIODevice> device, const QObject *context, Completion completion)
{
    // A request without a transfer timeout of its own gets defaultTransferTimeoutMs.
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(defaultTransferTimeoutMs);

    QNetworkAccessManager *manager = pickManager();
    // The manager's index is kept so the finish handler lowers the same load entry.
    const auto index =
        static_cast<size_t>(std::find(m_managers.begin(), m_managers.end(), manager) - m_managers.begin());

    QNetworkReply *reply = nullptr;
    if (device) {
        if (!device->isOpen())
            device->open(QIODevice::ReadOnly);
        reply = manager->sendCustomRequest(request, method, device.get());
        // The device must live as long as the reply reads from it.
        device.release()->setParent(reply);
    } else if (body.isEmpty() && (method == "GET" || method == "DELETE")) {
        // A GET or DELETE without a body is sent with no body argument at all.
        reply = manager->sendCustomRequest(request, method);
    } else {
        reply = manager->sendCustomRequest(request, method, body);
    }

    ++m_inFlight;
    ++m_load[index];

    // Delivery first, then clean-up, in this connection order. Finished is always emitted from the
    // event loop, never inside sendCustomRequest.
    if (context) {
        // Without a context object the completion is never called; the reply is still counted and
        // cleaned up.
        connect(reply, &QNetworkReply::finished, context,
                [reply, completion = std::move(completion)] { completion(responseOf(reply)); });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, index] {
        --m_inFlight;
        --m_load[index];
        reply->deleteLater();
    });
}
