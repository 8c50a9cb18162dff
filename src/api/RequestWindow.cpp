/*
 * Limits how many submitted start callbacks run at once. submit queues a callback, and pump starts
 * queued ones while in-flight stays under the width and no hold is running. finished frees a slot,
 * narrows or widens the width, and may push the hold later from the answer's headers before
 * pumping again. A hold is an absolute time on the monotonic clock started in the constructor, and
 * the single-shot timer calls pump when it ends.
 */
#include "api/RequestWindow.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// The width is clamped to 1..widest, so 0 becomes 1 and 500 becomes 200.
RequestWindow::RequestWindow(int width, QObject *parent) : QObject(parent), m_width(std::clamp(width, 1, widest))
{
    m_clock.start();
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, &RequestWindow::pump);
}

void RequestWindow::submit(std::function<void()> start)
{
    m_queue.push_back(std::move(start));
    pump();
}

void RequestWindow::finished(Outcome outcome, qint64 retryAfterMs, const QByteArray &remainingHeader,
                             const QByteArray &resetHeader)
{
    m_inFlight = std::max(0, m_inFlight - 1);
    const qint64 now = m_clock.elapsed();
    if (outcome == Outcome::rateLimited) {
        // The width halves, for example 200 to 100 to 50, and at 1 it stays 1. In-flight may now
        // exceed the width, and pump starts nothing until enough answers come back.
        m_width = std::max(1, m_width / 2);
        holdUntil(now + std::max<qint64>(0, retryAfterMs));
    } else if (outcome == Outcome::success) {
        m_width = std::min(widest, m_width + 1);
    }
    bool ok = false;
    const int remaining = remainingHeader.trimmed().toInt(&ok);
    // Only a readable count of zero or less causes a hold. An empty or garbled header leaves ok
    // false and changes nothing.
    if (ok && remaining <= 0) {
        const qint64 reset = parseResetMs(resetHeader);
        if (reset > 0)
            holdUntil(now + reset);
    }
    pump();
}

int RequestWindow::width() const
{
    return m_width;
}

int RequestWindow::inFlight() const
{
    return m_inFlight;
}

int RequestWindow::waiting() const
{
    return int(m_queue.size());
}

int RequestWindow::highWaterMark() const
{
    return m_highWaterMark;
}

qint64 RequestWindow::parseResetMs(const QByteArray &text)
{
    // A sequence of number+unit parts: h, m, s, ms.
    static const QRegularExpression part(QStringLiteral("(\\d+(?:\\.\\d+)?)(ms|h|m|s)"));
    const QString value = QString::fromLatin1(text.trimmed());
    if (value.isEmpty())
        return -1;
    double total = 0.0;
    qsizetype consumed = 0;
    // Parts must follow each other with no gap. The ms alternative is tried before m, so "120ms"
    // reads as 120 ms. "1.92s" gives 1920, and "1m30s" gives 60000 + 30000 = 90000, which the
    // return caps at 60000.
    for (QRegularExpressionMatchIterator it = part.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() != consumed)
            return -1;
        consumed = match.capturedEnd();
        const double number = match.captured(1).toDouble();
        const QString unit = match.captured(2);
        total += unit == QLatin1String("ms")  ? number
                 : unit == QLatin1String("s") ? number * 1000.0
                 : unit == QLatin1String("m") ? number * 60'000.0
                                              : number * 3'600'000.0;
    }
    if (consumed != value.size() || !std::isfinite(total))
        return -1;
    // Longer holds are not believed, as with retry-after.
    return std::min<qint64>(qint64(std::ceil(total)), 60'000);
}

void RequestWindow::holdUntil(qint64 atMs)
{
    // A hold only ever moves later, so a shorter wait never cuts an existing one.
    m_notBeforeMs = std::max(m_notBeforeMs, atMs);
}

void RequestWindow::pump()
{
    const qint64 now = m_clock.elapsed();
    if (now < m_notBeforeMs) {
        if (!m_queue.empty())
            m_resume.start(int(m_notBeforeMs - now));
        return;
    }
    while (m_inFlight < m_width && !m_queue.empty()) {
        std::function<void()> start = std::move(m_queue.front());
        m_queue.pop_front();
        // The slot is counted before start() runs, so the count and the high-water mark already
        // include this request while its callback executes.
        ++m_inFlight;
        m_highWaterMark = std::max(m_highWaterMark, m_inFlight);
        start();
    }
}
