/*
 * Runs one client's HTTP/1.1 exchange as a phase machine. readIncoming feeds bytes to process,
 * which cuts the head at the blank line, parses it, then takes the Content-Length body either at
 * once or, when the server sets a sink rate, through timer ticks in sinkTick. dispatch asks the
 * server for the reply, and startReply sends it in one of three ways: pieces pulled from a
 * PieceSource while the socket's queue is below a high-water mark, one byte per tick, or any of
 * these after a delay. One shared m_timer serves sinking, waiting and dripping, told apart by
 * m_phase, and finishReply then holds, closes, or returns to Head for a kept-alive next request.
 */
#include "HostileConnection.h"

#include "HostileServer.h"
#include "HostileStats.h"

#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace {

// A head that still lacks its blank line past this size is refused with 431.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// Only this much of each body is kept in the request's bodyStart; the rest is counted and dropped.
constexpr qsizetype kKeptBodyBytes = 64 * 1024;
constexpr qint64 kReadBufferBytes = 64 * 1024;
// More is generated only when less than this waits in the socket's buffer.
constexpr qint64 kHighWaterBytes = 256 * 1024;
// Period of the sink timer; the pace itself comes from elapsed time, not from how many ticks
// fired.
constexpr int kSinkTickMs = 20;

// The head, then each body piece framed as an HTTP/1.1 chunk, then the last chunk.
PieceSource chunked(QByteArray head, PieceSource body)
{
    // The stage is shared, so every copy of the returned source advances together; after stage 2
    // each call gives an empty piece, which pump takes as the end.
    auto stage = std::make_shared<int>(0); // 0: head, 1: body, 2: ended
    return [stage, head = std::move(head), body = std::move(body)]() -> QByteArray {
        if (*stage == 0) {
            *stage = 1;
            return head;
        }
        if (*stage == 2)
            return {};
        const QByteArray piece = body();
        // An empty piece from body closes the stream with the zero-size last chunk; the empty
        // piece itself is never framed.
        if (piece.isEmpty()) {
            *stage = 2;
            return "0\r\n\r\n";
        }
        // The size goes out in hex, e.g. a 300-byte piece is sent as "12c\r\n", the piece, then
        // "\r\n".
        return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    };
}

// Yields the bytes on the first call and an empty piece afterwards, so a fixed reply goes through
// the same pump loop as a stream.
PieceSource once(QByteArray bytes)
{
    auto sent = std::make_shared<bool>(false);
    return [sent, bytes = std::move(bytes)]() -> QByteArray {
        if (*sent)
            return {};
        *sent = true;
        return bytes;
    };
}

} // namespace

HostileConnection::HostileConnection(QTcpSocket *socket, HostileServer *server)
    : QObject(server), m_socket(socket), m_server(server), m_stats(server->stats())
{
    // With the socket parented to this connection, deleteLater removes the socket too.
    m_socket->setParent(this);
    // Unread bytes stay in the kernel beyond this, so a client that keeps sending cannot grow our memory.
    m_socket->setReadBufferSize(kReadBufferBytes);
    // Balanced by connectionClosed in onDisconnected, which m_gone lets run only once.
    m_stats.connectionOpened();
    connect(m_socket, &QTcpSocket::readyRead, this, &HostileConnection::readIncoming);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HostileConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &HostileConnection::onDisconnected);
    connect(&m_timer, &QTimer::timeout, this, &HostileConnection::onTimer);
    // A failed write may leave the socket closed without the disconnected signal.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
    // A socket that is already gone or already holds data would emit no further signal for it, so
    // the matching handler is queued to run after the constructor returns.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &HostileConnection::onDisconnected, Qt::QueuedConnection);
    else if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HostileConnection::readIncoming, Qt::QueuedConnection);
}

void HostileConnection::readIncoming()
{
    if (m_gone)
        return;
    switch (m_phase) {
    case Phase::Head:
        m_buffer += m_socket->readAll();
        process();
        break;
    case Phase::Body:
        // With a sink rate the body is pulled by sinkTick instead, so the data stays in the socket
        // and the kernel and the client is slowed by flow control.
        if (m_sinkBytesPerSecond == 0) {
            m_buffer += m_socket->readAll();
            process();
        }
        break;
    case Phase::Holding:
    case Phase::Closing:
        // Read and dropped, so the buffer never fills; no further request is parsed in these
        // phases.
        m_socket->readAll();
        break;
    case Phase::Waiting:
    case Phase::Writing:
    case Phase::Dripping:
        // A pipelined request waits in the socket until this answer is out.
        break;
    }
}

