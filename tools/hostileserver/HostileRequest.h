#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// The service route a request names; ids are percent-decoded segment by segment.
struct HostileRoute
{
    enum class Kind {
        Unknown,
        Files,      // /v1/files
        File,       // /v1/files/{fileId}
        Stores,     // /v1/vector_stores
        Store,      // /v1/vector_stores/{storeId}
        StoreFiles, // /v1/vector_stores/{storeId}/files
        StoreFile,  // /v1/vector_stores/{storeId}/files/{fileId}
        Control,    // /__control/{name}
    };
    Kind kind = Kind::Unknown;
    QString storeId;
    QString fileId;
    QString controlName;

    static HostileRoute parse(const QByteArray &path);
    bool isListing() const { return kind == Kind::Files || kind == Kind::Stores || kind == Kind::StoreFiles; }
};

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
