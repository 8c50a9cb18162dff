#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
#include <vector>

// Which of the HTTP client's network access managers carries the next request to an origin
// ("scheme://host:port"). Over HTTP/1.1 a manager opens at most six connections to a host, each
// carrying one request at a time, so requests are spread over as many managers as it takes. An origin
// that answered over HTTP/2 multiplexes its requests as streams of one connection per manager: they
// are packed onto the first managers, up to a number of streams servers commonly allow at once,
// instead of opening a connection (and a TLS handshake) per six requests. A server allowing fewer
// makes Qt hold the rest back on that connection until streams end.
class ConnectionSpread final
{
public:
    // Qt opens at most this many HTTP/1.1 connections per host and manager.
    static constexpr int http1PerManager = 6;
    // Streams put on one HTTP/2 connection. Qt assumes this limit until the server's settings
    // arrive, and servers commonly allow at least as many.
    static constexpr int http2StreamsPerManager = 100;

    explicit ConnectionSpread(int maxManagers);

    // The manager for the next request to `origin`, counted as carrying it until `release`. An index
    // equal to the current `managerCount()` asks for one more manager, which is counted from now on.
    std::size_t acquire(const QString &origin);
    // A request of `origin` on `manager` ended.
    void release(std::size_t manager, const QString &origin);
    // An answer from `origin` came over TLS, by HTTP/2 or not: the next requests to it are spread by
    // what it spoke last.
    void learn(const QString &origin, bool http2Used);

    bool isHttp2(const QString &origin) const;
    int managerCount() const;
    int load(std::size_t manager, const QString &origin) const;

private:
    int m_maxManagers;
    std::vector<QHash<QString, int>> m_load;
    QSet<QString> m_http2Origins;
};
