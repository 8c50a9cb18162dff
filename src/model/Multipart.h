#pragma once

#include <QByteArray>
#include <QString>

// The upload form, laid out byte for byte: multipartHead(...) + the file's bytes + multipartTail(...)
// is the whole body. Kept in pieces so that the file can be streamed from disk between them.

// "Boundary-" followed by a fresh upper-case UUID; one per request.
QString makeBoundary();

// The value of the request's Content-Type header: "multipart/form-data; boundary=" + boundary.
QByteArray multipartContentType(const QString &boundary);

// The file name as it goes inside filename="...": UTF-8 bytes unchanged except '"' -> %22,
// CR -> %0D and LF -> %0A, so a name can never end the parameter or the header line early.
QByteArray multipartFileName(const QString &fileName);

// The opening boundary, the file part's Content-Disposition (with the escaped name) and its
// Content-Type, ending with the blank line before the file's bytes.
QByteArray multipartHead(const QString &boundary, const QString &fileName);

// The line break after the file's bytes, the "purpose" part, and the closing boundary.
QByteArray multipartTail(const QString &boundary, const QString &purpose);
