#pragma once

#include <QString>

// Version texts shown in the About window and by --version.
namespace AppInfo {
QString shortVersion();
QString buildNumber();
} // namespace AppInfo
