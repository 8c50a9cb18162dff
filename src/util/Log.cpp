/*
 * Routes each line through one mutex-guarded handler set by a LogSink. The line is printed to
 * standard output when no handler is set or when the sink asked to print too. Destroying a sink
 * drops the handler and turns printing back on.
 */
#include "util/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {
QMutex s_mutex;
LogSink::Handler s_handler;
bool s_alsoPrint = true;
} // namespace

void logLine(const QString &line)
{
    QMutexLocker locker(&s_mutex);
    if (s_handler)
        s_handler(line);
    if (!s_handler || s_alsoPrint) {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

LogSink::LogSink(Handler handler, bool alsoPrint)
{
    QMutexLocker locker(&s_mutex);
    s_handler = std::move(handler);
    s_alsoPrint = alsoPrint;
}

LogSink::~LogSink()
{
    QMutexLocker locker(&s_mutex);
    s_handler = nullptr;
    s_alsoPrint = true;
}
