/*
 * Remembers which request last raised a shared loading flag and passes each raise and lower to the
 * publish callback; lowerIfHeldBy publishes false only for that last holder.
 */
#include "api/LoadingFlag.h"

#include <utility>

LoadingFlag::LoadingFlag(std::function<void(bool)> publish) : m_publish(std::move(publish)) {}

quint64 LoadingFlag::nextToken()
{
    static quint64 last = 0;
    return ++last;
}

void LoadingFlag::raise()
{
    raise(nextToken());
}

void LoadingFlag::raise(quint64 token)
{
    m_holder = token;
    m_publish(true);
}

void LoadingFlag::lower()
{
    // Lowers the flag whoever holds it; m_holder is kept, so the same holder's lowerIfHeldBy
    // publishes false again.
    m_publish(false);
}

void LoadingFlag::lowerIfHeldBy(quint64 token)
{
    if (m_holder == token)
        m_publish(false);
}

quint64 LoadingFlag::holder() const
{
    return m_holder;
}
