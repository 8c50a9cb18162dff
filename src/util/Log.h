#pragma once

#include <QString>

#include <functional>

// The diagnostic log: one line per event on standard output, flushed at once.
// Safe to call from any thread.
void logLine(const QString &line);

// Text helpers for log lines.
QString boolText(bool value);

// Replaces the output of logLine while alive (tests capture lines this way); lines still go to
// standard output when `alsoPrint` is true. Only one sink is active at a time.
class LogSink final
{
public:
    using Handler = std::function<void(const QString &)>;
    explicit LogSink(Handler handler, bool alsoPrint = false);
    ~LogSink();
    LogSink(const LogSink &) = delete;
    LogSink &operator=(const LogSink &) = delete;
};
