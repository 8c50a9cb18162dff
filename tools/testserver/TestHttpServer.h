#pragma once

#include "FaultPlan.h"
#include "RequestLog.h"
#include "ServiceState.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QJsonObject>
#include <QPointer>

#include <memory>
#include <optional>

class QHttpServerResponder;
class QTcpServer;

// The local stand-in of the service: the files and vector store routes over ServiceState, answered later
// when latency is configured (never by blocking this thread), with faults injected as planned, every
// request recorded, and control routes under /__control/ for tests.
class TestHttpServer final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestHttpServer)

public:
    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Binds loopback with a listen backlog large enough for hundreds of simultaneous connects.
    // Returns the bound port, or 0 on failure.
    quint16 listenLoopback(quint16 port);

    ServiceState &state() { return m_state; }
    // Applies a seed document (accounts, files, stores, attachments, generators, processing, faults).
    bool applySeed(const QJsonObject &seed, QString *error);
    bool setFaults(const QJsonObject &faults, QString *error);
    void setBodyCap(qint64 bytes) { m_log = RequestLog(bytes); }
    QJsonObject stats() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Pending;

    void handleControl(const QHttpServerRequest &request, QTcpSocket *socket, const QStringList &segments);
    void finish(const std::shared_ptr<Pending> &pending);
    ApiReply serve(const Pending &pending);
    ApiReply serveUpload(const QString &key, const Pending &pending);
    void streamAnswer(const std::shared_ptr<Pending> &pending, const ApiReply &reply,
                      const QList<QPair<QByteArray, QByteArray>> &headers, bool truncate);
    std::optional<ApiReply> refusedDeletion(const Pending &pending) const;
    qint64 connectionNumber(QTcpSocket *socket);

    ServiceState m_state;
    FaultPlan m_faults;
    RequestLog m_log;
    QPointer<QTcpServer> m_listener;

    qint64 m_connections = 0;
    qint64 m_inFlight = 0;
    qint64 m_maxInFlight = 0;
    qint64 m_received = 0;
    qint64 m_answered = 0;
    qint64 m_dropped = 0;
    qint64 m_faulted = 0;
    qint64 m_rateLimited = 0;
    qint64 m_clientsGone = 0;
};
