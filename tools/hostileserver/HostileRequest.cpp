#include "HostileRequest.h"

#include <QStringList>

#include <algorithm>

HostileRoute HostileRoute::parse(const QByteArray &path)
{
    HostileRoute route;
    QList<QByteArray> segments = path.split('/');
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
    const bool filled = std::all_of(decoded.cbegin(), decoded.cend(), [](const QString &s) { return !s.isEmpty(); });
    if (!filled)
        return route;
    if (decoded.at(1) == QLatin1String("files")) {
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
    if (route.kind == Kind::Unknown)
        route.storeId.clear();
    return route;
}

bool HostileRequest::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1."))
        return false;
    method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    const qsizetype question = target.indexOf('?');
    path = question < 0 ? target : target.left(question);
    query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    bool lengthOk = true;
    const QByteArray length = header("Content-Length");
    contentLength = length.isEmpty() ? 0 : length.toLongLong(&lengthOk);
    if (!lengthOk || contentLength < 0)
        return false;
    chunkedBody = header("Transfer-Encoding").toLower().contains("chunked");
    wantsClose = header("Connection").toLower() == "close" || requestLine.at(2) == "HTTP/1.0";
    route = HostileRoute::parse(path);
    return true;
}

QByteArray HostileRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HostileRequest::queryValue(const QString &name) const
{
    return QUrlQuery(QString::fromUtf8(query)).queryItemValue(name, QUrl::FullyDecoded);
}

bool HostileRequest::hasQueryValue(const QString &name) const
{
    return QUrlQuery(QString::fromUtf8(query)).hasQueryItem(name);
}

QString HostileRequest::methodAndPath() const
{
    return QString::fromUtf8(method + ' ' + path);
}
