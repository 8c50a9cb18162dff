#include "HostileServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int statsTimeoutMs = 5000;

} // namespace

HostileServer::HostileServer(const QStringList &arguments) : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(QUENFOLD_HOSTILESERVER_PATH),
                     QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!m_process->waitForStarted(startTimeoutMs)) {
        m_error = m_process->errorString();
        return;
    }
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!m_process->canReadLine() && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    const QByteArray line = m_process->readLine().trimmed();
    const QByteArray prefix = "http://127.0.0.1:";
    if (!line.startsWith(prefix)) {
        m_error = QStringLiteral("no base URL printed, got '%1'").arg(QString::fromUtf8(line));
        return;
    }
    m_port = quint16(line.mid(prefix.size()).toUInt());
}

HostileServer::~HostileServer()
{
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

QJsonObject HostileServer::stats() const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(statsTimeoutMs))
        return {};
    socket.write("GET /__control/stats HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // The answer is small and the server closes the connection after it.
    QByteArray received;
    const QDeadlineTimer deadline(statsTimeoutMs);
    while (!deadline.hasExpired()) {
        received += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return {};
    return QJsonDocument::fromJson(received.mid(headEnd + 4)).object();
}
