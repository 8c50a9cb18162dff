#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

// Produces the next piece of a streamed body; an empty piece ends it. Pieces are made on demand, so a
// body of any length costs only the piece being written.
using PieceSource = std::function<QByteArray()>;

// What to answer and how to pace it.
struct HostileReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent with Content-Length, unless stream or raw is set.
    QByteArray body;
    // Body sent chunked, piece by piece, as fast as the socket takes it.
    PieceSource stream;
    // The whole response, status line included, written as it comes; nothing is added.
    PieceSource raw;
    // The answer waits this long before its first byte.
    int delayMs = 0;
    // When above 0 the body (fixed bodies only) goes out one byte per interval after the head.
    int dripIntervalMs = 0;
    // After the last byte the connection stays open and no further request is read from it.
    bool holdOpen = false;

    static HostileReply json(int status, const QByteArray &body);
    // The service's error body.
    static HostileReply error(int status, const QString &message, const QByteArray &type, const QByteArray &code);

    // Status line and headers, blank line included.
    QByteArray head(bool closeAfter) const;
};
