/*
 * Starts the test server binary on a port the system picks, reads its base URL from the first line
 * of its output, seeds it when a seed is given, and stops it on destruction. Every exchange,
 * service calls and control routes alike, goes through callWithHeaders. Each one opens a fresh
 * loopback connection, sends a hand-built HTTP/1.1 request with Connection: close, and reads
 * synchronously until Content-Length is reached, the connection closes, or thirty seconds pass.
 * The control helpers wrap the /__control/ routes, record any failure in m_error, and decode the
 * recorded request log into Request values.
 */
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>

namespace {

constexpr int kStartTimeoutMs = 10000;
// One deadline covers both writing the request and reading the answer.
constexpr int kCallTimeoutMs = 30000;

QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    // Header names match in any case, the first match wins, and a missing header gives an empty
    // array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

QByteArray TestServer::Request::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

bool TestServer::Request::hasHeader(const QByteArray &name) const
{
    // Unlike header(), this tells a header that is present with an empty value apart from one that
    // is missing.
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray TestServer::Reply::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

QJsonObject TestServer::Reply::json() const
{
    // A body that is not JSON, or not a JSON object, gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

TestServer::TestServer(const QJsonObject &seed, const QStringList &extraArguments)
    : m_process(std::make_unique<QProcess>())
{
    // Error output goes to the test's own stderr; only standard output carries the URL.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(QUENFOLD_TESTSERVER_PATH),
                     QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArguments);
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("quenfold-testserver did not start: ") + m_process->errorString();
        return;
    }
    // The first line of standard output is the base URL.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!m_process->canReadLine() && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    // The loop ends on a full line, on a timeout or when the process exits, and only the first of
    // these gives a URL.
    if (!m_process->canReadLine()) {
        m_error = QStringLiteral("quenfold-testserver printed no base URL");
        return;
    }
    m_baseUrl = QUrl(QString::fromUtf8(m_process->readLine().trimmed()));
    // A URL without a port, where QUrl::port() returns -1, is refused just like an invalid one.
    if (!m_baseUrl.isValid() || m_baseUrl.port() <= 0) {
        m_error = QStringLiteral("quenfold-testserver printed an unusable base URL");
        m_baseUrl = QUrl();
        return;
    }
    // An empty seed skips the call; "this->" is needed because the parameter named seed hides the
    // member function. On failure m_ready stays false, so isRunning() reports false.
    if (!seed.isEmpty() && !this->seed(seed)) {
        m_error = QStringLiteral("seeding failed: ") + m_error;
        return;
    }
    m_ready = true;
}

TestServer::~TestServer()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->closeWriteChannel();
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool TestServer::isRunning() const
{
    // Both a completed start and a live process are needed, so a server that has exited after
    // starting reads as not running.
    return m_ready && m_process->state() == QProcess::Running;
}

TestServer::Reply TestServer::call(const QByteArray &method, const QString &pathAndQuery, const QString &key,
                                   const QByteArray &body, const QByteArray &contentType)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // An empty key sends no Authorization header, which is how a call without credentials is made.
    if (!key.isEmpty())
        headers.append({"Authorization", "Bearer " + key.toUtf8()});
    if (!contentType.isEmpty())
        headers.append({"Content-Type", contentType});
    return callWithHeaders(method, pathAndQuery, headers, body);
}

TestServer::Reply TestServer::callWithHeaders(const QByteArray &method, const QString &pathAndQuery,
                                              const QList<QPair<QByteArray, QByteArray>> &headers,
                                              const QByteArray &body)
{
    Reply reply;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port());
    if (!socket.waitForConnected(kStartTimeoutMs))
        return reply;
    QByteArray head = method + ' ' + pathAndQuery.toUtf8() +
                      " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port()) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Content-Length goes with any body and with every POST, so an empty POST states 0 instead of
    // leaving its length open.
    if (!body.isEmpty() || method == "POST")
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    socket.write(head);
    socket.write(body);
    const QDeadlineTimer deadline(kCallTimeoutMs);
    // Every byte is written before reading begins, within the same deadline that the answer
    // shares.
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)));

    QByteArray received;
    qsizetype headerEnd = -1;
    qint64 contentLength = -1;
    while (!deadline.hasExpired()) {
        received += socket.readAll();
        // Headers are parsed only once, on the first pass in which the blank line has arrived.
        if (headerEnd < 0 && (headerEnd = received.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = received.left(headerEnd).split('\n');
            const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
            // For "HTTP/1.1 201 Created" the second word gives status 201; a status line with
            // fewer words gives 0.
            reply.status = statusLine.value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                // A colon at position 0 or none at all skips the line, and trimmed() removes the
                // \r left by splitting on \n.
                if (colon > 0)
                    reply.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
            }
            const QByteArray length = reply.header("Content-Length");
            // Without Content-Length, reading goes on until the server closes the connection.
            contentLength = length.isEmpty() ? -1 : length.toLongLong();
        }
        // With headerEnd at 100 and a Content-Length of 20, reading stops once 124 bytes or more
        // have arrived.
        if (headerEnd >= 0 && contentLength >= 0 && received.size() - headerEnd - 4 >= contentLength)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(int(std::max<qint64>(std::min<qint64>(deadline.remainingTime(), 200), 1)));
    }
    // Status 0 marks an answer whose headers never completed before the deadline or the close.
    if (headerEnd < 0) {
        reply.status = 0;
        return reply;
    }
    reply.body = received.mid(headerEnd + 4);
    // Bytes beyond the stated length are dropped.
    if (contentLength >= 0)
        reply.body.truncate(contentLength);
    return reply;
}

