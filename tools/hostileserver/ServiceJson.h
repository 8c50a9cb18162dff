#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The service's objects written by hand, compact, members in the service's order. Arguments named
// ...Json are JSON values already (a quoted string or null).
namespace ServiceJson {

// A JSON string literal of text, escaped as needed.
QByteArray string(const QString &text);
// A JSON string literal of ASCII text that needs no escaping (generated ids and names).
QByteArray quoted(const QByteArray &plain);

QByteArray file(const QByteArray &idJson, const QByteArray &filenameJson, qint64 bytes, qint64 createdAt);
// A file object cut around its name, for names streamed in pieces: fileBeforeName + name + fileAfterName.
QByteArray fileBeforeName(const QByteArray &idJson);
QByteArray fileAfterName(qint64 bytes, qint64 createdAt);

QByteArray store(const QByteArray &idJson, const QByteArray &nameJson, qint64 createdAt, qint64 inProgress,
                 qint64 completed, qint64 usageBytes);
QByteArray storeFile(const QByteArray &idJson, const QByteArray &storeIdJson, const QByteArray &status,
                     qint64 createdAt, qint64 usageBytes);
QByteArray deleted(const QByteArray &idJson, const QByteArray &object);

QByteArray listStart();
QByteArray listEnd(const QByteArray &firstIdJson, const QByteArray &lastIdJson, bool hasMore);
// A whole listing page; first_id and last_id are taken from ids (null when empty).
QByteArray list(const QList<QByteArray> &items, const QList<QByteArray> &idJsons, bool hasMore);

QByteArray error(const QString &message, const QByteArray &type, const QByteArray &code);

} // namespace ServiceJson
