#include "api/HttpClient.h"

#include "api/RequestWindow.h"
#include "api/TrustStore.h"
#include "util/Log.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QTimer>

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

HttpResponse responseOf(QNetworkReply *reply, QByteArray body)
{
    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        response.statusCode = status.toInt();
    response.headers = reply->rawHeaderPairs();
    // Read as it came, by readArrived.
    response.body = std::move(body);
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !(response.statusCode && isStatusDerived(error))) {
        response.networkError = error;
        response.errorString = reply->errorString();
    }
    return response;
}

// Answer headers as they came on the wire, near enough: each line's name, value, ": " and CRLF.
qint64 headerBytes(const QNetworkReply *reply)
{
    qint64 bytes = 0;
    for (const auto &[name, value] : reply->rawHeaderPairs())
        bytes += name.size() + value.size() + 4;
    return bytes;
}

// "120", "2", "1.5": seconds as the reason text names them.
QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}

AttemptOutcome outcomeOf(const HttpResponse &response)
{
    AttemptOutcome outcome;
    if (response.hasTransportError()) {
        outcome.timedOut = response.networkError == QNetworkReply::OperationCanceledError ||
                           response.networkError == QNetworkReply::TimeoutError;
        outcome.connectionError = !outcome.timedOut;
        outcome.reason = response.errorString;
    } else {
        outcome.status = response.statusCode.value_or(0);
        outcome.reason = QString::number(outcome.status);
    }
    outcome.shouldRetryHeader = response.header("x-should-retry");
    outcome.retryAfterMsHeader = response.header("retry-after-ms");
    outcome.retryAfterHeader = response.header("retry-after");
    return outcome;
}

// The path and query as they went on the wire, for the retry line.
QString pathAsSent(const QUrl &url)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return path;
}

// "https://host:port": requests to one origin can share connections.
QString originOf(const QUrl &url)
{
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

// What the reply buffers between two reads of its body.
constexpr qint64 readBufferBytes = 1024 * 1024;
// The most an announced length reserves ahead; a larger answer grows past it as it arrives.
constexpr qint64 maxReservedAnswerBytes = 8 * 1024 * 1024;

} // namespace

// One request from its first attempt to its final answer.
struct HttpClient::Exchange
{
    QByteArray method;
    QNetworkRequest request;
    // The request as every attempt sends it (time-out, protocol, TLS) and its origin, made once.
    std::optional<QNetworkRequest> prepared;
    QString origin;
    QByteArray body;
    // A streamed body, owned here between attempts and read again from its start for each one.
    std::unique_ptr<QIODevice> device;
    QPointer<const QObject> context;
    bool hasContext = false;
    SendOptions options;
    Completion completion;
    int retries = 0;
    int rateLimitWaits = 0;
    bool lostAnAnswer = false;
    // The answer a retry waits to replace; it is the outcome if the retry is called off.
    HttpResponse pending;
};

// What one attempt has read so far, and the limit that ended it, if one did.
struct HttpClient::Attempt
{
    QByteArray body;
    // The body's announced length (at most the answer limit), or -1.
    qint64 announced = -1;
    // Where the attempt sits among the deadlines, while it does.
    std::optional<DeadlineKey> deadlineKey;
    // Bytes of a download written to the sink.
    qint64 sunk = 0;
    QString limitReason;
    bool deadlineHit = false;
    bool finished = false;
};

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpClient::HttpClient(int poolSize, QObject *parent) : QObject(parent), m_spread(std::max(1, poolSize))
{
    m_clock.start();
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &HttpClient::deadlinesPassed);
}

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
    send(method, std::move(request), body, context, SendOptions{}, std::move(completion));
}

void HttpClient::send(const QByteArray &method, QNetworkRequest request, const QByteArray &body, const QObject *context,
                      const SendOptions &options, Completion completion)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->method = method;
    exchange->request = std::move(request);
    exchange->body = body;
    exchange->context = context;
    exchange->hasContext = context != nullptr;
    exchange->options = options;
    exchange->completion = std::move(completion);
    attempt(exchange);
}

