#pragma once

#include "HostileReply.h"
#include "HostileRequest.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <utility>

class HostileServer;
class HostileStats;
class QTcpSocket;

// One client connection: reads requests (HTTP/1.1, kept alive, Content-Length bodies), asks the server
// for each answer and writes it at the pace the answer asks for. Generated bodies are made only as
// fast as the socket drains, so each connection holds at most a few hundred KiB whatever it sends.
// Deletes itself when the client goes.
class HostileConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostileConnection)

public:
    // Takes the socket over.
    HostileConnection(QTcpSocket *socket, HostileServer *server);

private:
    enum class Phase { Head, Body, Waiting, Writing, Dripping, Holding, Closing };

    void readIncoming();
    void process();
    void consumeBody(const QByteArray &bytes);
    void dispatch();
    void refuse(int status, const QString &message);
    void startReply();
    void pump();
    void dripByte();
    void sinkTick();
    void onTimer();
    void write(const QByteArray &bytes);
    void onBytesWritten(qint64 bytes);
    void finishReply();
    void endStatusCheck();
    void onDisconnected();

    QTcpSocket *m_socket = nullptr;
    HostileServer *m_server = nullptr;
    HostileStats &m_stats;
    Phase m_phase = Phase::Head;
    bool m_gone = false;
    QByteArray m_buffer;
    HostileRequest m_request;
    qint64 m_bodyLeft = 0;
    qint64 m_sinkBytesPerSecond = 0;
    QElapsedTimer m_sinkClock;
    QTimer m_timer;
    HostileReply m_reply;
    bool m_closeAfter = false;
    PieceSource m_source;
    QByteArray m_dripLeft;
    // Sizes of the writes not yet taken by the kernel, and whether each belongs to a control answer.
    std::deque<std::pair<qint64, bool>> m_unconfirmed;
    QString m_statusFileId;
    bool m_statusPending = false;
};
