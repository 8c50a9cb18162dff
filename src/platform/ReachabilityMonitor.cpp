/*
 * Turns the system network information backend's reachability levels into the three-valued status
 * and reports them through statusReported. create returns null when no backend with the
 * reachability feature loads or no instance exists. start connects to the backend's change signal
 * and then queues the current value, so even the first report arrives from the event loop after
 * start has returned.
 */
#include "platform/ReachabilityMonitor.h"

#include <QMetaObject>

std::unique_ptr<ReachabilityMonitor> ReachabilityMonitor::create()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return nullptr;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information)
        return nullptr;
    return std::unique_ptr<ReachabilityMonitor>(new ReachabilityMonitor(information));
}

ReachabilityMonitor::ReachabilityMonitor(QNetworkInformation *information) : m_information(information) {}

ReachabilityMonitor::~ReachabilityMonitor() = default;

void ReachabilityMonitor::start()
{
    // A second call would connect the change signal again and send every report twice.
    if (m_started)
        return;
    m_started = true;
    connect(m_information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { Q_EMIT statusReported(statusFor(reachability)); });
    const Status first = statusFor(m_information->reachability());
    QMetaObject::invokeMethod(
        this, [this, first] { Q_EMIT statusReported(first); }, Qt::QueuedConnection);
}

ReachabilityMonitor::Status ReachabilityMonitor::statusFor(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Local:
        return Status::Reachable;
    case QNetworkInformation::Reachability::Disconnected:
        return Status::NotReachable;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return Status::Unknown;
}
