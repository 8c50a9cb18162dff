/*
 * Keeps running counters of the server's traffic (requests per path, bytes each way, connections,
 * and status checks in flight) and writes them as one compact JSON object. The server calls the
 * event methods as things happen. The paired calls (connectionOpened and connectionClosed,
 * statusCheckStarted and statusCheckEnded) keep open and in-flight gauges, and each start raises
 * the matching peak. reset zeroes the totals but carries over what is still open or in flight, so
 * later end calls stay balanced against it. toJson only reads the fields.
 */
#include "HostileStats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Distinct paths kept apart; beyond this they are summed, so a client cannot grow the record without bound.
constexpr qsizetype kMaxPaths = 100000;

} // namespace

// Paths already seen keep their own count even after the cap is reached. Only new paths past
// kMaxPaths fall into m_otherPaths, so requests always equals the by_path sum plus other_paths.
void HostileStats::requestArrived(const QByteArray &path)
{
    m_requests += 1;
    auto it = m_byPath.find(path);
    if (it != m_byPath.end())
        *it += 1;
    else if (m_byPath.size() < kMaxPaths)
        m_byPath.insert(path, 1);
    else
        m_otherPaths += 1;
}

void HostileStats::bytesSent(qint64 bytes)
{
    m_bytesSent += bytes;
}

void HostileStats::bodyBytesReceived(qint64 bytes)
{
    m_bodyBytes += bytes;
}

void HostileStats::connectionOpened()
{
    m_openConnections += 1;
    m_connections += 1;
}

void HostileStats::connectionClosed()
{
    m_openConnections -= 1;
}

void HostileStats::statusCheckStarted(const QString &fileId)
{
    m_statusChecks += 1;
    m_statusInFlight += 1;
    m_statusMaxInFlight = std::max(m_statusMaxInFlight, m_statusInFlight);
    // operator[] inserts 0 for a file not yet present before the increment. So the first check of
    // a file gives 1, and a second overlapping one gives 2 and records the file in
    // m_overlappingFiles.
    const int forFile = ++m_inFlightByFile[fileId];
    m_statusMaxOneFile = std::max(m_statusMaxOneFile, forFile);
    if (forFile > 1)
        m_overlappingFiles[fileId] = std::max(m_overlappingFiles.value(fileId), forFile);
}

void HostileStats::statusCheckEnded(const QString &fileId)
{
    m_statusInFlight -= 1;
    auto it = m_inFlightByFile.find(fileId);
    // The entry is removed when its count drops to zero, so m_inFlightByFile holds only files with
    // checks still running. reset relies on this to rebuild the one-file peak.
    if (it != m_inFlightByFile.end() && --*it <= 0)
        m_inFlightByFile.erase(it);
}

void HostileStats::reset()
{
    m_requests = 0;
    m_byPath.clear();
    m_otherPaths = 0;
    m_bytesSent = 0;
    m_bodyBytes = 0;
    // Open connections and in-flight checks are not cleared, so the fresh record starts from them.
    // This keeps connections and max_in_flight consistent with the gauges they are compared
    // against.
    m_connections = m_openConnections;
    m_statusChecks = 0;
    m_statusMaxInFlight = m_statusInFlight;
    m_statusMaxOneFile = 0;
    m_overlappingFiles.clear();
    // The one-file peak is rebuilt from files still in flight. For example, a file with two checks
    // running gives 2, yet m_overlappingFiles stays empty until another check of that file starts.
    for (auto it = m_inFlightByFile.cbegin(); it != m_inFlightByFile.cend(); ++it)
        m_statusMaxOneFile = std::max(m_statusMaxOneFile, it.value());
}

QByteArray HostileStats::toJson(const QString &mode) const
{
    QJsonObject byPath;
    for (auto it = m_byPath.cbegin(); it != m_byPath.cend(); ++it)
        byPath.insert(QString::fromUtf8(it.key()), it.value());
    QJsonObject overlapping;
    for (auto it = m_overlappingFiles.cbegin(); it != m_overlappingFiles.cend(); ++it)
        overlapping.insert(it.key(), it.value());
    const QJsonObject statusChecks{
        {QStringLiteral("total"), m_statusChecks},
        {QStringLiteral("in_flight"), m_statusInFlight},
        {QStringLiteral("max_in_flight"), m_statusMaxInFlight},
        {QStringLiteral("max_in_flight_one_file"), m_statusMaxOneFile},
        {QStringLiteral("overlapping_files"), overlapping},
    };
    const QJsonObject stats{
        {QStringLiteral("mode"), mode},
        {QStringLiteral("requests"), m_requests},
        {QStringLiteral("by_path"), byPath},
        {QStringLiteral("other_paths"), m_otherPaths},
        {QStringLiteral("bytes_sent"), m_bytesSent},
        {QStringLiteral("body_bytes_received"), m_bodyBytes},
        {QStringLiteral("open_connections"), m_openConnections},
        {QStringLiteral("connections"), m_connections},
        {QStringLiteral("status_checks"), statusChecks},
    };
    return QJsonDocument(stats).toJson(QJsonDocument::Compact);
}
