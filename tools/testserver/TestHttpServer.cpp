/*
 * Serves the HTTP side of the test server: each request is routed, recorded in a log, checked by a
 * rate limiter and a fault plan, and then answered from ServiceState. handleRequest sends
 * /__control paths to handleControl and copies every other request into a shared Pending.
 * Multipart uploads are parsed at that moment, so only their results are kept. The rate-limit
 * verdict and fault decision are taken at once, and finish runs either immediately or after the
 * fault's delay. finish chooses between a lost client, a rate-limit refusal, a fault that skips
 * the service, a deletion refusal or serve, and then writes, truncates, corrupts, streams or drops
 * the answer. Counters updated along the way feed stats.
 */
#include "TestHttpServer.h"

#include "MultipartParser.h"
#include "SeedLoader.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace {

// Methods outside this list become UNKNOWN. serve routes only GET, POST and DELETE, so these and
// the other unmatched methods end in the invalid URL reply.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect:
        return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// Matching is case-insensitive and the first match wins. An absent header gives an empty array,
// which then fails every "Bearer " prefix check.
QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Qt's write() takes headers only as an initializer list, so answers with a varying set of headers are
// written piece by piece, the way write() itself does it.
void writeAnswer(QHttpServerResponder &responder, int status, const QByteArray &body, const QByteArray &contentType,
                 const HeaderList &extra = {})
{
    // With no extra headers, the single write() call is enough. Otherwise Content-Length is worked
    // out here from the body size.
    const auto code = static_cast<QHttpServerResponder::StatusCode>(status);
    if (extra.isEmpty()) {
        responder.write(body, {{"Content-Type", contentType}}, code);
        return;
    }
    responder.writeStatusLine(code);
    responder.writeHeader("Content-Type", contentType);
    for (const auto &[name, value] : extra)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}

void writeJson(QHttpServerResponder &responder, int status, const QByteArray &body)
{
    writeAnswer(responder, status, body, "application/json");
}

// Returns nothing when the request was not counted, which covers both a disabled limiter and an
// unknown key.
HeaderList rateLimitHeaders(const RateLimitVerdict &limit)
{
    if (!limit.counted)
        return {};
    HeaderList headers{{"x-ratelimit-limit-requests", QByteArray::number(limit.limit)},
                       {"x-ratelimit-remaining-requests", QByteArray::number(limit.remaining)},
                       {"x-ratelimit-reset-requests", RateLimiter::durationText(limit.resetMs)}};
    if (limit.refused) {
        headers.append({"retry-after-ms", QByteArray::number(limit.retryAfterMs)});
        // The seconds header rounds up so a client never retries early. For example, 1500 ms gives
        // (1500 + 999) / 1000 = 2, and 1000 ms gives 1.
        headers.append({"retry-after", QByteArray::number((limit.retryAfterMs + 999) / 1000)});
    }
    return headers;
}

// HTML body sent for status faults other than 429.
const QByteArray kServerErrorPage =
    "<html>\r\n<head><title>500 Internal Server Error</title></head>\r\n<body>\r\n"
    "<center><h1>500 Internal Server Error</h1></center>\r\n<hr><center>nginx</center>\r\n"
    "</body>\r\n</html>\r\n";

} // namespace

// A request copied out of Qt's parser so it can be answered after the handler has returned.
struct TestHttpServer::Pending
{
    // Sequence number from the request log, used later to record the request's outcome.
    qint64 seq = 0;
    QString method;
    QString path;
    // Percent-decoded path pieces. Index 0 is always the empty piece before the leading slash.
    QStringList segments;
    QUrlQuery query;
    QByteArray authorization;
    QByteArray body;
    // Uploads are read when they arrive, so only what they yield waits with the request.
    struct Upload
    {
        QString filename;
        QString purpose;
        qint64 bytes = 0;
        // These flags record that the first part of each name was seen, so later duplicates are
        // ignored even when they are empty.
        bool hasFile = false;
        bool hasPurpose = false;
        // Left empty when the file part is larger than ServiceState::maxKeptContentBytes, while
        // bytes still holds the full size.
        std::optional<QByteArray> content;
        // Non-empty only when multipart parsing failed; serveUpload then answers 400 with this
        // text.
        QString error;
    };
    std::optional<Upload> upload;
    FaultDecision decision;
    RateLimitVerdict limit;
    // Shared so the responder outlives handleRequest when the answer is delayed or streamed.
    std::shared_ptr<QHttpServerResponder> responder;
    // Becomes null if the socket object is destroyed while waiting, which finish treats as a lost
    // client.
    QPointer<QTcpSocket> socket;
};