void HttpClient::send(const QByteArray &method, QNetworkRequest request, std::unique_ptr<QIODevice> body,
                      const QObject *context, Completion completion)
{
    send(method, std::move(request), std::move(body), context, SendOptions{}, std::move(completion));
}

void HttpClient::send(const QByteArray &method, QNetworkRequest request, std::unique_ptr<QIODevice> body,
                      const QObject *context, const SendOptions &options, Completion completion)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->method = method;
    exchange->request = std::move(request);
    exchange->device = std::move(body);
    exchange->context = context;
    exchange->hasContext = context != nullptr;
    exchange->options = options;
    exchange->completion = std::move(completion);
    attempt(exchange);
}

void HttpClient::setMaxRetries(int maxRetries)
{
    m_retryPolicy = RetryPolicy(maxRetries);
}

int HttpClient::maxRetries() const
{
    return m_retryPolicy.maxRetries();
}

void HttpClient::setMaxAnswerBytes(qint64 bytes)
{
    m_maxAnswerBytes = std::max<qint64>(1, bytes);
}

qint64 HttpClient::maxAnswerBytes() const
{
    return m_maxAnswerBytes;
}

void HttpClient::setMaxHeaderBytes(qint64 bytes)
{
    m_maxHeaderBytes = std::max<qint64>(1, bytes);
}

qint64 HttpClient::maxHeaderBytes() const
{
    return m_maxHeaderBytes;
}

void HttpClient::setAnswerDeadlineMs(int ms)
{
    m_answerDeadlineMs = std::max(1, ms);
}

int HttpClient::answerDeadlineMs() const
{
    return m_answerDeadlineMs;
}

void HttpClient::setSslConfiguration(const QSslConfiguration &configuration)
{
    m_sslConfiguration = configuration;
}

QSslConfiguration HttpClient::sslConfiguration() const
{
    return m_sslConfiguration ? *m_sslConfiguration : processSslConfiguration();
}

int HttpClient::inFlight() const
{
    return m_inFlight;
}

size_t HttpClient::pickManager(const QString &origin)
{
    // Managers are made on demand, so a quiet application keeps one.
    const size_t index = m_spread.acquire(origin);
    if (index == m_managers.size()) {
        auto *manager = new QNetworkAccessManager(this);
        // Redirects are followed only when they stay as safe as the original request.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        m_managers.push_back(manager);
    }
    return index;
}

void HttpClient::attempt(const std::shared_ptr<Exchange> &exchange)
{
    if (const std::shared_ptr<RequestWindow> &window = exchange->options.window) {
        window->submit([this, exchange] {
            // Room came after the receiver went away: the slot is given back at once.
            if (exchange->hasContext && !exchange->context) {
                exchange->options.window->finished(RequestWindow::Outcome::other, 0, {}, {});
                return;
            }
            sendNow(exchange);
        });
        return;
    }
    sendNow(exchange);
}