void HostileConnection::process()
{
    for (;;) {
        if (m_gone)
            return;
        if (m_phase == Phase::Head) {
            // Blank lines before a request line are skipped, such as a stray CRLF sent after a
            // previous body.
            while (m_buffer.startsWith("\r\n"))
                m_buffer.remove(0, 2);
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > kMaxHeadBytes)
                    refuse(431, QStringLiteral("Request header fields too large."));
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + 4);
            // Reset for each request so headers and body counters of the previous kept-alive
            // request do not carry over.
            m_request = HostileRequest();
            if (!m_request.parseHead(head)) {
                refuse(400, QStringLiteral("Malformed request."));
                return;
            }
            if (m_request.chunkedBody) {
                refuse(411, QStringLiteral("A request body needs a Content-Length."));
                return;
            }
            // Control requests are kept out of the record they report on.
            if (m_request.route.kind != HostileRoute::Kind::Control)
                m_stats.requestArrived(m_request.path);
            m_bodyLeft = m_request.contentLength;
            // curl and others hold a large body back for a second unless told to go on.
            if (m_bodyLeft > 0 && m_request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
                write("HTTP/1.1 100 Continue\r\n\r\n");
            m_sinkBytesPerSecond = m_server->bodyBytesPerSecond(m_request);
            m_phase = Phase::Body;
            // Returns without touching the buffer: sinkTick takes the body, buffered bytes first.
            if (m_sinkBytesPerSecond > 0) {
                m_timer.setSingleShot(false);
                m_sinkClock.start();
                m_timer.start(kSinkTickMs);
                return;
            }
        }
        if (m_phase != Phase::Body)
            return;
        // Takes at most what the body still needs, leaving a pipelined next request in m_buffer;
        // e.g. with 10 body bytes left and 25 buffered, 10 are consumed and 15 stay.
        const qsizetype take = qsizetype(std::min<qint64>(m_bodyLeft, m_buffer.size()));
        consumeBody(m_buffer.left(take));
        m_buffer.remove(0, take);
        if (m_bodyLeft > 0)
            return;
        // The loop then repeats, and parses another buffered request only if the reply already
        // finished and set the phase back to Head; otherwise the phase check returns.
        dispatch();
    }
}

void HostileConnection::consumeBody(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_bodyLeft -= bytes.size();
    m_request.bodySize += bytes.size();
    // bodyStart grows to at most kKeptBodyBytes; e.g. with 60 KiB kept and a 10 KiB piece, only 4
    // KiB more is appended.
    if (m_request.bodyStart.size() < kKeptBodyBytes)
        m_request.bodyStart += bytes.left(kKeptBodyBytes - m_request.bodyStart.size());
    m_stats.bodyBytesReceived(bytes.size());
}

void HostileConnection::sinkTick()
{
    // What the rate allows since the body began, less what was taken: timer jitter does not change the pace.
    const qint64 allowed = m_sinkBytesPerSecond * m_sinkClock.elapsed() / 1000 + 1;
    // Capped at what the body still needs, so bytes of a pipelined next request are not taken.
    qint64 allowance = std::min(allowed - m_request.bodySize, m_bodyLeft);
    if (allowance > 0 && !m_buffer.isEmpty()) {
        const qsizetype take = qsizetype(std::min(allowance, qint64(m_buffer.size())));
        consumeBody(m_buffer.left(take));
        m_buffer.remove(0, take);
        allowance -= take;
    }
    // Whatever the buffer could not cover is read straight from the socket, up to the allowance.
    if (allowance > 0)
        consumeBody(m_socket->read(allowance));
    if (m_bodyLeft > 0)
        return;
    m_timer.stop();
    // Cleared so readIncoming reads normally again when a later request reaches Body without a
    // rate.
    m_sinkBytesPerSecond = 0;
    dispatch();
}

void HostileConnection::dispatch()
{
    m_reply = m_server->answer(m_request);
    // Closing is decided per request, from Connection: close or HTTP/1.0.
    m_closeAfter = m_request.wantsClose;
    // A GET on one store file opens a status check in the stats; endStatusCheck closes it when the
    // reply finishes or the client leaves.
    if (m_request.route.kind == HostileRoute::Kind::StoreFile && m_request.method == "GET") {
        m_statusFileId = m_request.route.fileId;
        m_statusPending = true;
        m_stats.statusCheckStarted(m_statusFileId);
    }
    if (m_reply.delayMs > 0) {
        m_phase = Phase::Waiting;
        // Single-shot: onTimer in Waiting calls startReply once.
        m_timer.setSingleShot(true);
        m_timer.start(m_reply.delayMs);
        return;
    }
    startReply();
}

