#include "api/ConnectionSpread.h"

#include <algorithm>

ConnectionSpread::ConnectionSpread(int maxManagers) : m_maxManagers(std::max(1, maxManagers)) {}

std::size_t ConnectionSpread::acquire(const QString &origin)
{
    const auto loadOf = [&origin](const QHash<QString, int> &loads) { return loads.value(origin); };
    std::size_t chosen = m_load.size();
    if (isHttp2(origin)) {
        // The first manager with a free stream: its connection is most likely open already.
        for (std::size_t i = 0; i < m_load.size(); ++i) {
            if (loadOf(m_load[i]) < http2StreamsPerManager) {
                chosen = i;
                break;
            }
        }
    } else {
        // The first manager with a free connection: a batch sent in a row goes to one manager's thread
        // six at a time, instead of waking every thread of the pool in turn for each request.
        for (std::size_t i = 0; i < m_load.size(); ++i) {
            if (loadOf(m_load[i]) < http1PerManager) {
                chosen = i;
                break;
            }
        }
    }
    if (chosen == m_load.size() && int(m_load.size()) >= m_maxManagers) {
        // Every manager is full: the least loaded one queues the request.
        chosen = std::size_t(std::min_element(m_load.begin(), m_load.end(),
                                              [&](const auto &a, const auto &b) { return loadOf(a) < loadOf(b); }) -
                             m_load.begin());
    }
    if (chosen == m_load.size())
        m_load.emplace_back();
    ++m_load[chosen][origin];
    return chosen;
}

void ConnectionSpread::release(std::size_t manager, const QString &origin)
{
    if (manager >= m_load.size())
        return;
    QHash<QString, int> &loads = m_load[manager];
    const auto it = loads.find(origin);
    if (it == loads.end())
        return;
    if (--it.value() <= 0)
        loads.erase(it);
}

void ConnectionSpread::learn(const QString &origin, bool http2Used)
{
    if (http2Used)
        m_http2Origins.insert(origin);
    else
        m_http2Origins.remove(origin);
}

bool ConnectionSpread::isHttp2(const QString &origin) const
{
    return m_http2Origins.contains(origin);
}

int ConnectionSpread::managerCount() const
{
    return int(m_load.size());
}

int ConnectionSpread::load(std::size_t manager, const QString &origin) const
{
    return manager < m_load.size() ? m_load[manager].value(origin) : 0;
}
