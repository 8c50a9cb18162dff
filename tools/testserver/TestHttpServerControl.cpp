/*
 * Answers the test control routes at once, through a responder made from the socket, always with a
 * JSON body and an explicit status. The route is the rest of the path after its first two
 * segments, and it is chosen together with the HTTP method. A POST body that is not blank must be
 * a JSON object, and it goes to setFaults, the rate limiter or applySeed. Reset clears the request
 * log, the state's counters and the server's own tallies, so later stats and request lists cover
 * only later traffic.
 */
#include "TestHttpServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

// Control routes for tests: never recorded, never delayed, never faulted.
void TestHttpServer::handleControl(const QHttpServerRequest &request, QTcpSocket *socket, const QStringList &segments)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    const auto answer = [&responder](int status, const QJsonObject &object) {
        responder.write(QJsonDocument(object).toJson(QJsonDocument::Indented), {{"Content-Type", "application/json"}},
                        static_cast<QHttpServerResponder::StatusCode>(status));
    };
    const auto failure = [&answer](int status, const QString &message) {
        answer(status, {{QStringLiteral("error"), message}});
    };
    // The first two segments are dropped and the rest is joined again, so a deeper path such as
    // a/b becomes "a/b" and ends in the 404 branch.
    const QString route = segments.mid(2).join(QLatin1Char('/'));
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    QJsonObject body;
    // A POST body that is empty or only whitespace leaves body as an empty object, and that object
    // is still handed on. Bodies on other methods are ignored.
    if (post && !request.body().trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(request.body(), &parseError);
        // Both an unparsable body and valid JSON that is an array or a scalar end here with 400.
        // For a valid array, the parse error text reports that no error occurred.
        if (!document.isObject()) {
            failure(400, QStringLiteral("body is not a JSON object: ") + parseError.errorString());
            return;
        }
        body = document.object();
    }

    if (route == QLatin1String("requests") && get) {
        answer(200, {{QStringLiteral("requests"), m_log.toJson()}});
    } else if (route == QLatin1String("reset") && post) {
        m_log.clear();
        m_state.resetCounters();
        // The maximum restarts from the requests still open rather than from zero, so it never
        // reads below the current in-flight count.
        m_maxInFlight = m_inFlight;
        m_received = m_answered = m_dropped = m_faulted = m_rateLimited = m_clientsGone = 0;
        answer(200, {{QStringLiteral("ok"), true}});
    } else if (route == QLatin1String("faults") && get) {
        answer(200, m_faults.toJson());
    } else if (route == QLatin1String("faults") && post) {
        QString error;
        if (!setFaults(body, &error))
            failure(400, error);
        else
            answer(200, m_faults.toJson());
    } else if (route == QLatin1String("rate_limit") && get) {
        answer(200, m_faults.rateLimiter().toJson());
    } else if (route == QLatin1String("rate_limit") && post) {
        QString error;
        if (!m_faults.setRateLimit(body, &error))
            failure(400, error);
        else
            answer(200, m_faults.rateLimiter().toJson());
    } else if (route == QLatin1String("stats") && get) {
        answer(200, stats());
    } else if (route == QLatin1String("seed") && post) {
        QString error;
        if (!applySeed(body, &error))
            failure(400, error);
        else
            answer(200, {{QStringLiteral("ok"), true}});
    } else if (route == QLatin1String("state") && get) {
        // A missing key yields an empty string, which is passed to accountState as it is.
        const QString key = request.query().queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
        responder.write(m_state.accountState(key).toIndented(), {{"Content-Type", "application/json"}},
                        QHttpServerResponder::StatusCode::Ok);
    } else {
        // A known route used with the wrong method, such as GET on reset, also gets this 404.
        failure(404, QStringLiteral("unknown control route"));
    }
}