void HttpClient::sendNow(const std::shared_ptr<Exchange> &exchange)
{
    if (!exchange->prepared) {
        QNetworkRequest request = exchange->request;
        if (request.transferTimeout() == 0)
            request.setTransferTimeout(defaultTransferTimeoutMs);
        // HTTP/2 only where ALPN can agree on it; never cleartext h2c, whatever the environment asks.
        const bool overTls = request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, overTls);
        if (overTls)
            request.setSslConfiguration(sslConfiguration());
        exchange->origin = originOf(request.url());
        exchange->prepared = std::move(request);
    }
    const QNetworkRequest &request = *exchange->prepared;
    const QString &origin = exchange->origin;
    const size_t index = pickManager(origin);
    QNetworkAccessManager *manager = m_managers[index];

    QNetworkReply *reply = nullptr;
    if (exchange->device) {
        QIODevice *device = exchange->device.get();
        if (!device->isOpen())
            device->open(QIODevice::ReadOnly);
        // Every attempt sends the whole body again, read from the file, never from a copy in memory.
        device->seek(0);
        reply = manager->sendCustomRequest(request, exchange->method, device);
    } else if (exchange->body.isEmpty() && (exchange->method == "GET" || exchange->method == "DELETE")) {
        reply = manager->sendCustomRequest(request, exchange->method);
    } else {
        reply = manager->sendCustomRequest(request, exchange->method, exchange->body);
    }

    ++m_inFlight;
    auto state = std::make_shared<Attempt>();
    // Qt then reads from the socket only as fast as the body is taken from the reply, so what an
    // answer costs is what readArrived keeps, never a backlog of queued data.
    reply->setReadBufferSize(readBufferBytes);
    // Finished is always emitted from the event loop, never inside sendCustomRequest.
    connect(reply, &QNetworkReply::finished, this,
            [this, exchange, state, reply, index, origin] { finishAttempt(exchange, state, reply, index, origin); });
    connect(reply, &QNetworkReply::metaDataChanged, this,
            [this, exchange, state, reply] { checkHead(exchange, state, reply); });
    connect(reply, &QNetworkReply::readyRead, this,
            [this, exchange, state, reply] { readArrived(exchange, state, reply); });
    // A server that drips its answer keeps the idle time-out from ever firing.
    if (!exchange->device && !exchange->options.sink)
        watchDeadline(exchange, state, reply);
    if (exchange->options.uploadProgress) {
        connect(reply, &QNetworkReply::uploadProgress, this, [exchange, reply](qint64 sent, qint64 total) {
            if (!exchange->options.uploadProgress(sent, total))
                reply->abort();
        });
    }
    if (exchange->options.downloadProgress) {
        connect(reply, &QNetworkReply::downloadProgress, this, [exchange, reply](qint64 received, qint64 total) {
            if (!exchange->options.downloadProgress(received, total))
                reply->abort();
        });
    }
}

bool HttpClient::writesToSink(const std::shared_ptr<Exchange> &exchange, QNetworkReply *reply)
{
    if (!exchange->options.sink)
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

void HttpClient::checkHead(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                           QNetworkReply *reply)
{
    if (state->finished)
        return;
    const qint64 headBytes = headerBytes(reply);
    if (headBytes > m_maxHeaderBytes) {
        giveUp(exchange, state, reply,
               QStringLiteral("Answer headers too large (") + QString::number(headBytes) +
                   QStringLiteral(" bytes, at most ") + QString::number(m_maxHeaderBytes) + QLatin1Char(')'),
               QStringLiteral("answer headers too large"));
        return;
    }
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > m_maxAnswerBytes && !writesToSink(exchange, reply)) {
        giveUp(exchange, state, reply,
               QStringLiteral("Answer too large (") + QString::number(announced) +
                   QStringLiteral(" bytes announced, at most ") + QString::number(m_maxAnswerBytes) + QLatin1Char(')'),
               QStringLiteral("answer too large"));
        return;
    }
    // Compressed answers grow when Qt inflates them; the length is then only where the body starts.
    state->announced = known && announced >= 0 ? announced : -1;
}

void HttpClient::readArrived(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                             QNetworkReply *reply)
{
    if (state->finished)
        return;
    if (writesToSink(exchange, reply)) {
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty() && exchange->options.sink->write(chunk) != chunk.size()) {
            giveUp(exchange, state, reply, QStringLiteral("Could not write the download"),
                   QStringLiteral("could not write the download: ") + exchange->options.sink->errorString());
            return;
        }
        state->sunk += chunk.size();
        return;
    }
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    const qint64 needed = state->body.size() + available;
    if (needed > m_maxAnswerBytes) {
        // The part read so far goes at once: one oversized answer is never held whole.
        state->body = QByteArray();
        giveUp(exchange, state, reply,
               QStringLiteral("Answer too large (more than ") + QString::number(m_maxAnswerBytes) +
                   QStringLiteral(" bytes)"),
               QStringLiteral("answer too large"));
        return;
    }
    if (state->body.isEmpty() && available >= state->announced) {
        // The whole answer in one piece (most answers): kept as Qt hands it over, often without a copy.
        state->body = reply->readAll();
        return;
    }
    if (needed > state->body.capacity()) {
        // Room for the announced rest at once, else twice what came so far, so a long answer is
        // copied about once as it grows instead of at every chunk.
        const qint64 ahead = std::max<qint64>(needed, std::min(state->announced, maxReservedAnswerBytes));
        state->body.reserve(std::min(m_maxAnswerBytes, std::max<qint64>(ahead, 2 * state->body.capacity())));
    }
    // Read straight into the body's end: one copy out of the reply's buffer, none in between.
    const qsizetype had = state->body.size();
    state->body.resize(needed);
    const qint64 got = reply->read(state->body.data() + had, available);
    state->body.resize(had + std::max<qint64>(0, got));
}

