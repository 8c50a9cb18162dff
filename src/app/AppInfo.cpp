/*
 * Turns the build-time version and build-number macros into texts, each computed once, with 1.0
 * and 1 used when a macro is empty.
 */
#include "app/AppInfo.h"

namespace AppInfo {

QString shortVersion()
{
    static const QString value =
        QStringLiteral(QUENFOLD_VERSION).isEmpty() ? QStringLiteral("1.0") : QStringLiteral(QUENFOLD_VERSION);
    return value;
}

QString buildNumber()
{
    static const QString value =
        QStringLiteral(QUENFOLD_BUILD_NUMBER).isEmpty() ? QStringLiteral("1") : QStringLiteral(QUENFOLD_BUILD_NUMBER);
    return value;
}

} // namespace AppInfo