TestHttpServer::TestHttpServer(QObject *parent) : QAbstractHttpServer(parent) {}

TestHttpServer::~TestHttpServer() = default;

// Returns the bound port, or 0 if listening fails. Passing port 0 lets the system pick a free
// port.
quint16 TestHttpServer::listenLoopback(quint16 port)
{
    auto *listener = new QTcpServer(this);
    // Qt's default backlog of 50 refuses part of a burst of 200 connects.
    listener->setListenBacklogSize(1024);
    // Qt also caps how many accepted connections it queues, so this is raised to match the
    // backlog.
    listener->setMaxPendingConnections(1024);
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        delete listener;
        return 0;
    }
    bind(listener);
    m_listener = listener;
    return listener->serverPort();
}

bool TestHttpServer::applySeed(const QJsonObject &seed, QString *error)
{
    // Faults load first, so a bad fault section fails the seed before any account state is
    // applied.
    if (seed.contains(QStringLiteral("faults")) && !setFaults(seed.value(QStringLiteral("faults")).toObject(), error))
        return false;
    return SeedLoader::apply(m_state, seed, error);
}

bool TestHttpServer::setFaults(const QJsonObject &faults, QString *error)
{
    return m_faults.load(faults, error);
}

QJsonObject TestHttpServer::stats() const
{
    const StateCounters &counters = m_state.counters();
    return {{QStringLiteral("connections"), m_connections},
            {QStringLiteral("in_flight"), m_inFlight},
            {QStringLiteral("max_in_flight"), m_maxInFlight},
            {QStringLiteral("requests"), m_received},
            {QStringLiteral("answered"), m_answered},
            {QStringLiteral("dropped"), m_dropped},
            {QStringLiteral("faults"), m_faulted},
            {QStringLiteral("rate_limited"), m_rateLimited},
            {QStringLiteral("clients_gone"), m_clientsGone},
            {QStringLiteral("files_created"), counters.filesCreated},
            {QStringLiteral("files_deleted"), counters.filesDeleted},
            {QStringLiteral("stores_created"), counters.storesCreated},
            {QStringLiteral("stores_deleted"), counters.storesDeleted},
            {QStringLiteral("store_files_created"), counters.storeFilesCreated},
            {QStringLiteral("store_files_deleted"), counters.storeFilesDeleted},
            {QStringLiteral("status_reads"), counters.statusReads}};
}

