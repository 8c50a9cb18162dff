#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

// How many requests of one run are on the wire at once. It starts wide open (200) and adapts to the
// service's limits: a 429 halves it (never below 1) and holds every new start until the wait the
// answer asked for has passed; each success widens it by one again. A service that announces it is
// about to refuse (x-ratelimit-remaining-requests: 0) is given its reset time before it has to.
class RequestWindow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestWindow)

public:
    static constexpr int widest = 200;

    explicit RequestWindow(int width = widest, QObject *parent = nullptr);

    // Starts `start` now if the window has room and no wait is running, else as soon as it does.
    void submit(std::function<void()> start);
    // One started request has its answer: a success, a 429 asking for `retryAfterMs`, or another
    // outcome; the rate headers of the answer (possibly empty) are read either way.
    enum class Outcome { success, rateLimited, other };
    void finished(Outcome outcome, qint64 retryAfterMs, const QByteArray &remainingHeader,
                  const QByteArray &resetHeader);

    int width() const;
    int inFlight() const;
    int waiting() const;
    // The most requests that were on the wire at once.
    int highWaterMark() const;

    // "1.92s", "120ms", "1m30s" (the service's form of x-ratelimit-reset-requests) in milliseconds;
    // -1 when it cannot be read.
    static qint64 parseResetMs(const QByteArray &text);

private:
    void pump();
    void holdUntil(qint64 atMs);

    int m_width;
    int m_inFlight = 0;
    int m_highWaterMark = 0;
    std::deque<std::function<void()>> m_queue;
    QElapsedTimer m_clock;
    qint64 m_notBeforeMs = 0;
    QTimer m_resume;
};
