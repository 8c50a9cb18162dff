#pragma once

#include "HostileOptions.h"
#include "HostileReply.h"
#include "HostileRequest.h"
#include "HostileStats.h"
#include "ModePlayer.h"

#include <QObject>

class QTcpServer;

// Listens on loopback and hands each connection to a HostileConnection; answers the control routes.
class HostileServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostileServer)

public:
    explicit HostileServer(const HostileOptions &options, QObject *parent = nullptr);

    // Listens on 127.0.0.1; returns the port, or 0 when it cannot.
    quint16 listenLoopback(quint16 port);

    // The answer to one complete request, control routes included.
    HostileReply answer(const HostileRequest &request);
    qint64 bodyBytesPerSecond(const HostileRequest &request) const;
    HostileStats &stats() { return m_stats; }

private:
    void acceptPending();
    HostileReply controlAnswer(const HostileRequest &request);

    HostileOptions m_options;
    ModePlayer m_player;
    HostileStats m_stats;
    QTcpServer *m_listener = nullptr;
};