bool TestHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The path is split while still encoded and each piece is decoded afterwards, so an encoded
    // slash stays inside one segment. For example, /v1/files/a%2Fb gives ["", "v1", "files",
    // "a/b"].
    const QString encodedPath = request.url().path(QUrl::FullyEncoded);
    QStringList segments;
    for (const QString &segment : encodedPath.split(QLatin1Char('/')))
        segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    if (segments.size() >= 2 && segments.at(1) == QLatin1String("__control")) {
        handleControl(request, socket, segments);
        return true;
    }

    auto pending = std::make_shared<Pending>();
    pending->method = methodName(request.method());
    pending->path = encodedPath;
    pending->segments = segments;
    pending->query = request.query();
    const auto headers = request.headers();
    pending->authorization = headerValue(headers, "Authorization");
    // Every request, control paths excepted, is logged before any fault or check, so even a
    // dropped one has a sequence number for its outcome.
    pending->seq = m_log.append(connectionNumber(socket), pending->method, encodedPath,
                                request.url().query(QUrl::FullyEncoded), headers, request.body());
    if (pending->method == QLatin1String("POST") && encodedPath == QLatin1String("/v1/files")) {
        Pending::Upload upload;
        const QByteArray body = request.body();
        QString reason;
        const auto parts =
            MultipartParser::parse(body, MultipartParser::boundaryOf(headerValue(headers, "Content-Type")), &reason);
        if (!parts) {
            upload.error = reason;
        } else {
            for (const MultipartPart &part : *parts) {
                // Only the first file part and the first purpose part are used; repeated parts are
                // skipped.
                if (part.name == QLatin1String("file") && !upload.hasFile) {
                    upload.hasFile = true;
                    upload.filename = part.filename.value_or(QString());
                    upload.bytes = part.size;
                    if (part.size <= ServiceState::maxKeptContentBytes)
                        upload.content = body.mid(part.offset, part.size);
                } else if (part.name == QLatin1String("purpose") && !upload.hasPurpose) {
                    upload.hasPurpose = true;
                    upload.purpose = QString::fromUtf8(body.mid(part.offset, part.size));
                }
            }
        }
        pending->upload = upload;
    } else {
        pending->body = request.body();
    }
    // Only known accounts are metered, as the service answers an unknown key before counting it.
    RateLimiter &limiter = m_faults.rateLimiter();
    if (limiter.isEnabled() && pending->authorization.startsWith("Bearer ")) {
        // mid(7) drops the seven characters of "Bearer ", leaving the raw key.
        const QString key = QString::fromUtf8(pending->authorization.mid(7));
        if (m_state.hasAccount(key))
            pending->limit = limiter.take(key);
    }
    // A refused request is answered at once and touches no rule or fault count.
    if (!pending->limit.refused)
        pending->decision = m_faults.decide(pending->method, encodedPath);
    pending->responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    pending->socket = socket;
    ++m_received;
    // In-flight rises here and falls at the top of finish, so delayed requests count while their
    // timer runs.
    m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
    // The pending request is held by the timer's lambda until it fires.
    if (pending->decision.delayMs > 0)
        QTimer::singleShot(pending->decision.delayMs, this, [this, pending] { finish(pending); });
    else
        finish(pending);
    return true;
}

qint64 TestHttpServer::connectionNumber(QTcpSocket *socket)
{
    // The number is stored as a property on the socket, so every request on one kept-alive
    // connection shares it. The first connection gets 1.
    static const char *const property = "quenfoldConnection";
    QVariant number = socket->property(property);
    if (!number.isValid()) {
        number = ++m_connections;
        socket->setProperty(property, number);
    }
    return number.toLongLong();
}

void TestHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // Unmatched requests get a bare empty JSON object with status 404.
    writeJson(responder, 404, "{}\n");
}

