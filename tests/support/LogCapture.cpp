/*
 * Collects log lines through a LogSink whose callback appends each line to a mutex-guarded list;
 * whether QUENFOLD_TEST_PRINT_LOG is set is passed as the sink's second argument.
 */
#include "LogCapture.h"

#include <QMutex>
#include <QMutexLocker>

struct LogCapture::Shared
{
    QMutex mutex;
    QStringList lines;
};

LogCapture::LogCapture() : m_shared(std::make_shared<Shared>())
{
    // The callback holds its own shared_ptr copy, so the list stays valid for as long as the sink
    // keeps the callback; the mutex lets lines arrive from other threads.
    auto shared = m_shared;
    m_sink = std::make_unique<LogSink>(
        [shared](const QString &line) {
            QMutexLocker locker(&shared->mutex);
            shared->lines.append(line);
        },
        qEnvironmentVariableIsSet("QUENFOLD_TEST_PRINT_LOG"));
}

LogCapture::~LogCapture() = default;

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&m_shared->mutex);
    // Returns a copy taken under the lock, so a caller can iterate over it while logging goes on.
    return m_shared->lines;
}

void LogCapture::clear()
{
    QMutexLocker locker(&m_shared->mutex);
    m_shared->lines.clear();
}

QStringList LogCapture::linesStartingWith(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            out.append(line);
    }
    return out;
}
