#pragma once

#include <QObject>

// What the reachability monitor reports, apart from the monitor itself, so that code which only
// hears reports does not pull in the network information backend.
namespace Reachability {
Q_NAMESPACE

enum class Status { Unknown, NotReachable, Reachable };
Q_ENUM_NS(Status)

} // namespace Reachability