void TestHttpServer::finish(const std::shared_ptr<Pending> &pending)
{
    --m_inFlight;
    // Nothing is served for a lost client, so the account state is left unchanged.
    if (!pending->socket || pending->socket->state() != QAbstractSocket::ConnectedState) {
        ++m_clientsGone;
        m_log.setOutcome(pending->seq, 0, QStringLiteral("client_gone"), false);
        return;
    }
    QHttpServerResponder &responder = *pending->responder;
    const FaultDecision &decision = pending->decision;
    const RateLimitVerdict &limit = pending->limit;
    HeaderList headers = rateLimitHeaders(limit);
    if (limit.refused) {
        ++m_rateLimited;
        ++m_answered;
        m_log.setOutcome(pending->seq, 429, QStringLiteral("rate_limit"), false, limit.retryAfterMs);
        // The limit value is reported both as the limit and as the amount used.
        const ApiReply reply = ServiceState::error(
            429,
            QStringLiteral("Rate limit reached for requests on requests per second (RPS): Limit %1, Used %1, "
                           "Requested 1. Please try again in %2. Visit https://platform.openai.com/account/rate-limits "
                           "to learn more.")
                .arg(limit.limit)
                .arg(QString::fromLatin1(RateLimiter::durationText(limit.retryAfterMs))),
            QStringLiteral("requests"), nullptr, QStringLiteral("rate_limit_exceeded"));
        writeAnswer(responder, 429, reply.body.toIndented(), "application/json", headers);
        return;
    }
    // These faults answer or close without calling serve, so no change is applied.
    switch (decision.kind) {
    case FaultDecision::Kind::Drop:
        // Closed before anything is applied, so a retry meets the same state.
        ++m_dropped;
        ++m_faulted;
        m_log.setOutcome(pending->seq, 0, QStringLiteral("drop"), false);
        pending->socket->abort();
        return;
    case FaultDecision::Kind::Status: {
        ++m_faulted;
        ++m_answered;
        m_log.setOutcome(pending->seq, decision.status, QStringLiteral("status"), false);
        if (decision.status == 429) {
            const ApiReply reply = ServiceState::error(
                429,
                QStringLiteral("Rate limit reached for requests. Please try again in %1s.").arg(decision.retryAfter),
                QStringLiteral("requests"), nullptr, QStringLiteral("rate_limit_exceeded"));
            // Retry-After goes ahead of any rate-limit headers.
            headers.prepend({"Retry-After", QByteArray::number(decision.retryAfter)});
            writeAnswer(responder, 429, reply.body.toIndented(), "application/json", headers);
        } else {
            writeAnswer(responder, decision.status, kServerErrorPage, "text/html", headers);
        }
        return;
    }
    case FaultDecision::Kind::ServerError: {
        ++m_faulted;
        ++m_answered;
        m_log.setOutcome(pending->seq, 500, QStringLiteral("server_error"), false);
        const ApiReply reply = ServiceState::error(
            500, QStringLiteral("The server had an error while processing your request. Sorry about that!"),
            QStringLiteral("server_error"), nullptr, nullptr);
        writeAnswer(responder, 500, reply.body.toIndented(), "application/json", headers);
        return;
    }
    default:
        break;
    }
    bool applied = true;
    QString fault;
    ApiReply reply;
    // A refused deletion replaces serve, so the file stays and the outcome is logged as refused
    // and not applied.
    if (std::optional<ApiReply> refusal = refusedDeletion(*pending)) {
        reply = std::move(*refusal);
        applied = false;
        fault = QStringLiteral("refused");
    } else {
        reply = serve(*pending);
    }
    // Checked after serve, so the change is kept even though the client gets no answer.
    if (decision.kind == FaultDecision::Kind::DropAfterEffect) {
        // The change is made and the answer lost: a retry meets the changed state.
        ++m_dropped;
        ++m_faulted;
        m_log.setOutcome(pending->seq, 0, QStringLiteral("drop"), applied);
        pending->socket->abort();
        return;
    }
    if (reply.stream) {
        ++m_answered;
        m_log.setOutcome(pending->seq, reply.status,
                         decision.kind == FaultDecision::Kind::Truncate ? QStringLiteral("truncate") : fault, applied);
        if (decision.kind == FaultDecision::Kind::Truncate)
            ++m_faulted;
        streamAnswer(pending, reply, headers, decision.kind == FaultDecision::Kind::Truncate);
        return;
    }
    QByteArray body = reply.body.toIndented();
    if (decision.kind == FaultDecision::Kind::Truncate) {
        // The indented body is cut to half its length, rounded down; a 101-byte body becomes 50
        // bytes under the normal status and headers.
        body.truncate(body.size() / 2);
        fault = QStringLiteral("truncate");
        ++m_faulted;
    } else if (decision.kind == FaultDecision::Kind::Malformed) {
        // The reply's status and headers are kept, but the body is replaced with fixed invalid
        // JSON whatever was served.
        body = "{\n  \"object\": \"list\",\n  \"data\": [\n    {,\n  ]\n";
        fault = QStringLiteral("malformed");
        ++m_faulted;
    }
    ++m_answered;
    m_log.setOutcome(pending->seq, reply.status, fault, applied);
    // Headers from the service reply come first, followed by any rate-limit headers.
    writeAnswer(responder, reply.status, body, "application/json", reply.headers + headers);
}

