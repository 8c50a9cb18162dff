#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

// What the server has seen and sent, read back through GET /__control/stats. Control requests and the
// bytes of their answers are left out.
class HostileStats final
{
public:
    void requestArrived(const QByteArray &path);
    void bytesSent(qint64 bytes);
    void bodyBytesReceived(qint64 bytes);
    void connectionOpened();
    void connectionClosed();
    // A status check of a store file is in flight from its arrival until its answer is written or its
    // connection closes.
    void statusCheckStarted(const QString &fileId);
    void statusCheckEnded(const QString &fileId);

    // Clears the counters; what is open or in flight now stays counted as such.
    void reset();
    QByteArray toJson(const QString &mode) const;

private:
    qint64 m_requests = 0;
    QHash<QByteArray, qint64> m_byPath;
    qint64 m_otherPaths = 0;
    qint64 m_bytesSent = 0;
    qint64 m_bodyBytes = 0;
    int m_openConnections = 0;
    qint64 m_connections = 0;
    qint64 m_statusChecks = 0;
    int m_statusInFlight = 0;
    int m_statusMaxInFlight = 0;
    int m_statusMaxOneFile = 0;
    QHash<QString, int> m_inFlightByFile;
    // Files that had two or more checks in flight at once, with the most seen.
    QHash<QString, int> m_overlappingFiles;
};
