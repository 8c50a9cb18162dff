/*
 * Starts the hostile server binary on a port the system picks, learns that port from the first
 * line it prints, and on destruction closes its input, terminates it, and kills it if it has not
 * ended within five seconds. Each control call (stats, reset) opens a fresh loopback connection,
 * sends a bodiless HTTP/1.1 request with Connection: close, reads until the server closes or ten
 * seconds pass, and returns the body cut to its Content-Length.
 */
#include "HostileServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>

#include <algorithm>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kCallTimeoutMs = 10000;

} // namespace

HostileServer::HostileServer(const QString &mode, const QStringList &extraArguments)
    : m_process(std::make_unique<QProcess>())
{
    // Error output goes straight to the test's own stderr; only standard output is read here.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(QUENFOLD_HOSTILESERVER_PATH),
                     QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--mode"), mode} +
                         extraArguments);
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_error = m_process->errorString();
        return;
    }
    // Waits up to ten seconds for a whole line and stops early if the process exits; each wait is
    // at least 1 ms, because a wait of 0 would return at once.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!m_process->canReadLine() && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    const QByteArray line = m_process->readLine().trimmed();
    // A missing or different first line leaves m_port at 0, so isRunning() reports false.
    if (!line.startsWith("http://127.0.0.1:")) {
        m_error = QStringLiteral("no base URL printed, got '%1'").arg(QString::fromUtf8(line));
        return;
    }
    m_port = quint16(line.mid(int(qstrlen("http://127.0.0.1:"))).toUInt());
}

HostileServer::~HostileServer()
{
    // A server that never started, or that has already ended, needs no stopping.
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->closeWriteChannel();
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool HostileServer::isRunning() const
{
    return m_port != 0 && m_process->state() == QProcess::Running;
}

QString HostileServer::errorString() const
{
    return m_error;
}

QString HostileServer::baseUrlText() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QJsonObject HostileServer::stats()
{
    return QJsonDocument::fromJson(control("GET", "/__control/stats")).object();
}

bool HostileServer::reset()
{
    // An answer whose body is empty still counts as success, because control() returns a null
    // array only when there was no connection or no complete header.
    return !control("POST", "/__control/reset").isNull();
}

QByteArray HostileServer::control(const QByteArray &method, const QByteArray &path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(kCallTimeoutMs))
        return QByteArray();
    socket.write(method + ' ' + path +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    const QDeadlineTimer deadline(kCallTimeoutMs);
    QByteArray received;
    // Reads until the server has closed the connection and nothing is left to read, polling in
    // steps of at most 200 ms within the ten-second limit.
    while (!deadline.hasExpired()) {
        received += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(int(std::max<qint64>(std::min<qint64>(deadline.remainingTime(), 200), 1)));
    }
    // Without the blank line that ends the headers there is no usable answer, so the result is a
    // null array.
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return QByteArray();
    const QByteArray head = received.left(headerEnd);
    QByteArray body = received.mid(headerEnd + 4);
    // The control answers carry a length; read only that much.
    for (const QByteArray &line : head.split('\n')) {
        // The header name matches in any case; 15 is the length of "content-length:", and truncate
        // does nothing when the stated length is beyond the body.
        if (line.toLower().startsWith("content-length:"))
            body.truncate(line.mid(15).trimmed().toLongLong());
    }
    // Returns an empty but non-null array for an answer without a body, so that reset() can tell
    // it apart from no answer.
    return body.isNull() ? QByteArray("") : body;
}