void TestHttpServer::streamAnswer(const std::shared_ptr<Pending> &pending, const ApiReply &reply,
                                  const QList<QPair<QByteArray, QByteArray>> &headers, bool truncate)
{
    QHttpServerResponder &responder = *pending->responder;
    const std::shared_ptr<QIODevice> device = reply.stream;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", "application/octet-stream");
    for (const auto &[name, value] : reply.headers + headers)
        responder.writeHeader(name, value);
    // Content-Length always states the full size, so a truncated stream ends short of what the
    // client expects.
    responder.writeHeader("Content-Length", QByteArray::number(device->size()));
    responder.writeBody(QByteArray());
    // The body goes out a piece at a time as the socket drains, so a large file is never in memory;
    // a truncated answer stops half-way and closes the connection.
    const qint64 end = truncate ? device->size() / 2 : device->size();
    QTcpSocket *socket = pending->socket;
    auto pump = std::make_shared<std::function<void()>>();
    // The connection handle is shared with the pump so the pump can disconnect its own trigger
    // once the end is reached.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *pump = [socket, device, end, connection] {
        constexpr qint64 piece = 256 * 1024;
        // At most about two pieces, 512 KiB, wait in the socket buffer. Each bytesWritten signal
        // calls the pump again to top it up.
        while (socket->bytesToWrite() < 2 * piece && device->pos() < end) {
            const QByteArray chunk = device->read(std::min(piece, end - device->pos()));
            if (chunk.isEmpty())
                break;
            socket->write(chunk);
        }
        if (device->pos() >= end) {
            QObject::disconnect(*connection);
            // Only a truncated stream closes the connection; a full one leaves it open.
            if (end < device->size())
                socket->disconnectFromHost();
        }
    };
    *connection = connect(socket, &QTcpSocket::bytesWritten, socket, [pump] { (*pump)(); });
    (*pump)();
}

std::optional<ApiReply> TestHttpServer::refusedDeletion(const Pending &pending) const
{
    const DeletionRefusals &refusals = m_faults.deletionRefusals();
    const QStringList &s = pending.segments;
    // Only DELETE on /v1/files/{id} carrying a Bearer header can be refused; every other request
    // goes on to serve.
    if (!refusals.isEnabled() || pending.method != QLatin1String("DELETE") || s.size() != 4 || !s.at(0).isEmpty() ||
        s.at(1) != QLatin1String("v1") || s.at(2) != QLatin1String("files") ||
        !pending.authorization.startsWith("Bearer "))
        return std::nullopt;
    // A missing file is still a 404, and a bad key still a 401, as the service checks those first.
    const QString key = QString::fromUtf8(pending.authorization.mid(7));
    // If the file is absent, serve gives its 404; if the key is unknown, hasFile is false as well,
    // so serve gives its 401.
    if (!m_state.hasFile(key, s.at(3)) || !refusals.refuses(s.at(3)))
        return std::nullopt;
    return ServiceState::error(403, refusals.message(s.at(3)), QStringLiteral("invalid_request_error"), nullptr,
                               nullptr);
}