void HttpClient::giveUp(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                        QNetworkReply *reply, const QString &logText, const QString &reason)
{
    if (state->finished || !state->limitReason.isEmpty())
        return;
    state->limitReason = reason;
    logLine(QStringLiteral("DEBUG: ") + logText + QStringLiteral(": ") + QString::fromLatin1(exchange->method) +
            QLatin1Char(' ') + pathAsSent(exchange->request.url()));
    // Emits finished at once; finishAttempt turns the abort into this limit's failure.
    reply->abort();
}

void HttpClient::finishAttempt(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                               QNetworkReply *reply, size_t index, const QString &origin)
{
    if (state->finished)
        return;
    // The last bytes can come with the end of the answer and count as well.
    if (state->limitReason.isEmpty() && reply->isOpen())
        readArrived(exchange, state, reply);
    state->finished = true;
    forgetDeadline(*state);
    --m_inFlight;
    m_spread.release(index, origin);
    reply->deleteLater();
    HttpResponse response;
    if (!state->limitReason.isEmpty()) {
        // Whatever part of an answer came is not an answer.
        response.networkError = state->deadlineHit ? QNetworkReply::TimeoutError : QNetworkReply::ProtocolFailure;
        response.errorString = state->limitReason;
    } else {
        response = responseOf(reply, std::move(state->body));
        if (response.statusCode && origin.startsWith(QLatin1String("https://")))
            m_spread.learn(origin, reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool());
    }
    const AttemptOutcome outcome = outcomeOf(response);
    const bool rateLimited = !response.hasTransportError() && response.statusCode == 429;
    if (const std::shared_ptr<RequestWindow> &window = exchange->options.window) {
        const RequestWindow::Outcome result = response.isSuccess() ? RequestWindow::Outcome::success
                                              : rateLimited        ? RequestWindow::Outcome::rateLimited
                                                                   : RequestWindow::Outcome::other;
        const qint64 hinted =
            rateLimited ? RetryPolicy::hintedWaitMs(outcome, QDateTime::currentDateTimeUtc()).value_or(0) : 0;
        window->finished(result, hinted, response.header("x-ratelimit-remaining-requests"),
                         response.header("x-ratelimit-reset-requests"));
    }
    // A receiver that is gone hears nothing and nothing is tried again for it.
    if (exchange->hasContext && !exchange->context)
        return;

    const bool flowControl =
        rateLimited && exchange->options.rateLimitIsFlowControl && exchange->rateLimitWaits < maxRateLimitWaits;
    // A server that sent too much once would send it again; a deadline counts as a time-out.
    const bool overLimit = !state->limitReason.isEmpty() && !state->deadlineHit;
    // Part of a download is already written where it goes: trying again would write it twice.
    const bool retry =
        !overLimit && state->sunk == 0 && (flowControl || m_retryPolicy.shouldRetry(outcome, exchange->retries));
    const bool allowed = !exchange->options.mayRetry || exchange->options.mayRetry();
    if (retry && allowed) {
        if (response.hasTransportError())
            exchange->lostAnAnswer = true;
        qint64 wait = 0;
        if (flowControl) {
            // Waiting for the limit to reset is not a failure of the request.
            wait = RetryPolicy::waitMs(outcome, exchange->rateLimitWaits, RetryPolicy::drawJitter(),
                                       QDateTime::currentDateTimeUtc());
            ++exchange->rateLimitWaits;
            logLine(QStringLiteral("DEBUG: Rate limited, waiting ") + QString::number(wait) +
                    QStringLiteral(" ms for ") + QString::fromLatin1(exchange->method) + QLatin1Char(' ') +
                    pathAsSent(exchange->request.url()) + QStringLiteral(" (") +
                    QString::number(exchange->rateLimitWaits) + QStringLiteral(" of ") +
                    QString::number(maxRateLimitWaits) + QLatin1Char(')'));
        } else {
            wait = RetryPolicy::waitMs(outcome, exchange->retries, RetryPolicy::drawJitter(),
                                       QDateTime::currentDateTimeUtc());
            ++exchange->retries;
            logLine(RetryPolicy::logLine(exchange->method, pathAsSent(exchange->request.url()), wait, exchange->retries,
                                         m_retryPolicy.maxRetries(), outcome.reason));
        }
        exchange->pending = std::move(response);
        QTimer::singleShot(std::chrono::milliseconds(wait), this, [this, exchange] {
            if (exchange->hasContext && !exchange->context)
                return;
            // Called off while waiting: the answer in hand is the outcome.
            if (exchange->options.mayRetry && !exchange->options.mayRetry()) {
                deliver(exchange, std::move(exchange->pending));
                return;
            }
            attempt(exchange);
        });
        return;
    }
    deliver(exchange, std::move(response));
}

