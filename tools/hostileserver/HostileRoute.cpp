/*
 * Maps a request path to a route kind plus store, file or control ids, leaving Unknown with empty
 * store and file ids for any path it does not match.
 */
#include "HostileRoute.h"

#include <QStringList>

#include <algorithm>

HostileRoute HostileRoute::parse(const QByteArray &path)
{
    HostileRoute route;
    QList<QByteArray> segments = path.split('/');
    // The path must start with a slash; e.g. "/v1/files" splits into "", "v1" and "files".
    if (segments.size() < 2 || !segments.first().isEmpty())
        return route;
    segments.removeFirst();
    QStringList decoded;
    for (const QByteArray &segment : segments)
        decoded.append(QString::fromUtf8(QByteArray::fromPercentEncoding(segment)));

    if (decoded.size() == 2 && decoded.at(0) == QLatin1String("__control")) {
        route.kind = Kind::Control;
        route.controlName = decoded.at(1);
        return route;
    }
    if (decoded.size() < 2 || decoded.at(0) != QLatin1String("v1"))
        return route;
    // An empty segment anywhere, as from a double or trailing slash, leaves the route Unknown.
    const bool filled = std::all_of(decoded.cbegin(), decoded.cend(), [](const QString &s) { return !s.isEmpty(); });
    if (!filled)
        return route;
    if (decoded.at(1) == QLatin1String("files")) {
        // More than three segments under files also leaves Unknown.
        if (decoded.size() == 2) {
            route.kind = Kind::Files;
        } else if (decoded.size() == 3) {
            route.kind = Kind::File;
            route.fileId = decoded.at(2);
        }
        return route;
    }
    if (decoded.at(1) != QLatin1String("vector_stores"))
        return route;
    if (decoded.size() == 2) {
        route.kind = Kind::Stores;
        return route;
    }
    route.storeId = decoded.at(2);
    if (decoded.size() == 3) {
        route.kind = Kind::Store;
    } else if (decoded.at(3) == QLatin1String("files") && decoded.size() == 4) {
        route.kind = Kind::StoreFiles;
    } else if (decoded.at(3) == QLatin1String("files") && decoded.size() == 5) {
        route.kind = Kind::StoreFile;
        route.fileId = decoded.at(4);
    }
    // storeId was filled before the kind was known, so it is cleared when no kind matched.
    if (route.kind == Kind::Unknown)
        route.storeId.clear();
    return route;
}
