/*
 * Owns the listener, the mode player and the shared stats. Each accepted socket becomes a
 * connection parented to this server, and each complete request comes back here for its reply and
 * body pace. Control routes are answered here from the stats; every other route goes to the mode
 * player.
 */
#include "HostileServer.h"

#include "HostileConnection.h"

#include <QTcpServer>
#include <QTcpSocket>

HostileServer::HostileServer(const HostileOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_player(options)
{}

quint16 HostileServer::listenLoopback(quint16 port)
{
    auto *listener = new QTcpServer(this);
    // Clients under test open hundreds of connections at once; none should wait in a short backlog.
    listener->setListenBacklogSize(1024);
    // The listener's queue of accepted connections not yet taken is raised to match the backlog.
    listener->setMaxPendingConnections(1024);
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        delete listener;
        // 0 tells the caller that listening failed; with port 0 a successful listen returns the
        // port the system chose.
        return 0;
    }
    connect(listener, &QTcpServer::newConnection, this, &HostileServer::acceptPending);
    m_listener = listener;
    return listener->serverPort();
}

void HostileServer::acceptPending()
{
    // Takes every pending socket on each signal, as one signal may announce several connections;
    // each connection parents itself to this server.
    while (QTcpSocket *socket = m_listener->nextPendingConnection())
        new HostileConnection(socket, this);
}

HostileReply HostileServer::answer(const HostileRequest &request)
{
    if (request.route.kind == HostileRoute::Kind::Control)
        return controlAnswer(request);
    return m_player.answer(request);
}

qint64 HostileServer::bodyBytesPerSecond(const HostileRequest &request) const
{
    // Control request bodies are never paced.
    if (request.route.kind == HostileRoute::Kind::Control)
        return 0;
    return m_player.bodyBytesPerSecond(request);
}

HostileReply HostileServer::controlAnswer(const HostileRequest &request)
{
    const QString &name = request.route.controlName;
    if (request.method == "GET" && name == QLatin1String("stats"))
        return HostileReply::json(200, m_stats.toJson(HostileOptions::nameOf(m_options.mode)));
    if (request.method == "POST" && name == QLatin1String("reset")) {
        m_stats.reset();
        return HostileReply::json(200, R"({"reset":true})");
    }
    // Any other control name or method gets the service-style 404 naming the method and path.
    return HostileReply::error(404, QStringLiteral("Invalid URL (%1)").arg(request.methodAndPath()),
                               "invalid_request_error", {});
}