void HttpClient::deliver(const std::shared_ptr<Exchange> &exchange, HttpResponse response)
{
    response.retries = exchange->retries;
    response.earlierAttemptLostItsAnswer = exchange->lostAnAnswer;
    if (exchange->hasContext && exchange->completion)
        exchange->completion(response);
}

void HttpClient::watchDeadline(const std::shared_ptr<Exchange> &exchange, const std::shared_ptr<Attempt> &state,
                               QNetworkReply *reply)
{
    const DeadlineKey key{m_clock.elapsed() + m_answerDeadlineMs, ++m_deadlineSequence};
    m_deadlines.emplace(key, DeadlineEntry{exchange, state, reply});
    state->deadlineKey = key;
    // Deadlines mostly come in the order they are set; the timer moves only for an earlier one.
    if (m_deadlines.begin()->first == key)
        armDeadlineTimer();
}

void HttpClient::forgetDeadline(Attempt &state)
{
    if (!state.deadlineKey)
        return;
    m_deadlines.erase(*state.deadlineKey);
    state.deadlineKey.reset();
    // A timer left armed for an entry gone finds nothing due and waits for the next one.
    if (m_deadlines.empty())
        m_deadlineTimer.stop();
}

void HttpClient::armDeadlineTimer()
{
    if (m_deadlines.empty()) {
        m_deadlineTimer.stop();
        return;
    }
    const qint64 wait = std::max<qint64>(0, m_deadlines.begin()->first.first - m_clock.elapsed());
    m_deadlineTimer.start(std::chrono::milliseconds(wait));
}

void HttpClient::deadlinesPassed()
{
    // Taken out first: giving up finishes the attempt at once, which would change the map under us.
    const qint64 now = m_clock.elapsed();
    std::vector<DeadlineEntry> due;
    while (!m_deadlines.empty() && m_deadlines.begin()->first.first <= now) {
        due.push_back(std::move(m_deadlines.begin()->second));
        due.back().state->deadlineKey.reset();
        m_deadlines.erase(m_deadlines.begin());
    }
    for (const DeadlineEntry &entry : due) {
        if (entry.state->finished)
            continue;
        entry.state->deadlineHit = true;
        giveUp(entry.exchange, entry.state, entry.reply,
               QStringLiteral("No complete answer within ") + secondsText(m_answerDeadlineMs) + QStringLiteral(" s"),
               QStringLiteral("no complete answer within ") + secondsText(m_answerDeadlineMs) + QStringLiteral(" s"));
    }
    armDeadlineTimer();
}
