/*
 * Parses the text before a request's blank line into method, path, query, headers and the body
 * framing, and answers header and query lookups on the result.
 */
#include "HostileRequest.h"

#include <QUrlQuery>

bool HostileRequest::parseHead(const QByteArray &head)
{
    // Split on LF only; trimmed later removes the CR of each line.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // E.g. "GET /v1/files?limit=2 HTTP/1.1" gives method GET, path /v1/files and query limit=2; a
    // target holding a space makes more than three parts and fails.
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
        // A line with no colon, or one that starts with a colon, makes the whole head malformed.
        if (colon <= 0)
            return false;
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    bool lengthOk = true;
    const QByteArray length = header("Content-Length");
    // A missing Content-Length means no body; a non-number or negative value such as "abc" or "-5"
    // fails the parse.
    contentLength = length.isEmpty() ? 0 : length.toLongLong(&lengthOk);
    if (!lengthOk || contentLength < 0)
        return false;
    chunkedBody = header("Transfer-Encoding").toLower().contains("chunked");
    // HTTP/1.0 always closes, whatever the Connection header says.
    wantsClose = header("Connection").toLower() == "close" || requestLine.at(2) == "HTTP/1.0";
    route = HostileRoute::parse(path);
    return true;
}

QByteArray HostileRequest::header(const QByteArray &name) const
{
    // Names are compared without case, and when a header repeats the first one wins.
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