ApiReply TestHttpServer::serve(const Pending &pending)
{
    const QString invalid = QStringLiteral("invalid_request_error");
    const QStringList &s = pending.segments;
    const QString &method = pending.method;
    // Built up front because many route mismatches below return this same 404, which echoes the
    // method and encoded path.
    const ApiReply invalidUrl = ServiceState::error(
        404, QStringLiteral("Invalid URL (%1 %2)").arg(method, pending.path), invalid, nullptr, nullptr);
    if (s.size() < 3 || !s.at(0).isEmpty() || s.at(1) != QLatin1String("v1"))
        return invalidUrl;

    // A header of exactly "Bearer " carries no key and is treated like no header.
    if (!pending.authorization.startsWith("Bearer ") || pending.authorization.size() <= 7)
        return ServiceState::error(
            401,
            QStringLiteral("You didn't provide an API key. You need to provide your API key in an Authorization header "
                           "using Bearer auth (i.e. Authorization: Bearer YOUR_KEY), or as the password field (with "
                           "blank username) if you're accessing the API from your browser and are prompted for a "
                           "username and password. You can obtain an API key from "
                           "https://platform.openai.com/account/api-keys."),
            invalid, nullptr, nullptr);
    const QString key = QString::fromUtf8(pending.authorization.mid(7));
    if (!m_state.hasAccount(key))
        // The service echoes part of the key here; the stand-in does not, so no log of its answers holds one.
        return ServiceState::error(401,
                                   QStringLiteral("Incorrect API key provided. You can find your API key at "
                                                  "https://platform.openai.com/account/api-keys."),
                                   invalid, nullptr, QStringLiteral("invalid_api_key"));

    QJsonObject body;
    if (method == QLatin1String("POST") && !pending.upload) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(pending.body, &parseError);
        // An empty or whitespace-only body counts as an empty object. The JSON check runs before
        // the route is matched, so bad JSON sent as a POST to an unknown /v1 path gets 400 rather
        // than 404.
        if (!pending.body.trimmed().isEmpty() && !document.isObject())
            return ServiceState::error(
                400,
                QStringLiteral("We could not parse the JSON body of your request. (HINT: This likely means you aren't "
                               "using your HTTP library correctly. The OpenAI API expects a JSON payload, but what was "
                               "sent was not valid JSON. If you have trouble figuring out how to fix this, please "
                               "contact us through our help center at help.openai.com.)"),
                invalid, nullptr, nullptr);
        body = document.object();
    }

    const bool get = method == QLatin1String("GET");
    const bool post = method == QLatin1String("POST");
    const bool del = method == QLatin1String("DELETE");
    // Routes are picked by segment count and method. For example, ["", "v1", "files", "id",
    // "content"] with GET has five segments and reaches fileContent.
    if (s.at(2) == QLatin1String("files")) {
        if (s.size() == 3 && get)
            return m_state.listFiles(key, pending.query);
        if (s.size() == 3 && post)
            return serveUpload(key, pending);
        if (s.size() == 4 && get)
            return m_state.getFile(key, s.at(3));
        if (s.size() == 4 && del)
            return m_state.deleteFile(key, s.at(3));
        if (s.size() == 5 && get && s.at(4) == QLatin1String("content"))
            return m_state.fileContent(key, s.at(3));
        return invalidUrl;
    }
    if (s.at(2) != QLatin1String("vector_stores"))
        return invalidUrl;
    if (s.size() == 3 && get)
        return m_state.listStores(key, pending.query);
    if (s.size() == 3 && post)
        return m_state.createStore(key, body);
    if (s.size() == 4 && get)
        return m_state.getStore(key, s.at(3));
    if (s.size() == 4 && del)
        return m_state.deleteStore(key, s.at(3));
    if (s.size() == 4 && post)
        return m_state.modifyStore(key, s.at(3), body);
    if (s.size() == 5 && post && s.at(4) == QLatin1String("search"))
        return m_state.searchStore(key, s.at(3), body);
    // Every remaining route lives under /v1/vector_stores/{id}/files.
    if (s.size() < 5 || s.at(4) != QLatin1String("files"))
        return invalidUrl;
    if (s.size() == 5 && get)
        return m_state.listStoreFiles(key, s.at(3), pending.query);
    if (s.size() == 5 && post)
        return m_state.attachFile(key, s.at(3), body);
    if (s.size() == 6 && get)
        return m_state.getStoreFile(key, s.at(3), s.at(5));
    if (s.size() == 6 && del)
        return m_state.removeStoreFile(key, s.at(3), s.at(5));
    if (s.size() == 7 && get && s.at(6) == QLatin1String("content"))
        return m_state.storeFileContent(key, s.at(3), s.at(5), pending.query);
    return invalidUrl;
}

ApiReply TestHttpServer::serveUpload(const QString &key, const Pending &pending)
{
    const QString invalid = QStringLiteral("invalid_request_error");
    const Pending::Upload &upload = *pending.upload;
    // Checks run in a fixed order: parse failure, missing file, missing purpose, then unsupported
    // purpose. Only the first failing check is reported.
    if (!upload.error.isEmpty())
        return ServiceState::error(400, QStringLiteral("Could not parse multipart form: ") + upload.error, invalid,
                                   nullptr, nullptr);
    if (!upload.hasFile)
        return ServiceState::error(400, QStringLiteral("Missing required parameter: 'file'."), invalid,
                                   QStringLiteral("file"), QStringLiteral("missing_required_parameter"));
    if (!upload.hasPurpose)
        return ServiceState::error(400, QStringLiteral("Missing required parameter: 'purpose'."), invalid,
                                   QStringLiteral("purpose"), QStringLiteral("missing_required_parameter"));
    if (!ServiceState::isUploadPurpose(upload.purpose))
        return ServiceState::error(400,
                                   QStringLiteral("Invalid value: '%1'. Supported values are: 'assistants', 'batch', "
                                                  "'fine-tune', 'vision', 'user_data', and 'evals'.")
                                       .arg(upload.purpose),
                                   invalid, QStringLiteral("purpose"), QStringLiteral("invalid_value"));
    // content is empty for files over the kept size, so only their byte count reaches the state.
    return m_state.createFile(key, upload.filename, upload.purpose, upload.bytes, upload.content);
}