void HostileConnection::refuse(int status, const QString &message)
{
    m_reply = HostileReply::error(status, message, "invalid_request_error", {});
    // After a refusal, where the next request would start is not known, so buffered bytes are
    // dropped and the connection closes after the error.
    m_closeAfter = true;
    m_buffer.clear();
    startReply();
}

void HostileConnection::startReply()
{
    // raw comes before stream and stream before drip; a drip applies only to a non-empty fixed
    // body.
    if (m_reply.raw) {
        m_source = m_reply.raw;
    } else if (m_reply.stream) {
        m_source = chunked(m_reply.head(m_closeAfter), m_reply.stream);
    } else if (m_reply.dripIntervalMs > 0 && !m_reply.body.isEmpty()) {
        // The head goes out at once; dripByte sends the first body byte now and one more on each
        // tick.
        write(m_reply.head(m_closeAfter));
        m_dripLeft = m_reply.body;
        m_phase = Phase::Dripping;
        m_timer.setSingleShot(false);
        m_timer.start(m_reply.dripIntervalMs);
        dripByte();
        return;
    } else {
        m_source = once(m_reply.head(m_closeAfter) + m_reply.body);
    }
    m_phase = Phase::Writing;
    pump();
}

void HostileConnection::pump()
{
    // Generation stops at the high-water mark, and onBytesWritten calls pump again as the kernel
    // takes bytes, so a source of any length holds only about kHighWaterBytes queued.
    while (!m_gone && m_phase == Phase::Writing && m_socket->bytesToWrite() < kHighWaterBytes) {
        const QByteArray piece = m_source();
        if (piece.isEmpty()) {
            finishReply();
            return;
        }
        write(piece);
    }
}

void HostileConnection::dripByte()
{
    write(m_dripLeft.left(1));
    m_dripLeft.remove(0, 1);
    if (m_dripLeft.isEmpty()) {
        m_timer.stop();
        finishReply();
    }
}

void HostileConnection::onTimer()
{
    if (m_gone)
        return;
    switch (m_phase) {
    case Phase::Body:
        sinkTick();
        break;
    case Phase::Waiting:
        startReply();
        break;
    case Phase::Dripping:
        dripByte();
        break;
    // A tick in any other phase has nothing to do, so the timer is stopped.
    default:
        m_timer.stop();
        break;
    }
}

void HostileConnection::write(const QByteArray &bytes)
{
    m_socket->write(bytes);
    // Each write is logged with whether the current request is a control one, so onBytesWritten
    // can credit sent bytes to the stats in queue order.
    m_unconfirmed.emplace_back(bytes.size(), m_request.route.kind == HostileRoute::Kind::Control);
}

void HostileConnection::onBytesWritten(qint64 bytes)
{
    // Bytes leave in the order they were queued; those of control answers are not part of the record.
    while (bytes > 0 && !m_unconfirmed.empty()) {
        auto &[size, control] = m_unconfirmed.front();
        // Worked example: with queue [(100, false), (50, true)] and 120 bytes written, 100 are
        // counted and popped, then 20 of the control write are dropped uncounted, leaving (30,
        // true).
        const qint64 confirmed = std::min(bytes, size);
        if (!control)
            m_stats.bytesSent(confirmed);
        size -= confirmed;
        bytes -= confirmed;
        if (size == 0)
            m_unconfirmed.pop_front();
    }
    // Confirmed bytes free room under the high-water mark, so generation resumes.
    if (m_phase == Phase::Writing)
        pump();
}

void HostileConnection::finishReply()
{
    m_source = {};
    endStatusCheck();
    if (m_reply.holdOpen) {
        m_phase = Phase::Holding;
        // Drops what already arrived; readIncoming keeps dropping later bytes in Holding.
        m_socket->readAll();
        return;
    }
    if (m_closeAfter) {
        m_phase = Phase::Closing;
        m_socket->disconnectFromHost();
        return;
    }
    // The reply is cleared so its sources and body are released before the next request.
    m_reply = HostileReply();
    m_phase = Phase::Head;
    // Later, not here: this may run inside process(), and the next request may already be buffered.
    QMetaObject::invokeMethod(this, &HostileConnection::readIncoming, Qt::QueuedConnection);
}

void HostileConnection::endStatusCheck()
{
    if (!m_statusPending)
        return;
    m_statusPending = false;
    m_stats.statusCheckEnded(m_statusFileId);
}

void HostileConnection::onDisconnected()
{
    if (m_gone)
        return;
    // Set first so late signals, queued calls and timer ticks all return early.
    m_gone = true;
    m_timer.stop();
    m_source = {};
    endStatusCheck();
    m_stats.connectionClosed();
    // Deferred, since this runs from a socket signal or a queued call.
    deleteLater();
}
