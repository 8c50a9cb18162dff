#pragma once

#include "HostileRoute.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as read off the wire. Only the start of a body is kept.
struct HostileRequest
{
    QByteArray method;
    QByteArray path;  // as received, without the query
    QByteArray query; // as received, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 contentLength = 0;
    bool chunkedBody = false;
    bool wantsClose = false;
    QByteArray bodyStart;
    qint64 bodySize = 0;
    HostileRoute route;

    // Parses the request line and headers (the text before the blank line). False when it is not HTTP/1.x.
    bool parseHead(const QByteArray &head);
    QByteArray header(const QByteArray &name) const;
    // A query parameter, fully decoded; empty when absent.
    QString queryValue(const QString &name) const;
    bool hasQueryValue(const QString &name) const;
    // "METHOD /path", for error messages.
    QString methodAndPath() const;
};