TestServer::Reply TestServer::control(const QByteArray &method, const QString &route, const QJsonObject &body)
{
    // A GET control call sends no body and no Content-Type; a POST sends compact JSON, which is
    // "{}" for an empty object.
    const QByteArray payload = method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray();
    Reply reply = call(method, QStringLiteral("/__control/") + route, {}, payload,
                       method == "POST" ? QByteArray("application/json") : QByteArray());
    // Any status other than 200 sets m_error, using the JSON "error" field when present and the
    // raw body otherwise; a successful call leaves an earlier error in place.
    if (reply.status != 200)
        m_error = QStringLiteral("control %1 answered %2: %3")
                      .arg(route)
                      .arg(reply.status)
                      .arg(reply.json().value(QStringLiteral("error")).toString(QString::fromUtf8(reply.body)));
    return reply;
}

bool TestServer::seed(const QJsonObject &seed)
{
    return control("POST", QStringLiteral("seed"), seed).status == 200;
}

bool TestServer::addAccount(const QString &key)
{
    // Sends a seed whose only field is "keys", holding this one key.
    return seed({{QStringLiteral("keys"), QJsonArray{key}}});
}

bool TestServer::setFaults(const QJsonObject &faults)
{
    return control("POST", QStringLiteral("faults"), faults).status == 200;
}

QJsonObject TestServer::faults()
{
    return control("GET", QStringLiteral("faults")).json();
}

bool TestServer::setRateLimit(const QJsonObject &limit)
{
    return control("POST", QStringLiteral("rate_limit"), limit).status == 200;
}

bool TestServer::setProcessing(const QJsonObject &processing)
{
    // Processing settings travel through the seed route, under "processing".
    return seed({{QStringLiteral("processing"), processing}});
}

QJsonArray TestServer::requestsJson()
{
    return control("GET", QStringLiteral("requests")).json().value(QStringLiteral("requests")).toArray();
}

QList<TestServer::Request> TestServer::requests()
{
    QList<Request> result;
    // Fields missing from an entry read as 0, false or empty, except retryAfterMs, which reads as
    // -1.
    for (const QJsonValue &value : requestsJson()) {
        const QJsonObject object = value.toObject();
        Request request;
        request.seq = object.value(QStringLiteral("seq")).toInteger();
        request.connection = object.value(QStringLiteral("connection")).toInteger();
        request.method = object.value(QStringLiteral("method")).toString();
        request.path = object.value(QStringLiteral("path")).toString();
        request.query = object.value(QStringLiteral("query")).toString();
        for (const QJsonValue &header : object.value(QStringLiteral("headers")).toArray()) {
            const QJsonArray pair = header.toArray();
            request.headers.append({pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()});
        }
        request.bodySize = object.value(QStringLiteral("body_size")).toInteger();
        request.bodySha256 = object.value(QStringLiteral("body_sha256")).toString().toLatin1();
        // bodyRecorded tells an empty recorded body apart from one the server did not record; body
        // is empty in both cases.
        request.bodyRecorded = object.contains(QStringLiteral("body_base64"));
        request.body = QByteArray::fromBase64(object.value(QStringLiteral("body_base64")).toString().toLatin1());
        request.status = object.value(QStringLiteral("status")).toInt(0);
        request.fault = object.value(QStringLiteral("fault")).toString();
        request.applied = object.value(QStringLiteral("applied")).toBool();
        request.retryAfterMs = object.value(QStringLiteral("retry_after_ms")).toInteger(-1);
        request.receivedMs = object.value(QStringLiteral("received_ms")).toInteger();
        result.append(request);
    }
    return result;
}

bool TestServer::resetRecord()
{
    return control("POST", QStringLiteral("reset")).status == 200;
}

QJsonObject TestServer::stats()
{
    return control("GET", QStringLiteral("stats")).json();
}

QJsonObject TestServer::accountState(const QString &key)
{
    // The key is percent-encoded, so characters such as "&" or spaces survive the query string.
    return control("GET", QStringLiteral("state?key=") + QString::fromLatin1(QUrl::toPercentEncoding(key))).json();
}
