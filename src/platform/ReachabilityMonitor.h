#pragma once

#include "platform/ReachabilityStatus.h"

#include <QNetworkInformation>
#include <QObject>

#include <memory>

// Reports whether the general route to the internet is usable, from the system's network
// information backend. Created only when a backend loads (headless machines often have none).
class ReachabilityMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReachabilityMonitor)

public:
    using Status = Reachability::Status;

    // Null when no backend with reachability information can be loaded.
    static std::unique_ptr<ReachabilityMonitor> create();
    ~ReachabilityMonitor() override;

    // Begins reporting. The current value is reported first (the backend announces only changes),
    // later, from the event loop, like every report.
    void start();

    // A route on any interface counts: a service on the local network stays usable.
    static Status statusFor(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    void statusReported(ReachabilityMonitor::Status status);

private:
    explicit ReachabilityMonitor(QNetworkInformation *information);

    QNetworkInformation *m_information;
    bool m_started = false;
};
