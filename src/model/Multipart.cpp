/*
 * Builds a multipart/form-data upload body as two byte blocks, a head and a tail, that enclose the
 * raw file bytes. The boundary made once per request must be passed to the Content-Type value, the
 * head and the tail alike, or the service cannot find the parts.
 */
#include "model/Multipart.h"

#include <QUuid>

namespace {
// The multipart format requires CRLF line ends; a bare LF would leave the parts unframed.
const QByteArray crlf = QByteArrayLiteral("\r\n");
} // namespace

QString makeBoundary()
{
    return QStringLiteral("Boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray multipartContentType(const QString &boundary)
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary.toUtf8();
}

QByteArray multipartFileName(const QString &fileName)
{
    const QByteArray utf8 = fileName.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size());
    // The escaping works on single UTF-8 bytes, so multi-byte characters pass through untouched;
    // a"b becomes a%22b.
    for (const char c : utf8) {
        if (c == '"')
            escaped.append("%22");
        else if (c == '\r')
            escaped.append("%0D");
        else if (c == '\n')
            escaped.append("%0A");
        else
            escaped.append(c);
    }
    return escaped;
}

QByteArray multipartHead(const QString &boundary, const QString &fileName)
{
    QByteArray head;
    head += "--" + boundary.toUtf8() + crlf;
    head += "Content-Disposition: form-data; name=\"file\"; filename=\"" + multipartFileName(fileName) + "\"" + crlf;
    head += "Content-Type: application/octet-stream" + crlf + crlf;
    return head;
}

QByteArray multipartTail(const QString &boundary, const QString &purpose)
{
    const QByteArray delimiter = "--" + boundary.toUtf8();
    QByteArray tail;
    // This CRLF belongs to the delimiter that follows, so the file part ends exactly at its last
    // byte.
    tail += crlf;
    tail += delimiter + crlf;
    tail += "Content-Disposition: form-data; name=\"purpose\"" + crlf + crlf;
    tail += purpose.toUtf8() + crlf;
    // The trailing "--" marks the closing delimiter; no part may follow it.
    tail += delimiter + "--" + crlf;
    return tail;
}
