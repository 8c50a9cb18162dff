#include "StallMeter.h"

#include <algorithm>

namespace {
constexpr int intervalMs = 5;
}

StallMeter::StallMeter(QObject *parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StallMeter::tick);
}

void StallMeter::start()
{
    m_clock.start();
    m_lastTickNs = 0;
    m_longestNs = 0;
    m_timer.start();
}

double StallMeter::longestStallMs() const
{
    // The gap still open counts too: work that never gave the loop back is the worst stall.
    const qint64 open = m_clock.isValid() ? m_clock.nsecsElapsed() - m_lastTickNs : 0;
    const qint64 longest = std::max(m_longestNs, open);
    return std::max(0.0, double(longest) / 1e6 - intervalMs);
}

void StallMeter::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_longestNs = std::max(m_longestNs, now - m_lastTickNs);
    m_lastTickNs = now;
}
