#pragma once

#include "util/Log.h"

#include <QStringList>

#include <memory>

// Captures every log line while alive, in order. Lines are also printed so a failing test shows them.
class LogCapture final
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    void clear();
    // Lines that start with the given prefix, in order.
    QStringList linesStartingWith(const QString &prefix) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<LogSink> m_sink;
};
