#pragma once

#include <QString>

// The maker's fixed texts. The tagline is the main window's title, always.
namespace Branding {
inline const QString tagline()
{
    return QStringLiteral("Vestrova \u2013 AI tools and native apps \u2013 vestrova.app");
}
inline const QString appName()
{
    return QStringLiteral("Quenfold");
}
inline const QString secretServiceName()
{
    return QStringLiteral("app.vestrova.quenfold");
}
} // namespace Branding
